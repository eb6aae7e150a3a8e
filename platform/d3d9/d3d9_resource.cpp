// Reference counting of the software device's resources.
#include "platform/d3d9/d3d9_resource.h"

namespace D3D9Soft {

TSoftResource::TSoftResource(std::shared_ptr<TSoftCore> core, bool blocksReset)
    : mCore(std::move(core)), mBlocksReset(blocksReset)
{
    // Created with the core lock held, holding the creator's reference.
    if (mBlocksReset)
        ++mCore->mResetBlockers;
}

TSoftResource::~TSoftResource()
{
    // Still referenced only when a derived constructor failed: undo the constructor's count.
    if (mPublic > 0 && mBlocksReset)
        --mCore->mResetBlockers;
}

ULONG TSoftResource::AddPublicLocked()
{
    if (mPublic++ == 0 && mBlocksReset)
        ++mCore->mResetBlockers;
    return mPublic;
}

ULONG TSoftResource::ReleasePublicLocked()
{
    if (mPublic == 0)
        return 0;
    const ULONG count = --mPublic;
    if (count == 0) {
        if (mBlocksReset)
            --mCore->mResetBlockers;
        DeleteIfUnusedLocked();
    }
    return count;
}

void TSoftResource::BindLocked()
{
    ++mBinds;
}

void TSoftResource::UnbindLocked()
{
    if (mBinds == 0)
        return;
    --mBinds;
    DeleteIfUnusedLocked();
}

void TSoftResource::DeleteIfUnusedLocked()
{
    if (mPublic == 0 && mBinds == 0)
        delete this;
}

ULONG TSoftResource::PublicAddRef()
{
    std::shared_ptr<TSoftCore> core = mCore;
    std::lock_guard<std::mutex> hold(core->mLock);
    return AddPublicLocked();
}

ULONG TSoftResource::PublicRelease()
{
    // The copy keeps the lock alive when this release deletes the last owner of the core.
    std::shared_ptr<TSoftCore> core = mCore;
    std::lock_guard<std::mutex> hold(core->mLock);
    return ReleasePublicLocked();
}

} // namespace D3D9Soft
