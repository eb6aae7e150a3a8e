// The button: its description, state images, mask and mouse states.
#include "core/gui/tbutton.h"

#include <cstring>

#include "core/foundation/tloader.h"
#include "core/gui/timage.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/media/tsound.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"

namespace LF50 {

namespace {

// A mask pixel this dark in every channel is not part of the button.
constexpr uint32_t kMaskThreshold = 20;

void MarkRedraw()
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
}

} // namespace

TButton::TButton() : mType(kPush), mState(kUp), mOn(false), mOnSetByCommand(false)
{
    SelectLayer(0);
}

TButton::~TButton()
{
    // The mouse handlers turn tracking on when they leave kUp and off on the way back, so any
    // other state here means it may still be on. This must be tested before SetState overwrites
    // mState.
    if (mState != kUp)
        SetMouseTracking(false);
    SetState(kUp);
}

TWindow* TButton::Create()
{
    return new TButton();
}

LF50_DEFINE_WINDOW_CLASS(TButton, TLayeredWindow)

TButton* AsButton(TWindow* window)
{
    return WindowAs<TButton>(window);
}

bool TButton::OnAttached()
{
    SetState(kUp);
    return true;
}

void TButton::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TString sound = style.GetString("sound", "");
    const TString rolloverSound = style.GetString("rolloversound", "");
    const TString mask = style.GetString("mask", "");
    // The type must be known before LoadGraphics, which picks the number of pictures by it.
    SetType(style.GetInt("type", kPush));
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    uint32_t flags = 0;
    const struct {
        const char* mKey;
        uint32_t mFlag;
    } flagKeys[] = {{"sendToParent", kFlagSendToParent},
                    {"beginGroup", kFlagRadioGroup},
                    {"close", kFlagClose},
                    {"default", kFlagDefault},
                    {"cancel", kFlagCancel}};
    for (const auto& key : flagKeys) {
        if (style.GetBool(key.mKey, false))
            flags |= key.mFlag;
    }
    // Keys only add flags: one that is false or absent leaves a flag set earlier in place.
    SetFlags(GetFlags() | flags);
    if (style.GetBool("on", false))
        SetOn(true);
    if (!sound.IsEmpty())
        SetSound(kClickSound, sound);
    if (!rolloverSound.IsEmpty())
        SetSound(kRolloverSound, rolloverSound);
    if (!mask.IsEmpty())
        SetMask(TTexture::Get(mask));
    LoadGraphics(style, scale);
    if (auto command = style.GetFunction("command"))
        SetCommand(new LuaAction(std::move(command)));
    // LoadGraphics leaves its last picture's layer selected; this widens the selection until
    // PostChildrenInit picks the layer of the up state.
    SelectLayer(kAllLayers);
}

void TButton::LoadGraphics(TWindowStyle& style, float scale)
{
    const std::unique_ptr<TLuaTable> graphics = style.GetTable("graphics");
    if (!graphics)
        return;
    // Layers of a push button follow the state numbers from kUp to kRollover. The other types use
    // 0 for off, 1 for on, 2 for off and pointed at, 3 for on and pointed at, as ShowState maps
    // them.
    const int32_t count = mType == kPush ? 3 : 4;
    int32_t drawFlags = 0;
    if (style.GetBool("hflip", false))
        drawFlags = TImage::kFlipHorizontally;
    if (style.GetBool("vflip", false))
        drawFlags |= TImage::kFlipVertically;
    const bool rotate = style.GetBool("rotate", false);
    TLoader* loader = TLoader::Instance();
    // Kept across the loop so that a missing name reuses the picture before it: names a, none, c
    // give layers 0 and 1 picture a and layer 2 picture c. Until a first name is found, nothing is
    // added.
    TImage* image = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Lua lists count from 1, layers from 0.
        const TString name = graphics->GetString(i + 1, "");
        if (!name.IsEmpty()) {
            image = new TImage();
            // The mark is taken before TTexture::Get, so that what this request queues lies after
            // it and can be moved to the background.
            const uint64_t mark = loader != nullptr ? loader->QueueMark() : 0;
            image->SetImage(scale, TTexture::Get(name));
            // A push button shows its pressed and pointed-at pictures only once the player points
            // at it: they load behind what a switch's first frame draws.
            if (i > 0 && mType == kPush && loader != nullptr)
                loader->MoveToBackgroundSince(mark);
            image->SetName(TString::Format("image%d", i));
            image->SetDrawFlags(drawFlags);
            MarkRedraw();
            image->SetRotate(rotate);
        }
        // The layer is selected before AddChild, which is given no layer of its own.
        SelectLayer(i);
        if (image != nullptr)
            AddChild(image, true);
    }
    GetLargest largest(GetWidth(), GetHeight());
    WalkChildren(largest);
    SetSize(largest.mRight, largest.mBottom);
}

void TButton::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetState(kUp);
}

void TButton::SetType(int32_t type)
{
    // The picture shown does not change here; the new type counts from the next ShowState.
    mType = type;
}

void TButton::SetState(int32_t state)
{
    const int32_t previous = mState;
    mState = state;
    // Called even when the state is unchanged, so that SetState(kUp) also refreshes the layer
    // after mOn or the selection has changed.
    ShowState(state, previous);
}

void TButton::ShowState(int32_t newState, int32_t oldState)
{
    // The state number doubles as the sound slot. Only a real change is heard, and neither
    // entering kDown nor leaving kFired plays anything.
    if (newState != oldState && newState != kDown && oldState != kFired)
        PlaySound(newState);
    // Stays negative for a state without a picture, which leaves the selected layer as it is.
    int32_t layer = -2;
    if (mType == kPush) {
        if (newState >= kUp && newState <= kRollover)
            layer = newState;
    } else if (mType == kToggle || mType == kRadio) {
        // Pressing previews the opposite setting: with mOn true, up shows layer 1, down shows 0
        // and rollover shows 3.
        const int32_t on = mOn ? 1 : 0;
        if (newState == kUp)
            layer = on;
        else if (newState == kDown)
            layer = 1 - on;
        else if (newState == kRollover)
            layer = on + 2;
    }
    if (layer >= 0)
        SelectLayer(layer);
}

void TButton::PlaySound(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(mSounds.size()))
        return;
    const std::shared_ptr<TSound>& sound = mSounds[static_cast<size_t>(slot)];
    if (sound && IsActive())
        sound->Play(false, 0.0f);
}

void TButton::SetSound(int32_t slot, const TString& name)
{
    if (slot < 0 || slot >= static_cast<int32_t>(mSounds.size()))
        return;
    // A button sound keeps its whole compressed file in memory rather than an open file.
    mSounds[static_cast<size_t>(slot)] = TSound::Get(name + "?inmemory", false);
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    // When the texture is null or cannot be locked, an earlier mask stays in force.
    if (!texture || !texture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
        return;
    mMaskWidth = texture->GetWidth();
    mMaskHeight = texture->GetHeight();
    // The copy is packed without row padding, while pitch counts pixels per source row: with width
    // 100 and pitch 128, row 2 is read from 256 and written at 200. Mouse tests then need no lock.
    mMask.assign(static_cast<size_t>(mMaskWidth) * static_cast<size_t>(mMaskHeight), 0);
    for (int32_t y = 0; y < mMaskHeight; ++y)
        std::memcpy(&mMask[static_cast<size_t>(y) * static_cast<size_t>(mMaskWidth)],
                    pixels + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(mMaskWidth) * sizeof(uint32_t));
    texture->Unlock();
}

// More than a test: a miss also returns the button to kUp through OnMouseLeave, so callers need no
// reset of their own. Without a mask only the rectangle counts.
bool TButton::LeaveIfOutside(const TPoint& point)
{
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    bool miss = point.x < 0 || point.x >= w || point.y < 0 || point.y >= h;
    if (!miss && !mMask.empty() && mMaskWidth > 0 && mMaskHeight > 0) {
        // Maps the point from button to mask pixels: with a button 200 wide and a mask 100 wide
        // the scale is 2, so x 150 reads mask column 75.
        const auto mx = static_cast<int32_t>(static_cast<double>(point.x) /
                                             static_cast<float>(static_cast<double>(w) / mMaskWidth));
        const auto my = static_cast<int32_t>(static_cast<double>(point.y) /
                                             static_cast<float>(static_cast<double>(h) / mMaskHeight));
        if (mx >= mMaskWidth || my >= mMaskHeight) {
            miss = true;
        } else {
            const uint32_t pixel =
                mMask[static_cast<size_t>(my) * static_cast<size_t>(mMaskWidth) + static_cast<size_t>(mx)];
            // All three low channels must be dark for a miss: 0x131313 (19 each) misses, while
            // 0x140000 (one channel at 20) hits. The top byte is ignored.
            miss = ((pixel >> 16) & 0xFF) < kMaskThreshold && ((pixel >> 8) & 0xFF) < kMaskThreshold &&
                (pixel & 0xFF) < kMaskThreshold;
        }
    }
    if (miss)
        OnMouseLeave();
    return miss;
}

bool TButton::OnMouseDown(const TPoint& point)
{
    if (mState == kUp)
        SetMouseTracking(true);
    // Set before the hit test, because OnMouseLeave releases tracking only from a state other than
    // kUp. A press on a masked-out spot is thus undone at once.
    SetState(kDown);
    LeaveIfOutside(point);
    return true;
}

bool TButton::OnMouseMove(const TPoint& point)
{
    if (LeaveIfOutside(point))
        return false;
    // A move inside while pressed keeps kDown. Dragging out resets to kUp, so coming back gives
    // kRollover and releasing there does not press.
    if (mState == kUp) {
        SetState(kRollover);
        SetMouseTracking(true);
    }
    return true;
}

bool TButton::OnMouseUp(const TPoint& point)
{
    if (mState != kUp && !LeaveIfOutside(point)) {
        if (mState == kDown) {
            // After Press the state is touched only if it answers true.
            if (Press())
                OnMouseLeave();
        } else if (mState == kRollover) {
            OnMouseLeave();
        }
    }
    return true;
}

bool TButton::OnMouseLeave()
{
    // The guard makes repeated calls harmless and keeps each release of tracking paired with a
    // state that had left kUp.
    if (mState != kUp) {
        SetMouseTracking(false);
        SetState(kUp);
    }
    return true;
}

} // namespace LF50
