// TTextInputHelper: the text-input object that text-entry windows call when they gain or lose
// the focus and when they handle keys. Nothing on this platform needs it, so every operation
// does nothing; the one instance exists so that callers need not ask.
#pragma once

#include "core/foundation/tsingleton.h"

namespace LF50 {

class TTextInputHelper : public TSingleton<TTextInputHelper> {
public:
    // The instance, made when missing.
    static TTextInputHelper* Instance() { return CreateIfMissing(); }
};

} // namespace LF50
