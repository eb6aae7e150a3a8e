// TString formatting: specs, positions, argument types, Printf and "C"-locale numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "core/foundation/tstring.h"
#include "tests/support/localesupport.h"

using namespace LF50;

namespace {

// Pins down the output of the string type's formatting, from single specs to the number
// conversions under a foreign locale. Format takes typed arguments and converts them to what the
// spec asks for, while Printf follows the C rules, and both limit width and precision. Most tests
// hand a table of finished results to ExpectAll, which compares them byte for byte. One test
// drives the formatter step by step without arguments, to show how specs and literal text are
// separated. The locale fixture repeats number checks while the decimal separator is a comma.
std::string FormattedBytes(const TString& s)
{
    return std::string(s.CStr(), static_cast<size_t>(s.ByteLength()));
}

// The text for %p is left to the C library, so the expected value is taken from snprintf itself
// and not written out.
std::string CPrintf(const char* format, const void* pointer)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, pointer);
    return buffer;
}

// The result is formatted while the table is being built, so the whole list has been computed
// before the first comparison. The name is what identifies a row in a failure message.
struct FormatCase {
    const char* name;
    TString result;
    std::string expected;
};

void ExpectAll(std::initializer_list<FormatCase> cases)
{
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormattedBytes(c.result), c.expected) << c.name;
}

} // namespace

TEST(TStringFormatTest, SpecsAndPositions)
{
    // A positional spec doesn't advance the sequential counter, so "%s-%1%-%s" gives a-a-b. A
    // number outside the argument list falls back to the first argument, as %9% and %0% show.
    // Width and precision on text count bytes: the two-byte letter in %-4s gets two spaces, not
    // three.
    ExpectAll({
        {"integer", TString::Format("%d items", 5), "5 items"},
        {"percent pair", TString::Format("100%% done", 7), "100% done"},
        {"positional", TString::Format("%2% before %1%", "a", "b"), "b before a"},
        {"positional between sequential", TString::Format("%s-%1%-%s", "a", "b"), "a-a-b"},
        {"too few arguments", TString::Format("%d and %d", 7), "7 and 7"},
        {"number past the end", TString::Format("%9%/%0%", "a", "b"), "a/a"},
        {"two digits are not positional", TString::Format("%12%", 5), "%12%"},
        {"trailing percent", TString::Format("a %d b %", 3), "a 3 b %"},
        {"percent pairs around specs", TString::Format("%%%d%%", 4), "%4%"},
        {"unused arguments", TString::Format("only %d", 1, 2, 3), "only 1"},
        {"text around a multibyte format", TString::Format("\xC3\xA9%s\xE2\x82\xAC%d", "x", 2), "\xC3\xA9x\xE2\x82\xAC" "2"},
        {"wide text spec", TString::Format("%ws", TString("abc")), "abc"},
        {"width on text", TString::Format("%5s|", 42), "   42|"},
        {"precision on text counts bytes", TString::Format("%-4s|%.3s", "\xC3\xA9", "abcdef"), "\xC3\xA9  |abc"},
        {"star reads no argument", TString::Format("%*d|", 5), "5|"},
        {"count spec prints the value", TString::Format("%n", 9), "9"},
    });
}

TEST(TStringFormatTest, ArgumentTypes)
{
    // The array's size is part of its type, so reading can stop after three bytes although no
    // terminator follows.
    char array[3] = {'a', 'b', 'c'};             // a buffer without a terminator
    const char constant[4] = {'1', '.', '5', 'x'}; // a constant array: a text, bounded too
    const char* nullText = nullptr;
    const char* text = "t";
    const void* nullPointer = nullptr;
    const void* pointer = reinterpret_cast<const void*>(uintptr_t(0x1a2b));
    // Needs more than 32 bits. If a conversion went through a 32-bit integer, the output would
    // shrink to 456789ab.
    const void* widePointer = reinterpret_cast<const void*>(uintptr_t(0x123456789abULL));
    // The spec decides how an argument is converted. Floating values lose their fraction towards
    // zero, so -2.7 gives -2 and 66.9 gives 66, the letter B. Integers are cut to the width of the
    // spec: 70000 - 65536 = 4464 for %hd. With a floating spec, a string object or constant array
    // is parsed as a number, while a writable buffer or char pointer under %f yields its address.
    // The values 0.125 and 1.25 are exact in binary, so they round to the even digit: 0.12 and
    // 1.2.
    ExpectAll({
        {"char of int", TString::Format("%c", 65), "A"},
        {"char of a refused code point", TString::Format("[%c]", -1), "[]"},
        {"char of a string", TString::Format("%c", TString("\xC3\xA9t\xC3\xA9")), "\xC3\xA9"},
        {"char of a text", TString::Format("%c", "\xE2\x82\xAC!"), "\xE2\x82\xAC"},
        {"char of an array", TString::Format("%c", array), "a"},
        {"char of a pointer", TString::Format("%c", pointer), "#"},
        {"char of a bool", TString::Format("%c%c", true, false), "TF"},
        {"char of a float", TString::Format("%c", 66.9f), "B"},
        {"text of null pointer", TString::Format("%s", nullPointer), "[null]"},
        {"text of a pointer", TString::Format("%s", pointer), "[1a2b]"},
        {"text of a full-width pointer", TString::Format("%s", widePointer), "[123456789ab]"},
        {"text of unsigned", TString::Format("%s", 7u), "7"},
        {"text of unsigned long", TString::Format("%s", 5000000000ul), "5000000000"},
        {"text of byte", TString::Format("%s", static_cast<unsigned char>(200)), "200"},
        {"text of int", TString::Format("%s", -12), "-12"},
        {"text of float", TString::Format("%s", 1.5f), "1.500000"},
        {"text of double", TString::Format("%s", -0.125), "-0.125000"},
        {"text of bool", TString::Format("%s %s", true, false), "[true] [false]"},
        {"text of an array", TString::Format("%s|", array), "abc|"},
        {"text of a null text", TString::Format("%s", nullText), "(null)"},
        {"integer of a string", TString::Format("%d", TString("42x")), "42"},
        {"integer of a float", TString::Format("%d %d", -2.7f, 2.7f), "-2 2"},
        {"integer of a double", TString::Format("%d", 3.99), "3"},
        {"integer of a bool", TString::Format("%d", true), "1"},
        {"hex of a full-width pointer", TString::Format("%x", widePointer), "123456789ab"},
        {"padded hex of a pointer", TString::Format("'0x%08x'", pointer), "'0x00001a2b'"},
        {"pointer spec", TString::Format("%p", widePointer), CPrintf("%p", widePointer)},
        {"unsigned of -1", TString::Format("%u", -1), "4294967295"},
        {"hex of -1", TString::Format("%x", -1), "ffffffff"},
        {"signed of a large unsigned", TString::Format("%d", 4294967295u), "-1"},
        {"wide unsigned long", TString::Format("@%d:%ld,%ld", 3, 10ul, 4000000000ul), "@3:10,4000000000"},
        {"short", TString::Format("%hd", 70000), "4464"},
        {"upper hex and padding", TString::Format("%08X|%-5d|%+d", 0xABCDu, 42, 7), "0000ABCD|42   |+7"},
        {"octal", TString::Format("%o", 8), "10"},
        {"double of a string", TString::Format("%f", TString("2.5")), "2.500000"},
        {"long double of a text", TString::Format("%Lf", "2.25"), "2.250000"},
        {"long double of a constant array", TString::Format("%Lf|%s", constant), "1.500000|1.5x"},
        {"double of a buffer is its address",
         TString::Format("%.0f", array), std::to_string(reinterpret_cast<uintptr_t>(array))},
        {"double of a text is its address",
         TString::Format("%.0f", text), std::to_string(reinterpret_cast<uintptr_t>(text))},
        {"long double of a double", TString::Format("%.1Lf", 1.25), "1.2"},
        {"floating letters", TString::Format("%e|%G|%.3g", 12345.678, 0.0001, 2.0 / 3), "1.234568e+04|0.0001|0.667"},
        {"float precision", TString::Format("%4.1f FPS   %dms", 59.94f, 16u), "59.9 FPS   16ms"},
        {"two decimals", TString::Format("%.2f", 0.125), "0.12"},
    });
}

TEST(TStringFormatTest, MixedArgumentListsFromTheEngine)
{
    // A made-up address that is only printed and never dereferenced.
    const void* window = reinterpret_cast<const void*>(uintptr_t(0xbeef));
    const std::string windowText = CPrintf("%p", window);
    // These rows mix argument types within one call, so a slip in matching arguments to specs
    // would show as a value in the wrong place. The last one joins four two-digit bytes: 255, 0,
    // 16 and 1 become ff001001.
    ExpectAll({
        {"three", TString::Format("UpdatePlayerChoices( %d, %d, %s )", 1, 2, TString("x")), "UpdatePlayerChoices( 1, 2, x )"},
        {"string and int", TString::Format("%s[%d]", TString("list"), 3), "list[3]"},
        {"font name", TString::Format("%s~%d", TString("arial"), 12u), "arial~12"},
        {"window", TString::Format("TWindow[%p:%s:%s]::PostChildrenInit()", window, "TButton", TString("ok")),
         "TWindow[" + windowText + ":TButton:ok]::PostChildrenInit()"},
        {"statistics", TString::Format("%s;%s;%s;%s;%s", "a", "b", "c", "d", "e"), "a;b;c;d;e"},
        {"nine", TString::Format("%s %d %d %d %d %s %s %s %s", TString("n"), 1, 2, 3, 4, TString("a"), TString("b"), TString("c"), TString("d")),
         "n 1 2 3 4 a b c d"},
        {"outline tag", TString::Format("%02x%02x%02x%02x %d", 255u, 0u, 16u, 1u, 3), "ff001001 3"},
    });
}

TEST(TStringFormatTest, LongResults)
{
    const std::string fiveThousand(5000, 'x');
    EXPECT_EQ(FormattedBytes(TString::Format("%s", TString(fiveThousand.c_str()))), fiveThousand);
    // Still printed at full width, so the limit on widths can't be below 4000.
    EXPECT_EQ(TString::Format("%4000d", 1).ByteLength(), 4000);
    // The 5000 bytes come from the argument and not from padding, so the width limit must not
    // shorten them.
    EXPECT_EQ(FormattedBytes(TString::Format("<%s>%d", fiveThousand.c_str(), 7)), "<" + fiveThousand + ">7");
    EXPECT_EQ(FormattedBytes(TString::Printf("%s", fiveThousand.c_str())), fiveThousand);
    // Two neighbouring widths: a result cut one byte short at either size would show in the
    // length.
    EXPECT_EQ(TString::Printf("%1095d", 1).ByteLength(), 1095);
    EXPECT_EQ(TString::Printf("%1096d", 1).ByteLength(), 1096);
}

// Format texts may come from data: no spec may crash or ask for an unbounded block.
TEST(TStringFormatTest, HostileSpecsAreBounded)
{
    const char* nullText = nullptr;
    // One less than the limit, because the digit or letter itself fills the last column of the
    // limited field.
    const std::string pad(TString::kMaxFormatWidth - 1, ' ');
    const std::string zeros(TString::kMaxFormatWidth - 1, '0');
    // An oversized width or precision is lowered to the limit, and the flags before it still
    // apply. A character spec with nothing to print adds no byte at all, not even a zero. In the
    // last row, 2$ and 1$ are argument numbers and must not be taken for widths.
    ExpectAll({
        {"char of a null text", TString::Format("[%c]", nullText), "[]"},
        {"char of an empty text", TString::Format("[%c]", ""), "[]"},
        {"char of code point 0", TString::Format("[%c]", 0), "[]"},
        {"char of a null string", TString::Format("[%c]", TString()), "[]"},
        {"huge width", TString::Format("%900000000d", 7), pad + "7"},
        {"huge width, zero flag kept", TString::Format("%0009999d", 7), zeros + "7"},
        {"huge width on text", TString::Format("%-900000000s|", "a"), "a" + pad + "|"},
        {"huge precision", TString::Format("%.900000000d", 7), zeros + "7"},
        {"printf width", TString::Printf("%900000000d", 7), pad + "7"},
        {"printf precision", TString::Printf("%.5000u", 7u), zeros + "7"},
        {"printf argument numbers stay", TString::Printf("%2$s%1$s", "a", "b"), "ba"},
    });
    // The limit applies to the digits after the point, so the leading "1." adds two bytes.
    EXPECT_EQ(TString::Format("%.900000000f", 1.0).ByteLength(), TString::kMaxFormatWidth + 2);
}

TEST(TStringFormatTest, Format0AndAssignForms)
{
    // Without arguments only the percent pair is resolved; %d stays in the text as it is.
    EXPECT_EQ(FormattedBytes(TString::Format0(TString("100%% of %d"))), "100% of %d");
    const TString plain("no pairs");
    // With no pair to resolve, the result shares the record of the format, which the equal
    // addresses show.
    EXPECT_EQ(TString::Format0(plain).CStr(), plain.CStr());
    TString target("old");
    target.AssignFormat(TString("%s=%d"), TString("x"), 4);
    EXPECT_EQ(FormattedBytes(target), "x=4");
}

TEST(TStringFormatTest, FormatterStateSteps)
{
    // No arguments are supplied, so Output() collects only the literal text between specs. The
    // spec %2% occupies indexes 2 to 4, hence position 5 afterwards.
    TStringFormatter formatter("ab%2%c%-5.2fz");
    ASSERT_TRUE(formatter.NextSpec());
    EXPECT_EQ(formatter.Output(), "ab");
    EXPECT_EQ(formatter.ArgumentNumber(), 2);
    EXPECT_EQ(formatter.Kind(), TStringFormatter::kKindText);
    // A positional spec carries no conversion of its own and is handled as plain text.
    EXPECT_EQ(formatter.Spec(), "%s");
    EXPECT_EQ(formatter.Position(), 5);
    ASSERT_TRUE(formatter.NextSpec());
    EXPECT_EQ(formatter.Output(), "abc");
    // Still 1 after %2%, because the sequential count has not moved.
    EXPECT_EQ(formatter.ArgumentNumber(), 1);
    EXPECT_EQ(formatter.Spec(), "%-5.2f");
    // This is the index of the conversion letter f itself, not the one after it.
    EXPECT_EQ(formatter.SpecEnd(), 11);
    EXPECT_EQ(formatter.Kind(), TStringFormatter::kKindDouble);
    // The failing call still does work: it copies the remaining "z" to the output.
    EXPECT_FALSE(formatter.NextSpec());
    EXPECT_EQ(formatter.Output(), "abcz");

    TStringFormatter longDouble("%Le");
    ASSERT_TRUE(longDouble.ParseSpec());
    EXPECT_EQ(longDouble.Kind(), TStringFormatter::kKindLongDouble);
    TStringFormatter none("no spec %");
    EXPECT_FALSE(none.ParseSpec());
    // A lone percent at the end has no conversion letter, so there is no end to report.
    EXPECT_EQ(none.SpecEnd(), -1);
}

TEST(TStringPrintfTest, PrintfAndCountConversions)
{
    EXPECT_EQ(FormattedBytes(TString::Printf("%d-%s-%.1f", 4, "x", 0.25)), "4-x-0.2");
    EXPECT_TRUE(TString::Printf("%s", "").IsEmpty());
    // A value that %n would not produce: two characters precede it, so a real write would store 2.
    int written = 77;
    const TString counted = TString::Printf("ab%n|", &written);
    EXPECT_EQ(written, 77); // nothing was written through the argument
    // Only the first and last characters are checked, which leaves open what stands in place of
    // the count spec.
    EXPECT_EQ(counted.CStr()[0], 'a');
    EXPECT_EQ(counted.CStr()[counted.ByteLength() - 1], '|');
}

// --- Locale independence ---

// The process switches to a locale whose decimal separator is a comma (tests/support).
class CommaLocale : public testing::Test {
protected:
    // The fixture's members exist before SetUp runs, so the name can be tested here. Skipping in
    // SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (mComma.Name().empty())
            GTEST_SKIP() << "no locale with a decimal comma could be found or built";
    }

    // Every number conversion of the string type, checked against "C" locale results.
    static void ExpectCNumbers()
    {
        // Plain snprintf must show the comma first. Without that proof, the checks below would
        // also pass in a process that never left the "C" locale.
        char native[32];
        std::snprintf(native, sizeof native, "%.2f", 2.5);
        ASSERT_STREQ(native, "2,50") << "the comma locale is not in effect";
        EXPECT_EQ(TString("2.5").ToFloat(), 2.5f);
        // The comma ends the number, as it does in the "C" locale, so only the 2 is read.
        EXPECT_EQ(TString("2,5").ToFloat(), 2.0f);
        EXPECT_EQ(TString("1234").ToInt(), 1234);
        EXPECT_EQ(TString("ff").ToULong(0, 16), 255ul);
        EXPECT_EQ(FormattedBytes(TString::Printf("%.2f|%g", 2.5, 0.5)), "2.50|0.5");
        EXPECT_EQ(FormattedBytes(TString::Format("%f|%s|%.1e", 1.5f, 0.25, 1500.0)), "1.500000|0.250000|1.5e+03");
        // The apostrophe flag asks for the locale's digit grouping, and the "C" locale has none,
        // so 1234567 stays unbroken.
        EXPECT_EQ(FormattedBytes(TString::Format("%8.3f|%'d", 3.14159, 1234567)), "   3.142|1234567");
        EXPECT_EQ(FormattedBytes(TString::Format("%f", TString("0.75"))), "0.750000");
    }

    // Each test gets its own fixture object and so a new instance of this member.
    WispTest::TCommaLocale mComma;
};

TEST_F(CommaLocale, ProcessLocaleDoesNotReachNumbers)
{
    ASSERT_TRUE(mComma.Use());
    ExpectCNumbers();
}

TEST_F(CommaLocale, ThreadLocaleDoesNotReachNumbers)
{
    const locale_t comma = mComma.NewLocale();
    ASSERT_NE(comma, static_cast<locale_t>(0));
    // Overrides the process locale for this thread only and returns the earlier one, which has to
    // be kept for the restore below.
    const locale_t previous = uselocale(comma);
    // A failed ASSERT inside the helper returns only from the helper, so the locale is still
    // restored afterwards.
    ExpectCNumbers();
    char native[32];
    std::snprintf(native, sizeof native, "%.1f", 0.5);
    EXPECT_STREQ(native, "0,5"); // the thread's own locale is back after each conversion
    // Must come before freelocale, since a locale may not be freed while a thread is using it.
    uselocale(previous);
    freelocale(comma);
}
