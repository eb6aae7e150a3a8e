// UTF-16 <-> UTF-8 conversion for the text that crosses the W calls into SDL (titles, clipboard,
// characters). Unpaired surrogates and malformed UTF-8 become U+FFFD; nothing is ever read past
// the given text.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/win32_types.h"

// Units of a NUL-terminated UTF-16 text, without the terminator (0 for null).
std::size_t WideLength(LPCWSTR text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// Appends the UTF-16 form of one code point (one unit, or a surrogate pair above U+FFFF).
void AppendUtf16(std::u16string& out, char32_t codePoint);
