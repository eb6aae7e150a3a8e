// TString::Format: the spec scanner, the per-type argument converters and the output buffer.
#include "core/foundation/tstringformat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/foundation/tclocale.h"
#include "core/foundation/tstringdata.h"
#include "core/foundation/tstringprintfspec.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

// The conversion letters "cdieEfgGosuxXpn", as a lookup table over ASCII.
constexpr auto kConversionLetters = [] {
    std::array<bool, 128> table{};
    for (char letter : std::string_view("cdieEfgGosuxXpn"))
        table[static_cast<unsigned char>(letter)] = true;
    return table;
}();

inline bool IsConversionLetter(unsigned char c)
{
    return c < 0x80 && kConversionLetters[c];
}

// Room for "%f" of any double: 309 integer digits, sign, point and six decimals.
constexpr size_t kNumberRoom = 352;

// A float or double as the integer conversions see it: truncated toward zero, with the
// x86 answer (the lowest int) for NaN and values outside the int range.
int32_t TruncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

TStringFormatter::EKind KindOf(char letter, char before)
{
    switch (letter) {
    case 's':
        return TStringFormatter::kKindText;
    case 'c':
        return TStringFormatter::kKindChar;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return before == 'L' ? TStringFormatter::kKindLongDouble : TStringFormatter::kKindDouble;
    default:
        return TStringFormatter::kKindInteger;
    }
}

// The parts of a spec that a printf conversion may safely be given: flags, width and
// precision (the "layout"), whether it asks for a short integer, and the letter. Length
// letters are chosen here to match the value actually passed, and anything else between the
// "%" and the letter (a "*" that would read a missing argument, another "%", a wide "w") is
// left out.
struct TPrintfSpec {
    std::string_view mLayout;
    std::string_view mShort;
    char mLetter;
};

TPrintfSpec SplitSpec(std::string_view spec)
{
    TPrintfSpec result{{}, {}, spec.back()};
    const std::string_view body = spec.substr(1, spec.size() - 2);
    size_t end = body.find_first_not_of("-+ #0");
    if (end == std::string_view::npos)
        end = body.size();
    auto skipDigits = [&body](size_t at) {
        while (at < body.size() && body[at] >= '0' && body[at] <= '9')
            ++at;
        return at;
    };
    end = skipDigits(end);
    if (end < body.size() && body[end] == '.')
        end = skipDigits(end + 1);
    result.mLayout = body.substr(0, end);
    const std::string_view rest = body.substr(end);
    if (rest.find("hh") != std::string_view::npos)
        result.mShort = "hh";
    else if (rest.find('h') != std::string_view::npos)
        result.mShort = "h";
    return result;
}

// "%" + layout + length letters + letter, as a printf format, its width and precision
// clamped to TString::kMaxFormatWidth.
std::string PrintfFormat(std::string_view layout, std::string_view length, char letter)
{
    std::string format;
    format.reserve(layout.size() + length.size() + 2);
    format.push_back('%');
    format.append(layout);
    format.append(length);
    format.push_back(letter);
    std::string clamped;
    return MakeSafePrintfFormat(format.c_str(), clamped) ? clamped : format;
}

template <typename T>
void AppendNumber(TFormatOutput& out, T value, int base = 10)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
    out.Append(digits, static_cast<size_t>(result.ptr - digits));
}

// printf "%.<precision>f" of value, in the "C" locale.
void AppendFixed(TFormatOutput& out, double value, int precision)
{
    if (std::isfinite(value)) {
        char digits[kNumberRoom];
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
        if (result.ec == std::errc()) {
            out.Append(digits, static_cast<size_t>(result.ptr - digits));
            return;
        }
    }
    out.AppendPrintf("%.*f", precision, value);
}

// The precision of a layout that holds nothing but ".N" (N up to two digits), or 6 for an
// empty layout; -1 when the layout holds more.
int PlainPrecision(std::string_view layout)
{
    if (layout.empty())
        return 6;
    if (layout[0] != '.' || layout.size() > 3)
        return -1;
    int precision = 0;
    for (size_t i = 1; i < layout.size(); ++i) {
        if (layout[i] < '0' || layout[i] > '9')
            return -1;
        precision = precision * 10 + (layout[i] - '0');
    }
    return precision;
}

void AppendInteger(TFormatOutput& out, const TPrintfSpec& spec, TFormatArg::TInteger value)
{
    // "%n" would write through its argument; it prints the value as an integer instead.
    const char letter = spec.mLetter == 'n' ? 'd' : spec.mLetter;
    const bool wide = value.mWide && spec.mShort.empty();
    const auto narrow = static_cast<uint32_t>(value.mBits);
    if (letter == 'p') {
        const uintptr_t address = wide ? static_cast<uintptr_t>(value.mBits) : narrow;
        out.AppendPrintf(PrintfFormat(spec.mLayout, {}, 'p').c_str(), reinterpret_cast<const void*>(address));
        return;
    }
    if (spec.mLayout.empty() && spec.mShort.empty()) {
        switch (letter) {
        case 'd':
        case 'i':
            if (wide)
                AppendNumber(out, static_cast<int64_t>(value.mBits));
            else
                AppendNumber(out, static_cast<int32_t>(narrow));
            return;
        case 'u':
            AppendNumber(out, wide ? value.mBits : narrow);
            return;
        case 'x':
            AppendNumber(out, wide ? value.mBits : narrow, 16);
            return;
        case 'o':
            AppendNumber(out, wide ? value.mBits : narrow, 8);
            return;
        default:
            break;
        }
    }
    if (wide)
        out.AppendPrintf(PrintfFormat(spec.mLayout, "ll", letter).c_str(), static_cast<long long>(value.mBits));
    else
        out.AppendPrintf(PrintfFormat(spec.mLayout, spec.mShort, letter).c_str(), static_cast<int>(narrow));
}

} // namespace

// --- TFormatArg: the converters of each argument type ---

std::string_view TFormatArg::TextView() const
{
    if (mValue.mText == nullptr)
        return {};
    if (mBound != 0)
        return {mValue.mText, strnlen(mValue.mText, mBound)};
    return mValue.mText;
}

uint32_t TFormatArg::CodePoint() const
{
    switch (mType) {
    case kInt:
        return static_cast<uint32_t>(mValue.mInt);
    case kUnsigned:
    case kByte:
        return mValue.mUnsigned;
    case kULong:
        return static_cast<uint32_t>(mValue.mULong);
    case kFloat:
    case kDouble:
        return static_cast<uint32_t>(TruncateToInt32(mValue.mDouble));
    case kBool:
        return mValue.mBool ? 'T' : 'F';
    case kString:
        return mValue.mString->CharAt(0);
    case kText:
    case kCharArray: {
        // Decode from a terminated copy: an array need not hold a terminator.
        const std::string_view text = TextView();
        if (text.empty())
            return 0;
        char lead[5] = {};
        std::memcpy(lead, text.data(), std::min<size_t>(text.size(), 4));
        return Utf8Decode(lead);
    }
    case kPointer:
        return '#';
    }
    return 0;
}

TFormatArg::TInteger TFormatArg::Integer() const
{
    switch (mType) {
    case kInt:
        return {static_cast<uint32_t>(mValue.mInt), false};
    case kUnsigned:
    case kByte:
        return {mValue.mUnsigned, false};
    case kULong:
        return {mValue.mULong, true};
    case kFloat:
    case kDouble:
        return {static_cast<uint32_t>(TruncateToInt32(mValue.mDouble)), false};
    case kBool:
        return {mValue.mBool ? 1u : 0u, false};
    case kString:
        return {static_cast<uint32_t>(mValue.mString->ToInt(0)), false};
    case kText:
    case kCharArray:
        return {reinterpret_cast<uintptr_t>(mValue.mText), true};
    case kPointer:
        return {reinterpret_cast<uintptr_t>(mValue.mPointer), true};
    }
    return {0, false};
}

double TFormatArg::Double(bool longDouble) const
{
    switch (mType) {
    case kInt:
        return mValue.mInt;
    case kUnsigned:
    case kByte:
        return mValue.mUnsigned;
    case kULong:
        return static_cast<double>(mValue.mULong);
    case kFloat:
    case kDouble:
        return mValue.mDouble;
    case kBool:
        return mValue.mBool ? 1.0 : 0.0;
    case kString:
        return mValue.mString->ToFloat(0);
    case kText:
        if (longDouble) {
            const std::string_view text = TextView();
            return TString(text.data(), text.size()).ToFloat(0);
        }
        return static_cast<double>(reinterpret_cast<uintptr_t>(mValue.mText));
    case kCharArray:
        return static_cast<double>(reinterpret_cast<uintptr_t>(mValue.mText));
    case kPointer:
        return static_cast<double>(reinterpret_cast<uintptr_t>(mValue.mPointer));
    }
    return 0.0;
}

void TFormatArg::AppendText(TFormatOutput& out) const
{
    switch (mType) {
    case kInt:
        AppendNumber(out, mValue.mInt);
        return;
    case kUnsigned:
    case kByte:
        AppendNumber(out, mValue.mUnsigned);
        return;
    case kULong:
        AppendNumber(out, mValue.mULong);
        return;
    case kFloat:
    case kDouble:
        AppendFixed(out, mValue.mDouble, 6);
        return;
    case kBool:
        out.Append(mValue.mBool ? std::string_view("[true]") : std::string_view("[false]"));
        return;
    case kString:
        out.Append(mValue.mString->CStr(), std::strlen(mValue.mString->CStr()));
        return;
    case kText:
    case kCharArray:
        // "(null)" is what the C library prints for a null text.
        out.Append(mValue.mText != nullptr ? TextView() : std::string_view("(null)"));
        return;
    case kPointer:
        if (mValue.mPointer == nullptr) {
            out.Append("[null]");
        } else {
            out.Append("[");
            AppendNumber(out, reinterpret_cast<uintptr_t>(mValue.mPointer), 16);
            out.Append("]");
        }
        return;
    }
}

// --- TFormatOutput ---

char* TFormatOutput::Tail()
{
    return (mSpill.empty() ? mInline : mSpill.data()) + mSize;
}

size_t TFormatOutput::Room() const
{
    return (mSpill.empty() ? kInlineSize : mSpill.size()) - mSize;
}

bool TFormatOutput::MakeRoom(size_t count)
{
    if (Room() >= count)
        return true;
    const size_t capacity = mSpill.empty() ? kInlineSize : mSpill.size();
    const size_t wanted = std::max(capacity * 2, mSize + count);
    // A result must fit a TString.
    if (wanted > static_cast<size_t>(TStringData::kMaxCapacity))
        return false;
    try {
        if (mSpill.empty()) {
            mSpill.resize(wanted);
            std::memcpy(mSpill.data(), mInline, mSize);
        } else {
            mSpill.resize(wanted);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TFormatOutput::Append(const char* bytes, size_t count)
{
    if (count == 0 || !MakeRoom(count))
        return;
    std::memcpy(Tail(), bytes, count);
    mSize += count;
}

void TFormatOutput::AppendPrintf(const char* format, ...)
{
    const TCLocaleScope cLocale;
    va_list args;
    va_start(args, format);
    va_list attempt;
    va_copy(attempt, args);
    const int needed = std::vsnprintf(Tail(), Room(), format, attempt);
    va_end(attempt);
    if (needed >= 0) {
        const auto length = static_cast<size_t>(needed);
        if (length < Room()) {
            mSize += length;
        } else if (MakeRoom(length + 1)) {
            std::vsnprintf(Tail(), length + 1, format, args);
            mSize += length;
        }
    }
    va_end(args);
}

TString TFormatOutput::ToString() const
{
    if (mSize == 0)
        return TString();
    const std::string_view text = View();
    return TString(text.data(), text.size());
}

// --- TStringFormatter ---

TStringFormatter::TStringFormatter(const char* format)
    : mText(format != nullptr ? format : "")
{
}

bool TStringFormatter::ParseSpec()
{
    int32_t index = mPosition;
    int32_t offset = mPositionByte;
    // The next "%" that is not half of a "%%" pair.
    for (;;) {
        for (;;) {
            const char c = mText[offset];
            if (c == '%' || c == 0)
                break;
            offset += static_cast<unsigned char>(c) < 0x80 ? 1 : Utf8StepLength(mText + offset);
            ++index;
        }
        if (mText[offset] == 0)
            return false;
        if (mText[offset + 1] != '%')
            break;
        offset += 2;
        index += 2;
    }
    mPosition = index;
    mPositionByte = offset;

    if (IsDigitChar(static_cast<unsigned char>(mText[offset + 1])) && mText[offset + 2] == '%') {
        mArgumentNumber = mText[offset + 1] - '0';
        mSpecEnd = index + 2;
        mSpecEndByte = offset + 2;
        mSpec = "%s";
        mKind = kKindText;
        return true;
    }

    mArgumentNumber = -1;
    char before = 0;
    // A byte below 0x80 is a whole code point; anything longer is never a letter we want.
    for (int step = Utf8StepLength(mText + offset); step != 0; step = Utf8StepLength(mText + offset)) {
        const auto lead = static_cast<unsigned char>(mText[offset]);
        if (IsConversionLetter(lead)) {
            mSpecEnd = index;
            mSpecEndByte = offset;
            mSpec = std::string_view(mText + mPositionByte, static_cast<size_t>(offset - mPositionByte + 1));
            mKind = KindOf(static_cast<char>(lead), before);
            return true;
        }
        before = lead < 0x80 ? static_cast<char>(lead) : 0;
        offset += step;
        ++index;
    }
    mSpecEnd = -1;
    mSpecEndByte = -1;
    return false;
}

void TStringFormatter::AppendLiteral(int32_t fromByte, int32_t toByte)
{
    // Every "%%" of literal text stands for one "%".
    const char* text = mText + fromByte;
    const char* end = mText + toByte;
    while (text < end) {
        const char* percent = static_cast<const char*>(std::memchr(text, '%', static_cast<size_t>(end - text)));
        if (percent == nullptr || percent + 1 >= end || percent[1] != '%') {
            const char* stop = percent == nullptr ? end : percent + 1;
            mOutput.Append(text, static_cast<size_t>(stop - text));
            text = stop;
            continue;
        }
        mOutput.Append(text, static_cast<size_t>(percent + 1 - text));
        text = percent + 2;
    }
}

bool TStringFormatter::NextSpec()
{
    const int32_t literalStart = mPositionByte;
    if (!ParseSpec()) {
        AppendLiteral(literalStart, static_cast<int32_t>(std::strlen(mText)));
        return false;
    }
    if (mPositionByte > literalStart)
        AppendLiteral(literalStart, mPositionByte);
    if (mArgumentNumber == -1)
        mArgumentNumber = mNextNumber++;
    mPosition = mSpecEnd + 1;
    mPositionByte = mSpecEndByte + 1;
    return true;
}

void TStringFormatter::FormatArg(const TFormatArg& value)
{
    switch (mKind) {
    case kKindChar: {
        // Flags and width do not apply to a code point; code point 0 (a null or empty text)
        // would end the text and gives nothing.
        const uint32_t codePoint = value.CodePoint();
        char bytes[4];
        if (codePoint != 0)
            mOutput.Append(bytes, static_cast<size_t>(Utf8Encode(codePoint, bytes)));
        return;
    }
    case kKindInteger:
        AppendInteger(mOutput, SplitSpec(mSpec), value.Integer());
        return;
    case kKindDouble:
    case kKindLongDouble: {
        const TPrintfSpec spec = SplitSpec(mSpec);
        const double number = value.Double(mKind == kKindLongDouble);
        const int precision = spec.mLetter == 'f' ? PlainPrecision(spec.mLayout) : -1;
        if (precision >= 0)
            AppendFixed(mOutput, number, precision);
        else
            mOutput.AppendPrintf(PrintfFormat(spec.mLayout, {}, spec.mLetter).c_str(), number);
        return;
    }
    default: {
        const TPrintfSpec spec = SplitSpec(mSpec);
        if (spec.mLayout.empty()) {
            value.AppendText(mOutput);
            return;
        }
        // Width and precision count bytes, as printf does.
        TFormatOutput text;
        value.AppendText(text);
        text.Append("", 1);
        mOutput.AppendPrintf(PrintfFormat(spec.mLayout, {}, 's').c_str(), text.View().data());
        return;
    }
    }
}

TString TStringFormatter::Run(const char* format, const TFormatArg* args, int32_t count)
{
    TStringFormatter formatter(format);
    try {
        while (formatter.NextSpec()) {
            // Numbers that match no argument (0, or past the end) take the first one.
            const int32_t number = formatter.mArgumentNumber;
            formatter.FormatArg(number >= 1 && number <= count ? args[number - 1] : args[0]);
        }
    } catch (const std::exception&) {
        // Only a spec text too long for memory gets here; the result is the null string.
        return TString();
    }
    return formatter.TakeOutput();
}

// --- Format without arguments ---

TString TString::Format0(const TString& format)
{
    if (std::strstr(format.CStr(), "%%") == nullptr)
        return format;
    TString result(format);
    result.Replace(TString("%%"), TString("%"), kAll, kDefaultStart);
    return result;
}

} // namespace LF50
