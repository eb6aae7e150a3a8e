// Global memory blocks: byte vectors known by handle, so that an unknown handle is refused.
#include "platform/win32/win32_memory.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/win32/win32_error.h"

namespace {

// Keeps zero-filled byte blocks in one table that owns them, each known by the address of its
// block object. A handle is only looked up in the table and never dereferenced, so a stale or
// foreign one simply is not found. GlobalLock hands out a pointer to the bytes that holds until
// GlobalFree removes the block.
struct TGlobalBlock {
    std::vector<BYTE> mBytes;
    int mLocks = 0;
};

// Guards the table and the lock counts, not the bytes callers write through GlobalLock's pointer.
std::mutex gBlockLock;

std::map<HGLOBAL, std::unique_ptr<TGlobalBlock>>& Blocks()
{
    // Never deleted, so calls made while static objects are being destroyed still find a table.
    static auto* blocks = new std::map<HGLOBAL, std::unique_ptr<TGlobalBlock>>();
    return *blocks;
}

TGlobalBlock* FindLocked(HGLOBAL handle)
{
    const auto it = Blocks().find(handle);
    return it == Blocks().end() ? nullptr : it->second.get();
}

} // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    try {
        auto block = std::make_unique<TGlobalBlock>();
        block->mBytes.assign(bytes, 0);
        HGLOBAL handle = block.get();
        std::lock_guard<std::mutex> lock(gBlockLock);
        Blocks()[handle] = std::move(block);
        return handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    } catch (const std::length_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

LPVOID GlobalLock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(gBlockLock);
    TGlobalBlock* block = FindLocked(handle);
    // An empty block has no bytes to point at, so it is refused and its count stays unchanged.
    if (!block || block->mBytes.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->mLocks;
    return block->mBytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(gBlockLock);
    TGlobalBlock* block = FindLocked(handle);
    if (!block || block->mLocks == 0) {
        // FALSE has two meanings here; the last error tells a block that was not locked from an
        // unknown handle.
        SetLastError(block ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --block->mLocks;
    return block->mLocks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(gBlockLock);
    const TGlobalBlock* block = FindLocked(handle);
    return block ? block->mBytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    // Declared outside the locked scope so that the bytes are released after the mutex is.
    std::unique_ptr<TGlobalBlock> block;
    {
        std::lock_guard<std::mutex> lock(gBlockLock);
        const auto it = Blocks().find(handle);
        if (it == Blocks().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return handle;
        }
        block = std::move(it->second);
        Blocks().erase(it);
    }
    return nullptr;
}
