// TAsset: the base of every shared resource loaded from a file (textures, sounds, animations,
// compiled scripts, model containers and their objects), with its load state, its load step and
// its release and restore of graphics-device data.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/foundation/ttypeprotocol.h"

namespace LF50 {

// Where an asset stands in its loading.
enum TAssetLoadState : int32_t {
    kAssetNotLoaded = 0,
    kAssetLoaded = 1,
    kAssetFailed = 2,
};

// Assets are always held through shared pointers; the asset cache holds weak ones, so an asset
// goes when its last holder lets go. The load state may be read on any thread: the loader
// thread publishes an asset's data by storing its state after the load step.
class TAsset : public TTypedObject, public std::enable_shared_from_this<TAsset> {
public:
    LF50_CLASS_PROTOCOL
    ~TAsset() override = default;
    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    // Drops the data that lives on the graphics device (before a device reset). Base: nothing.
    virtual void ReleaseResources();
    // Makes that data again (after the reset). Base: nothing.
    virtual void RestoreResources();
    // The load step, run by the loader thread (or by a caller that cannot wait for it); true on
    // success. Base: false.
    virtual bool Process();
    // True for an asset loaded ahead of any need (an atlas and the pictures it packs): the
    // loader takes it only when nothing a window waits for is queued. Base: false.
    virtual bool IsBackgroundLoad() const;

    int32_t GetLoadState() const { return mLoadState.load(std::memory_order_acquire); }
    void SetLoadState(int32_t state) { mLoadState.store(state, std::memory_order_release); }

    // Puts the asset back to kAssetNotLoaded and hands it to the asset manager's loader. An
    // urgent request returns when the loader has run the load step (at once on the loader
    // thread itself). The asset must already be held by a shared pointer; one that is not is
    // logged and left alone.
    void QueueLoad(bool urgent);

protected:
    TAsset() = default;

private:
    std::atomic<int32_t> mLoadState{kAssetNotLoaded};
};

} // namespace LF50
