// The content generators headless, in a temporary working folder holding the fixture level
// (tests/fixtures/generators): the scene hierarchy from a live window tree, the hint and
// disabled-use tables against goldens with every message, names that need quoting, outputs that
// cannot be written, refused paths and developer mode off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/rows/gameglobals.h"
#include "game/scene/itemstatenames.h"
#include "game/scene/scenesspider.h"
#include "game/scene/timagewindow.h"
#include "game/tools/generatorcommands.h"
#include "game/tools/generatorlua.h"
#include "game/tools/hinttablegenerator.h"
#include "game/ui/tsettings.h"
#include "platform/win32/win32_debugoutput.h"
#include "platform/win32/win32_signals.h"
#include "tests/game/tools/generatortreetest.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/win32support.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The two commands that write a table from the level's scripts, with the table each writes.
struct TTableCommand {
    const char* name;
    void (*run)();
    const char* output;
};
const TTableCommand kTableCommands[] = {
    {"hint table", [] { RunGenerateHintTable(false); }, "assets/scripts/hud/hint_items_SE.lua"},
    {"disabled uses", [] { RunGenerateDisabledUsesTable(""); }, "assets/scripts/levels/level1/disabled_uses_table.lua"},
};

class GeneratorsTest : public TGeneratorTreeTest {
protected:
    void SetUp() override
    {
        TGeneratorTreeTest::SetUp();
        RegisterProgramWindowTypes(*mManager, {"ImageWindow", "GameItem", "ISpyWindow"});
        ResetFileLayer();
        ScanFolder("assets", "");
        RegisterItemStateNames(mScript->GetOwnLuaState());
    }
    void TearDown() override
    {
        TGeneratorTreeTest::TearDown();
        // Scene items made the loading screen, which must go before the window name index.
        ShutdownGameSingletons();
    }
    // A level whose start runs one folder count times, the folder opening count views the map does
    // not hold and one it holds ("shown", with a coin); the use table names three of the folder's items.
    void WriteLevelOfManyViews(int count)
    {
        std::string start = "if runCE == false then\n";
        std::string views;
        std::string uses = "UseTable = {\n";
        for (int i = 0; i < count; ++i) {
            start += "execute('hall/items.lua')\n";
            views += "Create_Enlarge('view" + std::to_string(i) + "')\n";
            uses += "{ 'hall:thing" + std::to_string(i % 3) + "', 'x' },\n";
        }
        start += "execute('shown/items.lua')\nend\n";
        WriteAsset("scripts/levels/level1/start.lua", start);
        WriteAsset("scripts/levels/level1/items.lua",
                   "function AddGameItemsSE() local t = {} Create_GameScene('hall') return Group(t) end");
        WriteAsset("scripts/levels/level1/hall/items.lua",
                   views + "Create_Enlarge('shown')\nGameItem { name = 'lamp', state = itAvailable, }\n");
        WriteAsset("scripts/levels/level1/shown/items.lua", "GameItem { name = 'coin', state = itAvailable, }\n");
        WriteAsset("scripts/levels/level1/use.lua", uses + "}");
    }
    // The log lines of a run that carry one of the generators' tags.
    static std::vector<std::string> GeneratorLines(const TLogCapture& log)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines()) {
            for (const char* tag : {"[GetScenesMap]", "[GenerateHintTable]", "[GetScenesHierarchy]",
                                    "[GenerateDisabledUsesTable]", "[GenerateScenesTable]", "[CreateLists]"}) {
                if (line.rfind(tag, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
            }
        }
        return lines;
    }
    // The game window with a scene holder, two scenes (Hall loaded, attic not), a hidden-object
    // window and a scene without an image.
    TGame* MakeScenes()
    {
        TGame* game = MakeGame();
        mManager->RunScriptWithParent(
            game,
            "MakeDialog { ImageWindow { name = 'MainGameScene', x = 0, y = 0, w = 100, h = 100,"
            "  ImageWindow { name = 'attic', image = 'images/attic', x = 0, y = 0, w = 100, h = 100, childrenItems = [["
            "    GameItem { name = 'stairs', state = itAvailable + itTrigger, OnClick = \"Switch_SceneTo('Hall')\","
            "      OnSetCursor = 'SetCursor(CurDown)' },"
            "    GameItem { name = 'frame', state = itAvailable + itTrigger, OnClick = \"Switch_SceneTo('Tower')\","
            "      GameItem { name = 'latch', state = itTrigger, OnLocate = 'Switch_SceneTo(\"Hall\")' } },"
            "  ]] },"
            "  ImageWindow { name = 'Hall', image = 'images/hall', x = 0, y = 0, w = 100, h = 100, childrenItems = [["
            "    GameItem { name = 'door_attic', state = itAvailable + itTrigger, OnClick = 'Switch_SceneTo(\"attic\")' },"
            "    GameItem { name = 'hatch', state = itAvailable + itTrigger + itDisabled,"
            "      OnLocate = \"Switch_SceneToEx('Cellar', 1)\", OnSetCursor = 'SetCursor(Cur)' },"
            "    GameItem { name = 'peek', state = itAvailable + itTrigger, OnClick = \"Switch_SceneTo('ISpyCellar')\" },"
            "    GameItem { name = 'lamp', state = itAvailable, OnClick = \"Switch_SceneTo('attic')\" },"
            "    GameItem { name = \"o'clock\", state = itAvailable + itTrigger, OnClick = \"Switch_SceneTo('attic')\","
            "      OnSetCursor = 'SetCursor(CurUp)' },"
            "  ]] },"
            "  ImageWindow { name = \"Bell's tower\", image = 'images/bell', x = 0, y = 0, w = 100, h = 100,"
            "    childrenItems = \"GameItem { name = 'rope', state = itTrigger, OnClick = [[Switch_SceneTo('Hall')]] }\" },"
            "  ImageWindow { name = 'quiet', image = 'images/quiet', x = 0, y = 0, w = 100, h = 100,"
            "    childrenItems = \"GameItem { name = 'chair', state = itAvailable }\" },"
            "  ImageWindow { name = 'plain', x = 0, y = 0, w = 100, h = 100,"
            "    childrenItems = \"GameItem { name = 'never', state = itTrigger, OnClick = [[Switch_SceneTo('Hall')]] }\" },"
            "  ISpyWindow { name = 'ISpyCellar', x = 0, y = 0, w = 100, h = 100 },"
            "} }");
        return game;
    }
    TImageWindow* Scene(const char* name) { return AsImageWindow(GetGame()->FindByName(name)); }
};

TEST_F(GeneratorsTest, ScenesTableListsTheTriggersOfEachSceneAndLeavesLoadedScenesLoaded)
{
    MakeScenes();
    ASSERT_NE(Scene("Hall"), nullptr);
    Scene("Hall")->LoadImages();
    TLogCapture log;
    RunGenerateScenesTable();
    const std::string first = Read("assets/scripts/hud/hint_table_SE.lua");
    EXPECT_EQ(first, Golden("hint_table_SE.lua"));
    EXPECT_EQ(GeneratorLines(log), std::vector<std::string>{});
    // Only the scenes the command loaded are unloaded again.
    EXPECT_TRUE(Scene("Hall")->IsContentLoaded());
    for (const char* name : {"attic", "Bell's tower", "quiet"})
        EXPECT_FALSE(Scene(name)->IsContentLoaded()) << name;
    EXPECT_TRUE(Scene("attic")->GetChildren().empty());
    // The table reads back with every name as it was.
    TSceneItemSets sets;
    ASSERT_TRUE(GetScenesHierarchy("assets/scripts/hud/hint_table_SE.lua", sets));
    EXPECT_EQ(sets, (TSceneItemSets{{"Bell's tower", {"rope"}},
                                    {"Hall", {"door_attic", "hatch", "o'clock"}},
                                    {"attic", {"latch", "stairs"}}}));
    // So does a table written since the file index was made, upper case in its name and all.
    std::filesystem::copy_file(mFiles.Root() / "assets/scripts/hud/hint_table_SE.lua",
                               mFiles.Root() / "assets/scripts/hud/hint_table_CE.lua");
    TSceneItemSets fresh;
    ASSERT_TRUE(GetScenesHierarchy("assets/scripts/hud/hint_table_CE.lua", fresh));
    EXPECT_EQ(fresh, sets);
    RunGenerateScenesTable();
    EXPECT_EQ(Read("assets/scripts/hud/hint_table_SE.lua"), first);
}

TEST_F(GeneratorsTest, ScenesTableGoesToTheCollectorsEditionFileOnceThePlayerCompletedTheFirst)
{
    MakeScenes();
    mFiles.MakeFolder("user");
    const std::string user = mFiles.Path("user");
    SetFileFolders(user.c_str(), user.c_str(), user.c_str(), mFiles.Path("temp/").c_str(), user.c_str());
    const TString key = GetConfigValue(SettingKeys::kEncryptionKey, "");
    SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
    ASSERT_NE(TSettings::Create(), nullptr);
    TSettings::Instance()->SetPropertyBool("SECompleted", true);
    // The key recomputed cheat mode.
    SetConfigValue(SettingKeys::kCheatMode, "1");
    RunGenerateScenesTable();
    TSettings::Destroy();
    SetConfigValue(SettingKeys::kEncryptionKey, key);
    EXPECT_EQ(Read("assets/scripts/hud/hint_table_CE.lua"), Golden("hint_table_SE.lua"));
    EXPECT_EQ(Read("assets/scripts/hud/hint_table_SE.lua"), BytesOrNone(kGeneratorFixture / "assets/scripts/hud/hint_table_SE.lua"));
}

TEST_F(GeneratorsTest, ScenesSpiderVisitsScenesAfterTheirChildrenAndHiddenObjectWindowsWhenAsked)
{
    TGame* game = MakeScenes();
    for (const bool withISpy : {false, true}) {
        std::string visited;
        ScenesSpider spider([&](TWindow* window) { visited += window->GetName().CStr() + std::string("; "); }, withISpy);
        game->WalkChildren(spider);
        EXPECT_EQ(visited, std::string(withISpy ? "ISpyCellar; " : "") +
                               "plain; quiet; Bell's tower; Hall; attic; MainGameScene; ")
            << withISpy;
    }
}

TEST_F(GeneratorsTest, CreateListsLoadsEverySceneWithAnImageAndKeepsThem)
{
    MakeScenes();
    RunCreateLists();
    for (const char* name : {"attic", "Hall", "Bell's tower", "quiet"})
        EXPECT_TRUE(Scene(name)->IsContentLoaded()) << name;
    EXPECT_FALSE(Scene("plain")->IsContentLoaded());
    EXPECT_NE(Scene("attic")->FindByName("latch"), nullptr);
}

TEST_F(GeneratorsTest, HintTablesOfBothEditionsMatchTheirGoldens)
{
    struct Case {
        bool ce;
        const char* file;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {false, "hint_items_SE.lua",
         {"[GenerateHintTable] Scene 'attic' has enlarge 'attic_chest', but does not have it items!"}},
        {true, "hint_items_CE.lua",
         {"[GenerateHintTable] Scene 'tower' has enlarge 'tower_view', but does not have it items!"}},
    };
    for (const Case& c : cases) {
        TLogCapture log;
        RunGenerateHintTable(c.ce);
        EXPECT_EQ(Read(std::string("assets/scripts/hud/") + c.file), Golden(c.file)) << c.file;
        EXPECT_EQ(GeneratorLines(log), c.log) << c.file;
    }
}

TEST_F(GeneratorsTest, DisabledUsesTableMatchesItsGoldenWithEveryMessage)
{
    TLogCapture log;
    RunGenerateDisabledUsesTable("");
    EXPECT_EQ(Read("assets/scripts/levels/level1/disabled_uses_table.lua"), Golden("disabled_uses_table.lua"));
    const std::string tag = "[GenerateDisabledUsesTable] ";
    EXPECT_EQ(GeneratorLines(log),
              (std::vector<std::string>{
                  "[GetScenesHierarchy] Unable to run script assets/scripts/hud/hint_table_CE.lua",
                  tag + "GameItem 'hall:ghost' is exists in UseTable, but not exists in game scripts!",
                  tag + "GameItem 'hall:rope' is exists in UseTable and in ScenesHierarchy table...",
                  tag + "GameItem 'attic:trunk' is exists in UseTable, but not exists in game scripts!",
                  tag + "GameItem 'hall:crate' is exists in UseTable, but have zero state...",
                  tag + "Scene 'tower' has enlarge 'tower_view', but does not have it items!",
                  tag + "GameItem 'tower:clock' is exists in UseTable, but not exists in game scripts!",
              }));
}

TEST_F(GeneratorsTest, DisabledUsesStopsOrGoesOnAsEachInputFails)
{
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        bool written;
        std::string message;
    };
    const Case cases[] = {
        {"use.lua does not run", "scripts/levels/level1/use.lua", "UseTable = {", false,
         "[GenerateDisabledUsesTable] Unable to run script assets/scripts/levels/level1/use.lua!"},
        {"no UseTable", "scripts/levels/level1/use.lua", "Uses = {}", false,
         "[GenerateDisabledUsesTable] Unable to get UseTable!"},
        {"a hierarchy without its table", "scripts/hud/hint_table_SE.lua", "Hierarchy = {}", true,
         "[GetScenesHierarchy] Unable to get ScenesHierarchy table!"},
        {"no scene group of the first edition", "scripts/levels/level1/items.lua", "function AddGameItemsCE() end",
         false, "[GetScenesMap]assets/scripts/levels/level1/items.lua has no 'return\\s*Group\\(\\s*t' string!"},
        {"no scene group of the collector's edition", "scripts/levels/level1/items.lua",
         "function AddGameItemsSE() local t = {} Create_GameScene('hall') return Group(t) end", true,
         "[GenerateDisabledUsesTable] Unable to get scenes map for CE version!"},
    };
    const std::string output = "assets/scripts/levels/level1/disabled_uses_table.lua";
    for (const Case& c : cases) {
        const std::string original = BytesOrNone(mFiles.Root() / "assets" / c.file);
        WriteAsset(c.file, c.text);
        std::filesystem::remove(mFiles.Root() / output);
        TLogCapture log;
        RunGenerateDisabledUsesTable(output);
        EXPECT_EQ(Read(output) != "<none>", c.written) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        WriteAsset(c.file, original);
    }
}

TEST_F(GeneratorsTest, NamesThatNeedQuotingCannotEndTheirLiterals)
{
    WriteAsset("scripts/levels/level1/hall/triggers.lua",
               "GameItem { name = [[say \"hi\"\\]], state = itAvailable, }\n"
               "GameItem { name = [[a\nb]], state = itAvailable, }\n");
    RunGenerateHintTable(false);
    const std::string text = Read("assets/scripts/hud/hint_items_SE.lua");
    EXPECT_NE(text.find("\t\t\t\"say \\\"hi\\\"\\\\\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\"a\\nb\",\n"), std::string::npos) << text;
    // The table still reads back as Lua with the names as they were.
    EXPECT_EQ(Eval(text + " return ItemsForHint[1][2][1], ItemsForHint[1][2][4]"), "a\nb say \"hi\"\\");
}

TEST_F(GeneratorsTest, AnOutputThatCannotBeWrittenLeavesTheOldFile)
{
    const std::string output = "assets/scripts/hud/hint_items_SE.lua";
    mFiles.Write(output, "old");
    // The temporary name is taken by a folder, so nothing can be written there.
    mFiles.MakeFolder(output + ".part");
    TLogCapture log;
    RunGenerateHintTable(false);
    EXPECT_EQ(Read(output), "old");
    EXPECT_TRUE(log.Contains("[GenerateHintTable] Unable to write \"" + output + "\": the file there stays as it was."));
}

TEST_F(GeneratorsTest, OutputPathsFromScriptsStayBelowAssets)
{
    struct Case {
        std::string path;
        std::string written;
    };
    const Case cases[] = {
        {"assets\\scripts\\out.lua", "assets/scripts/out.lua"},
        {"assets/a/./b.lua", ""},
        {"assets/../escape.lua", ""},
        {"assets\\..\\escape.lua", ""},
        {"../escape.lua", ""},
        {"/tmp/escape.lua", ""},
        {"scripts/out.lua", ""},
        {"assets/", ""},
        {"assets//out.lua", ""},
        {"user:out.lua", ""},
    };
    for (const Case& c : cases) {
        TLogCapture log;
        RunGenerateDisabledUsesTable(c.path);
        if (c.written.empty()) {
            EXPECT_TRUE(log.Contains("[GenerateDisabledUsesTable] The output path \"" + c.path + "\" is refused")) << c.path;
            EXPECT_EQ(GeneratorLines(log).size(), 1u) << c.path;
        } else {
            EXPECT_EQ(Read(c.written), Golden("disabled_uses_table.lua")) << c.path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(mFiles.Root() / "escape.lua"));
}

// The written path is checked once its links are resolved: a script's path through a linked
// folder, a fixed output folder linked elsewhere and an output name linked to an outside file.
TEST_F(GeneratorsTest, OutputsThatALinkLeadsOutOfAssetsAreRefused)
{
    const std::filesystem::path outside = mFiles.Root() / "outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, mFiles.Root() / "assets/link");
    const std::filesystem::path hud = mFiles.Root() / "assets/scripts/hud";
    std::filesystem::rename(hud, outside / "hud");
    std::filesystem::create_directory_symlink(outside / "hud", hud);
    mFiles.Write("outside/kept.lua", "kept");
    std::filesystem::create_symlink(outside / "kept.lua", mFiles.Root() / "assets/scripts/linked.lua");
    const std::string refused = "\" is refused: it leads out of assets/ through a link.";
    TLogCapture log;
    RunGenerateDisabledUsesTable("assets/link/x.lua");
    RunGenerateDisabledUsesTable("assets/scripts/linked.lua");
    RunGenerateHintTable(false);
    EXPECT_EQ(BytesOrNone(outside / "x.lua"), "<none>");
    EXPECT_EQ(BytesOrNone(outside / "kept.lua"), "kept");
    EXPECT_EQ(BytesOrNone(outside / "hud/hint_items_SE.lua"), "<none>");
    for (const std::string& line :
         {"[GenerateDisabledUsesTable] The path \"assets/link/x.lua" + refused,
          "[GenerateDisabledUsesTable] The path \"assets/scripts/linked.lua" + refused,
          "[GenerateHintTable] The path \"assets/scripts/hud/hint_items_SE.lua" + refused})
        EXPECT_TRUE(log.Contains(line)) << line;
    // A link that stays inside is followed.
    std::filesystem::create_directory_symlink(mFiles.Root() / "assets/scripts", mFiles.Root() / "assets/inside");
    RunGenerateDisabledUsesTable("assets/inside/x.lua");
    EXPECT_EQ(Read("assets/scripts/x.lua"), Golden("disabled_uses_table.lua"));
}

// A generator's script that never ends is stopped by its instruction limit, and one running when
// the program is asked to close is stopped at once; either way nothing is written. (An alarm
// bounds the wait for a script that would never be stopped.)
TEST_F(GeneratorsTest, AScriptThatNeverEndsIsStoppedAndSaysSo)
{
    WriteAsset("scripts/levels/level1/use.lua", "UseTable = {} while true do end");
    const std::string output = "assets/scripts/levels/level1/disabled_uses_table.lua";
    // The default action of the alarm ends the test program should the script never be stopped.
    alarm(120);
    const int64_t limit = SetGeneratorScriptLimit(1'000'000);
    {
        TLogCapture log;
        RunGenerateDisabledUsesTable("");
        EXPECT_EQ(Read(output), "<none>");
        EXPECT_EQ(log.Matching("stopped after 1000000 instructions: the script does not end").size(), 1u);
        EXPECT_TRUE(log.Contains("[GenerateDisabledUsesTable] Unable to run script assets/scripts/levels/level1/use.lua!"));
    }
    SetGeneratorScriptLimit(limit);
    {
        NoteCloseRequested();
        TLogCapture log;
        RunGenerateDisabledUsesTable("");
        ClearPendingClose();
        EXPECT_EQ(Read(output), "<none>");
        EXPECT_EQ(log.Matching("stopped: the program is closing").size(), 1u);
    }
    alarm(0);
}

// Asked to close while it works, a command stops before its next step and writes nothing.
TEST_F(GeneratorsTest, ACloseStopsACommandBeforeItWrites)
{
    for (const TTableCommand& c : kTableCommands) {
        NoteCloseRequested();
        TLogCapture log;
        c.run();
        ClearPendingClose();
        EXPECT_EQ(Read(c.output), "<none>") << c.name;
        EXPECT_TRUE(log.Contains("Stopped: the program is closing.")) << c.name;
    }
}

// The close of the program's window, waiting unread while a command holds the main thread, stops
// the command before it writes; the close stays queued and reaches the window once it returns.
TEST_F(GeneratorsTest, AWindowsCloseWaitingWhileACommandRunsStopsItBeforeItWrites)
{
    for (const TTableCommand& c : kTableCommands) {
        SCOPED_TRACE(c.name);
        const HWND window = CreateRecordingWindow();
        ASSERT_NE(window, nullptr);
        PumpMessages();
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = SDL_GetWindowID(GetSdlWindow(window));
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
        RecordedMessages().clear();
        TLogCapture log;
        c.run();
        EXPECT_EQ(Read(c.output), "<none>");
        EXPECT_TRUE(log.Contains("Stopped: the program is closing."));
        PumpMessages();
        ClearPendingClose();
        EXPECT_EQ(RecordedKinds(), std::vector<UINT>{WM_CLOSE});
        DestroyWindow(window);
        PumpMessages();
        RecordedMessages().clear();
    }
}

// Each folder is read once, a missing view is logged once, and the hint table lists each view's
// items once.
TEST_F(GeneratorsTest, AFolderRunManyTimesWithManyViewsStaysLinear)
{
    constexpr int kCount = 40;
    WriteLevelOfManyViews(kCount);
    TLogCapture log;
    RunGenerateDisabledUsesTable("");
    EXPECT_EQ(log.Matching("[GenerateDisabledUsesTable] Scene 'hall' has enlarge").size(), static_cast<size_t>(kCount));
    EXPECT_EQ(log.Matching("but not exists in game scripts!").size(), static_cast<size_t>(kCount));
    RunGenerateHintTable(false);
    EXPECT_EQ(log.Matching("[GenerateHintTable] Scene 'hall' has enlarge").size(), static_cast<size_t>(kCount));
    const std::string table = Read("assets/scripts/hud/hint_items_SE.lua");
    EXPECT_NE(table.find("\t\t\t\"lamp\",\n\t\t\t\"coin\",\n\t\t},"), std::string::npos) << table;
}

// A close that comes while a scene's views are gone through (here with the first view's line)
// stops the command at the next view: no line for the views after it, nothing written.
TEST_F(GeneratorsTest, ACloseAmongTheViewsOfOneSceneStopsAtTheNextView)
{
    WriteLevelOfManyViews(40);
    for (const TTableCommand& c : kTableCommands) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        SetDebugOutputSink([&lines](const char16_t* text) {
            lines.emplace_back(WideToString(text).CStr());
            // The gate: the close comes as the first view is told missing.
            if (lines.back().find("has enlarge 'view0'") != std::string::npos)
                NoteCloseRequested();
        });
        c.run();
        SetDebugOutputSink({});
        ClearPendingClose();
        EXPECT_EQ(Read(c.output), "<none>");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("has enlarge") != std::string::npos; }),
                  1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("Stopped: the program is closing.") != std::string::npos; }),
                  1);
    }
}

TEST_F(GeneratorsTest, OutsideDeveloperModeTheLuaCommandsOnlySaySo)
{
    MakeScenes();
    RegisterGameGlobalFunctions();
    SetConfigValue(SettingKeys::kCheatMode, "0");
    TLogCapture log;
    EXPECT_EQ(Eval("GenerateScenesTable() GenerateHintTable(true) GenerateDisabledUsesTable('assets/x.lua') "
                   "CreateLists()"),
              "");
    EXPECT_EQ(log.Matching("Developer mode is off."),
              (std::vector<std::string>{"[GenerateScenesTable] Developer mode is off.",
                                        "[GenerateHintTable] Developer mode is off.",
                                        "[GenerateDisabledUsesTable] Developer mode is off.",
                                        "[CreateLists] Developer mode is off."}));
    EXPECT_FALSE(Scene("attic")->IsContentLoaded());
    for (const char* file : {"assets/scripts/hud/hint_items_CE.lua", "assets/x.lua"})
        EXPECT_EQ(Read(file), "<none>") << file;
    EXPECT_EQ(Read("assets/scripts/hud/hint_table_SE.lua"), BytesOrNone(kGeneratorFixture / "assets/scripts/hud/hint_table_SE.lua"));

    // In developer mode the same Lua calls do the work: Lua truthiness and the default path.
    SetConfigValue(SettingKeys::kCheatMode, "1");
    EXPECT_EQ(Eval("GenerateHintTable(0) GenerateDisabledUsesTable(nil) CreateLists()"), "");
    EXPECT_EQ(Read("assets/scripts/hud/hint_items_CE.lua"), Golden("hint_items_CE.lua"));
    EXPECT_EQ(Read("assets/scripts/levels/level1/disabled_uses_table.lua"), Golden("disabled_uses_table.lua"));
    EXPECT_TRUE(Scene("attic")->IsContentLoaded());
}

} // namespace
