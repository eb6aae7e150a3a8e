// The string table: loading plain and packed spreadsheet files, merging them, and expanding texts
// with arguments and label references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "core/foundation/tsettings.h"
#include "core/script/tstringtable.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// One worksheet row of label and text, the way a spreadsheet saves it.
std::string Row(const std::string& label, const std::string& text)
{
    // Label and text go in raw, so a caller who wants an ampersand or a tag in a cell has to pass
    // it already escaped.
    return "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
        "</Data></Cell></Row>\n";
}

std::string Workbook(const std::string& rows)
{
    // The styles element and the ss prefix are there so that the reader has to find the rows among
    // the other markup of a real workbook.
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
           "<Styles><Style ss:ID=\"Default\"/></Styles>\n<Worksheet ss:Name=\"Texts\"><Table>\n" +
        rows + "</Table></Worksheet></Workbook>\n";
}

// Least significant byte first, whatever the machine: 0x01020304 becomes the bytes 04 03 02 01.
std::string Bytes32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The packed form of text: "ZXML", packed size, unpacked size, zlib stream.
std::string Pack(const std::string& text)
{
    // compressBound gives the worst case, which is the room compress needs. compress then puts the
    // real length into size.
    uLongf size = compressBound(text.size());
    std::string stream(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                       text.size()),
              Z_OK);
    // Without this cut the unused zero bytes would stay at the end and be counted in the packed
    // size.
    stream.resize(size);
    // The header takes 4 + 4 + 4 = 12 bytes. The damage tests rely on that number when they cut or
    // alter the stream.
    return "ZXML" + Bytes32(static_cast<uint32_t>(stream.size())) + Bytes32(static_cast<uint32_t>(text.size())) +
        stream;
}

// Each test works in its own temporary folder. The file layer is reset before and after, so that
// nothing it remembers about one folder reaches the next test.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override { WispTest::ResetFileLayer(); }
    void TearDown() override { WispTest::ResetFileLayer(); }

    // Writes a file of the assets folder, reached by the same name.
    void Write(const std::string& name, const std::string& bytes) { mTree.Write("assets/" + name, bytes); }
    // Expands a label with up to five arguments. Those not given stay empty strings, and args must
    // not hold more than kMaxArguments, since the loop does not check.
    std::string Text(const std::string& label, const std::vector<std::string>& args = {})
    {
        TString p[TStringTable::kMaxArguments];
        for (size_t i = 0; i < args.size(); ++i)
            p[i] = args[i].c_str();
        return mTable.GetText(label.c_str(), p[0], p[1], p[2], p[3], p[4]).CStr();
    }

    // The order of these members matters: mFolder is built from mTree.Root(), so the tree must
    // exist first, and it is destroyed after mFolder.
    WispTest::TTempTree mTree;
    WispTest::TCurrentFolder mFolder{mTree.Root()};
    TStringTable mTable;
};

// One lookup and its expected text. "#####" is what GetText gives when the label is missing or the
// text cannot be expanded.
struct TExpandCase {
    const char* mLabel;
    std::vector<std::string> mArgs;
    const char* mExpected;
};

TEST_F(StringTableTest, ExpandsArgumentsAndLabelReferences)
{
    // Each label isolates one form of escape: a plain argument, a doubled percent, numbers out of
    // range, leading zeros, and a reference to another label.
    Write("strings.xml",
          Workbook(Row("score", "Score: %1%") + Row("percent", "100%% sure") + Row("five", "%1%-%2%-%3%-%4%-%5%") +
                   Row("six", "%6%") + Row("zero", "%0%") + Row("zeros", "%0001%") +
                   Row("long", "%00000000000000000000002%") + Row("huge", "%99999999999999999999%") +
                   Row("greeting", "Hello %1%") + Row("say", "Say %1%!") + Row("reference", "%greeting%, friend") +
                   Row("badref", "%nothere% x") + Row("utf8", "Grüße, %1%") + Row("empty", "")));
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    // One bad escape spoils the whole text: "%6%" and "%0%" give "#####" because arguments count
    // from 1 to 5. An argument that is in range but not given is just empty, so "five" without
    // arguments leaves its four dashes. "Score" fails because labels are case-sensitive.
    const TExpandCase cases[] = {
        {"score", {"250"}, "Score: 250"},
        {"percent", {}, "100% sure"},
        {"five", {"a", "b", "c", "d", "e"}, "a-b-c-d-e"},
        {"five", {}, "----"},
        {"six", {"a", "b", "c", "d", "e"}, "#####"},
        {"zero", {"a"}, "#####"},
        // Argument numbers are decimal digits, leading zeros included, whatever their length.
        {"zeros", {"a"}, "a"},
        {"long", {"a", "b"}, "b"},
        {"huge", {"a", "b", "c", "d", "e"}, "#####"},
        // An argument naming a label brings that label's text in unexpanded.
        {"say", {"%greeting%"}, "Say Hello %1%!"},
        {"say", {"%%"}, "Say %!"},
        {"say", {"a%b%"}, "Say a%b%!"},
        {"say", {"%x"}, "#####"},
        {"say", {"%xy"}, "#####"},
        {"say", {"%nothere%"}, "#####"},
        {"reference", {"ignored"}, "Hello %1%, friend"},
        {"badref", {}, "#####"},
        {"utf8", {"Zoë"}, "Grüße, Zoë"},
        {"empty", {}, ""},
        {"absent", {}, "#####"},
        {"Score", {"1"}, "#####"},
    };
    for (const TExpandCase& c : cases)
        EXPECT_EQ(Text(c.mLabel, c.mArgs), c.mExpected) << c.mLabel << " " << (c.mArgs.empty() ? "" : c.mArgs[0]);
}

TEST_F(StringTableTest, LonePercentStaysAndIsLogged)
{
    // In the second text %1% pairs up first, so the percent after 50 is the one left without a
    // partner.
    Write("strings.xml", Workbook(Row("tail", "Half 50%") + Row("middle", "Only %1% of 50% left")));
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    WispTest::TLogCapture log;
    EXPECT_EQ(Text("tail"), "Half 50%");
    EXPECT_EQ(Text("middle", {"3"}), "Only 3 of 50% left");
    EXPECT_TRUE(log.Contains("Non-matched percent (%) escape found in string tail, 'Half 50%'"));
    // One message from each of the two texts. The percent that belongs to %1% causes none.
    EXPECT_EQ(log.Matching("Non-matched percent").size(), 2u);
}

TEST_F(StringTableTest, MissingLabelsAreLoggedUnlessQuiet)
{
    WispTest::TLogCapture log;
    EXPECT_EQ(Text("nowhere"), "#####");
    EXPECT_TRUE(log.Contains(" ##### : Missing string for label 'nowhere'"));

    // SetQuiet returns the previous setting, so a caller can put it back: false here, then true at
    // the second call.
    EXPECT_FALSE(mTable.SetQuiet(true));
    EXPECT_EQ(Text("probe"), "#####");
    EXPECT_TRUE(mTable.SetQuiet(false));
    // Quiet suppresses the message but not the "#####" result. The capture still holds the line
    // for 'nowhere', hence the search for this label alone.
    EXPECT_FALSE(log.Contains("'probe'"));
}

TEST_F(StringTableTest, CellsDecodeEntitiesAndKeepTheirSpaces)
{
    // Pairs of raw cell content and the text expected from it. The numeric references cover
    // decimal, hexadecimal and a character beyond ASCII: &#x20AC; becomes the three UTF-8 bytes E2
    // 82 AC. Leading, trailing and doubled spaces and the line break must survive.
    const std::pair<const char*, const char*> cases[] = {
        {"Fish &amp; Chips", "Fish & Chips"},         {"&lt;b&gt; &apos;a&apos; &quot;q&quot;", "<b> 'a' \"q\""},
        {"&#65;&#x42;&#x20AC;", "AB\xE2\x82\xAC"},    {"raw \"quotes\" &amp; more", "raw \"quotes\" & more"},
        {"  two  spaces &amp; ", "  two  spaces & "}, {"no entities, kept as is > ok", "no entities, kept as is > ok"},
        {"a > b &amp; c\nd", "a > b & c\nd"},
    };
    std::string rows;
    // The labels e0, e1 and so on come from the index, so the second loop finds each text by the
    // same number.
    for (size_t i = 0; i < std::size(cases); ++i)
        rows += Row("e" + std::to_string(i), cases[i].first);
    Write("strings.xml", Workbook(rows));
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Text("e" + std::to_string(i)), cases[i].second) << cases[i].first;
}

TEST_F(StringTableTest, RowsAreReadByTheirFirstTwoDataCells)
{
    // Cells without data, missing cells, surplus cells and a repeated label, to pin down which
    // cell becomes label and which becomes text.
    const std::string rows =
        "<Row><Cell ss:Index=\"2\"/></Row>\n"          // no cell: skipped
        "<Row><Cell><Data>alone</Data></Cell></Row>\n" // one cell
        "<Row><Cell><Data>three</Data></Cell><Cell><Data>second</Data></Cell><Cell><Data>third</Data></Cell></Row>\n"
        "<Row><Cell><Data ss:Type=\"String\"/></Cell><Cell><Data>for the empty label</Data></Cell></Row>\n" +
        Row("twice", "first") + Row("twice", "last");
    Write("strings.xml", Workbook(rows));
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    // A row with a single cell defines its label with an empty text, which differs from a missing
    // label and its "#####".
    EXPECT_EQ(Text("alone"), "");
    EXPECT_EQ(Text("three"), "second");
    // An empty Data element still counts as a data cell, so the empty string is a label like
    // others.
    EXPECT_EQ(Text(""), "for the empty label");
    // Within one file the later row replaces the earlier one, the same rule as between files.
    EXPECT_EQ(Text("twice"), "last");
}

TEST_F(StringTableTest, MarkupInACellCutsItAndIsLoggedOncePerFile)
{
    // The text is kept up to the first tag. "rich" opens with one and so ends up empty, while
    // "cut" keeps "Plain " with its trailing space.
    const std::string rich = "<Row><Cell><Data>rich</Data></Cell><Cell><Data><B>Bold</B> tail</Data></Cell></Row>"
                             "<Row><Cell><Data>cut</Data></Cell><Cell><Data>Plain <Font>red</Font></Data></Cell></Row>";
    Write("strings.xml", Workbook(rich + Row("fine", "ok")));
    Write("strings2.xml", Workbook(Row("fine2", "also ok")));
    WispTest::TLogCapture log;
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    ASSERT_TRUE(mTable.LoadFile("strings2.xml"));
    EXPECT_EQ(Text("rich"), "");
    EXPECT_EQ(Text("cut"), "Plain ");
    EXPECT_EQ(Text("fine"), "ok");
    // Two rows hold markup but the file is reported once, under the first such row. The second
    // file has none and adds no line.
    EXPECT_EQ(log.Matching("holds markup").size(), 1u);
    EXPECT_EQ(log.Matching("strings.xml: the row 'rich' holds markup").size(), 1u);
}

TEST_F(StringTableTest, LaterFilesWinAndReloadStartsAfresh)
{
    Write("strings.xml", Workbook(Row("title", "Base") + Row("only_base", "kept")));
    Write("strings_extra.xml", Workbook(Row("title", "Extra") + Row("only_extra", "added")));
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    // LoadFile merges: labels present in both files take the new text, and the others stay as they
    // were.
    ASSERT_TRUE(mTable.LoadFile("strings_extra.xml"));
    EXPECT_EQ(Text("title"), "Extra");
    EXPECT_EQ(Text("only_base"), "kept");
    EXPECT_EQ(Text("only_extra"), "added");

    WispTest::TLogCapture log;
    // A missing file fails before the table is touched, so "title" keeps the text of the last good
    // load.
    EXPECT_FALSE(mTable.LoadFile("missing.xml"));
    EXPECT_TRUE(log.Contains("[TStringTable::LoadFile] missing.xml: not found"));
    EXPECT_EQ(Text("title"), "Extra") << "a failed load leaves the table as it was";

    // Reload empties the table first, so labels known from the base file alone are gone.
    ASSERT_TRUE(mTable.Reload("strings_extra.xml"));
    EXPECT_EQ(Text("only_base"), "#####");
    // The emptying happens even if the file then cannot be read. After a failed Reload the table
    // holds nothing, unlike after a failed LoadFile.
    EXPECT_FALSE(mTable.Reload("missing.xml"));
    EXPECT_EQ(Text("title"), "#####");
}

TEST_F(StringTableTest, PackedFilesReadLikePlainOnes)
{
    // The run of 5000 equal letters shrinks to very little, so the unpacked text is far longer
    // than its stream. The entity shows that cells are decoded after unpacking.
    const std::string text = Workbook(Row("packed", "From %1% &amp; zlib") + Row("big", std::string(5000, 'z')));
    Write("strings_packed.xml", Pack(text));
    ASSERT_TRUE(mTable.LoadFile("strings_packed.xml"));
    EXPECT_EQ(Text("packed", {"ZXML"}), "From ZXML & zlib");
    EXPECT_EQ(Text("big"), std::string(5000, 'z'));
}

TEST_F(StringTableTest, DamagedPackedFilesFailAndChangeNothing)
{
    const std::string good = Pack(Workbook(Row("damaged", "should not load")));
    // Skips the 12 header bytes, leaving the bare zlib stream from which the cases below build new
    // headers.
    const std::string stream = good.substr(12);
    const uint32_t packed = static_cast<uint32_t>(stream.size());
    const uint32_t unpacked = static_cast<uint32_t>(Workbook(Row("damaged", "should not load")).size());
    std::string flipped = good;
    // Bytes 20 and 21 are bytes 8 and 9 of the stream. Both sizes in the header stay right, so the
    // fault can show up only while unpacking.
    flipped[20] = static_cast<char>(flipped[20] ^ 0x5A);
    flipped[21] = static_cast<char>(flipped[21] ^ 0xA5);
    // Each case breaks one thing and keeps the rest consistent. The sizes off by one test both
    // directions, and the cut stream has its packed size lowered by the same 4 bytes. "garbage!"
    // really is 8 bytes long, so that the refusal must come from zlib and not from the size check.
    const std::pair<const char*, std::string> cases[] = {
        {"header cut short", "ZXML" + Bytes32(packed)},
        {"packed size past the end", "ZXML" + Bytes32(packed + 1) + Bytes32(unpacked) + stream},
        {"huge unpacked size", "ZXML" + Bytes32(packed) + Bytes32(0xFFFFFFF0u) + stream},
        {"unpacked size too small", "ZXML" + Bytes32(packed) + Bytes32(unpacked - 1) + stream},
        {"unpacked size too large", "ZXML" + Bytes32(packed) + Bytes32(unpacked + 1) + stream},
        {"stream cut short", "ZXML" + Bytes32(packed - 4) + Bytes32(unpacked) + stream.substr(0, packed - 4)},
        {"stream damaged", flipped},
        {"not zlib at all", "ZXML" + Bytes32(8) + Bytes32(100) + "garbage!"},
    };
    // A good file goes in first, so that a failed load has something it could spoil.
    Write("strings.xml", Workbook(Row("kept", "still here")));
    ASSERT_TRUE(mTable.Reload("strings.xml"));
    for (const auto& [what, bytes] : cases) {
        Write("strings_bad.xml", bytes);
        // A new capture for each case, so the count of one message below belongs to this case
        // alone.
        WispTest::TLogCapture log;
        EXPECT_FALSE(mTable.LoadFile("strings_bad.xml")) << what;
        EXPECT_EQ(log.Matching("[TStringTable::LoadFile] strings_bad.xml: ").size(), 1u) << what;
        EXPECT_EQ(Text("kept"), "still here") << what;
        // The label is expected to be missing, so its message is switched off for this one lookup
        // and switched on again for the next case.
        mTable.SetQuiet(true);
        EXPECT_EQ(Text("damaged"), "#####") << what;
        mTable.SetQuiet(false);
    }
}

// The switch is decided once per process, so it is shown in a fresh one.
TEST_F(StringTableTest, StringTestCrossesOutFoundTextsOnly)
{
    // In this style the child process starts the test program afresh and runs this test alone up
    // to the exit statement. The switch is therefore still undecided when the child sets it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Write("strings.xml", Workbook(Row("hello", "Hello World") + Row("accented", "Grüße %1%")));
    // The child reports through its exit code: 0 if all three checks hold, otherwise 1. Crossing
    // out works on the expanded text and counts characters, not bytes: "Grüße zoë" has 12 bytes in
    // UTF-8 but becomes five and three crosses. A missing label still gives "#####".
    EXPECT_EXIT(
        {
            SetConfigValue(SettingKeys::kStringTest, "1");
            const bool loaded = mTable.Reload("strings.xml");
            const bool crossed = Text("hello") == "xxxxx xxxxx" && Text("accented", {"zoë"}) == "xxxxx xxx";
            const bool missing = Text("absent") == "#####";
            std::exit(loaded && crossed && missing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
