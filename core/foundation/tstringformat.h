// TString::Format: printf conversions and positional "%N%" references over typed arguments.

// Each argument is converted by its own type; TStringFormatter holds the state of one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/foundation/tstring.h"

namespace LF50 {

class TFormatOutput;

// One argument of a Format call, held by reference for the length of the call, with the four
// conversions a spec may ask of it: a code point ("%c"), an integer ("%d" and the other
// integer letters), a double ("%f" and the other floating letters) and a text form ("%s").
class TFormatArg {
public:
    explicit TFormatArg(int value) : mType(kInt) { mValue.mInt = value; }
    explicit TFormatArg(unsigned int value) : mType(kUnsigned) { mValue.mUnsigned = value; }
    explicit TFormatArg(unsigned long value) : mType(kULong) { mValue.mULong = value; }
    explicit TFormatArg(unsigned char value) : mType(kByte) { mValue.mUnsigned = value; }
    explicit TFormatArg(float value) : mType(kFloat) { mValue.mDouble = value; }
    explicit TFormatArg(double value) : mType(kDouble) { mValue.mDouble = value; }
    explicit TFormatArg(bool value) : mType(kBool) { mValue.mBool = value; }
    explicit TFormatArg(const TString& value) : mType(kString) { mValue.mString = &value; }
    // A NUL-terminated text; when bound is not 0, the text also ends after bound bytes (a
    // constant array, such as a literal).
    explicit TFormatArg(const char* text, size_t bound = 0) : mType(kText), mBound(bound) { mValue.mText = text; }
    // A character buffer of arrayLength bytes; its text ends at the first NUL or at the end.
    TFormatArg(char* array, size_t arrayLength) : mType(kCharArray), mBound(arrayLength) { mValue.mText = array; }
    // Any other pointer: only its address is formatted.
    explicit TFormatArg(const void* pointer) : mType(kPointer) { mValue.mPointer = pointer; }

    // An integer for printf: 32 bits, or the full 64 bits of addresses and unsigned longs.
    struct TInteger {
        uint64_t mBits;
        bool mWide;
    };

    // "%c": the code point to write.
    uint32_t CodePoint() const;
    // The integer conversions.
    TInteger Integer() const;
    // The floating conversions; longDouble is true for a letter preceded by "L".
    double Double(bool longDouble) const;
    // "%s": appends the argument's text form to out (numbers in the "C" locale).
    void AppendText(TFormatOutput& out) const;

private:
    // The text of a text or character-array argument (empty for a null text).
    std::string_view TextView() const;

    enum EType : uint8_t { kInt, kUnsigned, kULong, kByte, kFloat, kDouble, kBool, kString, kText, kCharArray, kPointer };

    EType mType;
    union {
        int32_t mInt;
        uint32_t mUnsigned;
        unsigned long mULong;
        double mDouble;
        bool mBool;
        const TString* mString;
        const char* mText;
        const void* mPointer;
    } mValue;
    size_t mBound = 0;
};

// The converter for a Format argument of type T; a type without one does not compile.
template <typename T>
TFormatArg MakeFormatArg(T&& value)
{
    // Arrays keep their constness: a constant array (a literal) is a text, a writable one is
    // a character buffer.
    using Array = std::remove_reference_t<T>;
    using Type = std::remove_cv_t<Array>;
    if constexpr (std::is_same_v<Type, bool> || std::is_same_v<Type, int> || std::is_same_v<Type, unsigned int>
                  || std::is_same_v<Type, unsigned long> || std::is_same_v<Type, unsigned char>
                  || std::is_same_v<Type, float> || std::is_same_v<Type, double> || std::is_same_v<Type, TString>) {
        return TFormatArg(value);
    } else if constexpr (std::is_array_v<Array> && std::is_same_v<std::remove_extent_t<Array>, char>) {
        return TFormatArg(static_cast<char*>(value), std::extent_v<Array>);
    } else if constexpr (std::is_array_v<Array> && std::is_same_v<std::remove_extent_t<Array>, const char>) {
        return TFormatArg(static_cast<const char*>(value), std::extent_v<Array>);
    } else if constexpr (std::is_pointer_v<Type> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<Type>>, char>) {
        return TFormatArg(static_cast<const char*>(value));
    } else if constexpr ((std::is_pointer_v<Type> && !std::is_function_v<std::remove_pointer_t<Type>>)
                         || std::is_null_pointer_v<Type>) {
        return TFormatArg(static_cast<const void*>(value));
    } else {
        static_assert(sizeof(Type) == 0, "TString::Format has no converter for this argument type");
    }
}

// Text built by a formatting run: short results stay on the stack, longer ones spill to the
// heap; the finished text becomes one TString of exactly its size.
class TFormatOutput {
public:
    TFormatOutput() = default;
    TFormatOutput(const TFormatOutput&) = delete;
    TFormatOutput& operator=(const TFormatOutput&) = delete;

    void Append(const char* bytes, size_t count);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // Appends printf output of format (in the "C" locale); appends nothing on a C library error.
    void AppendPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string_view View() const { return {mSpill.empty() ? mInline : mSpill.data(), mSize}; }
    TString ToString() const;

private:
    static constexpr size_t kInlineSize = 1024;
    char* Tail();
    size_t Room() const;
    bool MakeRoom(size_t count);

    char mInline[kInlineSize];
    std::string mSpill;
    size_t mSize = 0;
};

// State of one formatting run over a format text: positions are code-point indexes (with the
// byte offsets kept beside them), the current spec, the argument numbering and the output.
class TStringFormatter {
public:
    // Conversion kinds, from the spec's conversion letter.
    enum EKind : int32_t {
        kKindText = 0,     // "s" and every positional "%N%"
        kKindChar = 1,     // "c"
        kKindInteger = 2,  // "d", "i", "o", "u", "x", "X", "p", "n"
        kKindDouble = 3,   // "e", "E", "f", "g", "G"
        kKindLongDouble = 4  // the same letters preceded by "L"
    };

    // format (NUL-terminated UTF-8; null counts as empty) must outlive the formatter.
    explicit TStringFormatter(const char* format);

    // Finds the next spec from the position; true when one was found.
    bool ParseSpec();
    // Appends the literal text before the next spec (with "%%" made "%") and numbers the spec's
    // argument; false, after appending the rest of the format, when no spec is left.
    bool NextSpec();
    // Appends the text of value for the current spec.
    void FormatArg(const TFormatArg& value);

    int32_t Position() const { return mPosition; }
    int32_t SpecEnd() const { return mSpecEnd; }
    int32_t ArgumentNumber() const { return mArgumentNumber; }
    int32_t Kind() const { return mKind; }
    // The current spec's text, from its "%" to its conversion letter ("%s" for "%N%").
    std::string_view Spec() const { return mSpec; }
    std::string_view Output() const { return mOutput.View(); }
    TString TakeOutput() const { return mOutput.ToString(); }

    // Formats with the given arguments (Format's body, for any argument count).
    static TString Run(const char* format, const TFormatArg* args, int32_t count);

private:
    void AppendLiteral(int32_t fromByte, int32_t toByte);

    const char* mText;
    int32_t mPosition = 0;
    int32_t mPositionByte = 0;
    int32_t mSpecEnd = -1;
    int32_t mSpecEndByte = -1;
    int32_t mArgumentNumber = -1;
    int32_t mNextNumber = 1;
    std::string_view mSpec;
    int32_t mKind = kKindText;
    TFormatOutput mOutput;
};

template <typename First, typename... Rest>
TString TString::Format(const TString& format, First&& first, Rest&&... rest)
{
    return Format(format.CStr(), std::forward<First>(first), std::forward<Rest>(rest)...);
}

template <typename First, typename... Rest>
TString TString::Format(const char* format, First&& first, Rest&&... rest)
{
    const TFormatArg args[] = {MakeFormatArg(std::forward<First>(first)), MakeFormatArg(std::forward<Rest>(rest))...};
    return TStringFormatter::Run(format, args, static_cast<int32_t>(1 + sizeof...(Rest)));
}

template <typename First, typename... Rest>
TString& TString::AssignFormat(const TString& format, First&& first, Rest&&... rest)
{
    return *this = Format(format, std::forward<First>(first), std::forward<Rest>(rest)...);
}

} // namespace LF50
