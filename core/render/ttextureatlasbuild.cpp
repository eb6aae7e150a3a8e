// The atlas build on the loader thread: members measured into images, pages sized and packed,
// members decoded one at a time for their copy (turned where the packer turned them), entries
// registered, animations re-pointed. Every stage looks at the loader's stop flag and ends the
// build when it is set.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tassetname.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tloaderhooks.h"
#include "core/foundation/tlog.h"
#include "core/render/tproxytexture.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttextureatlas.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

namespace {

// Growth of a page side per round: a twelfth of an octave.
constexpr double kPageGrowth = 1.0594630943592953;
constexpr int32_t kMinPageSide = 32;
// A page the device refuses is asked for this many times, 1 ms apart, before the build gives up.
constexpr int kPageAttempts = 50;
// Members of more pixels than this are packed upright: the device draws a turned member down
// its texture columns, several times a row's cost per pixel, at every frame that shows it.
constexpr int64_t kLargestTurnedMember = 64 * 64;

bool StopRequested()
{
    TLoader* loader = TLoader::Instance();
    return loader != nullptr && loader->IsStopRequested();
}

// The loader stops only as the program ends: a build it cuts short is no fault, and says so
// once. Answers false, as the build did not finish.
bool LeaveUnfinished()
{
    LogLine("[TTextureAtlasData::Process] The loader stops as the program ends: the build is left unfinished.");
    return false;
}

int32_t RoundHalfUp(double value)
{
    return static_cast<int32_t>(std::floor(value + 0.5));
}

TString EntryName(const TString& name)
{
    return AssetNameRemoveFlags(name, TTextureAtlas::kMemberFlags);
}

void ReleaseToManager(const std::shared_ptr<TAsset>& asset)
{
    if (TAssetManager* assets = GetAssetManager())
        assets->ReleaseAsset(asset);
}

// Runs the load step of a member still waiting for it, here on the loader thread.
void LoadMember(TAsset& asset)
{
    if (asset.GetLoadState() == kAssetNotLoaded && asset.Process())
        asset.SetLoadState(kAssetLoaded);
}

} // namespace

void TTextureAtlasData::StepDone(int32_t steps, int32_t margin)
{
    if (mDone.load() < mTotal.load() - margin)
        mDone += steps;
}

bool TTextureAtlasData::AddImageInfo(std::unique_ptr<TTextureImageInfo> image)
{
    const int32_t maxSize = TTexture::GetMaxSize();
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    const bool fits = image->mNoRotate ? width <= maxSize && height <= maxSize : std::max(width, height) <= maxSize;
    if (!fits) {
        LogLine(TString::Printf("[TTextureAtlasData::BuildTextures] %s is %dx%d, larger than a page; it stays a "
                                "standalone texture",
                                image->mName.CStr(), width, height));
        return false;
    }
    if (width <= 0 || height <= 0) {
        LogLine(TString::Printf("[TTextureAtlasData::BuildTextures] %s has no pixels; it is left out",
                                image->mName.CStr()));
        return false;
    }
    if (static_cast<int64_t>(width) * height > kLargestTurnedMember)
        image->mNoRotate = true;
    mImages.push_back(std::move(image));
    return true;
}

void TTextureAtlasData::AddTextureImage(const std::shared_ptr<TTexture>& texture)
{
    // Measured from its file's header where it can be, so that it is decoded only for its copy
    // into the page: the members are never all resident at once.
    int32_t width = 0;
    int32_t height = 0;
    const bool measured = texture->IsKindOf(TSurfaceTexture::ClassId()) &&
                          static_cast<TSurfaceTexture*>(texture.get())->SizeBeforeLoad(width, height);
    if (!measured) {
        LoadMember(*texture);
        width = texture->GetWidth();
        height = texture->GetHeight();
    }
    auto image = std::make_unique<TTextureImageInfo>();
    image->mRect = TRect(0, 0, width, height);
    image->mTexture = texture;
    image->mName = texture->GetName();
    // A member not decoded yet has not read its options.
    image->mNoRotate = texture->NoRotate() || AssetNameFlags(image->mName).count("norotate") != 0;
    AddImageInfo(std::move(image));
}

void TTextureAtlasData::AddFrameImages(TAtlasFrameSource& source)
{
    std::shared_ptr<TAsset> asset = source.GetAtlasAsset();
    LoadMember(*asset);
    if (asset->GetLoadState() != kAssetLoaded)
        return;
    const std::shared_ptr<TTexture> sheet = source.GetAtlasSheet();
    if (sheet == nullptr) {
        // Its frames come from elsewhere (an earlier atlas); there are no pixels to pack.
        LogLine(TString::Printf("[TTextureAtlasData::BuildTextures] %s has no sheet; its frames are not packed",
                                source.GetAtlasBaseName().CStr()));
        return;
    }
    const int32_t frames = source.GetAtlasFrameCount();
    mTotal += std::max(frames - 1, 0);
    const TString baseName = source.GetAtlasBaseName();
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, TTextureImageInfo*> seen;
    for (int32_t i = 0; i < frames; ++i) {
        const TRect frame = source.GetAtlasFrameRect(i);
        auto image = std::make_unique<TTextureImageInfo>();
        image->mRect = TRect(0, 0, frame.GetWidth(), frame.GetHeight());
        image->mTexture = sheet;
        image->mSourceRect = frame;
        image->mNoRotate = source.GetAtlasNoRotate();
        image->mName = TString::Printf("%s[%d]", baseName.CStr(), i);
        image->Check();
        const auto key = std::make_tuple(image->mSourceRect.left, image->mSourceRect.top, image->mSourceRect.right,
                                         image->mSourceRect.bottom);
        const auto earlier = seen.find(key);
        if (earlier != seen.end()) {
            mAliases.emplace_back(std::move(image), earlier->second);
            continue;
        }
        TTextureImageInfo* kept = image.get();
        if (AddImageInfo(std::move(image)))
            seen.emplace(key, kept);
    }
    if (!source.KeepsAtlasSheet()) {
        ReleaseToManager(sheet);
        source.DropAtlasSheet();
    }
}

bool TTextureAtlasData::BuildTextures()
{
    while (!mTextures.empty()) {
        std::shared_ptr<TTexture> texture = std::move(mTextures.front());
        mTextures.pop_front();
        AddTextureImage(texture);
        if (StopRequested())
            return false;
    }
    for (const std::shared_ptr<TAtlasFrameSource>& source : mAnimations) {
        AddFrameImages(*source);
        StepDone(1, 2);
        if (StopRequested())
            return false;
    }
    return true;
}

std::shared_ptr<TTexture> TTextureAtlasData::MakePage(int32_t width, int32_t height)
{
    for (int attempt = 0; attempt < kPageAttempts; ++attempt) {
        if (std::shared_ptr<TTexture> page = TSurfaceTexture::CreateBlank(true, width, height, 0, true))
            return page;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (StopRequested())
            return nullptr;
    }
    LogLine(TString::Printf("[TTextureAtlasData::BuildPage] No %dx%d page after %d attempts; the build ends", width,
                            height, kPageAttempts));
    return nullptr;
}

void TTextureAtlasData::AddEntry(const TRect& rectangle, const TString& name, bool rotated,
                                 const std::shared_ptr<TTexture>& page, bool opaque)
{
    if (std::shared_ptr<TTexture> entry = TProxyTexture::Create(rectangle, EntryName(name), rotated, page)) {
        if (entry->IsKindOf(TProxyTexture::ClassId()))
            static_cast<TProxyTexture*>(entry.get())->SetOpaque(opaque);
        mEntries.push_back(std::move(entry));
    }
}

bool TTextureAtlasData::BuildPage()
{
    const int32_t maxSize = TTexture::GetMaxSize();
    int64_t area = 0;
    int32_t longest = 0;
    for (const auto& image : mImages) {
        area += static_cast<int64_t>(image->GetWidth()) * image->GetHeight();
        longest = std::max({longest, image->GetWidth(), image->GetHeight()});
    }
    const int32_t side = RoundHalfUp(std::sqrt(static_cast<double>(area)));
    int32_t width = std::max(longest, side);
    int32_t height = static_cast<int32_t>(std::min<int64_t>(area / width, maxSize * 2));
    if (!IsPowerOfTwo(width)) {
        width = NextPowerOfTwo(width);
        height = static_cast<int32_t>(std::min<int64_t>(area / width, maxSize * 2));
    }
    if (width > maxSize) {
        width = maxSize;
        height = maxSize;
    }
    width = std::max(width, kMinPageSide);
    height = std::max(height, kMinPageSide);

    int32_t placed = 0;
    for (;;) {
        if (StopRequested())
            return false;
        placed = PackRects(TRect(0, 0, width, height), mImages);
        if (placed == static_cast<int32_t>(mImages.size()) || height >= maxSize)
            break;
        if (height < width)
            height = std::min(RoundHalfUp(height * kPageGrowth), maxSize);
        else
            width = std::min(RoundHalfUp(width * kPageGrowth), maxSize);
        for (const auto& image : mImages)
            image->Unrotate();
    }
    if (placed == 0) {
        // Cannot happen for members that passed the size check; never loop on a page that holds nothing.
        LogLine("[TTextureAtlasData::BuildPage] Nothing fits a page; the remaining images are left out");
        mImages.clear();
        return true;
    }
    StepDone(1, 2);

    std::shared_ptr<TTexture> page = MakePage(width, height);
    if (page == nullptr)
        return false;
    mPages.push_back(page);
    page->Clear();

    for (int32_t i = 0; i < placed; ++i) {
        TTextureImageInfo& image = *mImages[static_cast<size_t>(i)];
        LoadMember(*image.mTexture);
        image.Check();
        const int32_t uprightWidth = image.mRotated ? image.GetHeight() : image.GetWidth();
        const int32_t uprightHeight = image.mRotated ? image.GetWidth() : image.GetHeight();
        const TRect source =
            image.mSourceRect.right != 0 ? image.mSourceRect : TRect(0, 0, uprightWidth, uprightHeight);
        const TTextureData* sourceData = image.mTexture != nullptr ? image.mTexture->GetTextureData() : nullptr;
        const bool opaque = sourceData != nullptr && sourceData->HasFlag(TTextureData::kOpaque);
        if (image.mRotated) {
            TMutexLock rendererLock(GetRendererLock());
            CopyPixelsRotated(image.mRect, source, page, image.mTexture);
        } else {
            image.mTexture->CopyTo(image.mRect.left, image.mRect.top, &source, page);
        }
        // The page holds the member's pixels now: let go of it here, so that the members are
        // not all resident beside the pages they fill until the build ends.
        image.mTexture.reset();
        AddEntry(image.mRect, image.mName, image.mRotated, page, opaque);
        for (auto alias = mAliases.begin(); alias != mAliases.end();) {
            if (alias->second != &image) {
                ++alias;
                continue;
            }
            AddEntry(image.mRect, alias->first->mName, image.mRotated, page, opaque);
            alias = mAliases.erase(alias);
        }
        StepDone(1, 1);
        if (StopRequested()) {
            mImages.erase(mImages.begin(), mImages.begin() + i + 1);
            return false;
        }
    }
    mImages.erase(mImages.begin(), mImages.begin() + placed);
    return true;
}

bool TTextureAtlasData::Process()
{
    TMutexLock lock(mLock);
    if (!BuildTextures() || StopRequested())
        return LeaveUnfinished();
    while (!mImages.empty()) {
        const bool built = BuildPage();
        StepDone(2, 3);
        if (StopRequested())
            return LeaveUnfinished();
        if (!built) {
            LogLine("TTextureAtlasData::Process: Error! Aborting the build!");
            return false;
        }
    }
    while (!mAnimations.empty()) {
        std::shared_ptr<TAtlasFrameSource> source = std::move(mAnimations.front());
        mAnimations.pop_front();
        if (source->RepointToAtlasFrames())
            ReleaseToManager(source->GetAtlasAsset());
        else
            mKeptAnimations.push_back(source);
        if (StopRequested())
            return LeaveUnfinished();
    }
    // Aliases of frames left out of every page have nothing to point at.
    mAliases.clear();
    mDone = mTotal.load();
    return true;
}

void CopyPixelsRotated(const TRect& destination, const TRect& source, const std::shared_ptr<TTexture>& page,
                       const std::shared_ptr<TTexture>& sourceTexture)
{
    if (page == nullptr || sourceTexture == nullptr)
        return;
    uint32_t* from = nullptr;
    int32_t fromPitch = 0;
    uint32_t* to = nullptr;
    int32_t toPitch = 0;
    if (!sourceTexture->Lock(&from, &fromPitch, TTextureData::kLockReadOnly))
        return;
    if (!page->Lock(&to, &toPitch, TTextureData::kLockReadWrite)) {
        sourceTexture->Unlock();
        return;
    }
    const TString name = sourceTexture->GetName();
    int32_t sw = source.right - source.left;
    int32_t sh = source.bottom - source.top;
    if (sourceTexture->GetWidth() < source.right) {
        LogLine(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", name.CStr()));
        sw = sourceTexture->GetWidth() - source.left;
    }
    if (sourceTexture->GetHeight() < source.bottom) {
        LogLine(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", name.CStr()));
        sh = sourceTexture->GetHeight() - source.top;
    }
    if (page->GetHeight() < destination.top + sw) {
        LogLine(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", name.CStr()));
        sw = page->GetHeight() - destination.top;
    }
    if (page->GetWidth() < destination.left + sh) {
        LogLine(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", name.CStr()));
        sh = page->GetWidth() - destination.left;
    }
    // Negative starts would index before the buffers; nothing of such a rectangle is copied.
    if (source.left >= 0 && source.top >= 0 && destination.left >= 0 && destination.top >= 0) {
        for (int32_t y = 0; y < sh; ++y) {
            const uint32_t* row = from + static_cast<ptrdiff_t>(source.top + y) * fromPitch + source.left;
            for (int32_t x = 0; x < sw; ++x)
                to[static_cast<ptrdiff_t>(destination.top + sw - 1 - x) * toPitch + destination.left + y] = row[x];
        }
    }
    page->Unlock();
    sourceTexture->Unlock();
}

} // namespace LF50
