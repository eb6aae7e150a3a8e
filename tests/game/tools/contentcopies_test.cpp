// The file-copying content commands on a temporary copy of the fixture tree: the item pictures
// gathered per scene (numbered copies, the ".png" rule, triggers, names that would leave their
// folder, a working folder below capitalised folders) and the level text files with their loaders.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/foundation/tsettings.h"
#include "game/rows/gameglobals.h"
#include "game/tools/contentcopies.h"
#include "tests/game/tools/generatortreetest.h"
#include "tests/support/filesupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The file names in a folder.
std::set<std::string> Names(const std::filesystem::path& folder)
{
    // A folder that is missing or can't be opened gives an empty set, not a failure: with the
    // error code passed in, the iterator doesn't throw and starts at its end. An empty result
    // alone therefore doesn't prove that the folder exists.
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class ContentCopiesTest : public TGeneratorTreeTest {
protected:
    // Reads the picture from the fixture itself, not from the temporary copy under mFiles.Root(),
    // so the expected bytes stay the same when a test removes, links or moves the copy's files.
    std::string Picture(const char* name) const
    {
        return BytesOrNone(kGeneratorFixture / "assets/images/levels/level1/ispy" / name);
    }
};

TEST_F(ContentCopiesTest, CreateImagesCopiesEachFindableItemAndNumbersTheCopiesOfARerun)
{
    RegisterGameGlobalFunctions();
    // The first run goes through the script binding, which must be registered before Eval; the
    // rerun below calls the C++ function directly.
    EXPECT_EQ(Eval("CreateImages()"), "");
    const std::filesystem::path cellar = mFiles.Root() / "ispy_items/cellar";
    // Two definitions of spoon and of lamp; cup's image names its ".png"; pair is a trigger with a
    // countable name; gate a trigger without, it_for_later skipped; long has no picture.
    EXPECT_EQ(Names(cellar), (std::set<std::string>{"it_cup.png", "it_fish.png", "it_lamp.png", "it_lamp_01.png",
                                                    "it_pair.png", "it_spoon.png", "it_spoon_01.png"}));
    EXPECT_EQ(Read("ispy_items/cellar/it_cup.png"), Picture("cup.png"));
    // The number belongs to the copy's name alone: the second lamp still holds the bytes of
    // lamp.png.
    EXPECT_EQ(Read("ispy_items/cellar/it_lamp_01.png"), Picture("lamp.png"));

    RunCreateImages();
    const std::set<std::string> names = Names(cellar);
    // The rerun keeps the seven files and adds one more for each of them: spoon and lamp now have
    // four copies each, cup, fish and pair two each, so 4 + 4 + 2 + 2 + 2 = 14.
    EXPECT_EQ(names.size(), 14u);
    // Numbering goes on from the names already taken. Spoon used the plain name and _01 in the
    // first run, so its two definitions now get _02 and _03; cup had just the plain name, so its
    // next copy is _01.
    for (const char* name : {"it_spoon_02.png", "it_spoon_03.png", "it_lamp_03.png", "it_cup_01.png", "it_pair_01.png"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST_F(ContentCopiesTest, NamesThatWouldLeaveTheirFolderAreSkipped)
{
    // Three ways to leave the folder, one per item: a climbing item name, a climbing image and an
    // absolute image path.
    mFiles.Write("assets/scripts/levels/level2/items_ispy_attic.lua",
                 "function AddISpyItems_attic()\n"
                 "GameItem { name = \"../../escape\", state = itAvailable, image = \"spoon\" }\n"
                 "GameItem { name = \"it_cup\", state = itAvailable, image = \"../../../level1/ispy/cup\" }\n"
                 "GameItem { name = \"it_root\", state = itAvailable, image = \"/etc/hostname\" }\n"
                 "end\n");
    // The scene's name comes from the function, not from the file: the file ends in a plain "up",
    // while the text after AddISpyItems_ is "../../up".
    mFiles.Write("assets/scripts/levels/level2/items_ispy_up.lua",
                 "function AddISpyItems_../../up()\nGameItem { name = \"it_a\", state = itAvailable, image = \"a\" }\n");
    TLogCapture log;
    RunCreateImages();
    EXPECT_FALSE(std::filesystem::exists(mFiles.Root() / "ispy_items/attic/it_cup.png"));
    EXPECT_FALSE(std::filesystem::exists(mFiles.Root() / "escape.png"));
    // Three refused items and one refused scene. The exact count also shows that the fixture's
    // other scenes log nothing under this tag.
    EXPECT_EQ(log.Matching("[CreateImages]").size(), 4u);
    EXPECT_TRUE(log.Contains("[CreateImages] The item \"../../escape\" (image \"spoon\") is skipped"));
    EXPECT_TRUE(log.Contains("[CreateImages] The scene \"../../up\" of assets/scripts/levels/level2/items_ispy_up.lua is "
                             "skipped"));
}

TEST_F(ContentCopiesTest, OnlyThePathBelowTheWorkingFolderIsLowerCased)
{
    // The capitals matter where file names are case-sensitive: lower-casing the whole path would
    // look for home/work, which doesn't exist.
    const std::filesystem::path work = mFiles.Root() / "Home" / "Work";
    std::filesystem::create_directories(work);
    std::filesystem::rename(mFiles.Root() / "assets", work / "assets");
    // The commands find assets/ and write ispy_items/ relative to the current folder, so it must
    // be set before the run.
    const TCurrentFolder here(work);
    RunCreateImages();
    EXPECT_EQ(BytesOrNone(work / "ispy_items/cellar/it_cup.png"), Picture("cup.png"));
}

// A link inside the assets that leads out of them is not followed: a picture linked to an outside
// file is not copied, and a texts folder linked elsewhere gets no copy.
TEST_F(ContentCopiesTest, LinksOutOfTheAssetsAreNotFollowed)
{
    const std::filesystem::path outside = mFiles.Root() / "outside";
    std::filesystem::create_directories(outside / "texts");
    mFiles.Write("outside/secret.png", "not the game's");
    const std::filesystem::path cup = mFiles.Root() / "assets/images/levels/level1/ispy/cup.png";
    // The copied picture has to go first, as a link can't be created over an existing file.
    std::filesystem::remove(cup);
    std::filesystem::create_symlink(outside / "secret.png", cup);
    std::filesystem::create_directory_symlink(outside / "texts", mFiles.Root() / "assets/texts");
    TLogCapture log;
    RunCreateImages();
    RunCreateTexts();
    EXPECT_FALSE(std::filesystem::exists(mFiles.Root() / "ispy_items/cellar/it_cup.png"));
    // One refused picture doesn't stop the run: the other items of the same scene are still
    // copied.
    EXPECT_EQ(Read("ispy_items/cellar/it_spoon.png"), Picture("spoon.png"));
    EXPECT_TRUE(Names(outside / "texts").empty());
    // The loader depends on the texts file: as level1.xml was refused, no _info.txt is written to
    // point at it.
    EXPECT_EQ(Read("assets/scripts/levels/level1/_info.txt"), "<none>");
    EXPECT_TRUE(log.Contains("[CreateImages] The path \"assets/images/levels/level1/ispy/cup.png\" is refused: it "
                             "leads out of assets/ through a link."));
    EXPECT_TRUE(log.Contains("[CreateTexts] The path \"assets/texts/level1.xml\" is refused: it leads out of assets/ "
                             "through a link."));
}

TEST_F(ContentCopiesTest, CreateTextsCopiesEachLevelsWorkbookOnceAndWritesItsLoader)
{
    // Read before the first run, because the rerun part below overwrites this workbook and still
    // expects the old content in assets/texts.
    const std::string level1 = Read("assets/scripts/levels/level1/strings.xml");
    // Level 3 has both a texts file and a workbook with different contents, which shows that the
    // existing texts file wins.
    mFiles.Write("assets/texts/level3.xml", "translated level 3");
    mFiles.Write("assets/scripts/levels/level3/strings.xml", "new level 3");
    mFiles.Write("assets/scripts/levels/level4/strings.xml", "level 4");
    // Shares its last folder name with levels/level4. The two must not end up in one texts file,
    // so the one below scenes/ becomes scene4.xml.
    mFiles.Write("assets/scripts/levels/scenes/level4/strings.xml", "scene 4");
    mFiles.Write("assets/scripts/levels/intro/strings.xml", "intro");
    mFiles.Write("assets/scripts/extras/strings.xml", "extras");
    mFiles.MakeFolder("assets/scripts/levels/level5");
    mFiles.Write("assets/scripts/levels/level6/_info.txt", "kept");

    RegisterGameGlobalFunctions();
    EXPECT_EQ(Eval("CreateTexts()"), "");
    // The folder is relative to assets/scripts/ and ends in a slash; texts is the base name of the
    // file in assets/texts. For "levels/scenes/level4/" and "scene4" the loop checks
    // assets/texts/scene4.xml and the loader in assets/scripts/levels/scenes/level4/_info.txt.
    struct Case {
        const char* folder;
        const char* texts;
        std::string content;
    };
    const Case cases[] = {
        {"levels/level1/", "level1", level1},
        {"levels/level3/", "level3", "translated level 3"},
        {"levels/level4/", "level4", "level 4"},
        {"levels/scenes/level4/", "scene4", "scene 4"},
        {"levels/intro/", "intro", "intro"},
        {"extras/", "extras", "extras"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(std::string("assets/texts/") + c.texts + ".xml"), c.content) << c.folder;
        EXPECT_EQ(Read(std::string("assets/scripts/") + c.folder + "_info.txt"),
                  std::string("LoadStringTable(\"assets/texts/") + c.texts + ".xml\");")
            << c.folder;
    }
    // No workbook and no texts file: no loader pointing at nothing, and another's left alone.
    EXPECT_EQ(Read("assets/scripts/levels/level5/_info.txt"), "<none>");
    EXPECT_EQ(Read("assets/scripts/levels/level6/_info.txt"), "kept");
    // One file per row of the table above, so level5 and level6 added none.
    EXPECT_EQ(Names(mFiles.Root() / "assets/texts").size(), 6u);

    // A rerun never replaces a texts file but rewrites the loaders.
    mFiles.Write("assets/scripts/levels/level1/strings.xml", "changed");
    // The two files changed here are treated differently: the new workbook text must not reach
    // assets/texts, while the stale loader must be replaced.
    mFiles.Write("assets/scripts/levels/level1/_info.txt", "stale");
    RunCreateTexts();
    EXPECT_EQ(Read("assets/texts/level1.xml"), level1);
    EXPECT_EQ(Read("assets/scripts/levels/level1/_info.txt"), "LoadStringTable(\"assets/texts/level1.xml\");");
}

TEST_F(ContentCopiesTest, OutsideDeveloperModeNothingIsCopied)
{
    SetConfigValue(SettingKeys::kCheatMode, "0");
    TLogCapture log;
    RunCreateImages();
    RunCreateTexts();
    // Comparing the whole list checks that each command reports once, under its own tag and in the
    // order of the calls.
    EXPECT_EQ(log.Matching("Developer mode is off."),
              (std::vector<std::string>{"[CreateImages] Developer mode is off.", "[CreateTexts] Developer mode is off."}));
    // The output folders themselves must be absent too: the mode is checked before anything is
    // created.
    EXPECT_FALSE(std::filesystem::exists(mFiles.Root() / "ispy_items"));
    EXPECT_FALSE(std::filesystem::exists(mFiles.Root() / "assets/texts"));
}

} // namespace
