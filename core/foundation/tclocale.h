// The "C" locale for number conversions and formatting, whatever the process's locale.
#pragma once

#include <locale.h>

namespace LF50 {

// The process's "C" locale object (created on first use, never freed); for the *_l forms of
// the C library's conversions.
locale_t CNumericLocale();

// Switches the calling thread to the "C" locale while it lives, for the printf family, which
// has no form taking a locale. Touches no other thread.
class TCLocaleScope {
public:
    TCLocaleScope();
    ~TCLocaleScope();
    TCLocaleScope(const TCLocaleScope&) = delete;
    TCLocaleScope& operator=(const TCLocaleScope&) = delete;

private:
    locale_t mPrevious;
};

} // namespace LF50
