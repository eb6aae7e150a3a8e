// WindowAs: the checked downcast of a window to one of its classes, by the class id that every
// window class answers (the engine's type protocol, without language RTTI).
#pragma once

#include "core/gui/twindow.h"

namespace LF50 {

// The window as a T when it is one or derives from one; null for null or any other class.
template <class T>
T* WindowAs(TWindow* window)
{
    return window != nullptr && window->IsKindOf(T::GetClassId()) ? static_cast<T*>(window) : nullptr;
}

template <class T>
const T* WindowAs(const TWindow* window)
{
    return window != nullptr && window->IsKindOf(T::GetClassId()) ? static_cast<const T*>(window) : nullptr;
}

} // namespace LF50
