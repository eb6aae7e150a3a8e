// Conversion between the engine's UTF-8 text and the UTF-16 text of the platform's wide calls.

// UTF-8 to UTF-16 is the lenient form of the classic reference converter; UTF-16 to UTF-8 writes
// through the engine's one encoder (tutf8.h).
#include <exception>
#include <string>

#include "core/foundation/tstring.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

constexpr char16_t kUnconvertible = u'?';
constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;
constexpr uint32_t kLastBmp = 0xFFFF;
constexpr uint32_t kLastUtf16 = 0x10FFFF;

// Trailing bytes announced by a lead byte; the table reaches 5 for the old 6-byte forms.
int TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Subtracted after shifting a sequence's bytes together, by trailing-byte count.
constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                  0x03C82080u, 0xFA082080u, 0x82082080u};

} // namespace

std::u16string TString::ToWide() const
try {
    std::u16string wide;
    const auto* source = reinterpret_cast<const unsigned char*>(CStr());
    const auto* end = source + ByteLength();
    wide.reserve(static_cast<size_t>(Length()) * 2);
    while (source < end) {
        // Continuation bytes are not checked; only the lead decides the length.
        const int trailing = TrailingBytes(*source);
        if (trailing >= end - source)
            break;
        uint32_t value = 0;
        for (int i = 0; i <= trailing; ++i) {
            value += *source++;
            if (i < trailing)
                value <<= 6;
        }
        value -= kOffsets[trailing];
        if (value <= kLastBmp) {
            const bool surrogate = value >= kHighSurrogateFirst && value <= kLowSurrogateLast;
            wide.push_back(surrogate ? kUnconvertible : static_cast<char16_t>(value));
        } else if (value > kLastUtf16) {
            wide.push_back(kUnconvertible);
        } else {
            value -= 0x10000;
            wide.push_back(static_cast<char16_t>((value >> 10) + kHighSurrogateFirst));
            wide.push_back(static_cast<char16_t>((value & 0x3FF) + kLowSurrogateFirst));
        }
    }
    return wide;
} catch (const std::exception&) {
    // Out of memory: no text rather than part of it.
    return std::u16string();
}

TString WideToString(const char16_t* text)
try {
    if (text == nullptr)
        return TString();
    std::string utf8;
    for (const char16_t* unit = text; *unit != 0; ++unit) {
        uint32_t value = *unit;
        if (value >= kHighSurrogateFirst && value <= kHighSurrogateLast) {
            const uint32_t next = unit[1];
            if (next == 0) {
                // A high surrogate with nothing after it is marked before it is written.
                utf8.push_back('?');
            } else if (next >= kLowSurrogateFirst && next <= kLowSurrogateLast) {
                value = ((value - kHighSurrogateFirst) << 10) + (next - kLowSurrogateFirst) + 0x10000;
                ++unit;
            }
        }
        // The code points text may not hold (the byte-order mark, the two non-characters) are
        // left out, as everywhere the engine writes UTF-8.
        char bytes[4];
        utf8.append(bytes, static_cast<size_t>(Utf8Encode(value, bytes)));
    }
    return TString(utf8.c_str());
} catch (const std::exception&) {
    return TString();
}

} // namespace LF50
