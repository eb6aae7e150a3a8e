// Animated textures: creation by name, the load step (sheet and frames), and the texture
// interface answered by the current frame.
#include "core/render/tanimatedtexture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tassetname.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/render/tkeyframedanimation.h"
#include "core/render/tproxytexture.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

namespace {

// Turns a description file and one sheet image into frames, then answers texture calls from the
// current frame or the sheet. Get checks the file, the asset cache and the mask before Create
// registers the texture and queues it; Process later reads the description, loads the sheet and
// cuts a proxy texture per frame, or picks up frames an atlas has already cached. Most queries
// call EnsureLoadAsked first, so that asking a texture for something starts its load. The current
// frame is state shared by all users of the texture, so SetFrame has to come before the draw or
// query that depends on it.
TString ToText(std::string_view text)
{
    return TString(text.data(), text.size());
}

// The option's value: the text after key up to the next "," or "?" or the end; empty when the
// options do not hold key.
std::string_view OptionValue(std::string_view options, std::string_view key)
{
    const size_t at = options.find(key);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = options.substr(at + key.size());
    // For "?mask=a,norotate" and the key "mask=" the rest is "a,norotate" and the answer "a". With
    // no delimiter left, the whole rest is taken.
    return rest.substr(0, rest.find_first_of(",?"));
}

// The name's options from its first "?" on; empty without one.
std::string_view Options(std::string_view name)
{
    const size_t question = name.find('?');
    // The view keeps its "?" and points into the caller's text, which must outlive it.
    return question == std::string_view::npos ? std::string_view() : name.substr(question);
}

// The frame texture names: the name without options, then "[index]".
TString FrameName(const TString& name, size_t index)
{
    // CutFrames, LoadSheet and BuildFramesFromAtlas all find frames by this name, so its form can
    // change only for all of them together.
    return TString::Printf("%s[%zu]", AssetNameStripFlags(name).CStr(), index);
}

} // namespace

TAnimatedTexture::TAnimatedTexture(const TString& name) : mData(std::make_unique<TAnimatedTextureData>())
{
    mData->mName = name;
}

TAnimatedTexture::~TAnimatedTexture() = default;

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, bool loadNow)
{
    const std::string_view text = name.View();
    const std::string_view options = Options(text);
    // "anims/fire?norotate" has 19 characters, 9 of them options, which leaves "anims/fire"; the
    // next step makes that "anims/fire.xml".
    std::string file(text.substr(0, text.size() - options.size()));
    const bool oldScript = GetConfigBool(SettingKeys::kAnimReadOldScript);
    // With the setting off, a name ending in ".anm" gets ".xml" appended like any other.
    if (!file.ends_with(".xml") && !(oldScript && file.ends_with(".anm")))
        file += ".xml";
    if (!FileExistsText(file.c_str()))
        return nullptr;
    if (TAssetManager* assets = GetAssetManager()) {
        // Looked up by the name as given, options included, and only after the file test: a cached
        // texture whose description is gone is not handed out.
        if (std::shared_ptr<TAsset> found = assets->FindAsset(name))
            return SharedCast<TAnimatedTexture>(found.get());
    }
    const std::string_view mask = OptionValue(options, "mask=");
    // Tested before Create, so that a bad mask leaves nothing behind in the asset cache.
    if (!mask.empty() && TSurfaceTexture::Resolve(ToText(mask)).IsEmpty())
        return nullptr;
    std::shared_ptr<TAnimatedTexture> texture = Create(name, loadNow);
    // Create does not queue a "proxyload" texture, so one asked for with loadNow is queued here.
    if (loadNow && texture->GetLoadState() == kAssetNotLoaded)
        texture->QueueLoad(true);
    return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(const TString& name, bool urgent)
{
    std::shared_ptr<TAnimatedTexture> texture(new TAnimatedTexture(name));
    // Registered before it is loaded, so that a second Get during the load finds this texture
    // instead of making another.
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(name, false, texture);
    const std::string_view options = Options(name.View());
    bool queue = true;
    if (!options.empty()) {
        texture->mData->mKeepSurface = options.find("keepsurface") != std::string_view::npos;
        texture->mData->mNoRotate = options.find("norotate") != std::string_view::npos;
        queue = options.find("proxyload") == std::string_view::npos;
        texture->mImageOption = ToText(OptionValue(options, "image="));
        texture->mData->mImageName = texture->mImageOption;
    }
    // Queued last: from here on the loader thread may read the options stored above.
    if (queue)
        texture->QueueLoad(urgent);
    return texture;
}

bool TAnimatedTexture::Process()
{
    if (!ReadFile(mImageOption, TString()))
        return false;
    if (!LoadSheet())
        return false;
    // The sheet is null when LoadSheet took the frames from an atlas; cutting then would replace
    // them with proxies of nothing.
    if (mData->mSheet != nullptr && Options(mData->mName.View()).find("proxyload") == std::string_view::npos)
        CutFrames();
    return true;
}

bool TAnimatedTexture::LoadSheet()
{
    // Frames that an atlas already holds are taken as they are; the sheet is not needed. An
    // atlas member ("proxyload") always needs it: the atlas packs the frames from it, and frames
    // cached under the same names may be another animation's, cut from that one's sheet.
    const bool atlasMember = Options(mData->mName.View()).find("proxyload") != std::string_view::npos;
    if (TAssetManager* assets = atlasMember ? nullptr : GetAssetManager()) {
        // Frame 0 stands for the whole set. Once it is cached all frames are taken from the cache,
        // and one that is missing there stays empty.
        if (assets->FindAsset(FrameName(mData->mName, 0)) != nullptr) {
            BuildFramesFromAtlas();
            return true;
        }
    }
    const std::string_view image = mData->mImageName.View();
    const size_t question = image.find('?');
    const TString imageName = ToText(image.substr(0, question));
    TString extra;
    if (question != std::string_view::npos) {
        std::string_view rest = image.substr(question + 1);
        while (!rest.empty()) {
            const size_t end = rest.find_first_of(",?");
            // Each option gets a leading comma because the list is appended to one that already
            // starts with "?". For an image name ending in "?a,b" the loop makes ",a" and then
            // ",a,b".
            extra += "," + ToText(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    const TString& folder = mData->mFolder;
    std::shared_ptr<TTexture> sheet;
    if (mData->mMaskName.IsSet()) {
        const TString options = "?alpha,noqueue" + extra;
        // The description's folder is tried first, for sheet and mask alike, then both names as
        // they stand.
        sheet = TSurfaceTexture::CreateMasked(folder + imageName + options, folder + mData->mMaskName, false);
        if (sheet == nullptr)
            sheet = TSurfaceTexture::CreateMasked(imageName + options, mData->mMaskName, false);
    } else {
        const TString options = "?noqueue" + extra;
        sheet = TSurfaceTexture::Create(folder + imageName + options, false);
        if (sheet == nullptr)
            sheet = TSurfaceTexture::Create(imageName + options, false);
    }
    if (sheet == nullptr)
        return false;
    // The sheet's load step runs within this one ("noqueue"): the loader thread does not
    // serve its own urgent requests.
    if (sheet->GetLoadState() == kAssetNotLoaded)
        sheet->SetLoadState(sheet->Process() ? kAssetLoaded : kAssetFailed);
    // A sheet that was already loaded skips the step above. Any state but loaded fails this
    // texture's load as well.
    if (sheet->GetLoadState() != kAssetLoaded)
        return false;
    // Kept apart from the sheet, so that HasAlpha can still answer after ReleaseSheet.
    mData->mHasAlpha = sheet->HasAlpha();
    mData->mSheet = std::move(sheet);
    return true;
}

void TAnimatedTexture::CutFrames()
{
    std::vector<std::shared_ptr<TTexture>> textures;
    textures.reserve(mData->mFrames.size());
    for (size_t i = 0; i < mData->mFrames.size(); ++i) {
        const TAnimationFrame& frame = mData->mFrames[i];
        // Added in 64 bits because the values come from a file and signed 32-bit overflow is
        // undefined. A frame at x 100 with width 32 ends at 132.
        const TRect rect(frame.mX, frame.mY, static_cast<int32_t>(int64_t{frame.mX} + frame.mWidth),
                         static_cast<int32_t>(int64_t{frame.mY} + frame.mHeight));
        textures.push_back(TProxyTexture::Create(rect, FrameName(mData->mName, i), false, mData->mSheet));
    }
    // Slot i here must be frame i of mFrames, since one index is used for both lists.
    mData->mFrameTextures = std::move(textures);
}

void TAnimatedTexture::BuildFramesFromAtlas()
{
    std::vector<std::shared_ptr<TTexture>> textures;
    textures.reserve(mData->mFrames.size());
    for (size_t i = 0; i < mData->mFrames.size(); ++i)
        textures.push_back(TTexture::Find(FrameName(mData->mName, i)));
    mData->mFrameTextures = std::move(textures);
}

void TAnimatedTexture::MakeDefaultTimeline()
{
    // Four frames give four key frames of 50 ms each, 200 ms for one pass.
    std::shared_ptr<TKeyFramedAnimation> timeline = TKeyFramedAnimation::Create(kDefaultTimeline, kDefaultFrameTime);
    for (size_t i = 0; i < mData->mFrames.size(); ++i) {
        T2dKeyFrame keyFrame;
        keyFrame.mKind = T2dKeyFrame::kFrame;
        keyFrame.mFrame = static_cast<int32_t>(i);
        keyFrame.mTime = T2dKeyFrame::kTimeDefault;
        timeline->AddKeyFrame(keyFrame);
    }
    timeline->ResolveJumpTargets();
    AddTimeline(timeline);
}

void TAnimatedTexture::AddTimeline(const std::shared_ptr<TKeyFramedAnimation>& timeline)
{
    // SharedCast on this needs a shared pointer that already owns the texture, so no timeline can
    // be added from the constructor.
    timeline->SetOwnerTexture(SharedCast<TAnimatedTexture>(this));
    // A later timeline of the same name replaces the earlier one.
    mData->mTimelines[timeline->GetName()] = timeline;
}

void TAnimatedTexture::EnsureLoadAsked()
{
    // Asks only while the load has not started, so a failed load is not tried again at every
    // query.
    if (GetLoadState() == kAssetNotLoaded)
        QueueLoad(true);
    if (mData->mOwnTexture != nullptr && mData->mOwnTexture->GetLoadState() == kAssetNotLoaded)
        mData->mOwnTexture->QueueLoad(true);
}

bool TAnimatedTexture::ValidFrame(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < mData->mFrames.size();
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::FindTimeline(const TString& name)
{
    EnsureLoadAsked();
    auto found = mData->mTimelines.find(name);
    return found != mData->mTimelines.end() ? found->second : nullptr;
}

int32_t TAnimatedTexture::GetFrameCount()
{
    EnsureLoadAsked();
    return static_cast<int32_t>(mData->mFrames.size());
}

void TAnimatedTexture::SetFrame(int32_t index)
{
    EnsureLoadAsked();
    // Until the load has filled mFrames, every index but -1 is refused and the current frame
    // stays.
    if (index == -1 || ValidFrame(index))
        mData->mCurrentFrame = index;
}

int32_t TAnimatedTexture::GetCurrentFrameIndex()
{
    EnsureLoadAsked();
    return mData->mCurrentFrame;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture()
{
    EnsureLoadAsked();
    const int32_t current = mData->mCurrentFrame;
    // Checked against the textures, not the frame records: a "proxyload" animation has records but
    // no textures until an atlas provides them.
    if (current < 0 || static_cast<size_t>(current) >= mData->mFrameTextures.size())
        return nullptr;
    return mData->mFrameTextures[static_cast<size_t>(current)];
}

const TAnimationFrame* TAnimatedTexture::GetFrame(int32_t index)
{
    EnsureLoadAsked();
    // Points into mFrames, so it holds only until that list is changed or the texture goes.
    return ValidFrame(index) ? &mData->mFrames[static_cast<size_t>(index)] : nullptr;
}

TRect TAnimatedTexture::GetFrameBounds(int32_t index)
{
    const TAnimationFrame* frame = GetFrame(index);
    if (frame == nullptr)
        return TRect();
    // Read from files: the sums are made wide and saturated, never overflowed.
    const auto clamp = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    // A 32 by 48 frame registered at (16, 40) gives (-16, -40, 16, 8).
    return TRect(clamp(-int64_t{frame->mRegX}), clamp(-int64_t{frame->mRegY}),
                 clamp(int64_t{frame->mWidth} - frame->mRegX), clamp(int64_t{frame->mHeight} - frame->mRegY));
}

TRect TAnimatedTexture::GetBounds()
{
    const int32_t count = GetFrameCount();
    if (count == 0)
        return TRect();
    // Starts from frame 0 instead of an empty rectangle, so that the result is made of frame boxes
    // alone.
    TRect bounds = GetFrameBounds(0);
    for (int32_t i = 1; i < count; ++i)
        bounds = bounds.Union(GetFrameBounds(i));
    return bounds;
}

TRect TAnimatedTexture::GetFrameRect(int32_t index)
{
    const TAnimationFrame* frame = GetFrame(index);
    if (frame == nullptr)
        return TRect();
    // Computed as in CutFrames, so that an atlas packs the same rectangle a proxy would show.
    return TRect(frame->mX, frame->mY, static_cast<int32_t>(int64_t{frame->mX} + frame->mWidth),
                 static_cast<int32_t>(int64_t{frame->mY} + frame->mHeight));
}

TPoint TAnimatedTexture::GetFrameRegistration(int32_t index)
{
    const TAnimationFrame* frame = GetFrame(index);
    return frame != nullptr ? TPoint(frame->mRegX, frame->mRegY) : TPoint();
}

void TAnimatedTexture::ReleaseResources()
{
    if (mData->mOwnTexture == nullptr && mData->mSheet != nullptr)
        mData->mSheet->ReleaseResources();
}

void TAnimatedTexture::RestoreResources()
{
    if (mData->mOwnTexture == nullptr && mData->mSheet != nullptr)
        mData->mSheet->RestoreResources();
}

void TAnimatedTexture::Draw(const TWindowTransform& transform)
{
    // Tested before the load is asked for: a texture set to show nothing does not start loading by
    // being drawn.
    if (mData->mCurrentFrame == -1)
        return;
    EnsureLoadAsked();
    const std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    if (texture == nullptr || !ValidFrame(mData->mCurrentFrame))
        return;
    const TAnimationFrame& frame = mData->mFrames[static_cast<size_t>(mData->mCurrentFrame)];
    TWindowTransform record = transform;
    // An origin set by the caller wins; the registration point only fills in for a missing one.
    if ((record.mFlags & TWindowTransform::kUseOrigin) == 0) {
        record.mFlags |= TWindowTransform::kUseOrigin;
        record.mOrigin = TVec2{static_cast<float>(frame.mRegX), static_cast<float>(frame.mRegY)};
    }
    if (frame.HasMatrix()) {
        TMat3 own;
        const float* m = frame.mMatrix;
        own.Set(m[0], m[1], 0.0f, m[2], m[3], 0.0f, m[4], m[5], 1.0f);
        // The frame's matrix is the left factor, as in TAnimatedSprite::GetBounds; the two must
        // stay alike or sprites measure differently from how they draw.
        record.mMatrix = TMat3::Multiply(own, record.mMatrix);
    }
    // The alphas multiply: 0.5 for the frame under 0.5 from the caller draws at 0.25.
    record.mAlpha *= frame.mAlpha;
    texture->Draw(record);
}

void TAnimatedTexture::CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination)
{
    EnsureLoadAsked();
    // Registration point, matrix and alpha play no part here; the rectangle goes to the frame's
    // texture unchanged.
    if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture())
        texture->CopyTo(x, y, source, destination);
}

bool TAnimatedTexture::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    EnsureLoadAsked();
    // The sheet is preferred, so the pixels are those of all frames, and GetWidth and GetHeight,
    // which answer for one frame, do not describe them.
    std::shared_ptr<TTexture> texture = mData->mSheet != nullptr ? mData->mSheet : GetCurrentFrameTexture();
    if (texture == nullptr || !texture->Lock(pixels, pitch, mode))
        return false;
    // Remembered only after the lock succeeded, and for one texture at a time, so each Lock needs
    // its Unlock before the next.
    mLocked = std::move(texture);
    return true;
}

// Moving mLocked out leaves it empty, so an Unlock without a Lock before it does nothing.
void TAnimatedTexture::Unlock()
{
    // The texture that was locked is unlocked, even when the sheet has gone since.
    if (std::shared_ptr<TTexture> locked = std::move(mLocked))
        locked->Unlock();
}

bool TAnimatedTexture::IsLocked()
{
    return false;
}

int32_t TAnimatedTexture::GetWidth()
{
    // The frame's size in the sheet, before its matrix; 0 while nothing is shown or loaded.
    const TAnimationFrame* frame = GetFrame(mData->mCurrentFrame);
    return frame != nullptr ? frame->mWidth : 0;
}

int32_t TAnimatedTexture::GetHeight()
{
    const TAnimationFrame* frame = GetFrame(mData->mCurrentFrame);
    return frame != nullptr ? frame->mHeight : 0;
}

TString TAnimatedTexture::GetName()
{
    return mData->mName;
}

bool TAnimatedTexture::IsSlowLoad()
{
    EnsureLoadAsked();
    return mData->mSheet != nullptr && mData->mSheet->IsSlowLoad();
}

bool TAnimatedTexture::IsRenderTarget()
{
    EnsureLoadAsked();
    return mData->mSheet != nullptr && mData->mSheet->IsRenderTarget();
}

bool TAnimatedTexture::HasAlpha()
{
    EnsureLoadAsked();
    return mData->mSheet != nullptr ? mData->mSheet->HasAlpha() : mData->mHasAlpha;
}

void TAnimatedTexture::Clear()
{
    EnsureLoadAsked();
    // Clearing the sheet clears every frame cut from it, not just the current one.
    if (mData->mSheet != nullptr)
        mData->mSheet->Clear();
    else if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture())
        texture->Clear();
}

bool TAnimatedTexture::Save(const TString& path, float quality)
{
    EnsureLoadAsked();
    if (mData->mSheet != nullptr)
        return mData->mSheet->Save(path, quality);
    // Without a sheet only the current frame is saved, and with no valid frame the answer is
    // false.
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    return texture != nullptr && texture->Save(path, quality);
}

bool TAnimatedTexture::IsRotated()
{
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    return texture != nullptr && texture->IsRotated();
}

bool TAnimatedTexture::NoRotate()
{
    return mData->mNoRotate;
}

bool TAnimatedTexture::GetSubRect(float[4], bool*)
{
    return false;
}

TTextureData* TAnimatedTexture::GetTextureData()
{
    std::shared_ptr<TTexture> texture = GetCurrentFrameTexture();
    // The raw pointer stays valid after the local one is gone because mFrameTextures still holds
    // the texture.
    return texture != nullptr ? texture->GetTextureData() : nullptr;
}

std::shared_ptr<TAsset> TAnimatedTexture::GetAtlasAsset()
{
    return shared_from_this();
}

int32_t TAnimatedTexture::GetAtlasFrameCount()
{
    // Reads the record without asking for a load, as the atlas calls it on the loader thread once
    // the animation has loaded.
    return static_cast<int32_t>(mData->mFrames.size());
}

TRect TAnimatedTexture::GetAtlasFrameRect(int32_t frame)
{
    return GetFrameRect(frame);
}

TString TAnimatedTexture::GetAtlasBaseName()
{
    // Must strip the name just as FrameName does, or the entries an atlas makes from it would not
    // be found again.
    return AssetNameStripFlags(mData->mName);
}

bool TAnimatedTexture::RepointToAtlasFrames()
{
    // The atlas entries have to be cached under their frame names before this call; those not
    // found leave empty frames.
    BuildFramesFromAtlas();
    return mData->mOwnTexture != nullptr;
}

} // namespace LF50
