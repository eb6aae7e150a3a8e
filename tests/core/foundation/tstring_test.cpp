// TString as a value: sharing, UTF-8 primitives, the index cache, indexes and UTF-16.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/foundation/tstringdata.h"
#include "core/foundation/tutf8.h"

using namespace LF50;

namespace {

// Checks a UTF-8 string type from its visible value down to the record behind it. The value tests
// compare CStr() addresses to tell a shared record from a private one, and texts to see that an
// edit of one copy leaves the others unchanged. Below that come the free encoding functions, which
// set the rule for broken text that the index cache tests rely on: a forward walk decides where a
// code point begins. The last part converts to UTF-16 and back. Most tests are tables run in a
// loop, with a trace that names the failing row.
std::string Bytes(const TString& s)
{
    return std::string(s.CStr(), static_cast<size_t>(s.ByteLength()));
}

} // namespace

// Three ways to make a string without text must be indistinguishable to a caller. CStr() returns
// "" even for the null string, so it can go to C functions without a null check.
TEST(TStringValueTest, NullAndEmptyAreAlike)
{
    const TString null;
    const TString empty("");
    const TString fromNullPointer(static_cast<const char*>(nullptr));
    for (const TString* s : {&null, &empty, &fromNullPointer}) {
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_FALSE(s->IsSet());
        EXPECT_EQ(s->Length(), 0);
        EXPECT_EQ(s->ByteLength(), 0);
        EXPECT_STREQ(s->CStr(), "");
    }
    EXPECT_TRUE(null == empty);
    EXPECT_EQ(null.Compare(empty), 0);
    EXPECT_EQ(empty.Compare(fromNullPointer), 0);
}

TEST(TStringValueTest, FromOneCodePoint)
{
    struct Case {
        uint32_t codePoint;
        const char* bytes; // null: the null string
    };
    // The bytes follow from the bits. For 0x20AC, binary 0010 000010 101100, the three groups go
    // behind the prefixes 1110, 10 and 10, giving E2 82 AC. A row with a null pointer expects the
    // null string instead of an encoding.
    const Case cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"}, // surrogates are encoded like other 3-byte values
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xFEFF, nullptr},
        {0xFFFE, nullptr},
        {0xFFFF, nullptr},
        {0x110000, nullptr},
        {0, nullptr},             // the terminator is no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        const TString s(c.codePoint);
        if (c.bytes == nullptr) {
            EXPECT_TRUE(s.IsEmpty());
            EXPECT_EQ(s.Length(), 0);
            EXPECT_EQ(s.ByteLength(), 0);
            // Needed because the comparison below would build or compare a std::string from a null
            // pointer, which is undefined.
            continue;
        }
        EXPECT_EQ(Bytes(s), c.bytes);
        EXPECT_EQ(s.Length(), 1);
        EXPECT_EQ(s.CharAt(0), c.codePoint);
    }
}

TEST(TStringValueTest, FromBytesKeepsExactlyThoseBytes)
{
    // The count is in bytes, not code points: h, the two bytes of U+00E9, l and l make 5 bytes but
    // 4 code points.
    const TString s("h\xC3\xA9llo world", 5);
    EXPECT_EQ(Bytes(s), "h\xC3\xA9ll");
    EXPECT_EQ(s.ByteLength(), 5);
    EXPECT_EQ(s.Length(), 4);

    TString assigned("old");
    assigned.Assign("abcdef", 3);
    EXPECT_EQ(Bytes(assigned), "abc");
}

TEST(TStringValueTest, CopiesShareUntilOneChanges)
{
    TString original("shared text");
    TString copy(original);
    // EXPECT_EQ on two char pointers compares addresses, while EXPECT_STREQ compares text. Equal
    // addresses therefore prove that no text was copied.
    EXPECT_EQ(copy.CStr(), original.CStr()); // one record

    copy.AppendChar('!');
    EXPECT_STREQ(original.CStr(), "shared text");
    EXPECT_STREQ(copy.CStr(), "shared text!");
    EXPECT_NE(copy.CStr(), original.CStr());

    // The original is alone again, so it changes in place.
    const char* before = original.CStr();
    // The append moved the copy to a record of its own, so no one else sees this write and the
    // address may stay the same.
    original.SetCharAt(0, 'S');
    EXPECT_EQ(original.CStr(), before);
    EXPECT_STREQ(original.CStr(), "Shared text");
    EXPECT_STREQ(copy.CStr(), "shared text!");
}

TEST(TStringValueTest, EveryEditLeavesOtherCopiesAlone)
{
    const TString base("Hello World");
    // Lambdas without captures convert to plain function pointers, so one vector can hold them. A
    // new method that edits the string belongs in this list, since forgetting to detach from a
    // shared record shows up only here as a changed base.
    const std::vector<void (*)(TString&)> edits = {
        [](TString& s) { s.Append(TString("!")); },
        [](TString& s) { s.Append("?!", 2); },
        [](TString& s) { s.AppendChar(0xE9); },
        [](TString& s) { s.Insert(2, TString("--")); },
        [](TString& s) { s.Erase(1, 3); },
        [](TString& s) { s.Erase(4, -1); },
        [](TString& s) { s.SetCharAt(1, 'E'); },
        [](TString& s) { s.ToLower(); },
        [](TString& s) { s.Replace(TString("o"), TString("0"), TString::kAll); },
        [](TString& s) { s.Reserve(64); },
        [](TString& s) { s += TString("x"); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh copy for each edit makes it start on the record shared with base. Reusing one
        // copy would test only the first edit, as later ones would work on a record already
        // detached.
        TString copy(base);
        edits[i](copy);
        EXPECT_STREQ(base.CStr(), "Hello World");
        EXPECT_EQ(base.Length(), 11);
    }
}

TEST(TStringValueTest, AssignmentAndMoves)
{
    TString s("keep");
    const char* before = s.CStr();
    TString& self = s;
    // Both sides are the same object and hold the only reference to the text. Dropping the old
    // record before taking hold of the new one would free the text being assigned.
    s = self;
    EXPECT_EQ(s.CStr(), before);
    EXPECT_STREQ(s.CStr(), "keep");

    TString other("other");
    s = other;
    // Assignment shares the record just as copying does. The literal assigned next must then
    // replace the reference held by s and not write into the record that other still uses.
    EXPECT_EQ(s.CStr(), other.CStr());
    s = "text";
    EXPECT_STREQ(s.CStr(), "text");
    EXPECT_STREQ(other.CStr(), "other");

    TString moved(std::move(s));
    EXPECT_STREQ(moved.CStr(), "text");
    EXPECT_TRUE(s.IsEmpty()); // NOLINT(bugprone-use-after-move): a moved-from string is null
    other = std::move(moved);
    EXPECT_STREQ(other.CStr(), "text");
}

TEST(TStringValueTest, ReserveGivesAPrivateRecordWithTheSameText)
{
    TString s("h\xC3\xA9llo");
    const TString copy(s);
    // Reserve must detach even though the text stays the same, because the room is for later
    // writes by this string alone. The text is 5 code points in 6 bytes, so both counts have to
    // survive the move to the new record.
    ASSERT_TRUE(s.Reserve(100));
    EXPECT_NE(s.CStr(), copy.CStr());
    EXPECT_STREQ(s.CStr(), "h\xC3\xA9llo");
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s.ByteLength(), 6);

    TString null;
    // Capacity is not content: the null string gains room for 10 but still counts as empty, and a
    // later append starts at its first byte.
    ASSERT_TRUE(null.Reserve(10));
    EXPECT_TRUE(null.IsEmpty());
    null.Append(TString("abc"));
    EXPECT_STREQ(null.CStr(), "abc");
}

TEST(TStringValueTest, OversizedRequestsFailWithoutChangingTheString)
{
    // Sizes are checked before a byte is read, so a short text with a huge count is safe here.
    const size_t tooLong = static_cast<size_t>(TStringData::kMaxCapacity) + 10;
    const TString huge("x", tooLong);
    EXPECT_TRUE(huge.IsEmpty());
    TString s("abc");
    // A failed append is silent here, so the only evidence is that text and byte length are as
    // before.
    s.Append("x", tooLong);
    EXPECT_STREQ(s.CStr(), "abc");
    EXPECT_EQ(s.ByteLength(), 3);
    // A size below the text is raised to the text and its terminator.
    ASSERT_TRUE(s.Reserve(-1));
    EXPECT_STREQ(s.CStr(), "abc");
}

// --- UTF-8 primitives ---

TEST(Utf8Test, SequenceLengthFromTheLeadByte)
{
    // The length comes from the lead byte alone and says nothing about whether the following bytes
    // exist. A continuation byte, 0x80 to 0xBF, counts as 1, so a walk over broken text still
    // moves forward; only the terminator gives 0.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"a", 1}, {"\x7F", 1}, {"\x80", 1}, {"\xBF", 1}, {"\xC0", 2}, {"\xDF", 2},
        {"\xE0", 3}, {"\xEF", 3}, {"\xF0", 4}, {"\xF7", 4}, {"\xF8", 4}, {"\xFF", 4},
    };
    for (const auto& [text, length] : cases) {
        // Prints the raw bytes as escapes, which keeps a failure message readable when the text is
        // not valid UTF-8.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(Utf8SequenceLength(text), length);
    }
}

TEST(Utf8Test, CheckSequence)
{
    // The second argument is the length expected from the lead byte. A single byte passes only as
    // ASCII, which is why C3 alone fails with length 1.
    EXPECT_TRUE(Utf8CheckSequence("a", 1));
    EXPECT_FALSE(Utf8CheckSequence("\xC3", 1));
    EXPECT_TRUE(Utf8CheckSequence("\xC3\xA9", 2));
    EXPECT_TRUE(Utf8CheckSequence("\xC3\xFF", 2)); // only the top bit is looked at
    EXPECT_FALSE(Utf8CheckSequence("\xE2\x82", 3)); // the terminator ends it
}

TEST(Utf8Test, EncodeAndDecode)
{
    struct Case {
        uint32_t codePoint;
        const char* bytes;
    };
    // The rows sit on both sides of the points where the encoding grows: 0x7F and 0x80, 0x7FF and
    // 0x800. For 0x7FF the eleven set bits split into 11111 and 111111, giving DF BF.
    const Case cases[] = {
        {0x24, "$"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"}, {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        char out[4];
        const int written = Utf8Encode(c.codePoint, out);
        // The encoder's result is a byte count. A four-byte sequence fills the buffer and leaves
        // no place for a terminator, so the string has to be built from that count.
        EXPECT_EQ(std::string(out, static_cast<size_t>(written)), c.bytes);
        EXPECT_EQ(Utf8Decode(c.bytes), c.codePoint);
    }
    char out[4];
    // Zero bytes written means refused. These include the values for which the one-code-point
    // constructor gives a null string.
    for (uint32_t refused : {0xFEFFu, 0xFFFEu, 0xFFFFu, 0x110000u, 0xFFFFFFFFu})
        EXPECT_EQ(Utf8Encode(refused, out), 0) << refused;
}

TEST(Utf8Test, MalformedSequencesDecodeToZero)
{
    // "\xC3" and "A" are separate literals because a hex escape takes every hex digit that
    // follows, and A is one. Zero is also the result for empty text, so a caller can't tell an
    // error from the end by the value alone.
    for (const char* text : {"", "\x80", "\xBF", "\xC3" "A", "\xE2\x82", "\xF0\x9F\x98"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(Utf8Decode(text), 0u);
    }
}

TEST(Utf8Test, CountingAndWalkingNeverPassTheTerminator)
{
    struct Case {
        const char* text;
        int32_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"h\xC3\xA9llo", 5},
        {"\x80\x80", 2},              // stray continuation bytes stand for themselves
        {"ab\xE2\x82", 3},            // a sequence cut short by the terminator is one code point
        {"a\xF0", 2},
        {"\xF8\x80\x80\x80!", 2},     // 4 bytes for every lead from 0xF0 up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Utf8CountChars(c.text), c.count);
        // Asks for five code points more than there are. For "ab\xE2\x82" that is 8, and the
        // answer must stop at 4 bytes although the lead E2 announces one byte more.
        EXPECT_EQ(Utf8ByteCount(c.count + 5, c.text), static_cast<int32_t>(std::strlen(c.text)));
    }
    EXPECT_EQ(Utf8ByteCount(2, "h\xC3\xA9llo"), 3);
    EXPECT_EQ(Utf8ByteCount(0, "abc"), 0);
}

TEST(Utf8Test, AsciiCharacterTests)
{
    EXPECT_TRUE(IsDigitChar('7'));
    EXPECT_FALSE(IsDigitChar('a'));
    EXPECT_FALSE(IsDigitChar(0x663)); // Arabic-Indic digit three: not ASCII
    EXPECT_EQ(ToLowerChar('Q'), uint32_t('q'));
    EXPECT_EQ(ToLowerChar('5'), uint32_t('5'));
    // A code point outside ASCII gives 0 and not itself, unlike the digit above, so callers must
    // check for 0 before using the result.
    EXPECT_EQ(ToLowerChar(0xC9), 0u);
    // U+FEFF counts as space here, while the no-break space U+00A0 does not.
    for (uint32_t space : {uint32_t(' '), uint32_t('\t'), uint32_t('\n'), uint32_t('\r'), 0xFEFFu})
        EXPECT_TRUE(IsSpaceChar(space)) << space;
    EXPECT_FALSE(IsSpaceChar('x'));
    EXPECT_FALSE(IsSpaceChar(0xA0));
}

// --- Index cache ---

// Byte offsets of every code point, found by walking from the start each time.
std::vector<int32_t> ReferenceOffsets(const char* text)
{
    std::vector<int32_t> offsets;
    const int32_t count = Utf8CountChars(text);
    // Runs up to and including count, so the last entry is the offset just past the text. The 40
    // code points of the well-formed text give 41 offsets.
    for (int32_t i = 0; i <= count; ++i)
        offsets.push_back(Utf8ByteCount(i, text));
    return offsets;
}

TEST(TStringIndexCacheTest, LookupsInAnyOrderAgreeWithAFreshWalk)
{
    std::string wellFormed;
    std::string malformed;
    for (int i = 0; i < 8; ++i) {
        wellFormed += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
        // Stray continuation bytes and leads followed by non-continuation bytes: stepping back
        // over continuation bytes would disagree with the forward walk here.
        malformed += "\x80\x80x\xE0" "AB\xC3\x80\x80" "q";
    }
    // Mixes steps to a neighbour, long jumps and returns to the start, in both directions, because
    // a lookup may start from the pair the previous one left behind. The largest index, 39, is the
    // last code point of the well-formed text.
    const int32_t order[] = {10, 9, 3, 15, 14, 0, 30, 29, 28, 1, 31, 16, 17, 5, 4, 39, 38, 20};
    for (const std::string& text : {wellFormed, malformed}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<int32_t> reference = ReferenceOffsets(text.c_str());
        // Works on the bare record, so the test owns the reference from Init and has to give it
        // back with Release.
        TStringData* data = TStringData::Init(text.c_str());
        ASSERT_NE(data, nullptr);
        for (int32_t index : order) {
            ASSERT_LT(static_cast<size_t>(index), reference.size());
            EXPECT_EQ(data->ByteOffsetOf(static_cast<uint32_t>(index)), reference[static_cast<size_t>(index)])
                << "index " << index;
        }
        TStringData::Release(data);
    }
}

TEST(TStringIndexCacheTest, WalkingByIndexReadsEveryCodePoint)
{
    const TString s("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    const uint32_t expected[] = {'a', 0xE9, 0x20AC, 0x1F600, 'z'};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
    // Going down makes the lookup move back over sequences of different length: z starts at byte
    // 10, U+1F600 at 6, U+20AC at 3.
    for (int32_t i = 4; i >= 0; --i)
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
}

TEST(TStringIndexCacheTest, EditsBeforeTheCachedIndexForgetIt)
{
    TString s("0123456789");
    // Primes the cache with index 8 at byte 8, which the insertion below makes stale.
    EXPECT_EQ(s.CharAt(8), uint32_t('8'));
    s.Insert(2, TString("\xC3\xA9\xC3\xA9"));
    // The text is now 01, two accented letters, then 23456789. Index 8 lies at byte 10; the old
    // pair would still point to byte 8 and read '4'.
    EXPECT_EQ(s.CharAt(8), uint32_t('6'));
    s.Erase(0, 3);
    EXPECT_EQ(s.CharAt(5), uint32_t('6'));
    s.SetCharAt(0, 0x1F600);
    // Replacing a two-byte character with a four-byte one keeps the index of '6' but moves it from
    // byte 6 to byte 8.
    EXPECT_EQ(s.CharAt(5), uint32_t('6'));
    s.Replace(TString("3"), TString("\xE2\x82\xAC\xE2\x82\xAC"));
    EXPECT_EQ(s.CharAt(5), uint32_t('5'));
    EXPECT_EQ(Bytes(s), "\xF0\x9F\x98\x80" "2\xE2\x82\xAC\xE2\x82\xAC" "456789");
}

TEST(TStringIndexTest, NormalizeAndResolveStart)
{
    const TString five("abcde");
    struct Case {
        int32_t flags;
        int32_t index;
        int32_t resolved;
    };
    // A negative index counts from the end in either direction: 5 - 2 = 3. Afterwards the result
    // is clamped, so -9 becomes 0 and 7 becomes 5, the position just past the text.
    const Case cases[] = {
        {0, TString::kDefaultStart, 0},
        {TString::kReverse, TString::kDefaultStart, 4},
        {0, -2, 3},
        {TString::kReverse, -2, 3},
        {0, -9, 0},
        {0, 7, 5},
        {0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.index);
        EXPECT_EQ(five.ResolveStart(c.flags, c.index), c.resolved);
    }
    // The last index of an empty string is 0 - 1 = -1, so a reverse search must accept a start
    // below 0.
    EXPECT_EQ(TString().ResolveStart(TString::kReverse, TString::kDefaultStart), -1);
    EXPECT_EQ(five.NormalizeIndex(-1), 4);
    EXPECT_EQ(five.NormalizeIndex(-6), 0);
    // Only negative indexes are adjusted here. One past the end comes back unchanged, whereas
    // ResolveStart would clamp it to the length.
    EXPECT_EQ(five.NormalizeIndex(9), 9);
}

// --- UTF-16 ---

TEST(TStringWideTest, ToWide)
{
    struct Case {
        const char* text;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"h\xC3\xA9llo", u"h\u00E9llo"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},     // beyond the BMP: a surrogate pair
        {"\xED\xA0\x80x", u"?x"},                    // an encoded surrogate is not text
        {"\xF4\x90\x80\x80", u"?"},                  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"?"},              // the old five-byte form
        {"\x80" "a", u"\u0080a"},                    // a stray continuation byte stands for itself
        {"a\xE2\x82", u"a"},                         // a cut sequence ends the conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const std::u16string wide = TString(c.text).ToWide();
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(wide.c_str()[wide.size()], u'\0');
    }
}

TEST(TStringWideTest, WideToString)
{
    struct Case {
        std::u16string wide;
        std::string text;
    };
    // A surrogate without its partner is encoded as an ordinary three-byte value, so D83D becomes
    // ED A0 BD. Only at the very end of the text does a high surrogate get a question mark in
    // front.
    const Case cases[] = {
        {u"", ""},
        {u"h\u00E9llo", "h\xC3\xA9llo"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"a\xD83D", "a?\xED\xA0\xBD"},              // a high surrogate at the end is marked
        {u"\xD83Dz", "\xED\xA0\xBDz"},               // one without its low half stands alone
        {u"\xDE00", "\xED\xB8\x80"},                 // a lone low surrogate stands alone
        {u"a\uFEFFb\uFFFEc\uFFFF", "abc"},           // what UTF-8 text may not hold is left out
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},         // the last code point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Bytes(WideToString(c.wide.c_str())), c.text);
    }
    EXPECT_TRUE(WideToString(nullptr).IsEmpty());
    const TString roundTrip("Caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC");
    // The round trip holds for well-formed text like this. An encoded surrogate would not survive
    // it, since ToWide turns it into a question mark.
    EXPECT_TRUE(WideToString(roundTrip.ToWide().c_str()) == roundTrip);
}
