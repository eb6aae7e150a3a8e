// The texture tracker's accounting and the process-wide tracker.
#include "core/render/ttexturetracker.h"

#include "core/foundation/tsettings.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tproxytexture.h"
#include "core/render/tsurfacetexture.h"

namespace LF50 {

namespace {

// The texture whose pixels a draw uploads: a surface itself, an atlas entry's page (an animated
// texture shows its current frame); nothing for anything else.
std::shared_ptr<TTexture> UploadedTexture(const std::shared_ptr<TTexture>& texture)
{
    if (SharedCast<TSurfaceTexture>(texture.get()) != nullptr)
        return texture;
    std::shared_ptr<TTexture> shown = texture;
    if (auto animated = SharedCast<TAnimatedTexture>(texture.get()))
        shown = animated->GetCurrentFrameTexture();
    if (auto proxy = SharedCast<TProxyTexture>(shown.get()))
        return proxy->GetPage();
    return nullptr;
}

uint32_t BytesOf(const std::shared_ptr<TTexture>& texture)
{
    auto surface = SharedCast<TSurfaceTexture>(texture.get());
    if (surface == nullptr)
        return 0;
    int32_t width = 0;
    int32_t height = 0;
    surface->GetSurfaceSize(width, height);
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
}

} // namespace

void TTextureTracker::Init()
{
    const auto capacity = static_cast<uint32_t>(GetConfigValue(SettingKeys::kVirtualVram, TString()).ToInt());
    if (capacity != mCapacity) {
        mCapacity = capacity;
        Clear();
    }
    mThrash = 0;
}

void TTextureTracker::Touch(const std::shared_ptr<TTexture>& texture)
{
    if (texture == nullptr)
        return;
    const std::shared_ptr<TTexture> uploaded = UploadedTexture(texture);
    const std::weak_ptr<TTexture> key = uploaded;
    auto found = mIndex.find(key);
    if (found != mIndex.end()) {
        if (std::next(found->second) != mRecency.end()) {
            // A surface may have been made again at another size: the total follows it, so
            // evictions never take away more than was added.
            const uint32_t bytes = BytesOf(uploaded);
            mTotal = mTotal - found->second->mBytes + bytes;
            mRecency.erase(found->second);
            found->second = mRecency.insert(mRecency.end(), TEntry{key, bytes});
        }
        return;
    }
    const uint32_t bytes = BytesOf(uploaded);
    mIndex.emplace(key, mRecency.insert(mRecency.end(), TEntry{key, bytes}));
    mTotal += bytes;
    mThrash += bytes;
    while (mTotal > mCapacity && !mRecency.empty()) {
        const TEntry& oldest = mRecency.front();
        mTotal -= oldest.mBytes;
        mIndex.erase(oldest.mTexture);
        mRecency.pop_front();
    }
}

uint32_t TTextureTracker::TakeFrameThrash()
{
    return mThrash;
}

void TTextureTracker::Clear()
{
    mTotal = 0;
    mRecency.clear();
    mIndex.clear();
}

TTextureTracker& TTextureTracker::Get()
{
    // Never destroyed: the tracker outlives every renderer, also one left at exit.
    static auto* tracker = new TNullTextureTracker();
    return *tracker;
}

} // namespace LF50
