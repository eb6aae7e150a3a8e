// The game controller's own effects: the hint effects it keeps, the item sparkle and the timer
// that chooses the item, the inventory trail, the opaque sparkle over an item's visible pixels
// and the wobbling move of an effect window.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tfloatmath.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowspider.h"
#include "core/render/tproxytexture.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/base/windowlookup.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

constexpr unsigned int kMaxHintFx = 8;
constexpr float kSparkleRepeatSeconds = 10.0f;
constexpr const char* kItemSparkleFxScript = "fx/sparkle.lua";
constexpr const char* kInventoryFxScript = "fx/inventory.lua";
constexpr const char* kOpaqueFxScript = "fx/sparkling_op.lua";
// A texel glitters when each of its four channels reaches this.
constexpr uint32_t kOpaqueMinChannel = 11;
// Draws of one frame before the opaque sparkle keeps its place: a mask with few opaque texels
// must not stall the frame.
constexpr int kOpaqueDrawsPerFrame = 1 << 16;
// The ability move: still, then moving until its last quarter second, then at the end.
constexpr float kAbilityHoldSeconds = 0.5f;
constexpr float kAbilityEndSeconds = 0.25f;
constexpr float kAbilityWobbleAmplitude = 40.0f;
constexpr float kAbilityWobbleFrequency = 20.0f;

void PlaceEffect(TFxSprite& effect, float x, float y)
{
    effect.GetTransform().mMatrix.m[6] = x;
    effect.GetTransform().mMatrix.m[7] = y;
}

bool SparkleCursorAllows(std::string_view cursor)
{
    return cursor.empty() || cursor.find("CurMirror") != std::string_view::npos ||
           cursor.find("CurHand") != std::string_view::npos;
}

// The item that sparkled longest ago among those the player may click now; children first.
class FindSparkleItemSpider : public TWindowSpider {
public:
    bool Visit(TWindow* window) override
    {
        if (!window->IsActive())
            return true;
        window->WalkChildren(*this);
        TGameItem* item = AsGameItem(window);
        if (item == nullptr)
            return true;
        if (mBest != nullptr && mBest->GetLastSparkleMs() < item->GetLastSparkleMs())
            return true;
        if (item->GetAlpha() < 1.0f || item->HasState(itDontSparkle | itIspyEffect) || !item->HasState(itAvailable))
            return true;
        bool taken = false;
        if (AsISpyWindow(item->GetParent()) != nullptr)
            taken = item->HasState(itSparkle) || (item->HasState(itTrigger) && item->HasClickScript());
        else
            taken = SparkleCursorAllows(item->GetOnSetCursorText().View());
        if (taken)
            mBest = item;
        return true;
    }

    TGameItem* GetBest() const { return mBest; }

private:
    TGameItem* mBest = nullptr;
};

// The screen rectangles of the items that show a picture, the whole screen's aside.
class ShownItemAreasSpider : public TWindowSpider {
public:
    bool Visit(TWindow* window) override
    {
        if (!window->HasFlags(TWindow::kFlagVisible))
            return true;
        window->WalkChildren(*this);
        const TGameItem* item = AsGameItem(window);
        if (item == nullptr || !item->IsShown() ||
            (item->GetImagePath().IsEmpty() && item->GetAnimationName().IsEmpty()))
            return true;
        const TRect area = item->GetGlobalRect();
        if (area.left > 0 || area.top > 0 || area.right < kDesignWidth || area.bottom < kDesignHeight)
            mAreas.push_back(area);
        return true;
    }

    std::vector<TRect> mAreas;
};

// The unit vector across the line from b to a (zero when they coincide).
TVec2 AbilityWobbleAcross(const TVec2& a, const TVec2& b)
{
    TVec2 across(a.y - b.y, -(a.x - b.x));
    across.Normalize();
    return across;
}

} // namespace

float gSparkleCountdown = kFirstSparkleSeconds;

void TGame::HintSetFxCount(unsigned int count)
{
    count = std::clamp(count, 1u, kMaxHintFx);
    while (mHintFx.size() < count) {
        mHintFx.push_back(std::make_unique<THintAnimation>());
        // The trail leaves without crossing what the player looks at: it would read as a hint.
        mHintFx.back()->SetItemAreas([this] {
            ShownItemAreasSpider areas;
            areas.Visit(this);
            return std::move(areas.mAreas);
        });
    }
    while (mHintFx.size() > count)
        mHintFx.pop_back();
}

void TGame::HideHintFx()
{
    if (!mHintFx.empty())
        mHintFx.front()->Stop();
}

void TGame::DrawHintFx()
{
    for (const std::unique_ptr<THintAnimation>& hint : mHintFx)
        hint->Draw();
}

void TGame::UpdateHintEffects(float dt)
{
    for (const std::unique_ptr<THintAnimation>& hint : mHintFx)
        hint->Update(dt);
}

void TGame::SetAnimationSuspended(bool suspended)
{
    for (const std::unique_ptr<THintAnimation>& hint : mHintFx)
        hint->SetSuspended(suspended);
    if (mInventoryFx)
        mInventoryFx->SetSuspended(suspended);
}

std::vector<TSprite*> TGame::GetEffectSprites() const
{
    std::vector<TSprite*> sprites;
    CollectEffectSprites(sprites);
    return sprites;
}

void TGame::CollectEffectSprites(std::vector<TSprite*>& sprites) const
{
    sprites.clear();
    if (mInventoryFx)
        sprites.push_back(mInventoryFx.get());
    for (const std::unique_ptr<THintAnimation>& hint : mHintFx) {
        if (TFxSprite* sprite = hint->GetSprite())
            sprites.push_back(sprite);
    }
    for (const auto& [name, effect] : mOpaqueFx) {
        if (effect)
            sprites.push_back(effect.get());
    }
}

void TGame::UpdateSparkles()
{
    gSparkleCountdown -= mFrameDelta;
    if (gSparkleCountdown > 0.0f)
        return;
    gSparkleCountdown = kSparkleRepeatSeconds;
    TWindow* root = GetActiveEnlarge();
    if (root == nullptr)
        root = GetActiveScene();
    if (root == nullptr)
        return;
    if (TGameItem* item = FindSparkleItem(root)) {
        item->RequestSparkle();
        mSparklingItem = TItemLink(item);
    }
}

TGameItem* TGame::FindSparkleItem(TWindow* root)
{
    FindSparkleItemSpider spider;
    if (root != nullptr)
        root->WalkChildren(spider);
    return spider.GetBest();
}

std::shared_ptr<TFxSprite> TGame::CreateItemSparkleFx()
{
    if (!mSparkleFx)
        mSparkleFx = TFxSprite::Create(1, kItemSparkleFxScript);
    return mSparkleFx;
}

void TGame::CreateInventoryFx()
{
    if (mInventoryFx)
        return;
    mInventoryFx = TFxSprite::Create(1, kInventoryFxScript);
    PlaceEffect(*mInventoryFx, -1000.0f, -1000.0f);
    mInventoryFx->DoLuaString("gActive = false;");
}

// The inventory effect trails a thrown item: at its centre while it flies, parked off screen after.
void TGame::PlaceThrowTrail(bool active, float x, float y)
{
    if (!mInventoryFx)
        return;
    PlaceEffect(*mInventoryFx, x, y);
    mInventoryFx->DoLuaString(active ? "gActive = true;" : "gActive = false;");
}

TFxSprite* TGame::GetOpaqueFx() const
{
    return mOpaqueFx.empty() ? nullptr : mOpaqueFx.front().second.get();
}

void TGame::AnimateFxOpaque(TString name, float time)
{
    TGameItem* item = AsGameItem(FindOnScreen(name));
    if (item == nullptr) {
        mOpaqueFxItem.Reset();
        return;
    }
    mOpaqueFxDuration = time;
    if (mOpaqueFx.empty())
        mOpaqueFx.emplace_back(TString(), TFxSprite::Create(1, kOpaqueFxScript));
    TFxSprite& effect = *mOpaqueFx.front().second;
    effect.DoLuaString("gActive = true;");
    mOpaqueMask.reset();
    mOpaqueMaskWidth = 0;
    mOpaqueMaskRows = 0;
    // An atlas entry cannot be locked itself: its texels are read from its page, in its
    // rectangle (entries stored turned give no mask).
    std::shared_ptr<TTexture> source = item->GetImageTexture();
    int32_t left = 0;
    int32_t top = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    if (auto* entry = dynamic_cast<TProxyTexture*>(source.get())) {
        float subRect[4];
        bool rotated = false;
        std::shared_ptr<TTexture> page = entry->GetPage();
        if (page && entry->GetSubRect(subRect, &rotated) && !rotated) {
            left = static_cast<int32_t>(std::lround(subRect[0] * static_cast<float>(page->GetWidth())));
            top = static_cast<int32_t>(std::lround(subRect[1] * static_cast<float>(page->GetHeight())));
            columns = entry->GetWidth();
            rows = entry->GetHeight();
            source = page;
        } else {
            source.reset();
        }
    }
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (source && source->Lock(&pixels, &pitch, TTextureData::kLockReadOnly)) {
        if (columns == 0) {
            columns = pitch;
            rows = source->GetHeight();
        }
        if (pixels != nullptr && pitch > 0 && columns > 0 && rows > 0 && left >= 0 && top >= 0 &&
            left + columns <= pitch && top + rows <= source->GetHeight()) {
            mOpaqueMask = std::make_unique<uint8_t[]>(static_cast<size_t>(columns) * static_cast<size_t>(rows));
            for (int32_t y = 0; y < rows; ++y) {
                const uint32_t* row = pixels + static_cast<size_t>(top + y) * static_cast<size_t>(pitch) + left;
                uint8_t* mask = mOpaqueMask.get() + static_cast<size_t>(y) * static_cast<size_t>(columns);
                for (int32_t x = 0; x < columns; ++x) {
                    const uint32_t texel = row[x];
                    mask[x] = (texel & 0xFFu) >= kOpaqueMinChannel && ((texel >> 8) & 0xFFu) >= kOpaqueMinChannel &&
                                      ((texel >> 16) & 0xFFu) >= kOpaqueMinChannel && (texel >> 24) >= kOpaqueMinChannel
                                  ? 1
                                  : 0;
                }
            }
            mOpaqueMaskWidth = columns;
            mOpaqueMaskRows = rows;
        }
        source->Unlock();
    }
    // The part of the mask the item's rectangle covers must hold an opaque texel, or the draw
    // would never end.
    const TRect rect = item->GetGlobalRect();
    const int coveredColumns = std::min(rect.GetWidth(), mOpaqueMaskWidth);
    const int coveredRows = std::min(rect.GetHeight(), mOpaqueMaskRows);
    bool opaque = false;
    for (int y = 0; y < coveredRows && !opaque; ++y) {
        const uint8_t* row = mOpaqueMask.get() + static_cast<size_t>(y) * static_cast<size_t>(mOpaqueMaskWidth);
        opaque = std::find(row, row + coveredColumns, uint8_t{1}) != row + coveredColumns;
    }
    if (!opaque) {
        LogLine(TString::Format("[TGame::AnimateFxOpaque] The item \"%s\" has no opaque pixel to sparkle on.", name));
        EndOpaqueFx();
        return;
    }
    mOpaqueFxItem = TItemLink(item);
}

void TGame::EndOpaqueFx()
{
    mOpaqueFxElapsed = 0.0f;
    mOpaqueFxDuration = 0.0f;
    mOpaqueFxItem.Reset();
    mOpaqueMask.reset();
    if (!mOpaqueFx.empty())
        mOpaqueFx.front().second->DoLuaString("gActive = false;");
}

void TGame::UpdateSparkleFx()
{
    // The mask stands for a running sparkle.
    if (mOpaqueMask == nullptr || mOpaqueFx.empty())
        return;
    TWindow* target = mOpaqueFxItem.Get();
    // Its item went with its scene (or the name found none): there is nothing left to glitter
    // over, and the effect, drawn over every scene, would go on where the item was last.
    if (target == nullptr) {
        EndOpaqueFx();
        return;
    }
    TFxSprite& effect = *mOpaqueFx.front().second;
    const TRect rect = target->GetGlobalRect();
    // An item drawn larger than its image draws only over the image's texels.
    const int columns = std::min(rect.GetWidth(), mOpaqueMaskWidth);
    const int rows = std::min(rect.GetHeight(), mOpaqueMaskRows);
    if (columns > 0 && rows > 0) {
        for (int draw = 0; draw < kOpaqueDrawsPerFrame; ++draw) {
            const int32_t y = MtRandomRange(mRandom, 0, rows - 1);
            const int32_t x = MtRandomRange(mRandom, 0, columns - 1);
            if (mOpaqueMask[static_cast<size_t>(y) * static_cast<size_t>(mOpaqueMaskWidth) + static_cast<size_t>(x)] !=
                0) {
                PlaceEffect(effect, static_cast<float>(rect.left + x), static_cast<float>(rect.top + y));
                break;
            }
        }
    }
    mOpaqueFxElapsed += mFrameDelta;
    if (mOpaqueFxElapsed >= mOpaqueFxDuration)
        EndOpaqueFx();
}

void TGame::MoveAbilityFx(TString name, float x, float y, float time)
{
    mAbilityFxName = name;
    TFxEmitter* emitter = AsFxEmitter(FindOnScreen(name));
    if (emitter == nullptr)
        return;
    const TMat3& matrix = emitter->GetTransform().mMatrix;
    mAbilityFxStart = TVec3(matrix.m[6], matrix.m[7], 1.0f);
    mAbilityFxEnd = TVec3(x, y, 1.0f);
    mAbilityFxDuration = time;
    mAbilityFxElapsed = 0.0f;
    emitter->LoadEffect();
    if (emitter->GetEffect())
        emitter->GetEffect()->SetActive(true);
}

void TGame::UpdateAbilityFxMove(float dt)
{
    if (mAbilityFxName.IsEmpty())
        return;
    mAbilityFxElapsed += dt;
    TFxEmitter* emitter = AsFxEmitter(FindOnScreen(mAbilityFxName));
    if (emitter == nullptr)
        return;
    const float t = mAbilityFxElapsed;
    if (t < kAbilityHoldSeconds)
        return;
    TMat3& matrix = emitter->GetTransform().mMatrix;
    // A time of 0.75 s or less has no moving span: the emitter goes to the end at 0.5 s.
    const float span = mAbilityFxDuration - kAbilityHoldSeconds - kAbilityEndSeconds;
    if (t < mAbilityFxDuration - kAbilityEndSeconds && span > 0.0f) {
        const float p = (t - kAbilityHoldSeconds) / span;
        const TVec2 start(mAbilityFxStart.x, mAbilityFxStart.y);
        const TVec2 linear(start.x + (mAbilityFxEnd.x - start.x) * p, start.y + (mAbilityFxEnd.y - start.y) * p);
        const TVec2 wobble = AbilityWobbleAcross(linear, start);
        const float swing =
            FSin((t - kAbilityHoldSeconds) * kAbilityWobbleFrequency) * kAbilityWobbleAmplitude * (1.0f - p);
        matrix.m[6] = linear.x + wobble.x * swing;
        matrix.m[7] = linear.y + wobble.y * swing;
        return;
    }
    matrix.m[6] = mAbilityFxEnd.x;
    matrix.m[7] = mAbilityFxEnd.y;
    if (t < mAbilityFxDuration)
        return;
    mAbilityFxName = TString();
    mAbilityFxElapsed = 0.0f;
    emitter->LoadEffect();
    if (emitter->GetEffect())
        emitter->GetEffect()->SetActive(false);
    matrix.m[6] = mAbilityFxEnd.x;
    matrix.m[7] = mAbilityFxEnd.y;
}
