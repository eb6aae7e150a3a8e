// The hidden-object strings workbook update: display names, which items want a row, the splice
// into a workbook's own text (every existing byte kept), and the command on the fixture level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/script/tstringtable.h"
#include "game/rows/gameglobals.h"
#include "game/tools/generatorcommands.h"
#include "game/tools/ispystrings.h"
#include "tests/game/tools/generatortreetest.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The caller passes the whole opening tag and the finished rows, each ending in its own newline.
// Inputs and expected results are built by the same helper, so a comparison of two workbooks also
// covers the declaration, the namespace and the indentation around the table.
std::string Workbook(const std::string& tableTag, const std::string& rows)
{
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
           " <Worksheet ss:Name=\"a\">\n  " +
           tableTag + "\n" + rows + "</Table>\n </Worksheet>\n</Workbook>\n";
}

// Stands for a row already in a workbook, laid out on one indented line unlike the rows the update
// writes. Key and text go in as raw XML, so a caller must escape them first.
std::string Row(const std::string& key, const std::string& text)
{
    return "   <Row><Cell><Data ss:Type=\"String\">" + key + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row>\n";
}

// Spells out byte for byte the row that the update writes, so a change of layout there must be
// repeated here. The arguments must already be escaped, as in "A&amp;b".
std::string NewRow(const std::string& key, const std::string& text)
{
    return "<Row ss:AutoFitHeight=\"0\">\n<Cell><Data ss:Type=\"String\">" + key +
           "</Data></Cell>\n<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>\n</Row>\n";
}

// For "it_forest_ispy_old_lamp" the leading "it_" and all up to the scene word go, leaving
// "old_lamp", which becomes "Old Lamp". Each underscore turns into one space, so "it_a__b" keeps
// two. Only a word's first letter is raised: "oldKnot" gives "OldKnot". An "it_" further on stays,
// as "ispyroom_it_x" shows, and a name that ends with the scene word gives an empty text.
TEST(ISpyStrings, DisplayNamesDropThePrefixAndTheSceneWordAndCapitaliseWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"it_forest_ispy_old_lamp", "Old Lamp"},
        {"it_red_candle", "Red Candle"},
        {"it_forest_ispy", ""},
        {"it_cellar_ISPY_tin_can", "Tin Can"},
        {"lamp", "Lamp"},
        {"it_a__b", "A  B"},
        {"it_rope oldKnot", "Rope OldKnot"},
        {"it_9lives_cat", "9lives Cat"},
        {"ispyroom_it_x", "Room It X"},
    };
    for (const auto& [item, name] : cases)
        EXPECT_EQ(ISpyDisplayName(item), name) << item;
}

TEST(ISpyStrings, OnlyAvailableNonTriggerItemsOfHiddenObjectScenesAreWanted)
{
    TScenesMap scenes;
    scenes["forest_ispy"].mKind = SceneInfo::kISpyScene;
    // Of these four only it_lamp qualifies: it_gate is available but also a trigger, while
    // it_hidden and it_plain lack itAvailable.
    scenes["forest_ispy"].mItems = {{"it_lamp", "itAvailable"},
                                    {"it_gate", "itAvailable + itTrigger"},
                                    {"it_hidden", "itDisabled"},
                                    {"it_plain", ""}};
    // The scene word is dropped from a key only with an underscore before it, in either case:
    // "forest_ispy" becomes "ISpyforest" and "Marsh_ISPY_night" becomes "ISpyMarsh_night", but
    // "ispyroom" stays whole behind the prefix.
    scenes["ispyroom"].mKind = SceneInfo::kISpyScene;
    scenes["ispyroom"].mItems = {{"it_cup", "itAvailable"}};
    scenes["Marsh_ISPY_night"].mKind = SceneInfo::kISpyScene;
    scenes["Marsh_ISPY_night"].mItems = {{"it_reed", "itAvailable"}};
    // The items of the next two scenes would pass the state test, so the kind of scene alone keeps
    // them out, and neither scene may leave even an empty set behind.
    scenes["hall"].mKind = SceneInfo::kGameScene;
    scenes["hall"].mItems = {{"it_key", "itAvailable"}};
    scenes["hall_enlarge"].mKind = SceneInfo::kFolderScene;
    scenes["hall_enlarge"].mItems = {{"it_note", "itAvailable"}};
    const TSceneItemSets expected = {
        {"ISpyforest", {"it_lamp"}}, {"ISpyispyroom", {"it_cup"}}, {"ISpyMarsh_night", {"it_reed"}}};
    EXPECT_EQ(ISpyWantedRows(scenes), expected);
}

TEST(ISpyStrings, MissingRowsAreSplicedInAndEveryExistingByteIsKept)
{
    // The lamp's text differs from its display name and must survive, double space and character
    // references included. The "<Table>" inside the comment must not be taken for a tag.
    const std::string kept = Row("ISpyforest:it_lamp", "Lantern  old&#10;and &amp; dusty") +
                             "   <Row><Cell><Data ss:Type=\"String\">ISpyforest:it_cup</Data></Cell></Row>\n" +
                             "   <!-- <Table> in a comment --><Row><Cell><Data>x</Data></Cell><Cell/></Row>\n";
    const TSceneItemSets wanted = {{"ISpyforest", {"it_cup", "it_forest_ispy", "it_lamp"}},
                                   {"ISpyhall", {"it_a&b<c"}}};
    struct Case {
        const char* what;
        std::string tag;
        std::string tagAfter;
    };
    // Three rows are missing: the cup, the item with an empty name and the one with markup in its
    // key. A numeric count of 3 therefore becomes 6, while an absent or unreadable count starts
    // from zero and becomes 3. The spacing and quote style of an existing attribute are kept.
    const Case cases[] = {
        {"count raised", "<Table ss:ExpandedRowCount=\"3\" x:FullRows=\"1\">",
         "<Table ss:ExpandedRowCount=\"6\" x:FullRows=\"1\">"},
        {"count added", "<Table x:FullRows=\"1\">", "<Table ss:ExpandedRowCount=\"3\" x:FullRows=\"1\">"},
        {"count not a number", "<Table ss:ExpandedRowCount = 'many'>", "<Table ss:ExpandedRowCount = '3'>"},
    };
    for (const Case& c : cases) {
        std::string result;
        ASSERT_TRUE(AddMissingISpyRows(Workbook(c.tag, kept), wanted, result)) << c.what;
        // One-cell rows give no key; the empty display name still gets its row; texts are escaped.
        EXPECT_EQ(result, Workbook(c.tagAfter, kept + NewRow("ISpyforest:it_cup", "Cup") +
                                                   NewRow("ISpyforest:it_forest_ispy", "") +
                                                   NewRow("ISpyhall:it_a&amp;b&lt;c", "A&amp;b&lt;c")))
            << c.what;
        // A second run adds nothing and leaves the count.
        std::string again;
        // Finding nothing to add depends on reading keys back unescaped, so that "it_a&amp;b&lt;c"
        // matches the wanted "it_a&b<c", and on counting a row whose second cell is empty as
        // present.
        ASSERT_TRUE(AddMissingISpyRows(result, wanted, again)) << c.what;
        EXPECT_EQ(again, result) << c.what;
    }
}

TEST(ISpyStrings, OnlyTheFirstSheetsFirstTableGetsRows)
{
    // The table under Other is passed over because it is not in a worksheet. The first one in the
    // worksheet closes itself, so it has to be opened into a start and an end tag before it can
    // hold a row.
    const std::string text = "<Workbook><Other><Table/></Other><Worksheet><Row/><Table/><Table></Table></Worksheet>"
                             "<Worksheet><Table></Table></Worksheet></Workbook>";
    std::string result;
    ASSERT_TRUE(AddMissingISpyRows(text, {{"ISpyx", {"it_a"}}}, result));
    EXPECT_EQ(result, "<Workbook><Other><Table/></Other><Worksheet><Row/><Table ss:ExpandedRowCount=\"1\">\n" +
                          NewRow("ISpyx:it_a", "A") +
                          "</Table><Table></Table></Worksheet><Worksheet><Table></Table></Worksheet></Workbook>");
}

TEST(ISpyStrings, NodesThatAreNotElementsDoNotMoveTheRows)
{
    // "<>" is no element to the parser, so "</Cell>" closes the cell and the rows stay in the table.
    const std::string text = "<Workbook><Worksheet><Table><Row><Cell><></Cell></Row><!DOCTYPE x></Table></Worksheet>"
                             "</Workbook>";
    std::string result;
    // The existing row has a single cell and so gives no key. The new row goes after the DOCTYPE
    // node, directly before the table's end tag.
    ASSERT_TRUE(AddMissingISpyRows(text, {{"ISpyx", {"it_a"}}}, result));
    EXPECT_EQ(result, "<Workbook><Worksheet><Table ss:ExpandedRowCount=\"1\"><Row><Cell><></Cell></Row><!DOCTYPE x>" +
                          NewRow("ISpyx:it_a", "A") + "</Table></Worksheet></Workbook>");
}

TEST(ISpyStrings, TextsThatAreNotWorkbooksAreRefused)
{
    // The last text shows that a first worksheet without a table is a failure: the search does not
    // go on to the second sheet. The one before it shows that a prefixed "ss:Table" does not count
    // as a table.
    const char* texts[] = {
        "",
        "not xml",
        "<Workbook><Worksheet><Table></Worksheet></Workbook>",
        "<Book><Worksheet><Table/></Worksheet></Book>",
        "<Workbook><Table/></Workbook>",
        "<Workbook><Worksheet><ss:Table/></Worksheet></Workbook>",
        "<Workbook><Other/><Worksheet/><Worksheet><Table/></Worksheet></Workbook>",
    };
    TLogCapture log;
    for (const char* text : texts) {
        // The marker proves that the result is assigned only on success.
        std::string result = "untouched";
        EXPECT_FALSE(AddMissingISpyRows(text, {{"ISpyx", {"it_a"}}}, result)) << text;
        EXPECT_EQ(result, "untouched") << text;
    }
}

class ISpyStringsCommandTest : public TGeneratorTreeTest {
protected:
    void SetUp() override
    {
        TGeneratorTreeTest::SetUp();
        // The scan has to follow the base set-up, which copies the fixture's assets into the
        // working folder.
        ResetFileLayer();
        ScanFolder("assets", "");
    }
};

TEST_F(ISpyStringsCommandTest, TheFixtureWorkbookGainsTheCellarsCupAndStillLoadsAsAStringTable)
{
    const std::string before = Read("assets/items_ispy.xml");
    RegisterGameGlobalFunctions();
    EXPECT_EQ(Eval("GenerateISpyStrings(false)"), "");
    std::string expected = before;
    // 23 is the length of the attribute text being replaced, quotes included. Should the fixture's
    // count change, the search finds nothing and replace throws.
    expected.replace(expected.find("ss:ExpandedRowCount=\"3\""), 23, "ss:ExpandedRowCount=\"4\"");
    expected.insert(expected.find("</Table>"), NewRow("ISpycellar:cup", "Cup"));
    EXPECT_EQ(Read("assets/items_ispy.xml"), expected);

    // The index is rebuilt so that the load below starts from the folder as it stands after the
    // update.
    ResetFileLayer();
    ScanFolder("assets", "");
    TStringTable table;
    ASSERT_TRUE(table.LoadFile("items_ispy.xml"));
    EXPECT_EQ(table.GetText("ISpycellar:cup"), "Cup");
    EXPECT_EQ(table.GetText("hall_note"), "Fish & chips");

    // A path of the script's choosing, and the second run leaving the file as it is.
    EXPECT_EQ(Eval("GenerateISpyStrings(true, 'assets/items_ispy.xml')"), "");
    EXPECT_EQ(Read("assets/items_ispy.xml"), expected);
}

TEST_F(ISpyStringsCommandTest, FailuresLogTheirLineAndLeaveTheWorkbook)
{
    struct Case {
        const char* what;
        std::string path;
        std::string content;
        std::string line;
    };
    // An absent file and one without a table are reported with the same line.
    const Case cases[] = {
        {"missing", "assets/none.xml", "", "[THintTableGenerator:GenerateISpyStrings] Unable to load strings file: assets/none.xml"},
        {"no table", "assets/bad.xml", "<Workbook><Worksheet/></Workbook>",
         "[THintTableGenerator:GenerateISpyStrings] Unable to load strings file: assets/bad.xml"},
        {"refused path", "../outside.xml", "", "[GenerateISpyStrings] The output path \"../outside.xml\" is refused"},
    };
    for (const Case& c : cases) {
        // Empty content means that no file is made beforehand, and the check after the run then
        // expects that the command did not create one either.
        if (!c.content.empty())
            mFiles.Write(c.path, c.content);
        TLogCapture log;
        RunGenerateISpyStrings(false, c.path);
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
        EXPECT_EQ(Read(c.path), c.content.empty() ? "<none>" : c.content) << c.what;
    }

    // The temporary name is taken by a folder: the workbook cannot be written and stays.
    const std::string before = Read("assets/items_ispy.xml");
    mFiles.MakeFolder("assets/items_ispy.xml.part");
    TLogCapture log;
    // An empty path selects the default workbook, as the path in the logged line shows.
    RunGenerateISpyStrings(false, "");
    EXPECT_TRUE(log.Contains(
        "[THintTableGenerator:GenerateISpyStrings] Unable to open for write strings file: assets/items_ispy.xml"));
    EXPECT_EQ(Read("assets/items_ispy.xml"), before);

    // Outside developer mode nothing is read or written.
    std::filesystem::remove(mFiles.Root() / "assets/items_ispy.xml.part");
    // The blocking folder is gone by now, so developer mode is the only thing left to keep the
    // command from writing.
    SetConfigValue(SettingKeys::kCheatMode, "0");
    TLogCapture off;
    RunGenerateISpyStrings(false, "");
    EXPECT_TRUE(off.Contains("[GenerateISpyStrings] Developer mode is off."));
    EXPECT_EQ(Read("assets/items_ispy.xml"), before);
}

} // namespace
