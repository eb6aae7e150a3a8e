// State shared by a software device and its resources, and the reference counting of
// textures and surfaces.
//
// Lock order: one lock per device (TSoftCore::mLock) guards the device, every resource it made
// and their reference counts; it is the only lock of the device and is never held while
// calling out, except into the window layer's frame hand-over in Present.
#pragma once

#include <memory>
#include <mutex>

#include "platform/d3d9/d3d9_types.h"

namespace D3D9Soft {

class TSoftDevice;

struct TSoftCore {
    std::mutex mLock;
    // The device while it lives; resources outlive it safely. Guarded by mLock.
    TSoftDevice* mDevice = nullptr;
    // Resources that make Reset fail while the application holds them: default-pool
    // textures and the back and depth buffers. Guarded by mLock.
    int mResetBlockers = 0;
};

// Two counts keep a resource alive: the application's references (AddRef/Release) and the
// device's bindings (a bound texture or render target). A resource whose application
// references are all gone counts as released for Reset even while it is still bound.
class TSoftResource {
public:
    TSoftResource(std::shared_ptr<TSoftCore> core, bool blocksReset);
    virtual ~TSoftResource();
    TSoftResource(const TSoftResource&) = delete;
    TSoftResource& operator=(const TSoftResource&) = delete;

    // The calls below expect the core lock to be held.
    ULONG AddPublicLocked();
    // May delete the object; answers the new count.
    ULONG ReleasePublicLocked();
    void BindLocked();
    // May delete the object.
    void UnbindLocked();

    const std::shared_ptr<TSoftCore>& Core() const { return mCore; }

protected:
    // The application's AddRef and Release: take the core lock.
    ULONG PublicAddRef();
    ULONG PublicRelease();

private:
    void DeleteIfUnusedLocked();

    std::shared_ptr<TSoftCore> mCore;
    bool mBlocksReset;
    ULONG mPublic = 1; // the creator's reference
    ULONG mBinds = 0;
};

} // namespace D3D9Soft
