// TString: the engine's UTF-8 text type, shared with copy on write.

// Positions are code points; negative positions count from the end.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundation/tstringdata.h"

namespace LF50 {

// A TString is one pointer; copies share the record (one atomic increment) and a string takes
// a private record before it changes. Values may be copied, read and released on any thread,
// and one object may be read by several threads at once; like any value, one object is not
// changed by two threads at once. Every operation treats the null string and an empty text
// alike. Allocation failures leave a string null (construction) or unchanged (edits); nothing
// throws.
class TString {
public:
    // Search and replace flags, one bit set (also taken by Compare).
    static constexpr int32_t kNoCase = 1;      // ASCII letters compare without case
    static constexpr int32_t kAll = 2;         // Replace: every occurrence, else the first
    static constexpr int32_t kReverse = 4;     // search backwards towards index 0
    static constexpr int32_t kAfterMatch = 8;  // answer the index just after the match
    static constexpr int32_t kAnchored = 0x10; // test the start position only
    // As a start index: index 0 forwards, the last code point backwards.
    static constexpr int32_t kDefaultStart = -100000000;
    // Largest width or precision a format text (Format, Printf) may ask for; larger ones are
    // lowered to it, so that a format read from data cannot demand an unbounded block.
    static constexpr int32_t kMaxFormatWidth = 4096;

    // --- Construction and assignment ---

    TString() noexcept = default;
    TString(const TString& other) noexcept : mData(other.mData)
    {
        if (mData != nullptr)
            mData->AddRef();
    }
    TString(TString&& other) noexcept : mData(other.mData) { other.mData = nullptr; }
    // From NUL-terminated UTF-8; a null pointer gives an empty text.
    TString(const char* text);
    // From byteCount bytes of text (byte length byteCount, code points counted on demand).
    TString(const char* text, size_t byteCount);
    // One code point; 0 and the ones UTF-8 text may not hold (see Utf8Encode) give the null
    // string.
    explicit TString(uint32_t codePoint);
    // From a view's bytes.
    static TString FromView(std::string_view text) { return TString(text.data(), text.size()); }
    ~TString() { TStringData::Release(mData); }

    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;
    TString& operator=(const char* text);
    TString& Assign(const char* text, size_t byteCount);

    // --- Access ---

    // The text, NUL-terminated; "" for the null string. Valid until the string changes.
    const char* CStr() const { return mData != nullptr ? mData->Text() : ""; }
    // Code points (counted once, then kept).
    int32_t Length() const { return mData != nullptr ? mData->CharCount() : 0; }
    // Bytes before the terminator (measured once, then kept).
    int32_t ByteLength() const { return mData != nullptr ? mData->ByteLength() : 0; }
    // The text's ByteLength bytes; valid until the string changes.
    std::string_view View() const { return {CStr(), static_cast<size_t>(ByteLength())}; }
    bool IsEmpty() const { return mData == nullptr || mData->Text()[0] == 0; }
    bool IsSet() const { return !IsEmpty(); }
    // Gives the string a private record of exactly size bytes (at least the text plus its
    // terminator, at least 4). False, with the string unchanged, when it cannot be allocated.
    bool Reserve(int32_t size);

    // UTF-16 form for the platform's wide calls (lenient: surrogate values and values above
    // U+10FFFF become "?", a sequence cut short by the end of the text ends the conversion).
    std::u16string ToWide() const;

    // --- Indexes ---

    // i when i >= 0, else i + length, raised to 0 when still negative.
    int32_t NormalizeIndex(int32_t index) const;
    // Start of a search: kDefaultStart is 0 forwards and length - 1 with kReverse; other
    // indexes are normalized and lowered to the length.
    int32_t ResolveStart(int32_t flags, int32_t index) const;

    // --- Comparison ---

    // Negative, 0 or positive. Without kNoCase: bytes compared unsigned, exactly -1, 0 or 1
    // (so UTF-8 sorts by code point). With kNoCase: the difference of the first differing
    // bytes after folding ASCII letters to lower case.
    int Compare(const TString& other, int32_t flags = 0) const;
    bool operator==(const TString& other) const;
    // The order of every map and set keyed by text.
    bool operator<(const TString& other) const { return Compare(other) < 0; }

    // --- Code points, substrings, numbers ---

    // Code point at index (negative from the end); 0 at or past the end.
    uint32_t CharAt(int32_t index) const;
    // count code points from start (-1 = to the end); the null string when out of range.
    TString Substr(int32_t start, int32_t count = -1) const;
    // atoi, strtoul and atof of the text from the code point at start, in the "C" locale;
    // 0 for an empty string or a start at or past the end.
    int ToInt(int32_t start = 0) const;
    unsigned long ToULong(int32_t start = 0, int base = 10) const;
    float ToFloat(int32_t start = 0) const;
    // True when no byte is 0x80 or above (null and empty: true).
    bool IsAscii() const;

    // --- Editing (copy on write first) ---

    void Append(const TString& other);
    TString& operator+=(const TString& other)
    {
        Append(other);
        return *this;
    }
    void Append(const char* text, size_t byteCount);
    // Appends one code point; 0 and the ones Utf8Encode refuses change nothing.
    void AppendChar(uint32_t codePoint);
    // Inserts text before code point index (at or past the end appends).
    void Insert(int32_t index, const TString& text);
    // Removes count code points from start (negative count: to the end).
    void Erase(int32_t start, int32_t count);
    // Replaces the code point at index; code point 0 cuts the text there, index = length
    // appends, beyond that nothing changes.
    void SetCharAt(int32_t index, uint32_t codePoint);
    // ASCII letters to lower case, in place.
    void ToLower();
    // A copy with ASCII letters in lower case (shares the record when there are none).
    TString Lowered() const;

    // --- Search (-1 when nothing is found) ---

    int32_t FindChar(uint32_t codePoint, int32_t start = kDefaultStart, int32_t flags = 0) const;
    int32_t Find(TString pattern, int32_t start = kDefaultStart, int32_t flags = 0) const;
    int32_t FindFirstOf(const TString& set, int32_t start = kDefaultStart) const;
    int32_t FindFirstNotOf(const TString& set, int32_t start = kDefaultStart) const;
    // Replaces the first (kAll: every) match of pattern by replacement, searching with the
    // given flags from start; replaced text is never searched again. An empty pattern
    // replaces nothing.
    TString& Replace(TString pattern, TString replacement, int32_t flags = 0, int32_t start = kDefaultStart);

    // --- Formatting (tstringformat.h) ---

    // printf conversions plus positional "%N%" (N one digit, from 1); each
    // argument is converted by its own type. Widths and precisions are clamped to
    // kMaxFormatWidth; "%c" of a null or empty text, or of code point 0, gives nothing. Argument types: int, unsigned,
    // unsigned long, unsigned char, float, double, bool, TString, NUL-terminated text, char arrays, pointers.
    template <typename First, typename... Rest>
    static TString Format(const TString& format, First&& first, Rest&&... rest);
    template <typename First, typename... Rest>
    static TString Format(const char* format, First&& first, Rest&&... rest);
    // The format with every "%%" made "%"; no other spec is looked at.
    static TString Format0(const TString& format);
    // Format with the result assigned to this string.
    template <typename First, typename... Rest>
    TString& AssignFormat(const TString& format, First&& first, Rest&&... rest);

    // printf into a new string, in the "C" locale; a "%n" prints as an integer and writes
    // nothing, and widths and precisions written in the format are clamped to kMaxFormatWidth.
    // The null string when the C library reports an error.
    static TString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static TString VPrintf(const char* format, va_list args);

private:
    explicit TString(TStringData* data) noexcept : mData(data) { }
    friend TString operator+(const TString& first, const TString& second);

    // The record to write into: private, with room for at least capacity bytes (an unshared
    // record at least doubles when it must grow; a shared one is copied at the size asked).
    // Null when there is no room to be had; the string is then unchanged.
    TStringData* PrepareWrite(int64_t capacity);
    // Shares other's record (or becomes null); safe when other is this.
    void Share(TStringData* data);
    // Where a search starts: ResolveStart, and a backward search that would start at or past
    // the end starts at the last index. -1 when there is nothing to search.
    int32_t SearchStart(int32_t flags, int32_t start) const;
    // The text from the code point at start (normalized) for the number conversions; null for
    // an empty string or a start at or past the end.
    const char* NumberText(int32_t start) const;

    TStringData* mData = nullptr;
};

TString operator+(const TString& first, const TString& second);
// A copy of text with codePoint appended; code point 0 gives text unchanged.
TString operator+(const TString& text, uint32_t codePoint);

// UTF-8 form of a NUL-terminated UTF-16 text (surrogate pairs joined, an unpaired surrogate
// written as it stands, one at the very end after a '?'; the code points Utf8Encode refuses left
// out; a null text gives the null string).
TString WideToString(const char16_t* text);

// strcmp's answer (-1, 0 or 1) for a NUL-terminated text and a view read as text up to its first
// NUL: the order of TString::Compare without building a string.
inline int CompareText(const char* text, std::string_view view)
{
    for (size_t i = 0; i < view.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(view[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    return text[view.size()] != 0 ? 1 : 0;
}

// TString's operator< for ordered containers that are also searched by a view, so that a lookup
// builds no string.
struct TStringOrder {
    using is_transparent = void;
    bool operator()(const TString& a, const TString& b) const { return a < b; }
    bool operator()(const TString& a, std::string_view b) const { return CompareText(a.CStr(), b) < 0; }
    bool operator()(std::string_view a, const TString& b) const { return CompareText(b.CStr(), a) > 0; }
    // A literal would convert both ways; it is a view.
    bool operator()(const TString& a, const char* b) const { return (*this)(a, std::string_view(b)); }
    bool operator()(const char* a, const TString& b) const { return (*this)(std::string_view(a), b); }
};

} // namespace LF50

#include "core/foundation/tstringformat.h"
