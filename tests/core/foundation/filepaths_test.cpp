// Logical names over a temporary program folder: the start-up scan of assets/ (mixed-case
// names, a nested folder, two packs, an exclusion list) and of the user and common folders,
// resolution of every name form, folder creation for writes, the index walk and the settings
// that steer the scan.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/foundation/texclusionlist.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "tests/support/filesupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;
namespace fs = std::filesystem;

namespace {

// Registered with sizeof minus 1, so the terminating zero is not part of the content and a read
// gives exactly the 9 characters.
const char kMemoryBlock[] = "in memory";

// Each test gets a fresh tree, with the index already built and the current folder set to the
// tree's root, which acts as the program folder. The tests then look names up, or change the files
// or settings and scan again.
class FileTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file layer and the settings are global, so values left by an earlier test would
        // steer the scan below if they were not cleared first.
        ResetFileLayer();
        SetConfigValue("activex", "");
        SetConfigValue("glimmerlog", "");

        mTree.Write("assets/images/a.png", "loose-a");
        mTree.Write("assets/images/Mixed.PNG", "mixed");
        mTree.Write("assets/images/sub/b.png", "sub-b");
        mTree.Write("assets/x.png", "loose-x");
        mTree.Write("assets/CAPS.txt", "loose-caps");
        // Several entries collide on purpose. x.png and caps.txt also exist as loose files,
        // shared.txt is in both packs with different content, and Packed.PNG has capitals and a
        // backslash to be normalised. The content tells which source won.
        mTree.Write("assets/a.cvp", BuildPack({{"shared.txt", "from-a"},
                                               {"x.png", "pack-x"},
                                               {"Images\\Packed.PNG", "packed"},
                                               {"onlya.txt", "only-a"},
                                               {"caps.txt", "pack-caps"}}));
        mTree.Write("assets/b.cvp", BuildPack({{"shared.txt", "from-b"}}));
        mTree.Write("assets/excluded.png", "excluded");
        mTree.Write("assets/dropped.png", "dropped");
        mTree.Write("assets/skipdir/in.png", "in");
        mTree.Write("assets/.svn/hidden.png", "hidden");
        mTree.Write("assets/user:prefs.dat", "content hiding the player's file");
        mTree.Write("assets/::data/log.txt", "content hiding a program file");
        // The "-*" drops dropped.png, leaving excluded.png and skipdir on the list. The line feed,
        // tab, double space and carriage return between the names check that each of them
        // separates.
        mTree.Write("final.txt", "dropped.png\n-*\texcluded.png  skipdir\r\n");
        mTree.Write("data/log.txt", "log");
        mTree.Write("Docs/Read Me.TXT", "read me");
        mTree.Write("roots/user/Saves/Old.dat", "old");
        mTree.Write("roots/user/prefs.dat", "prefs");
        mTree.Write("roots/common/strings_extra.xml", "strings");
        mTree.MakeFolder("roots/desktop");
        mTree.MakeFolder("roots/docs");
        mTree.MakeFolder("roots/tmp");

        mUser = mTree.Path("roots/user");
        mCommon = mTree.Path("roots/common");
        mDesktop = mTree.Path("roots/desktop");
        // Only roots/docs exists. The last folder, game, is left out so that a test can see the
        // first write create it.
        mDocuments = mTree.Path("roots/docs/game");
        // This root alone ends in a slash. Locations are the root, a "/" and the rest of the name,
        // so temp:t.bin is expected as "tmp//t.bin", with both slashes kept.
        mTemp = mTree.Path("roots/tmp") + "/";
        // The temp folder comes before the documents folder in this call, unlike the order of the
        // assignments above. The roots must be known before the index is built, because the scan
        // covers the user and common folders too.
        SetFileFolders(mUser.c_str(), mCommon.c_str(), mDesktop.c_str(), mTemp.c_str(), mDocuments.c_str());
        SetPlatformStateExists(true);
        BuildFileIndex();
        RegisterMemoryFile("Mem\\Block.BIN", kMemoryBlock, sizeof kMemoryBlock - 1);
    }

    // Runs before the fixture's members are destroyed, so the index is dropped while the temporary
    // tree still exists.
    void TearDown() override
    {
        ResetFileLayer();
        SetConfigValue("activex", "");
        SetConfigValue("glimmerlog", "");
    }

    // Expected locations name the roots as {user}, {common}, {desktop}, {documents}, {temp}.
    std::string Expand(std::string text) const
    {
        // Only the first occurrence of each placeholder is replaced, which is enough because an
        // expected location names one root at its start. Text without a placeholder comes back
        // unchanged, including the empty text that means "does not resolve".
        const std::pair<const char*, const std::string*> roots[] = {{"{user}", &mUser},
                                                                    {"{common}", &mCommon},
                                                                    {"{desktop}", &mDesktop},
                                                                    {"{documents}", &mDocuments},
                                                                    {"{temp}", &mTemp}};
        for (const auto& [key, value] : roots)
            if (const size_t at = text.find(key); at != std::string::npos)
                text.replace(at, std::strlen(key), *value);
        return text;
    }

    // Asks the index alone, without the prefix handling of ResolvePath, so the name must already
    // be in its indexed form: lower case with "/" separators. The location is written even on a
    // miss, so check the result before using it.
    bool Indexed(const char* name, std::string* location = nullptr) const
    {
        TString found;
        const bool hit = FileIndexLookup(name, found);
        if (location)
            *location = found.CStr();
        return hit;
    }

    // The order of these members matters: mHere is built from the root of mTree, and as members
    // are destroyed in reverse, it goes before the tree does.
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    std::string mUser, mCommon, mDesktop, mDocuments, mTemp;
};

// One name with what it must resolve to. An empty location means that the name does not resolve,
// and placeholders such as {user} are expanded before the comparison.
struct TResolveCase {
    const char* mName;
    bool mMustExist;
    // The expected location; "@" and "&" stand for any pack or memory location.
    const char* mLocation;
    // The content read through the name, or null when not checked.
    const char* mContent;
};

TEST_F(FileTreeTest, ResolvesEveryNameForm)
{
    const TResolveCase cases[] = {
        // Plain names and the "assets/" prefix with either separator, in any case.
        {"images/a.png", true, "assets/images/a.png", "loose-a"},
        {"assets/images/a.png", true, "assets/images/a.png", nullptr},
        {"assets\\images\\a.png", true, "assets/images/a.png", nullptr},
        {"IMAGES/A.PNG", true, "assets/images/a.png", nullptr},
        {"images/sub/b.png", true, "assets/images/sub/b.png", "sub-b"},
        // Content with capitals in its file names is found through the index.
        {"images/mixed.png", true, "assets/images/Mixed.PNG", "mixed"},
        {"Images\\Mixed.PNG", false, "assets/images/Mixed.PNG", nullptr},
        // Packs: the later pack wins; loose files replace pack entries; entry names are
        // lower-cased with "/" separators.
        {"shared.txt", true, "@", "from-b"},
        {"onlya.txt", true, "@", "only-a"},
        {"x.png", true, "assets/x.png", "loose-x"},
        {"caps.txt", true, "assets/CAPS.txt", "loose-caps"},
        {"images/packed.png", true, "@", "packed"},
        // Memory blocks.
        {"mem/block.bin", true, "&", "in memory"},
        // A plain name resolves only to an existing file, even for a write.
        {"missing.png", false, "", nullptr},
        {"missing.png", true, "", nullptr},
        {"buffer:more", false, "", nullptr},
        // A plain name is "assets/" + name, so ".." may leave the asset tree (scripts rely on it).
        {"../data/log.txt", true, "assets/../data/log.txt", "log"},
        // The exclusion list: only names after "-*" count, and only for must-exist plain names.
        {"excluded.png", true, "", nullptr},
        {"assets/excluded.png", true, "assets/excluded.png", "excluded"},
        {"dropped.png", true, "assets/dropped.png", "dropped"},
        // "::" names are paths below the program folder, lower-cased.
        {"::data/log.txt", true, "data/log.txt", "log"},
        {"::Data/Log.TXT", true, "data/log.txt", nullptr},
        {"::Docs/Read Me.TXT", true, "Docs/Read Me.TXT", "read me"},
        {"::Docs\\Read Me.TXT", true, "Docs/Read Me.TXT", nullptr},
        {"::Docs/Read Me.TXT", false, "docs/read me.txt", nullptr},
        {"::nothere.txt", true, "", nullptr},
        {"::nothere.txt", false, "nothere.txt", nullptr},
        // Root prefixes.
        {"user:Saves/Old.dat", true, "{user}/Saves/Old.dat", "old"},
        {"user:prefs.dat", true, "{user}/prefs.dat", "prefs"},
        {"user:new/file.dat", false, "{user}/new/file.dat", nullptr},
        {"user:absent.dat", true, "", nullptr},
        {"common:strings_extra.xml", true, "{common}/strings_extra.xml", "strings"},
        {"desktop:Shot.JPG", false, "{desktop}/shot.jpg", nullptr},
        {"documents:notes.txt", false, "{documents}/notes.txt", nullptr},
        {"temp:t.bin", false, "{temp}/t.bin", nullptr},
    };
    for (const TResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + (c.mMustExist ? " (must exist)" : ""));
        const std::string location = ResolvePath(c.mName, c.mMustExist).CStr();
        const std::string expected = Expand(c.mLocation);
        // The rest of a pack or memory location depends on where the data lies, so only its first
        // character can be foretold. The content check below shows whether it leads to the right
        // bytes.
        if (expected == "@" || expected == "&") {
            EXPECT_EQ(location.substr(0, 1), expected) << location;
        } else {
            EXPECT_EQ(location, expected);
        }
        // FileExists must agree with a must-exist resolution. For excluded.png both say no,
        // although the file is on disk; for assets/excluded.png both say yes.
        if (c.mMustExist) {
            EXPECT_EQ(FileExists(c.mName), !expected.empty());
        }
        if (c.mContent) {
            EXPECT_EQ(ReadLogical(c.mName), c.mContent);
        }
    }
}

// The names in which the game and the saver differ, resolved under each flavour.
TEST_F(FileTreeTest, TheSaverResolvesOnlyReadableProgramNamesAndHasNoDocumentsRoot)
{
    // For the game this name means a file in the documents folder. The saver knows no such root,
    // so there the same text is an ordinary asset name and finds this file.
    mTree.Write("assets/documents:notes.txt", "content named like a root");
    BuildFileIndex();
    struct Case {
        const char* mName;
        bool mMustExist;
        const char* mGame;
        const char* mSaver;
    };
    // A name that need not exist shows the difference best. The game gives ::Docs/Read Me.TXT in
    // lower case, as a place to write, while the saver gives the file that is really there, with
    // its capitals, and gives nothing for ::nothere.txt.
    const Case cases[] = {
        {"::nothere.txt", false, "nothere.txt", ""},
        {"::nothere.txt", true, "", ""},
        {"::data/log.txt", false, "data/log.txt", "data/log.txt"},
        {"::Docs/Read Me.TXT", false, "docs/read me.txt", "Docs/Read Me.TXT"},
        {"documents:notes.txt", false, "{documents}/notes.txt", "assets/documents:notes.txt"},
        {"documents:other.txt", false, "{documents}/other.txt", ""},
        {"temp:t.bin", false, "{temp}/t.bin", "{temp}/t.bin"},
        {"user:new/file.dat", false, "{user}/new/file.dat", "{user}/new/file.dat"},
    };
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        TFlavourScope scope(flavour);
        // The index is rebuilt inside the flavour's scope, so that the names looked up below come
        // from a scan made under the same flavour.
        ClearFileIndex();
        BuildFileIndex();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(flavour->GetName()) + ": " + c.mName + (c.mMustExist ? " (must exist)" : ""));
            EXPECT_EQ(std::string(ResolvePath(c.mName, c.mMustExist).CStr()),
                      Expand(flavour->IsScreenSaver() ? c.mSaver : c.mGame));
        }
        EXPECT_EQ(HasRootPrefix("documents:x"), !flavour->IsScreenSaver());
        EXPECT_EQ(IsAssetName("documents:x"), flavour->IsScreenSaver());
    }
    // The saver writes nothing beside the program.
    TFlavourScope saver(&TFlavour::ScreenSaver());
    TFile beside;
    EXPECT_FALSE(beside.OpenFile("::made.txt", kFileWrite));
    EXPECT_FALSE(fs::exists(mTree.Path("made.txt")));
}

// With the third argument of OpenFile false, the name is used as it stands, relative to the
// current folder. Prefixes, packs and the index then play no part.
TEST_F(FileTreeTest, AnUnresolvedOpenTakesTheNameAsADiskPath)
{
    mTree.Write("strings.xml", "beside");
    mTree.Write("assets/strings.xml", "in the assets");
    mTree.Write("@0:0,4", "a file named like a pack entry");
    BuildFileIndex();
    struct Case {
        const char* mName;
        bool mResolve;
        const char* mContent;  // null when the open fails
    };
    // The same strings.xml gives the asset when resolved and the file beside the program when not.
    // Unresolved, user:prefs.dat and shared.txt fail because no file in the program folder has
    // such a name, and "@0:0,4" opens the file so named, not a pack entry.
    const Case cases[] = {
        {"strings.xml", true, "in the assets"},
        {"strings.xml", false, "beside"},
        {"assets/strings.xml", false, "in the assets"},
        {"user:prefs.dat", false, nullptr},
        {"shared.txt", false, nullptr},
        {"@0:0,4", false, "a file named like a pack entry"},
    };
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        TFlavourScope scope(flavour);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(flavour->GetName()) + ": " + c.mName + (c.mResolve ? "" : " (unresolved)"));
            TFile file;
            const bool opened = file.OpenFile(c.mName, kFileRead, c.mResolve);
            ASSERT_EQ(opened, c.mContent != nullptr);
            if (!opened)
                continue;
            std::string text(static_cast<size_t>(FileDataSize(&file)), '\0');
            FileDataRead(&file, text.data(), static_cast<int32_t>(text.size()));
            EXPECT_EQ(text, c.mContent);
        }
    }
}

TEST_F(FileTreeTest, NamesFromOutsideNeverReachMemoryBlocksOrPackEntries)
{
    // The location of a live block, written into a name as a script could write it.
    std::string block;
    // The real location is fetched so that some of the names below point at a block that exists.
    // An invented one might fail merely because nothing is there.
    ASSERT_TRUE(Indexed("mem/block.bin", &block));
    // The prefixes are stacked in several ways because "assets/" is stripped repeatedly and "::"
    // after it. What remains then looks exactly like a memory or pack location, and must still be
    // taken as a path on disk.
    const std::string names[] = {"assets\\::&1,8", "::&1,8", "::" + block, "assets/::" + block,
                                 "assets/assets/::" + block, "::@0:0,4", "assets\\::@0:2,100"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const bool mustExist : {false, true}) {
            const std::string location = ResolvePath(name.c_str(), mustExist).CStr();
            // Checked before any open: a memory location here would read where it points.
            ASSERT_TRUE(location.empty() || (location[0] != '&' && location[0] != '@')) << location;
        }
        EXPECT_EQ(ReadLogical(name), "<none>");
    }
    // Such a name is a file on disk like any other.
    mTree.Write("&1,8", "a file");
    EXPECT_EQ(ReadLogical("::&1,8"), "a file");
    EXPECT_TRUE(FileExists("::&1,8"));
}

TEST_F(FileTreeTest, TheScanIndexesLowerCasedNamesAndLeavesOutExcludedAndVersionControlEntries)
{
    std::string location;
    EXPECT_TRUE(Indexed("images/mixed.png", &location));
    EXPECT_EQ(location, "assets/images/Mixed.PNG");
    EXPECT_TRUE(Indexed("user:saves/old.dat", &location));
    EXPECT_EQ(location, mUser + "/Saves/Old.dat");
    EXPECT_TRUE(Indexed("common:strings_extra.xml"));
    EXPECT_TRUE(Indexed("dropped.png"));
    EXPECT_FALSE(Indexed("excluded.png"));
    EXPECT_FALSE(Indexed("skipdir/in.png")) << "an excluded folder is not scanned";
    EXPECT_FALSE(Indexed(".svn/hidden.png"));
    EXPECT_FALSE(Indexed("final.txt")) << "only the assets folder is scanned";
    // Both names also exist below assets/ with other content, so the text that is read shows which
    // of the two files was found.
    EXPECT_EQ(ReadLogical("user:prefs.dat"), "prefs") << "a loose file named like a root name is left out";
    EXPECT_EQ(ReadLogical("::data/log.txt"), "log");
}

TEST_F(FileTreeTest, FileIndexNextWalksOneFolderLevelOrTheWholeTree)
{
    // The name is both result and cursor: it starts empty, and each call replaces the name
    // returned last with the one after it. It must not be changed between calls.
    auto walk = [](const char* folder, bool includeSubfolders) {
        std::vector<std::string> names;
        TString name;
        while (FileIndexNext(folder, name, includeSubfolders))
            names.push_back(name.CStr());
        return names;
    };
    using Names = std::vector<std::string>;
    // Loose files and pack entries come in one sorted sequence: images/packed.png is from a.cvp,
    // the other two are from the disk.
    EXPECT_EQ(walk("images", false), (Names{"images/a.png", "images/mixed.png", "images/packed.png"}));
    EXPECT_EQ(walk("images", true),
              (Names{"images/a.png", "images/mixed.png", "images/packed.png", "images/sub/b.png"}));
    EXPECT_EQ(walk("user:", false), (Names{"user:prefs.dat"}));
    EXPECT_EQ(walk("common:", false), (Names{"common:strings_extra.xml"}));

    // With only these three names in the index, images/sub/b.png sorts between the two direct
    // children. The walk without subfolders has to step over it and go on to images/z.png, not
    // stop there. The size is 1 because a size of 0 would remove the name.
    ClearFileIndex();
    for (const char* name : {"images/a.png", "images/sub/b.png", "images/z.png"})
        RegisterMemoryFile(name, kMemoryBlock, 1);
    EXPECT_EQ(walk("images", false), (Names{"images/a.png", "images/z.png"}));
    EXPECT_EQ(walk("nothing", true), Names{});
}

TEST_F(FileTreeTest, WritesCreateTheMissingFoldersBelowTheirRoot)
{
    TFile save;
    // Two folder levels are missing, and the name mixes capitals and both separators. The file
    // does not exist yet, so there is no spelling on disk to follow and the whole path below the
    // root is made in lower case.
    ASSERT_TRUE(save.OpenFile("User:Saves2/Deep\\Save2.DAT", kFileWrite));
    EXPECT_TRUE(fs::is_regular_file(mUser + "/saves2/deep/save2.dat"));

    // The game's documents folder is made by its first write.
    ASSERT_FALSE(fs::exists(mDocuments));
    TFile notes;
    ASSERT_TRUE(notes.OpenFile("documents:notes.txt", kFileWrite));
    EXPECT_TRUE(fs::is_regular_file(mDocuments + "/notes.txt"));

    // Under no root, the folders are made relative to the program folder.
    TFile relative;
    ASSERT_TRUE(relative.OpenFile("::NewDir/Sub/f.txt", kFileAppend));
    EXPECT_TRUE(fs::is_regular_file(mTree.Path("newdir/sub/f.txt")));

    // A read never creates anything.
    TFile reader;
    EXPECT_FALSE(reader.OpenFile("user:nodir/x.dat", kFileRead));
    EXPECT_FALSE(fs::exists(mUser + "/nodir"));
}

// Names under a root need a look at the disk, since the cache may hold one whose file was deleted
// or not yet made. Asset names are answered from the index alone, so a file deleted after the scan
// still counts as existing.
TEST_F(FileTreeTest, ExistenceOfRootFolderFilesFollowsTheDisk)
{
    TFile written;
    ASSERT_TRUE(written.OpenFile("user:gone.dat", kFileWrite));
    FileDataClose(&written);
    EXPECT_TRUE(FileExists("user:gone.dat"));
    fs::remove(mUser + "/gone.dat");
    EXPECT_FALSE(FileExists("user:gone.dat")) << "a write open cached the name before";

    // A cached name of a file that does not exist yet is not claimed either.
    EXPECT_EQ(std::string(ResolvePath("user:later.dat", false).CStr()), mUser + "/later.dat");
    EXPECT_FALSE(FileExists("user:later.dat"));

    // Scanned files too.
    ASSERT_TRUE(FileExists("user:prefs.dat"));
    fs::remove(mUser + "/prefs.dat");
    EXPECT_FALSE(FileExists("user:prefs.dat"));

    // Asset names answer from the index without looking at the disk.
    ASSERT_TRUE(FileExists("images/a.png"));
    fs::remove(mTree.Path("assets/images/a.png"));
    EXPECT_TRUE(FileExists("images/a.png"));
}

TEST_F(FileTreeTest, RootNamesThatClimbAboveTheirRootAreRefused)
{
    struct Case {
        const char* mName;
        const char* mLocation;  // empty when refused
    };
    // What counts is whether the path rises above its root at some point, not whether it has a
    // "..". In a/../../outside/x the depth goes 1, 0, -1 and the name is refused; in a/../b.dat it
    // stays at 0 or above. A "." changes nothing, and "..x" is an ordinary folder name. Accepted
    // names keep their dots in the location.
    const Case cases[] = {
        {"user:../outside/x", ""},
        {"temp:../etc/hostname", ""},
        {"user:a/../../outside/x", ""},
        {"common:./../x", ""},
        {"desktop:..\\x", ""},
        {"documents:a/b/../../..", ""},
        {"assets/user:../outside/x", ""},
        {"user:a/../b.dat", "{user}/a/../b.dat"},
        {"user:..x/y", "{user}/..x/y"},
        {"user:a/..", "{user}/a/.."},
        {"temp:./t.bin", "{temp}/./t.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new capture for each row, so that a refusal logged for an earlier name cannot satisfy
        // the check for this one.
        TLogCapture log;
        EXPECT_EQ(std::string(ResolvePath(c.mName, false).CStr()), Expand(c.mLocation));
        EXPECT_EQ(log.Contains("[ResolvePath] Refused "), *c.mLocation == '\0');
        if (*c.mLocation == '\0') {
            TFile file;
            EXPECT_FALSE(file.OpenFile(c.mName, kFileWrite));
        }
    }
    EXPECT_FALSE(fs::exists(mTree.Path("roots/outside"))) << "a refused write creates no folder";
    TFile inside;
    // The location still contains "a/..", and a POSIX path lookup passes through a, which does not
    // exist before this open. Creating the missing folders therefore has to cover it as well.
    ASSERT_TRUE(inside.OpenFile("user:a/../b.dat", kFileWrite));
    EXPECT_TRUE(fs::is_regular_file(mUser + "/b.dat"));
}

TEST_F(FileTreeTest, RepeatedAssetPrefixesResolveInOnePass)
{
    std::string name;
    // The 20000 prefixes of 7 characters make 140000 characters. Copying the remaining text after
    // each removal would move about 1.4 billion characters per call, while a single pass touches
    // each one once. Both spellings alternate so that neither is a special case.
    for (int i = 0; i < 20000; ++i)
        name += i % 2 == 0 ? "assets/" : "Assets\\";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(std::string(ResolvePath((name + "images/a.png").c_str(), true).CStr()), "assets/images/a.png");
    EXPECT_EQ(std::string(ResolvePath((name + "user:prefs.dat").c_str(), false).CStr()), mUser + "/prefs.dat");
    EXPECT_TRUE(ResolvePath((name + "missing.png").c_str(), false).IsEmpty());
    // The limit covers all three resolutions together, and the steady clock is not affected by
    // changes to the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(FileTreeTest, AnUnsetRootResolvesToNothing)
{
    // The last two arguments, temp and documents, are empty here.
    SetFileFolders(mUser.c_str(), mCommon.c_str(), mDesktop.c_str(), "", "");
    for (const char* name : {"temp:x.bin", "documents:x.txt"}) {
        EXPECT_TRUE(ResolvePath(name, false).IsEmpty()) << name;
        TFile file;
        EXPECT_FALSE(file.OpenFile(name, kFileWrite)) << name;
    }
    // Joining an empty root with "/" and the name would give /x.bin, a file at the top of the file
    // system.
    EXPECT_FALSE(fs::exists("/x.bin"));
}

TEST_F(FileTreeTest, SettingsSteerTheScan)
{
    // "activex" = "1": the user and common folders stay out of the index.
    SetConfigValue("activex", "1");
    ClearFileIndex();
    BuildFileIndex();
    EXPECT_TRUE(Indexed("images/a.png"));
    EXPECT_FALSE(Indexed("user:prefs.dat"));
    EXPECT_FALSE(Indexed("common:strings_extra.xml"));

    // "glimmerlog": the exclusion list comes from "glimmerlog.txt".
    SetConfigValue("activex", "");
    SetConfigValue("glimmerlog", "1");
    mTree.Write("glimmerlog.txt", "x.png");
    // Parsing adds to the list already in memory, so the names read from final.txt in SetUp must
    // be emptied out first. Otherwise excluded.png would stay excluded and the check below would
    // fail.
    ParseExclusionList("-*");
    ClearFileIndex();
    BuildFileIndex();
    std::string location;
    ASSERT_TRUE(Indexed("x.png", &location));
    EXPECT_EQ(location.substr(0, 1), "@") << "the excluded loose file leaves the pack entry";
    EXPECT_TRUE(Indexed("excluded.png"));
    EXPECT_TRUE(Indexed("user:prefs.dat"));
}

TEST_F(FileTreeTest, AnExclusionListOf100000BytesOrMoreIsIgnored)
{
    for (const size_t size : {size_t{99999}, size_t{100000}}) {
        // Spaces only separate names, so both lists say the same and differ in size alone. At
        // 99999 bytes x.png is excluded and the pack entry takes its place; at 100000 the list is
        // ignored and the loose file is found.
        std::string list = "x.png";
        list.resize(size, ' ');
        mTree.Write("final.txt", list);
        // Without this, x.png would still be excluded from the first round when the second one
        // expects its list to have no effect.
        ParseExclusionList("-*");
        ClearFileIndex();
        BuildFileIndex();
        std::string location;
        Indexed("x.png", &location);
        EXPECT_EQ(location == "assets/x.png", size == 100000) << size << ": " << location;
    }
}

TEST_F(FileTreeTest, RegisteringSizeZeroRemovesAnyKindOfEntry)
{
    // One name of each kind: a loose asset, a pack entry, a memory block and a file in the user
    // folder. The pointer passed below is valid, so it is the zero size that removes the entry.
    for (const char* name : {"images/a.png", "shared.txt", "mem/block.bin", "user:prefs.dat"}) {
        ASSERT_TRUE(Indexed(name)) << name;
        RegisterMemoryFile(name, kMemoryBlock, 0);
        EXPECT_FALSE(Indexed(name)) << name;
    }
}

TEST_F(FileTreeTest, PlatformVariantsOnceThePlatformStateExists)
{
    // SetUp has declared the platform state to exist. In that case a path below assets/ is
    // returned if its file exists, while data/log.txt gives nothing although it is on disk.
    EXPECT_STREQ(ResolvePlatformVariant("assets/x.png").CStr(), "assets/x.png");
    EXPECT_STREQ(ResolvePlatformVariant("data/log.txt").CStr(), "");
    EXPECT_STREQ(ResolvePlatformVariant("assets/none.png").CStr(), "");
    // Without the platform state, a path outside assets/ is returned as well, but still only when
    // the file exists.
    SetPlatformStateExists(false);
    EXPECT_STREQ(ResolvePlatformVariant("data/log.txt").CStr(), "data/log.txt");
    EXPECT_STREQ(ResolvePlatformVariant("data/none.txt").CStr(), "");
}

TEST(ExclusionListTest, DashStarEmptiesWhatCameBefore)
{
    // The list is global and outlives a test, so it is emptied here and again at the end, where
    // leftover names would otherwise affect later scans.
    ParseExclusionList("-*");
    // The result tells whether the text contained "-*", not whether names were added: the next
    // call adds two names and returns false. That call also keeps b.png, and stores sub\d.png with
    // a "/".
    EXPECT_TRUE(ParseExclusionList("a.png -* b.png"));
    EXPECT_TRUE(FileNotExcluded("a.png"));
    EXPECT_FALSE(FileNotExcluded("b.png"));
    EXPECT_FALSE(ParseExclusionList("c.png\tsub\\d.png"));
    EXPECT_FALSE(FileNotExcluded("c.png"));
    EXPECT_FALSE(FileNotExcluded("sub/d.png"));
    EXPECT_FALSE(ParseExclusionList(""));
    EXPECT_FALSE(FileNotExcluded("b.png"));
    ParseExclusionList("-*");
}

TEST(FilePlatformHooksTest, CurrentFolderComputerIdAndPixelSnapping)
{
    EXPECT_EQ(std::string(GetCurrentFolder().CStr()), fs::current_path().string());
    EXPECT_TRUE(GetComputerId().IsEmpty());
    EXPECT_EQ(SnapToPixel(3.25f), 3.25f);
    EXPECT_TRUE(PathReadable(fs::current_path().string().c_str()));
    EXPECT_FALSE(CanAccessPath("/nonexistent/wisp", 0));
}

} // namespace
