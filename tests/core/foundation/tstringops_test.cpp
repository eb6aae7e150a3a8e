// TString operations: comparison, access, editing, search, replace and number conversion.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "core/foundation/tstring.h"
#include "core/foundation/tutf8.h"

using namespace LF50;

namespace {

constexpr int32_t kNoCase = TString::kNoCase;
constexpr int32_t kAll = TString::kAll;
constexpr int32_t kReverse = TString::kReverse;
constexpr int32_t kAfterMatch = TString::kAfterMatch;
constexpr int32_t kAnchored = TString::kAnchored;
// One start value serves both directions: with it a forward search begins at index 0 and a
// kReverse search at the end, so "a/b/c" gives 1 for '/' going forward and 3 going back.
constexpr int32_t kDefault = TString::kDefaultStart;

// "héllo" and friends, spelled out so that the source encoding does not matter.
#define E_ACUTE "\xC3\xA9"
// Each character is a literal of its own and is joined to its neighbours by literal concatenation.
// That also ends the hex escape: written in one literal, "\xA9c" would take the 'c' as a further
// hex digit.
#define O_UMLAUT "\xC3\xB6"
#define CAPITAL_E_ACUTE "\xC3\x89"
#define EURO "\xE2\x82\xAC"
#define GRIN "\xF0\x9F\x98\x80"

// Copies by the byte length the string reports, not up to the first NUL, so a wrong kept length or
// a byte after an embedded NUL shows up in the comparison.
std::string StringBytes(const TString& s)
{
    return std::string(s.CStr(), static_cast<size_t>(s.ByteLength()));
}

// The counts an edit kept must equal a fresh count of the text.
void ExpectCountsExact(const TString& s)
{
    // Utf8CountChars and strlen both walk the text up to its NUL, so they know nothing of counts
    // the string carries along. For the same reason this helper suits only strings without an
    // embedded NUL.
    EXPECT_EQ(s.Length(), Utf8CountChars(s.CStr())) << StringBytes(s);
    EXPECT_EQ(s.ByteLength(), static_cast<int32_t>(std::strlen(s.CStr()))) << StringBytes(s);
}

} // namespace

TEST(TStringCompareTest, OrderAndCase)
{
    struct Case {
        TString a;
        TString b;
        int32_t flags;
        int expected;
    };
    // The exact result is checked, not just its sign. Without flags it is -1, 0 or 1; with kNoCase
    // it is the difference of the first unequal folded bytes, so "Ab" against "aD" gives 'b' - 'd'
    // = -2. A null string equals an empty one, and a prefix sorts before the longer text.
    const Case cases[] = {
        {TString(), TString(""), 0, 0},
        {TString("a"), TString(), 0, 1},
        {TString(), TString("a"), 0, -1},
        {TString("a"), TString("B"), 0, 1},
        {TString("a"), TString("B"), kNoCase, -1},
        {TString("abc"), TString("abd"), 0, -1},
        {TString("abc"), TString("ab"), 0, 1},
        {TString("ABC"), TString("abc"), kNoCase, 0},
        {TString("Ab"), TString("aD"), kNoCase, 'b' - 'd'},
        {TString(E_ACUTE), TString("z"), 0, 1},                  // bytes compare unsigned
        {TString(CAPITAL_E_ACUTE), TString(E_ACUTE), kNoCase, 0x89 - 0xA9}, // only ASCII folds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << StringBytes(c.a) << " vs " << StringBytes(c.b) << " flags " << c.flags);
        EXPECT_EQ(c.a.Compare(c.b, c.flags), c.expected);
    }
}

TEST(TStringCompareTest, EqualityAndMapOrder)
{
    EXPECT_TRUE(TString("abc") == TString("abc"));
    EXPECT_FALSE(TString("abc") == TString("ABC"));
    EXPECT_TRUE(TString("abc") != TString("abd"));
    // Equal up to a NUL but of different byte lengths: not equal.
    EXPECT_FALSE(TString("a\0b", 3) == TString("a"));

    std::map<TString, int> byName;
    for (const char* name : {"zeta", E_ACUTE "t" E_ACUTE, "Alpha", "alpha", ""})
        byName[TString(name)] = 1;
    // Joining the keys in iteration order turns the map's order into one string. The empty key
    // comes first and leaves just its separator, hence the leading '|'. Capitals (0x41 and up)
    // precede small letters (0x61 and up), and the lead byte 0xC3 follows them all.
    std::string order;
    for (const auto& entry : byName)
        order += StringBytes(entry.first) + "|";
    EXPECT_EQ(order, "|Alpha|alpha|zeta|" E_ACUTE "t" E_ACUTE "|");
}

// A map ordered by TStringOrder is searched by views: each view must fall where the TString of
// its text falls, or a lookup misses an entry that is there.
TEST(TStringCompareTest, AViewComparesAsTheStringOfItsText)
{
    const TString keys[] = {TString(),    TString("ab"),    TString("abc"),
                            TString("b"), TString(E_ACUTE), TString("a\0c", 3)};
    // The last three: read up to the first NUL, as the string of those bytes is; ended by the
    // view's own length, not by a NUL past it.
    const std::string_view views[] = {
        "", "a", "ab", "abc", "abd", "b", "z", E_ACUTE, "\x7f", {"ab\0z", 4}, {"a\0", 2}, {"abc", 2},
    };
    // The order object takes a string and a view in either position, which a map needs for looking
    // up a view without building a TString from it.
    const TStringOrder order;
    for (const TString& key : keys) {
        for (const std::string_view view : views) {
            SCOPED_TRACE(testing::Message() << StringBytes(key) << " vs " << StringBytes(TString::FromView(view)));
            // Compare on a real TString is the reference. CompareText is handed just the C string
            // of the key, so of "a\0c" it sees "a"; equal results mean that Compare stops at that
            // NUL too.
            const int expected = key.Compare(TString::FromView(view));
            EXPECT_EQ(CompareText(key.CStr(), view), expected);
            // Both argument orders are checked because a map treats two keys as the same when
            // neither is less. For equal texts both calls must therefore return false.
            EXPECT_EQ(order(key, view), expected < 0);
            EXPECT_EQ(order(view, key), expected > 0);
        }
    }
    std::map<TString, int, TStringOrder> byName{{"ab", 1}, {"abc", 2}, {E_ACUTE, 3}};
    // The view covers three bytes of a four-byte literal, so it must find "abc" with no NUL at its
    // end.
    EXPECT_EQ(byName.find(std::string_view("abcd", 3))->second, 2);
    EXPECT_EQ(byName.find(std::string_view(E_ACUTE))->second, 3);
    EXPECT_EQ(byName.count(std::string_view("a")), 0u);
}

TEST(TStringAccessTest, CharAt)
{
    const TString s("h" E_ACUTE "llo");
    // Indexes count code points. A negative one has the length added: -4 + 5 = 1, the accented
    // letter. One still below zero is taken as 0, so -99 gives 'h', while an index at or past the
    // end gives 0.
    const std::pair<int32_t, uint32_t> cases[] = {
        {0, 'h'}, {1, 0xE9}, {4, 'o'}, {5, 0}, {99, 0}, {-1, 'o'}, {-4, 0xE9}, {-99, 'h'},
    };
    for (const auto& [index, codePoint] : cases)
        EXPECT_EQ(s.CharAt(index), codePoint) << index;
    EXPECT_EQ(TString().CharAt(0), 0u);
    EXPECT_EQ(TString().CharAt(-1), 0u);
}

TEST(TStringAccessTest, Substr)
{
    struct Case {
        const char* text;
        int32_t start;
        int32_t count;
        const char* expected; // null: the null string
    };
    // A count of -1 means up to the end, but 0 and -2 give the null string, as does a start at the
    // length. A count that is too large is cut to what is left. The start -9 becomes -9 + 5 = -4
    // and then 0, so two characters from there are "he".
    const Case cases[] = {
        {"hello", 2, 10, "llo"},
        {"hello", -2, -1, "lo"},
        {"hello", 0, -1, "hello"},
        {"hello", -9, 2, "he"},
        {"hello", 5, 1, nullptr},
        {"hello", 1, 0, nullptr},
        {"hello", 1, -2, nullptr},
        {"", 0, 1, nullptr},
        {"h" E_ACUTE "llo", 1, 3, E_ACUTE "ll"},
        {"a" GRIN EURO "b", 1, 2, GRIN EURO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.start << " " << c.count);
        const TString part = TString(c.text).Substr(c.start, c.count);
        // The null case leaves the loop body early because a null expected pointer can't be
        // compared with a std::string.
        if (c.expected == nullptr) {
            EXPECT_TRUE(part.IsEmpty());
            continue;
        }
        EXPECT_EQ(StringBytes(part), c.expected);
        ExpectCountsExact(part);
    }
}

TEST(TStringAccessTest, IsAscii)
{
    EXPECT_TRUE(TString().IsAscii());
    EXPECT_TRUE(TString("plain text 123").IsAscii());
    EXPECT_FALSE(TString("caf" E_ACUTE).IsAscii());
    EXPECT_FALSE(TString("\xE9t\xE9").IsAscii()); // Latin-1 bytes, first byte included
}

TEST(TStringNumberTest, ToInt)
{
    struct Case {
        const char* text;
        int32_t start;
        int expected;
    };
    // The start is in code points, so 1 in the accented case skips two bytes and reaches "34". A
    // start of -2 in "a12" is index 1. Parsing stops at the first character that is no digit, text
    // without a number gives 0, and values out of range stick at INT_MAX or INT_MIN.
    const Case cases[] = {
        {"12abc", 0, 12},  {"  -7", 0, -7},       {"+15", 0, 15},        {"abc", 0, 0},
        {"x42", 1, 42},    {"a12", -2, 12},       {"12", 2, 0},          {"", 0, 0},
        {E_ACUTE "34", 1, 34},                    {"99999999999", 0, INT_MAX},
        {"-99999999999", 0, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TString(c.text).ToInt(c.start), c.expected) << c.text << " at " << c.start;
}

TEST(TStringNumberTest, ToULongAndToFloat)
{
    EXPECT_EQ(TString("ff").ToULong(0, 16), 255ul);
    // With base 16 a leading "0x" is accepted as part of the number; it does not end the parse at
    // the zero.
    EXPECT_EQ(TString("0x10").ToULong(0, 16), 16ul);
    EXPECT_EQ(TString("777").ToULong(0, 8), 511ul);
    // 4000000000 is above INT_MAX but fits an unsigned 32-bit value, so it would be lost if the
    // conversion went through a signed int.
    EXPECT_EQ(TString("id=4000000000").ToULong(3, 10), 4000000000ul);
    EXPECT_EQ(TString("zz").ToULong(0, 10), 0ul);
    EXPECT_EQ(TString("12").ToULong(5, 10), 0ul);

    // The fractions used here are sums of powers of two, which a float holds exactly, so plain
    // equality is enough. Leading spaces are skipped and trailing text is ignored.
    const std::pair<const char*, float> floats[] = {
        {"2.5", 2.5f}, {"-0.25", -0.25f}, {"1e3", 1000.0f}, {"  7.75xyz", 7.75f}, {"abc", 0.0f}, {"", 0.0f},
    };
    for (const auto& [text, value] : floats)
        EXPECT_EQ(TString(text).ToFloat(), value) << text;
    // A value beyond the float range becomes an infinity of the right sign; it does not stop at
    // the largest finite float.
    EXPECT_EQ(TString("1e60").ToFloat(), HUGE_VALF);
    EXPECT_EQ(TString("-1e60").ToFloat(), -HUGE_VALF);
    EXPECT_EQ(TString("x3.5").ToFloat(1), 3.5f);
}

// --- Editing ---

TEST(TStringEditTest, ConcatenationAndAppend)
{
    const TString a("h" E_ACUTE);
    const TString b("llo");
    const TString joined = a + b;
    EXPECT_EQ(StringBytes(joined), "h" E_ACUTE "llo");
    ExpectCountsExact(joined);
    EXPECT_EQ(StringBytes(TString() + b), "llo");
    EXPECT_EQ(StringBytes(a + TString()), "h" E_ACUTE);
    EXPECT_EQ(StringBytes(a + uint32_t(0x20AC)), "h" E_ACUTE EURO);
    EXPECT_EQ((a + uint32_t(0)).CStr(), a.CStr()); // code point 0: the same string

    TString s;
    s.Append(TString());
    EXPECT_TRUE(s.IsEmpty());
    s.Append(a);
    s += b;
    // The second argument is a byte count: the text has six code points, but the umlaut takes two
    // bytes, which makes 7.
    s.Append(" w" O_UMLAUT "rld", 7);
    EXPECT_EQ(StringBytes(s), "h" E_ACUTE "llo w" O_UMLAUT "rld");
    ExpectCountsExact(s);

    // Source and target are the same object here, so the append must use the length and bytes from
    // before the call; reading them while they change would give a wrong text.
    s.Append(s);
    EXPECT_EQ(StringBytes(s), "h" E_ACUTE "llo w" O_UMLAUT "rldh" E_ACUTE "llo w" O_UMLAUT "rld");
    ExpectCountsExact(s);

    // Bytes taken from the string's own block stay valid while it grows.
    TString own("abcdef");
    own.Append(own.CStr() + 2, 3);
    EXPECT_EQ(StringBytes(own), "abcdefcde");
}

TEST(TStringEditTest, AppendChar)
{
    TString s;
    // One code point for each UTF-8 length, from one to four bytes: 1 + 2 + 3 + 4 = 10 bytes for 4
    // characters.
    const uint32_t codePoints[] = {'h', 0xE9, 0x20AC, 0x1F600};
    for (uint32_t codePoint : codePoints)
        s.AppendChar(codePoint);
    EXPECT_EQ(StringBytes(s), "h" E_ACUTE EURO GRIN);
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.ByteLength(), 10);
    // A refused code point must leave both counts alone. 0x110000 is one past the last Unicode
    // code point, and 0 would put a terminator inside the text.
    for (uint32_t refused : {0xFFFEu, 0xFEFFu, 0x110000u, 0u}) {
        s.AppendChar(refused);
        EXPECT_EQ(s.Length(), 4);
        EXPECT_EQ(s.ByteLength(), 10);
    }
    // Many appends in a row build the whole text.
    TString built;
    for (int i = 0; i < 1000; ++i)
        built.AppendChar(i % 2 == 0 ? 'a' : 0xE9);
    EXPECT_EQ(built.Length(), 1000);
    // Half of the 1000 characters take one byte and half take two: 500 + 1000 = 1500.
    EXPECT_EQ(built.ByteLength(), 1500);
    ExpectCountsExact(built);
}

TEST(TStringEditTest, Insert)
{
    struct Case {
        const char* text;
        int32_t index;
        const char* inserted;
        const char* expected;
    };
    // An index past the end appends. A negative one counts from the end: -1 + 3 = 2 puts the text
    // before the 'c', and -9 is still negative after the addition, so it becomes 0.
    const Case cases[] = {
        {"abc", 0, "XY", "XYabc"},
        {"abc", 1, "XY", "aXYbc"},
        {"abc", 3, "XY", "abcXY"},
        {"abc", 9, "XY", "abcXY"},
        {"abc", -1, "XY", "abXYc"},
        {"abc", -9, "XY", "XYabc"},
        {"abc", 1, "", "abc"},
        {"", 2, "XY", "XY"},
        {"h" E_ACUTE "llo", 2, EURO GRIN, "h" E_ACUTE EURO GRIN "llo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.index);
        TString s(c.text);
        s.Insert(c.index, TString(c.inserted));
        EXPECT_EQ(StringBytes(s), c.expected);
        ExpectCountsExact(s);
    }
    TString self("ab");
    // The inserted text is the string being edited. It has to be taken as it was before the gap
    // opened: "a" + "ab" + "b".
    self.Insert(1, self);
    EXPECT_EQ(StringBytes(self), "aabb");
}

TEST(TStringEditTest, Erase)
{
    struct Case {
        const char* text;
        int32_t start;
        int32_t count;
        const char* expected;
    };
    // Start and count are in code points, and -1 erases to the end. In the four-character text
    // with GRIN and EURO, -2 is index 2, so EURO and 'b' go. A start at the length or a count of 0
    // changes nothing, and too large a count is cut to the rest.
    const Case cases[] = {
        {"hello", 1, 2, "hlo"},
        {"hello", 3, -1, "hel"},
        {"hello", -2, 1, "helo"},
        {"hello", -9, 2, "llo"},     // still negative after adding the length: from 0
        {"hello", 2, 100, "he"},
        {"hello", 0, 5, ""},
        {"hello", 5, 1, "hello"},
        {"hello", 1, 0, "hello"},
        {"h" E_ACUTE "llo", 1, 1, "hllo"},
        {"a" GRIN EURO "b", 1, 2, "ab"},
        {"a" GRIN EURO "b", -2, -1, "a" GRIN},
        {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.start << " " << c.count);
        TString s(c.text);
        s.Erase(c.start, c.count);
        EXPECT_EQ(StringBytes(s), c.expected);
        ExpectCountsExact(s);
    }
}

TEST(TStringEditTest, SetCharAt)
{
    struct Case {
        const char* text;
        int32_t index;
        uint32_t codePoint;
        const char* expected;
    };
    // Index 3 of "abc" is the one place past the text that may be written, and it appends; index 4
    // is ignored. Code point 0 cuts the text at the index. A new character of another byte width
    // moves the tail: GRIN to an accented letter shrinks the text by two bytes.
    const Case cases[] = {
        {"abc", 1, 0xE9, "a" E_ACUTE "c"},
        {"abc", 3, 'd', "abcd"},
        {"abc", 4, 'x', "abc"},
        {"abc", 1, 0, "a"},
        {"abc", -1, 'Z', "abZ"},
        {"abc", 1, 0xFFFE, "abc"},
        {"a" E_ACUTE "c", 1, 'b', "abc"},
        {"a" EURO "c", 1, 0x1F600, "a" GRIN "c"},
        {"a" GRIN "c", 1, 0xE9, "a" E_ACUTE "c"},
        {"a" E_ACUTE "c", 1, 0xF6, "a" O_UMLAUT "c"},
        {"ab\xE2\x82", 2, 'c', "abc"},   // a sequence cut by the terminator is replaced whole
        {"", 0, 'x', "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.index);
        TString s(c.text);
        s.SetCharAt(c.index, c.codePoint);
        EXPECT_EQ(StringBytes(s), c.expected);
        ExpectCountsExact(s);
    }
    // Replacing one character by a wider one must change the byte length, 3 to 4, but not the
    // character count.
    TString s("abc");
    s.SetCharAt(1, 0xE9);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.ByteLength(), 4);
}

// A text that ends in a sequence cut short takes its missing bytes from whatever follows it,
// so joined counts are not the sum of the parts; every edit must still keep the count exact.
TEST(TStringEditTest, CountsStayExactAtMalformedSeams)
{
    struct Seam {
        const char* left;
        const char* right;
    };
    // A lead byte claims as many bytes as it announces, whatever they are. In "\xE3" + "abcd" it
    // takes 'a' and 'b', leaving 'c' and 'd': 3 in all, though the parts alone count 1 and 4. In
    // "a\xC3" + "\xC3\xC3\xC3" the joined text pairs up as 'a', two bytes, two bytes: 3, where the
    // parts give 2 + 2.
    const Seam seams[] = {
        {"\xE3", "abcd"},                      // 3 code points, not 5
        {"x\xE3\x81", "\x82yz"},
        {"\xF0", "a"},                         // the tail ends inside the joined sequence
        {"\xF0\x9F", "\x98\x80!"},
        {"a\xC3", "\xC3\xC3\xC3"},             // the walks meet again only at the end
        {"\xE3", "\xE3\xE3\xE3"},
        {"ok", "\x80\x80"},                    // stray continuation bytes after whole text
        {"h" E_ACUTE, "llo"},                  // well-formed: the plain sum
        {"\xE3", ""},
    };
    // Operands whose counts are known, so that an edit has to keep them, not recount lazily.
    auto counted = [](const std::string& text) {
        TString s(text.c_str());
        s.Length();
        return s;
    };
    for (const Seam& seam : seams) {
        // PrintToString escapes the malformed bytes, so a failure message shows them as readable
        // text.
        SCOPED_TRACE(testing::PrintToString(std::string(seam.left) + "|" + seam.right));
        const std::string joined = std::string(seam.left) + seam.right;
        const TString left = counted(seam.left);
        const TString right = counted(seam.right);

        TString appended = left;
        appended.Append(right);
        // Insert and Replace get a '[' in front, so that the left text lands in the middle of a
        // string. The same seam between left and right then arises from an edit in place, not from
        // adding at the end.
        TString inserted = counted(std::string("[") + seam.right);
        inserted.Insert(1, left);
        TString replaced = counted(std::string("[#") + seam.right);
        replaced.Replace(counted("#"), left);
        TString appendedChar = left;
        appendedChar.AppendChar('z');

        const std::pair<const char*, TString> results[] = {
            {"operator+", left + right}, {"Append", appended}, {"Insert", inserted},
            {"Replace", replaced},       {"AppendChar", appendedChar},
        };
        // The entries pair with the results by position, so a new operation has to be added at the
        // same place in both arrays.
        const std::string expected[] = {joined, joined, "[" + joined, "[" + joined, seam.left + std::string("z")};
        for (size_t i = 0; i < std::size(results); ++i) {
            SCOPED_TRACE(results[i].first);
            const TString& s = results[i].second;
            EXPECT_EQ(StringBytes(s), expected[i]);
            ExpectCountsExact(s);
            // The last code point is found from the kept count.
            EXPECT_TRUE(s.Substr(-1).IsSet());
        }
    }
}

TEST(TStringEditTest, ToLowerFoldsOnlyAscii)
{
    TString s("HeLLo " CAPITAL_E_ACUTE "X");
    // The copy is taken before the edit to show that folding in place does not reach another
    // string holding the same text.
    const TString copy(s);
    s.ToLower();
    EXPECT_EQ(StringBytes(s), "hello " CAPITAL_E_ACUTE "x");
    EXPECT_EQ(StringBytes(copy), "HeLLo " CAPITAL_E_ACUTE "X");
    TString null;
    null.ToLower();
    EXPECT_TRUE(null.IsEmpty());
}

TEST(TStringEditTest, LoweredCopyAndView)
{
    const TString mixed("HeLLo " CAPITAL_E_ACUTE "X");
    const TString lowered = mixed.Lowered();
    EXPECT_EQ(StringBytes(lowered), "hello " CAPITAL_E_ACUTE "x");
    EXPECT_EQ(StringBytes(mixed), "HeLLo " CAPITAL_E_ACUTE "X");
    ExpectCountsExact(lowered);
    const TString plain("already " E_ACUTE);
    EXPECT_EQ(plain.Lowered().CStr(), plain.CStr()); // nothing to fold: still shared
    EXPECT_TRUE(TString().Lowered().IsEmpty());

    EXPECT_EQ(mixed.View(), "HeLLo " CAPITAL_E_ACUTE "X");
    EXPECT_EQ(TString().View().size(), 0u);
    EXPECT_EQ(TString("a\0b", 3).View(), std::string_view("a\0b", 3)); // byte length, not strlen
}

// --- Search ---

TEST(TStringSearchTest, FindChar)
{
    struct Case {
        const char* text;
        uint32_t codePoint;
        int32_t start;
        int32_t flags;
        int32_t expected;
    };
    // Results and starts are code point indexes. kReverse looks backward from the start, so from 2
    // it finds the '/' at 1, and a start past the end finds the last one, though going forward it
    // finds nothing. kAnchored tries the start position alone. kAfterMatch returns the index
    // behind the match, 3 + 1 = 4. The length is added to a negative start: -2 + 5 = 3.
    const Case cases[] = {
        {"a/b/c", '/', kDefault, 0, 1},
        {"a/b/c", '/', kDefault, kReverse, 3},
        {"a/b/c", '/', kDefault, kReverse | kAfterMatch, 4},
        {"a/b/c", '/', 0, kAnchored, -1},
        {"a/b/c", '/', 1, kAnchored, 1},
        {"a/b/c", '/', 3, kAnchored | kReverse | kAfterMatch, 4},
        {"a/b/c", '/', 2, 0, 3},
        {"a/b/c", '/', -2, 0, 3},
        {"a/b/c", '/', 2, kReverse, 1},
        {"a/b/c", '/', 9, 0, -1},
        {"a/b/c", '/', 9, kReverse, 3},
        {"a/b/c", 'x', kDefault, 0, -1},
        {"xa", 'A', kDefault, kNoCase, 1},
        {"xa", 'A', kDefault, 0, -1},
        {"x" CAPITAL_E_ACUTE, 0xE9, kDefault, kNoCase, -1},
        {"x" CAPITAL_E_ACUTE, 0xC9, kDefault, kNoCase, 1},
        {"h" E_ACUTE "llo", 'l', kDefault, 0, 2},
        {"h" E_ACUTE "llo", 'l', kDefault, kReverse, 3},
        {GRIN "a" GRIN, 0x1F600, kDefault, kReverse, 2},
        {"", 'a', kDefault, 0, -1},
        {"", 'a', kDefault, kReverse, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.codePoint << " from " << c.start << " flags " << c.flags);
        EXPECT_EQ(TString(c.text).FindChar(c.codePoint, c.start, c.flags), c.expected);
    }
}

TEST(TStringSearchTest, Find)
{
    struct Case {
        const char* text;
        const char* pattern;
        int32_t start;
        int32_t flags;
        int32_t expected;
    };
    // In reverse the start is the last index where a match may begin, so "c" at 2 is not found
    // from 1. An empty pattern matches at the start, and kAfterMatch then adds nothing. Without
    // case, "CAF" fits both words of the accented text, but the accented letters don't fold, so
    // the match is the second word, at 5.
    const Case cases[] = {
        {"hello", "lo", kDefault, 0, 3},
        {"hello", "lo", kDefault, kAfterMatch, 5},
        {"hello", "l", kDefault, kReverse, 3},
        {"hello", "LL", kDefault, kNoCase, 2},
        {"hello", "LL", kDefault, 0, -1},
        {"hello", "he", 1, kAnchored, -1},
        {"hello", "el", 1, kAnchored, 1},
        {"hello", "", kDefault, 0, 0},
        {"hello", "", 2, kAfterMatch, 2},
        {"hello", "lo", 4, 0, -1},
        {"hello", "hello!", kDefault, 0, -1},
        {"hello", "hello!", kDefault, kReverse | kNoCase, -1},
        {"abc", "c", 1, kReverse, -1},
        {"aXbxc", "x", kDefault, kNoCase | kReverse, 3},
        {"aXbxc", "x", 2, kNoCase | kReverse | kAfterMatch, 2},
        {"h" E_ACUTE "llo h" E_ACUTE "llo", "llo", kDefault, kReverse, 8},
        {"h" E_ACUTE "llo h" E_ACUTE "llo", E_ACUTE "l", 3, 0, 7},
        {"Caf" CAPITAL_E_ACUTE " caf" E_ACUTE, "CAF" E_ACUTE, kDefault, kNoCase, 5},
        {"", "a", kDefault, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.pattern << " from " << c.start << " flags " << c.flags);
        EXPECT_EQ(TString(c.text).Find(TString(c.pattern), c.start, c.flags), c.expected);
    }
}

TEST(TStringSearchTest, FindFirstOfAndNotOf)
{
    struct Case {
        const char* text;
        const char* set;
        int32_t start;
        int32_t firstOf;
        int32_t firstNotOf;
    };
    // Both searches run from the same start. In "key = value" from 4, the '=' itself is in the
    // set, and the first character outside it is the 'v' at 6. An empty set contains nothing, so
    // the first search fails and the second stops at its start, 1.
    const Case cases[] = {
        {"key = value", " =", kDefault, 3, 0},
        {"key = value", " =", 4, 4, 6},
        {"  x", " ", kDefault, 0, 2},
        {"   ", " ", kDefault, 0, -1},
        {"abc", "", 1, -1, 1},
        {"abc", "xyz", kDefault, -1, 0},
        {"abc", "abc", 5, -1, -1},
        {"abc", "c", -1, 2, -1},
        {"h" E_ACUTE "llo", "l" E_ACUTE, kDefault, 1, 0},
        {"h" E_ACUTE "llo", "h" E_ACUTE, kDefault, 0, 2},
        {"", "a", kDefault, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.set << " from " << c.start);
        const TString text(c.text);
        EXPECT_EQ(text.FindFirstOf(TString(c.set), c.start), c.firstOf);
        EXPECT_EQ(text.FindFirstNotOf(TString(c.set), c.start), c.firstNotOf);
    }
    // A set larger than the small inline one.
    std::string alphabet;
    // Both alphabets make a set of 52 characters. The digits and spaces before the 'x' are not in
    // it, so the answer is index 8.
    for (char c = 'a'; c <= 'z'; ++c)
        alphabet += c;
    alphabet += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(TString("123 456 x").FindFirstOf(TString(alphabet.c_str())), 8);
}

// --- Replace ---

TEST(TStringReplaceTest, Replace)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        int32_t flags;
        int32_t start;
        const char* expected;
    };
    // Replaced text is not searched again: "aba" with "a" to "aa" gives "aabaa" and ends. Without
    // kAll one match is replaced, the last one under kReverse. A start of 2, or -3 + 5 = 2, passes
    // over the dot at 1, and kAnchored with kAll still changes just the match at the start. An
    // empty pattern changes nothing.
    const Case cases[] = {
        {"100%% of %%", "%%", "%", kAll, kDefault, "100% of %"},
        {"aba", "a", "aa", kAll, kDefault, "aabaa"},
        {"aaa", "a", "b", 0, kDefault, "baa"},
        {"aaa", "a", "b", kReverse, kDefault, "aab"},
        {"aaa", "a", "b", kAll | kReverse, kDefault, "bbb"},
        {"xx", "x", "yx", kAll | kReverse, kDefault, "yxyx"},
        {"abc", "", "x", kAll, kDefault, "abc"},
        {"", "a", "b", kAll, kDefault, ""},
        {"Hello hello", "HELLO", "bye", kAll | kNoCase, kDefault, "bye bye"},
        {"abcabc", "abc", "", kAll, kDefault, ""},
        {"abab", "ab", "x", kAll | kAfterMatch, kDefault, "xx"},
        {"a.b.c", ".", "/", kAll, 2, "a.b/c"},
        {"a.b.c", ".", "/", kAll, -3, "a.b/c"},
        {"a.b.c", ".", "/", kAnchored | kAll, 1, "a/b.c"},
        {"h" E_ACUTE "llo w" O_UMLAUT "rld", O_UMLAUT, "oe", kAll, kDefault, "h" E_ACUTE "llo woerld"},
        {"a" EURO "b" EURO, EURO, GRIN EURO, kAll, kDefault, "a" GRIN EURO "b" GRIN EURO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.pattern << " -> " << c.replacement << " flags " << c.flags);
        TString s(c.text);
        // A second string with the same text is kept across the edit and compared afterwards,
        // since Replace must change only the string it is called on.
        const TString copy(s);
        s.Replace(TString(c.pattern), TString(c.replacement), c.flags, c.start);
        EXPECT_EQ(StringBytes(s), c.expected);
        ExpectCountsExact(s);
        EXPECT_EQ(StringBytes(copy), c.text);
    }
    TString self("abab");
    // The pattern is the string being edited, so the match must be settled before its bytes are
    // overwritten.
    self.Replace(self, TString("x"));
    EXPECT_EQ(StringBytes(self), "x");
}
