// The class plumbing every window class repeats: its id is the address of its creator, and it
// is a kind of its own id and of everything its base is a kind of.
//
// Use: LF50_WINDOW_CLASS_PROTOCOL in the public part of the class body (beside its static
// Create), LF50_DEFINE_WINDOW_CLASS(TClass, TBase) in its .cpp, inside the class's namespace.
// A class whose id or answer differs (the root TWindow, a window without a creator) writes
// its own.
#pragma once

#include "core/foundation/ttypeprotocol.h"

#define LF50_WINDOW_CLASS_PROTOCOL                                                                                     \
    static ::LF50::ClassId GetClassId();                                                                               \
    bool IsKindOf(::LF50::ClassId id) const override;

#define LF50_DEFINE_WINDOW_CLASS(ThisClass, BaseClass)                                                                 \
    ::LF50::ClassId ThisClass::GetClassId() { return ::LF50::MakeClassId(&ThisClass::Create); }                        \
    bool ThisClass::IsKindOf(::LF50::ClassId id) const                                                                 \
    {                                                                                                                  \
        return id == ThisClass::GetClassId() || BaseClass::IsKindOf(id);                                               \
    }
