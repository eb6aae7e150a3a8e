// TString reading operations: comparison, code points, substrings and number conversion.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/foundation/tclocale.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tstringdata.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

// Only A to Z change (65 becomes 97). Bytes of 0x80 and above pass through as 128 to 255, so
// multi-byte sequences are compared byte for byte.
inline unsigned char FoldAscii(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// Narrowing as the FPU does it (out-of-range values become infinities), without relying on a
// conversion the language leaves undefined.
float NarrowToFloat(double value)
{
    // Half a unit in the last place above FLT_MAX: from here on the value rounds to infinity.
    constexpr double kRoundsToInfinity = static_cast<double>(FLT_MAX) + 0x1p103;
    const double magnitude = std::fabs(value);
    // NaN fails both comparisons and reaches the plain cast, which keeps it NaN.
    if (magnitude >= kRoundsToInfinity)
        return std::signbit(value) ? -HUGE_VALF : HUGE_VALF;
    if (magnitude > FLT_MAX)
        return std::signbit(value) ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(value);
}

} // namespace

int TString::Compare(const TString& other, int32_t flags) const
{
    // One shared record, or two null ones, is equal without reading any text.
    if (mData == other.mData)
        return 0;
    const char* a = CStr();
    const char* b = other.CStr();
    if ((flags & kNoCase) == 0) {
        const int result = std::strcmp(a, b);
        // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. The
        // case-blind branch returns the byte difference instead, so callers can rely on the sign
        // alone.
        return (result > 0) - (result < 0);
    }
    for (;; ++a, ++b) {
        const unsigned char ca = FoldAscii(*a);
        const unsigned char cb = FoldAscii(*b);
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        if (ca == 0)
            return 0;
    }
}

bool TString::operator==(const TString& other) const
{
    if (mData == other.mData)
        return true;
    // Different byte lengths settle the answer before any text is compared.
    return ByteLength() == other.ByteLength() && Compare(other) == 0;
}

uint32_t TString::CharAt(int32_t index) const
{
    if (mData == nullptr)
        return 0;
    index = NormalizeIndex(index);
    // Index 0 is answered before Length(), which may have to count the whole text.
    if (index == 0)
        return Utf8Decode(mData->Text());
    if (index >= Length())
        return 0;
    return Utf8Decode(mData->Text() + mData->ByteOffsetOf(static_cast<uint32_t>(index)));
}

TString TString::Substr(int32_t start, int32_t count) const
{
    // A count of -1 means up to the end; anything lower gives the empty string.
    if (IsEmpty() || count == 0 || count < -1)
        return TString();
    start = NormalizeIndex(start);
    const int32_t length = Length();
    if (start >= length)
        return TString();
    // Comparing with length - start avoids the overflow that start + count could hit, for example
    // with start 5 and count INT_MAX.
    if (count == -1 || count > length - start)
        count = length - start;
    if (start == 0 && count == length)
        return *this;

    const char* text = mData->Text();
    const int32_t first = mData->ByteOffsetOf(static_cast<uint32_t>(start));
    const int32_t bytes = Utf8ByteCount(count, text + first);
    TStringData* data = TStringData::InitBytes(text + first, static_cast<size_t>(bytes));
    if (data != nullptr) {
        // The clamping above makes count exact, so the new record never needs counting.
        data->SetCharCount(count);
        // A piece cut at code-point boundaries of walkable text is walkable too. Otherwise the
        // flag stays undecided, since a piece of unwalkable text may still be walkable.
        if (mData->KnownWalkable() == 1)
            data->SetWalkable(1);
    }
    return TString(data);
}

// The result points into the record's own text, so it is valid only while that record lives
// unchanged.
const char* TString::NumberText(int32_t start) const
{
    if (IsEmpty())
        return nullptr;
    start = NormalizeIndex(start);
    if (start >= Length())
        return nullptr;
    return mData->Text() + mData->ByteOffsetOf(static_cast<uint32_t>(start));
}

// Parsing stops at the first character that does not fit: "ab12px" from index 2 gives 12. Text
// without a leading number gives 0, the same as an empty string.
int TString::ToInt(int32_t start) const
{
    const char* text = NumberText(start);
    if (text == nullptr)
        return 0;
    // A 32-bit long saturates at the int range; keep that result where long is wider.
    const long value = strtol_l(text, nullptr, 10, CNumericLocale());
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

unsigned long TString::ToULong(int32_t start, int base) const
{
    const char* text = NumberText(start);
    if (text == nullptr)
        return 0;
    return strtoul_l(text, nullptr, base, CNumericLocale());
}

float TString::ToFloat(int32_t start) const
{
    const char* text = NumberText(start);
    if (text == nullptr)
        return 0.0f;
    // Parsing as double first lets "1e39" arrive as a finite value, which the narrowing then turns
    // into infinity.
    return NarrowToFloat(strtod_l(text, nullptr, CNumericLocale()));
}

bool TString::IsAscii() const
{
    // An empty string passes.
    for (const char* p = CStr(); *p != 0; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

} // namespace LF50
