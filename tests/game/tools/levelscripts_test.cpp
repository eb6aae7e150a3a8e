// The level script reader on level trees held in memory and on the fixture level: the edition
// switch, the scene group, the folders, items with their states and enlarges, comments, and the
// reader's messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/tools/levelscripts.h"
#include "platform/win32/win32_signals.h"
#include "tests/support/logsupport.h"

using namespace WispTest;

namespace {

constexpr const char* kLevel = "assets/scripts/levels/level1/";

// The map as text: "name:kind[enlarges]{item=state;...}" joined by " | ", states in brackets so
// their blanks show.
std::string Describe(const TScenesMap& scenes)
{
    std::string text;
    for (const auto& [name, scene] : scenes) {
        text += (text.empty() ? "" : " | ") + name + ":" + std::to_string(scene.mKind) + "[";
        for (size_t i = 0; i < scene.mEnlarges.size(); ++i)
            text += (i > 0 ? "," : "") + scene.mEnlarges[i];
        text += "]{";
        for (const auto& [item, state] : scene.mItems)
            text += item + "=<" + state + ">;";
        text += "}";
    }
    return text;
}

struct TReadResult {
    bool mRead = false;
    std::string mScenes;
    std::vector<std::string> mLog;
    std::vector<std::string> mAsked;
};

// GetScenesMap over files named below the level folder.
TReadResult ReadLevel(const std::map<std::string, std::string>& files, bool ce, TScenesMap scenes = {})
{
    TReadResult result;
    TLogCapture log;
    TGeneratorSettings settings;
    settings.mCe = ce;
    result.mRead = GetScenesMap(settings, scenes, [&](const std::string& name) {
        result.mAsked.push_back(name);
        const auto found = files.find(name.substr(std::string(kLevel).size()));
        return found != files.end() ? found->second : std::string();
    });
    result.mScenes = Describe(scenes);
    result.mLog = log.Matching("[GetScenesMap]");
    return result;
}

const std::string kGroupSE = "function AddGameItemsSE() local t = {} Create_GameScene('cellar') return Group(t) end";

TEST(LevelScriptsTest, CommentsGoBlocksFirstAndLineCommentsTakeTheirLineEnd)
{
    struct Case {
        std::string text;
        std::string stripped;
    };
    const Case cases[] = {
        {"a--[[x]]b", "ab"},
        {"a--[[x\ny]]b--[[z]]c", "abc"},
        // An unclosed block stays with everything after it, then goes as a line comment with its line end.
        {"a--[[x\nb", "ab"},
        {"a--[[x", "a--[[x"},
        {"a -- note\nb", "a b"},
        {"a -- last line", "a -- last line"},
        // A removal that joins "-" and "-[[" opens a new block comment in front of it.
        {"a---[[x]]-[[y]]b", "ab"},
        {"a-\n--x\n-b\n", "a-\n-b\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripLuaComments(c.text), c.stripped) << c.text;
}

TEST(LevelScriptsTest, EditionSwitchGroupFoldersItemsAndEnlargesAsTheTextSaysThem)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        bool ce;
        bool read;
        std::string scenes;
        std::vector<std::string> log;
    };
    const std::string noSwitchSE = std::string("[GetScenesMap] ") + kLevel +
                                   "start.lua has no 'if\\s*runCE\\s*==\\s*false' string!";
    const std::string noGroup = std::string("[GetScenesMap]") + kLevel + "items.lua has no 'return\\s*Group\\(\\s*t' string!";
    const std::vector<Case> cases = {
        {"only the other edition's switch",
         {{"start.lua", "if runCE == true then execute('forest/items.lua') end"}, {"items.lua", kGroupSE}},
         false, false, "", {noSwitchSE}},
        {"a switch in a block comment or a line comment is not one",
         {{"start.lua", "--[[ if runCE == false then ]] -- if runCE == false then\n"}, {"items.lua", kGroupSE}},
         false, false, "", {noSwitchSE}},
        {"the CE message names true",
         {{"start.lua", "if runCE == false then end"}, {"items.lua", kGroupSE}},
         true, false, "",
         {std::string("[GetScenesMap] ") + kLevel + "start.lua has no 'if\\s*runCE\\s*==\\s*true' string!"}},
        {"'if' inside a word, punctuation around the comparison",
         {{"start.lua", "elseif (runCE==false) then execute(\"forest_ISpy/items.lua\") end"},
          {"items.lua", kGroupSE}},
         false, true, "cellar:0[]{} | forest_ISpy:1[]{}", {}},
        {"no 'end' after the switch: no folders",
         {{"start.lua", "if runCE == false then execute('forest/items.lua')"}, {"items.lua", kGroupSE}},
         false, true, "cellar:0[]{}",
         {std::string("[GetScenesMap]") + kLevel + "start.lua has no 'end' block after 'if\\s*runCE\\s*==' string!"}},
        {"no scene group for the edition",
         {{"start.lua", "if runCE == false then end"},
          {"items.lua", "function AddGameItemsCE() local t = {} return Group(t) end"}},
         false, false, "", {noGroup}},
        {"'return' not followed by Group(t) is searched on",
         {{"start.lua", "if runCE == false then end"},
          {"items.lua", "function AddGameItemsSE() return nil; Create_GameScene('early') return Group ( t ) "
                        "Create_GameScene('late') end"}},
         false, true, "early:0[]{}", {}},
        {"a folder of the group keeps kind 0 and gains its items; others by name",
         {{"start.lua", "if runCE == false then execute('cellar/triggers.lua') execute([[attic/x.lua]]) "
                        "execute(\"forest_ispy/items.lua\") end"},
          {"items.lua", kGroupSE},
          {"cellar/items.lua", "GameItem { name = 'key', state = itAvailable + itUsable, x = 1 }"},
          {"cellar/triggers.lua", "GameItem { name = 'door', state = itTrigger }"}},
         false, true,
         "attic:2[]{} | cellar:0[]{door=<>;key=< itAvailable + itUsable>;} | forest_ispy:1[]{}", {}},
        {"a folder executed twice is read once",
         {{"start.lua", "if runCE == false then execute('box/items.lua') execute('box/items.lua') end"},
          {"items.lua", kGroupSE},
          {"box/items.lua", "Create_Enlarge('box_enlarge') GameItem { name = 'lid', state = itAvailable, }"}},
         false, true, "box:2[box_enlarge]{lid=< itAvailable>;} | cellar:0[]{}", {}},
        {"items: a name before GameItem, a nested table, a state run on by a comment, a later item",
         {{"start.lua", "if runCE == false then execute('box/items.lua') end"},
          {"items.lua", kGroupSE},
          {"box/items.lua", "MyGameItem { name = 'decoy', state = itAvailable, }\n"
                            "GameItem { pos = { 1, 2 }, name = 'nested', state = itAvailable, }\n"
                            "GameItem{name=\"lamp\",state=itAvailable -- a note\n + itTrigger, x = 1 }\n"
                            "GameItem { name = [[rope]], state = itAvailable\n, }\n"
                            "GameItem { name = 'rope', state = itTrigger, }\n"
                            "GameItem { state = itAvailable, }\n"}},
         false, true, "box:2[]{lamp=<itAvailable  + itTrigger>;rope=< itTrigger>;} | cellar:0[]{}", {}},
        {"enlarges: the creator call and the window table; longer words are not",
         {{"start.lua", "if runCE == false then execute('box/items.lua') end"},
          {"items.lua", kGroupSE},
          {"box/items.lua", "Create_Enlarge('box_enlarge')\nEnlarge { name = \"box_enlarge\" }\n"
                            "EnlargeWindow { name = 'no1' }\nShowEnlarge('no2')\nEnlarge { x = 1 }\nEnlarge"}},
         false, true, "box:2[box_enlarge,box_enlarge]{} | cellar:0[]{}", {}},
        {"a folder name that would leave the level is not read",
         {{"start.lua", "if runCE == false then execute('../items.lua') execute('a\\\\b/x.lua') end"},
          {"items.lua", kGroupSE}},
         false, true, "cellar:0[]{}",
         {std::string("[GetScenesMap] ") + kLevel + "start.lua executes from '..', which is not a folder of the "
                                                    "level: skipped.",
          std::string("[GetScenesMap] ") + kLevel + "start.lua executes from 'a\\\\b', which is not a folder of "
                                                    "the level: skipped."}},
    };
    for (const Case& c : cases) {
        const TReadResult result = ReadLevel(c.files, c.ce);
        EXPECT_EQ(result.mRead, c.read) << c.name;
        EXPECT_EQ(result.mScenes, c.scenes) << c.name;
        EXPECT_EQ(result.mLog, c.log) << c.name;
    }
}

TEST(LevelScriptsTest, TheReaderAddsToTheMapAndResetsAGroupSceneMetAgain)
{
    TScenesMap scenes;
    scenes["cellar"].mItems["old"] = "x";
    scenes["kept"].mKind = SceneInfo::kFolderScene;
    const TReadResult result = ReadLevel({{"start.lua", "if runCE == false then end"}, {"items.lua", kGroupSE}},
                                         false, scenes);
    EXPECT_EQ(result.mScenes, "cellar:0[]{} | kept:2[]{}");
    // The folder's two files, in this order, after the level's two.
    const TReadResult folder = ReadLevel(
        {{"start.lua", "if runCE == false then execute('box/items.lua') end"}, {"items.lua", kGroupSE}}, false);
    EXPECT_EQ(folder.mAsked, (std::vector<std::string>{std::string(kLevel) + "start.lua", std::string(kLevel) + "items.lua",
                                                       std::string(kLevel) + "box/items.lua",
                                                       std::string(kLevel) + "box/triggers.lua"}));
}

// A level as the generators meet it at its largest: start.lua runs one folder once per view,
// the folder creates the views, each with an item. Files named below the level folder.
std::map<std::string, std::string> LevelOfViews(int count)
{
    std::string start = "if runCE == false then\n";
    std::string views;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        start += "execute('hall/items.lua') -- view " + n + "\n";
        views += "Create_Enlarge('view" + n + "')\nGameItem { name = 'thing" + n + "', state = itAvailable, }\n";
    }
    return {{"start.lua", start + "end\n"}, {"items.lua", kGroupSE}, {"hall/items.lua", views}};
}

// The reader's work grows with the level's text, not with the views it names: twice the views,
// twice the work (a search from each view to the end of the file would make it four times).
TEST(LevelScriptsTest, TheReadersWorkIsLinearInTheLevelsText)
{
    struct Measure {
        uint64_t mWork = 0;
        size_t mSize = 0;
    };
    const auto measure = [](int count) {
        const std::map<std::string, std::string> files = LevelOfViews(count);
        Measure measured;
        for (const auto& [name, text] : files)
            measured.mSize += text.size();
        const uint64_t before = LevelReaderWork();
        const TReadResult result = ReadLevel(files, false);
        measured.mWork = LevelReaderWork() - before;
        EXPECT_TRUE(result.mRead);
        EXPECT_NE(result.mScenes.find("hall:2[view0,view1,"), std::string::npos);
        return measured;
    };
    const Measure small = measure(2000);
    const Measure large = measure(4000);
    ASSERT_GT(small.mWork, 0u);
    EXPECT_LT(static_cast<double>(large.mWork) / static_cast<double>(small.mWork), 2.2)
        << small.mWork << " then " << large.mWork;
    // A few passes over each character: one per string searched for, and the comments' two.
    EXPECT_LT(large.mWork, 16 * large.mSize) << large.mWork << " for " << large.mSize << " characters";
}

// A close request met in the middle of a long file ends the read there, within two looks (64 KiB
// of work each) even while the file's comments are still being stripped: the folder's next file
// is never asked for, the map is refused and the stop is logged once.
TEST(LevelScriptsTest, ACloseMetWhileAFileIsScannedEndsTheRead)
{
    std::map<std::string, std::string> files = LevelOfViews(20000);
    files["hall/triggers.lua"] = "GameItem { name = 'latch', state = itTrigger }";
    std::vector<std::string> asked;
    TLogCapture log;
    TScenesMap scenes;
    uint64_t workAtClose = 0;
    const bool read = GetScenesMap(TGeneratorSettings{}, scenes, [&](const std::string& name) {
        asked.push_back(name.substr(std::string(kLevel).size()));
        // The gate: the request comes as the long file is handed over, so its stripping meets it.
        if (asked.back() == "hall/items.lua") {
            NoteCloseRequested();
            workAtClose = LevelReaderWork();
        }
        const auto found = files.find(asked.back());
        return found != files.end() ? found->second : std::string();
    });
    ClearPendingClose();
    EXPECT_FALSE(read);
    EXPECT_EQ(asked, (std::vector<std::string>{"start.lua", "items.lua", "hall/items.lua"}));
    EXPECT_EQ(log.Matching("[GetScenesMap] Stopped: the program is closing.").size(), 1u);
    // The file is over a megabyte; a stop looked for only by its searches comes after both strips.
    ASSERT_GT(files["hall/items.lua"].size(), 16u << 16);
    EXPECT_LT(LevelReaderWork() - workAtClose, 3u << 16);
}

} // namespace
