// The table of kernel objects behind handles, and CloseHandle.
#include "platform/win32/win32_handle.h"

#include <map>
#include <mutex>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_handle_internal.h"

namespace {

// Keeps kernel objects in one map that owns them, keyed by their own address, which serves as the
// handle. RegisterKernelObject adds an object and CloseHandle takes it out. The lock guards the
// map only: a pointer from FindKernelObject is used after the lock is released.
std::mutex gObjectLock;

std::map<HANDLE, std::unique_ptr<Win32Internal::TKernelObject>>& Objects()
{
    // Never deleted, so that handles can still be closed while static objects are destroyed at
    // exit.
    static auto* objects = new std::map<HANDLE, std::unique_ptr<Win32Internal::TKernelObject>>();
    return *objects;
}

} // namespace

namespace Win32Internal {

HANDLE RegisterKernelObject(std::unique_ptr<TKernelObject> object)
{
    // Read before the move below, which empties object.
    HANDLE handle = object.get();
    std::lock_guard<std::mutex> lock(gObjectLock);
    Objects()[handle] = std::move(object);
    return handle;
}

TKernelObject* FindKernelObject(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(gObjectLock);
    const auto it = Objects().find(handle);
    return it == Objects().end() ? nullptr : it->second.get();
}

} // namespace Win32Internal

BOOL CloseHandle(HANDLE handle)
{
    std::unique_ptr<Win32Internal::TKernelObject> object;
    {
        std::lock_guard<std::mutex> lock(gObjectLock);
        const auto it = Objects().find(handle);
        if (it == Objects().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        Objects().erase(it);
    }
    return TRUE; // the object is released here, outside the table's lock
}
