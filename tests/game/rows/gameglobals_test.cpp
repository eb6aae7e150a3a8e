// The game's global Lua functions without a game window: edition queries, trace lines, file and
// folder copies, string tables by name, the save's exclusion list, the quit message, the window
// query under a hidden dialog, the welcome line and the screen-saver installer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <lua.hpp>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/script/tstringtable.h"
#include "game/core/luavariables.h"
#include "game/rows/gameglobals.h"
#include "game/ui/tachievements.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Builds a workbook of one row, whose first cell holds the label and whose second holds the text
// looked up by it. Both go into the XML unescaped, so a caller must not pass a raw ampersand or
// less-than sign.
std::string StringsFile(const char* label, const char* text)
{
    return std::string("<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
                       "<Worksheet ss:Name=\"Texts\"><Table>\n<Row><Cell><Data ss:Type=\"String\">") +
        label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
        "</Data></Cell></Row>\n</Table></Worksheet></Workbook>\n";
}

// Gives each test a fresh script state, string table, sound object and settings. Tests act mostly
// by running Lua through Eval, which joins several results with spaces, and then check the answer
// against the log, the disk or the windows.
class GameGlobalsTest : public TGameTest {
protected:
    // The base comes first because the later steps need its file layer and script state. The
    // ASSERT leaves SetUp at once when the settings cannot be made, so the Lua functions are then
    // not registered and the test body does not run.
    void SetUp() override
    {
        TGameTest::SetUp();
        LinkStringTable(&mStrings);
        mFiles.MakeFolder("user");
        SetUserFolders();
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        mSounds = std::make_unique<TGameSounds>();
        TAchievementsManager::Destroy();
        ASSERT_NE(TSettings::Create(), nullptr);
        // The exclusion list outlives a single test, and only the first fill counts, so it is
        // emptied here and again in TearDown.
        ResetExcludedVariables();
        RegisterGameGlobalFunctions();
    }

    // Runs even after a failed SetUp. The sound object is released last, so it still exists while
    // the base takes down the windows and scripts.
    void TearDown() override
    {
        TSettings::Destroy();
        ResetExcludedVariables();
        TGameTest::TearDown();
        mSounds.reset();
    }

    // Again after each WriteAsset, which resets the file layer.
    void SetUserFolders()
    {
        const std::string user = mFiles.Path("user");
        SetFileFolders(user.c_str(), user.c_str(), user.c_str(), mFiles.Path("temp/").c_str(), user.c_str());
    }

    // Asks the real disk, not the game's file layer, so a copy is checked independently of the
    // "user:" mapping.
    bool OnDisk(const std::string& name) { return std::filesystem::exists(mFiles.Path(name)); }

    std::unique_ptr<TGameSounds> mSounds;
    // Linked by address in SetUp, so it has to stay in place for as long as the game functions may
    // look up texts.
    TStringTable mStrings;
};

TEST_F(GameGlobalsTest, EditionQueriesAndTheInstallerAnswerWithoutDoingAnything)
{
    TLogCapture log;
    EXPECT_EQ(Eval("return IsCollectorsEdition(), IsSurvey(), InstallScreenSaver('wispvale.scr')"), "true false false");
    EXPECT_TRUE(log.Contains("[InstallScreenSaver]"));
}

TEST_F(GameGlobalsTest, TraceNamesTheCallingChunkAndLine)
{
    lua_State* L = mScript->GetOwnLuaState();
    // The two trace calls stand on the chunk's third and fourth lines, the numbers expected in the
    // log.
    const char* chunk = "local a = 1\nlocal b = 2\ntrace('lantern lit')\ntrace('')\n";
    TLogCapture log;
    // Loaded directly instead of through Eval, to choose the chunk name. Lua takes a leading "@"
    // as the mark of a file name and drops it when reporting the source.
    ASSERT_EQ(luaL_loadbuffer(L, chunk, std::strlen(chunk), "@scripts/probe.lua"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    const auto lines = log.Matching("TRACEPOINT:");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("TRACEPOINT: \"scripts/probe.lua[line: 3]\" - lantern lit"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("TRACEPOINT: \"scripts/probe.lua[line: 4]\""), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find(" - "), std::string::npos) << "an empty message gives the short form";
}

TEST_F(GameGlobalsTest, CopiesAnswerTrueOnlyWhenEveryFileArrived)
{
    WriteAsset("data/one.txt", "first");
    WriteAsset("data/two.txt", "second");
    SetUserFolders();
    struct TCopyCase {
        const char* mChunk;
        const char* mExpected;
    } const cases[] = {
        {"return CopyFile('user:missing/copy.txt', 'data/none.txt')", "false"},
        {"return CopyFile('user:made/deep/one.txt', 'data/one.txt')", "true"},
        // A folder stands where the copy of two.txt would go: that copy fails, so the whole does.
        {"return CopyFolder('user:blocked/', 'data/')", "false"},
        {"return CopyFolder('user:whole/', 'data/')", "true"},
        {"return CopyFolder('user:nothing/', 'nodata/')", "false"},
        {"return CopyFile('user:../../escape.txt', 'data/one.txt')", "false"},
    };
    // A directory named two.txt blocks only that file; one.txt can still be written beside it.
    std::filesystem::create_directories(mFiles.Path("user/blocked/two.txt"));
    for (const TCopyCase& c : cases)
        EXPECT_EQ(Eval(c.mChunk), c.mExpected) << c.mChunk;
    // A copy whose source is missing must not leave the target's folder behind.
    EXPECT_FALSE(OnDisk("user/missing"));
    std::ifstream copy(mFiles.Path("user/made/deep/one.txt"));
    std::string text;
    std::getline(copy, text);
    EXPECT_EQ(text, "first");
    // The false answer for the whole folder does not take back the file that did arrive.
    EXPECT_TRUE(OnDisk("user/blocked/one.txt"));
    EXPECT_TRUE(OnDisk("user/whole/two.txt"));
    EXPECT_FALSE(OnDisk("user/made/deep/one.txt.part"));
    EXPECT_FALSE(OnDisk("escape.txt"));
}

TEST_F(GameGlobalsTest, StringTablesLoadOnlyLowerCaseXml)
{
    WriteAsset("strings/menu.xml", StringsFile("menu_title", "Lantern Night"));
    WriteAsset("strings/shout.XML", StringsFile("shout", "LOUD"));
    WriteAsset("strings/notes.txt", "not a table");
    LoadAllStringTables();
    EXPECT_STREQ(mStrings.GetText("menu_title").CStr(), "Lantern Night");
    // Checks only that the text was not loaded, without fixing what an unknown label returns.
    EXPECT_STRNE(mStrings.GetText("shout").CStr(), "LOUD");
}

TEST_F(GameGlobalsTest, ExclusionListHoldsTheFirstCallsPlainGlobalsOnly)
{
    // The key 7 is a number, yet it is found later as the text "7". kLater is a plain value too,
    // but is set after the first fill, so the second fill must not add it.
    ASSERT_EQ(Eval("kLampCount = 3 kTitle = 'night' kOn = true kScene = {} rawset(_G, 7, 'seven') "
                   "FillExclusionVariables() kLater = 1 FillExclusionVariables()"),
              "");
    for (const char* name : {"kLampCount", "kTitle", "kOn", "7"})
        EXPECT_TRUE(IsExcludedVariable(name)) << name;
    // kScene is a table, print and trace are functions, and kLater came too late.
    for (const char* name : {"kScene", "kLater", "print", "trace"})
        EXPECT_FALSE(IsExcludedVariable(name)) << name;
}

TEST_F(GameGlobalsTest, QuitInExactCaseStopsSoundsAndReturnsToTheBottomModal)
{
    // The menu and the pause over it, each its own modal dialog as the game opens them.
    ASSERT_EQ(Eval("PushModal('menudialog') MakeDialog { Window { name = 'menu', x = 0, y = 0, w = 100, h = 100 } }"),
              "");
    ASSERT_EQ(Eval("PushModal('pausedialog') MakeDialog { Window { name = 'pause', x = 0, y = 0, w = 100, h = 100, "
                   "Window { name = 'resume', x = 0, y = 0, w = 10, h = 10 } } }"),
              "");
    const std::string top = Eval("return GetTopModalName()");
    ASSERT_EQ(top, "pausedialog");
    // The two pushed dialogs stand above the screen itself, which is the bottom modal.
    ASSERT_EQ(mManager->GetModals().size(), 3u);
    EXPECT_EQ(Eval("return IsWindowEnabled('resume'), IsWindowEnabled('none')"), "true false");
    // Only the parent is hidden. The button keeps its own flag, so the next answer must come from
    // looking further up.
    mScreen->FindByName("pause")->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_EQ(Eval("return IsWindowEnabled('resume')"), "false") << "its dialog is hidden";

    ASSERT_EQ(Eval("SendGameMessage('Quit')"), "");
    EXPECT_EQ(Eval("return GetTopModalName()"), top) << "only \"quit\" in its own case leaves";
    ASSERT_EQ(Eval("SendGameMessage('quit')"), "");
    EXPECT_EQ(mManager->GetTopModal(), mScreen) << "only the bottom modal is left";
}

TEST_F(GameGlobalsTest, WelcomeLineNamesThePlayerOrHidesWithoutPlayers)
{
    WriteAsset("strings/welcome.xml", StringsFile("welcome", "Welcome, %1%!"));
    LoadAllStringTables();
    ASSERT_EQ(Eval("MakeDialog { Text { name = 'welcome', x = 0, y = 0, w = 300, h = 30, text = 'x' } }"), "");
    // The cast is unchecked and relies on the description making a Text. A null result stays null,
    // so the ASSERT still catches a missing window.
    auto* line = static_cast<TText*>(mScreen->FindByName("welcome"));
    ASSERT_NE(line, nullptr);
    // No player exists yet, so the line is hidden.
    ASSERT_EQ(Eval("SetWelcomeName()"), "");
    EXPECT_FALSE(line->HasFlags(TWindow::kFlagVisible));
    TSettings::Instance()->CreateNewUser("Ada");
    ASSERT_EQ(Eval("SetWelcomeName()"), "");
    EXPECT_TRUE(line->HasFlags(TWindow::kFlagVisible));
    // The player's name replaces %1% in the table's text, so "Welcome, %1%!" with Ada gives
    // "Welcome, Ada!" in place of the initial "x".
    EXPECT_STREQ(line->GetText().CStr(), "Welcome, Ada!");
}

} // namespace
