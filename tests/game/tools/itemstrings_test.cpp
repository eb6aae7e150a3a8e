// The item string workbooks on a temporary copy of the fixture tree (its hidden-object item
// script, its use table and its level strings as the string table): the three workbooks of
// CreateStrings against goldens, the update of the hidden-object workbook, and the scan rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/script/tstringtable.h"
#include "game/rows/gameglobals.h"
#include "game/tools/itemstrings.h"
#include "tests/game/tools/generatortreetest.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

const std::filesystem::path kTemplate = std::filesystem::path(WISP_FIXTURES_DIR) / "../../assets/strings_templ.xml";

class ItemStringsTest : public TGeneratorTreeTest {
protected:
    void SetUp() override
    {
        TGeneratorTreeTest::SetUp();
        std::filesystem::copy_file(kTemplate, mFiles.Root() / "assets/strings_templ.xml");
        ResetFileLayer();
        ScanFolder("assets", "");
        ASSERT_TRUE(mTable.LoadFile("scripts/levels/level1/strings.xml"));
        LinkStringTable(&mTable);
    }

    TStringTable mTable;
};

TEST_F(ItemStringsTest, CreateStringsWritesTheThreeWorkbooksOfTheFixture)
{
    RegisterGameGlobalFunctions();
    EXPECT_EQ(Eval("CreateStrings()"), "");
    for (const char* name : {"items_ispy.xml", "items_main.xml", "items_names.xml"}) {
        EXPECT_EQ(Read(std::string("assets/") + name), Golden(name)) << name;
        // Each loads as a string table.
        TStringTable table;
        ResetFileLayer();
        ScanFolder("assets", "");
        EXPECT_TRUE(table.LoadFile(name)) << name;
    }
}

TEST_F(ItemStringsTest, WithoutItemScriptsTheWorkbooksHaveNoRows)
{
    std::filesystem::remove(mFiles.Root() / "assets/scripts/levels/level1/items_ispy_cellar.lua");
    std::filesystem::remove(mFiles.Root() / "assets/scripts/levels/level1/use.lua");
    CreateStringsWorkbooks();
    std::string empty = BytesOrNone(kTemplate);
    empty.replace(empty.find("ExpandedRowCount=\"\""), 19, "ExpandedRowCount=\"0\"");
    empty.replace(empty.find("<TABLE BODY>"), 12, "");
    for (const char* name : {"assets/items_ispy.xml", "assets/items_main.xml", "assets/items_names.xml"})
        EXPECT_EQ(Read(name), empty) << name;
}

TEST_F(ItemStringsTest, AMissingTemplateOrWorkbookWritesNothing)
{
    mFiles.Write("assets/items_main.xml", "old main");
    std::filesystem::remove(mFiles.Root() / "assets/strings_templ.xml");
    TLogCapture log;
    CreateStringsWorkbooks();
    EXPECT_EQ(Read("assets/items_main.xml"), "old main");
    EXPECT_EQ(Read("assets/items_names.xml"), "<none>");
    EXPECT_TRUE(log.Contains("[CreateStrings] Unable to read the template assets/strings_templ.xml: "
                             "assets/items_ispy.xml is not written."));

    std::filesystem::remove(mFiles.Root() / "assets/items_ispy.xml");
    RunUpdateStrings();
    EXPECT_EQ(Read("assets/items_ispy.xml"), "<none>");
    EXPECT_TRUE(log.Contains("[UpdateStrings] Unable to read assets/items_ispy.xml: nothing is written."));
}

TEST_F(ItemStringsTest, OutsideDeveloperModeNothingIsWritten)
{
    const std::string before = Read("assets/items_ispy.xml");
    SetConfigValue(SettingKeys::kCheatMode, "0");
    TLogCapture log;
    CreateStringsWorkbooks();
    RunUpdateStrings();
    EXPECT_EQ(log.Matching("Developer mode is off."),
              (std::vector<std::string>{"[CreateStrings] Developer mode is off.", "[UpdateStrings] Developer mode is off."}));
    EXPECT_EQ(Read("assets/items_ispy.xml"), before);
    EXPECT_EQ(Read("assets/items_main.xml"), "<none>");
}

std::string StyledRow(const std::string& key, const std::string& text, const char* style = "")
{
    return std::string("<Row>\n<Cell") + style + "><Data ss:Type=\"String\">" + key + "</Data></Cell>\n<Cell" + style +
           "><Data ss:Type=\"String\">" + text + "</Data></Cell>\n</Row>\n";
}

TEST_F(ItemStringsTest, UpdateStringsReKeysRewritesAndAddsOnceAndTheResultLoads)
{
    const std::string s63 = " ss:StyleID=\"s63\"";
    const std::string head = "<Workbook><Worksheet><Table ss:ExpandedRowCount=\"5\">\n";
    const std::string tail = "</Table></Worksheet></Workbook>\n";
    mFiles.Write("assets/items_ispy.xml",
                 head + StyledRow("ISpycellar:it_spoon", "old spoon") + StyledRow("it_cup", "Cup") +
                     "<Row>\n<Cell><Data ss:Type=\"String\">ISpycellar:it_pair</Data></Cell>\n</Row>\n" +
                     StyledRow("neighbour", "keep") + StyledRow("note", "Fish &amp; chips&#10;  two") + tail);
    RunUpdateStrings();
    const std::string added = ItemStringRow("ISpycellar:it_lamp", "LAMP", false) +
                              // A text too long for a row keeps its record, which the update adds empty.
                              ItemStringRow("ISpycellar:it_long", "", false) +
                              ItemStringRow("ISpycellar:it_fish", "Fish & <chips>", false);
    const std::string expected =
        "<Workbook><Worksheet><Table ss:ExpandedRowCount=\"8\">\n" +
        ("<Row>\n<Cell><Data ss:Type=\"String\">ISpycellar:it_spoon</Data></Cell>\n<Cell" + s63 +
         "><Data ss:Type=\"String\">Silver spoon</Data></Cell>\n</Row>\n") +
        ("<Row>\n<Cell><Data ss:Type=\"String\">ISpycellar:it_cup</Data></Cell>\n<Cell" + s63 +
         "><Data ss:Type=\"String\">Tea cup</Data></Cell>\n</Row>\n") +
        "<Row>\n<Cell><Data ss:Type=\"String\">ISpycellar:it_pair</Data></Cell>\n</Row>\n" + StyledRow("neighbour", "keep") +
        StyledRow("note", "Fish &amp; chips&#10;  two") + added + tail;
    EXPECT_EQ(Read("assets/items_ispy.xml"), expected);

    // The second run finds every row by its key: nothing added, the same bytes.
    RunUpdateStrings();
    EXPECT_EQ(Read("assets/items_ispy.xml"), expected);

    ResetFileLayer();
    ScanFolder("assets", "");
    TStringTable table;
    ASSERT_TRUE(table.LoadFile("items_ispy.xml"));
    EXPECT_EQ(table.GetText("ISpycellar:it_fish"), "Fish & <chips>");
    EXPECT_EQ(table.GetText("neighbour"), "keep");
}

// A text too long for a row stands for no text: the row a translator filled keeps its text (its
// key still takes the scene), once bare-keyed and once already scene-keyed, with one line each.
TEST_F(ItemStringsTest, UpdateStringsKeepsTheTextOfARowWhoseItemTextWasCut)
{
    for (const char* key : {"it_long", "ISpycellar:it_long"}) {
        const std::string head = "<Workbook><Worksheet><Table ss:ExpandedRowCount=\"1\">\n";
        const std::string tail = "</Table></Worksheet></Workbook>\n";
        const std::string translated = StyledRow("%s", "Eine lange &#220;bersetzung", " ss:StyleID=\"s62\"");
        std::string row = translated;
        row.replace(row.find("%s"), 2, key);
        mFiles.Write("assets/items_ispy.xml", head + row + tail);
        TLogCapture log;
        RunUpdateStrings();
        std::string kept = translated;
        kept.replace(kept.find("%s"), 2, "ISpycellar:it_long");
        EXPECT_NE(Read("assets/items_ispy.xml").find(kept), std::string::npos) << key;
        EXPECT_EQ(log.Matching("it_long"),
                  (std::vector<std::string>{"[UpdateStrings] The text of ISpycellar:it_long is longer than 128 bytes: "
                                            "its row keeps its text."}))
            << key;
    }
}

TEST_F(ItemStringsTest, LongTextsKeepTheirRecordAndDuplicatesDependOnTheKeysText)
{
    TItemStrings strings;
    EXPECT_FALSE(strings.AddItemString("it_long", ""));
    EXPECT_FALSE(strings.AddItemString("IT_LONG", ""));
    ASSERT_EQ(strings.Records().size(), 1u);
    EXPECT_EQ(strings.Records()[0].mText, "");
    EXPECT_EQ(strings.RowCount(), 0);

    // The key has a text: the record is named by it and a second definition is refused.
    EXPECT_TRUE(strings.AddItemString("it_spoon", "ISpycellar"));
    EXPECT_FALSE(strings.AddItemString("it_spoon", "ISpycellar"));
    // No text for the key: the record is named by the bare label, so the key is never matched.
    EXPECT_TRUE(strings.AddItemString("it_lamp", "ISpycellar"));
    EXPECT_TRUE(strings.AddItemString("it_lamp", "ISpycellar"));
    // Without a scene the bare label is the key.
    EXPECT_FALSE(strings.AddItemString("it_lamp", ""));
    EXPECT_FALSE(strings.AddItemString("it_layer_sky", ""));
    EXPECT_EQ(strings.RowCount(), 3);
}

} // namespace
