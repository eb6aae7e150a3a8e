// The objects behind HANDLE values of this layer. Internal to platform/win32: each kind of
// kernel object derives from TKernelObject and is registered to get its handle.
#pragma once

#include <memory>

#include "platform/win32/win32_types.h"

namespace Win32Internal {

class TKernelObject {
public:
    virtual ~TKernelObject() = default;
};

// Takes ownership of the object and answers its handle.
HANDLE RegisterKernelObject(std::unique_ptr<TKernelObject> object);
// The object of a handle, or null. Only for use while the handle cannot be closed meanwhile.
TKernelObject* FindKernelObject(HANDLE handle);

} // namespace Win32Internal
