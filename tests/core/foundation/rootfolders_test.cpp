// Root folders from the XDG environment: data, state, user-dirs.dirs and temp rules, the
// folders made at start-up, and the publisher setting with the build's default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/foundation/tflavour.h"
#include "core/foundation/trootfolders.h"
#include "core/foundation/tsettings.h"
#include "platform/win32/win32_knownfolders.h"
#include "tests/support/filesupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for its scope (null unsets) and puts the old values back.
class TEnvironment {
public:
    // An empty optional stands for a variable that did not exist, so it is unset again here.
    // Putting back an empty string instead would leave the variable defined for later tests.
    ~TEnvironment()
    {
        for (const auto& [name, value] : mSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const char* name, const char* value)
    {
        // The old value is recorded on the first Set of a name only. In the override test
        // XDG_DATA_HOME is set three times (null in SetUp, a folder, then "relative/data");
        // recording each time would restore the test's own folder.
        if (!mSaved.count(name)) {
            const char* old = std::getenv(name);
            // The value is copied into a string because the pointer from getenv may go stale once
            // setenv or unsetenv changes the environment.
            mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};

// Gives each test an empty home folder inside a temporary tree and an environment without
// overrides, so the expected paths can be written as mHome plus a fixed tail.
class RootFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHome = mTree.Path("home");
        fs::create_directories(mHome);
        mEnvironment.Set("HOME", mHome.c_str());
        // These variables may be set on the machine that runs the tests. They are removed so that
        // the built-in defaults apply until a test sets its own.
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "TMPDIR"})
            mEnvironment.Set(name, nullptr);
    }
    void TearDown() override
    {
        // The settings outlive the fixture, unlike the environment, which mEnvironment restores by
        // itself. An empty publisher counts as not set, so the next test starts from the build's
        // default.
        SetConfigValue("publisher", "");
        SetConfigValue("gamename", "");
    }

    // Members are destroyed in reverse order, so mEnvironment puts HOME back before the tree that
    // it pointed into is destroyed.
    TTempTree mTree;
    TEnvironment mEnvironment;
    std::string mHome;
};

TEST_F(RootFoldersTest, DefaultsBelowTheHomeFolder)
{
    const TFileFolders folders = ComputeRootFolders("Pub", "Game");
    EXPECT_STREQ(folders.mUser.CStr(), (mHome + "/.local/share/Pub/Game").c_str());
    EXPECT_STREQ(folders.mCommon.CStr(), (mHome + "/.local/state/Pub/Game").c_str());
    EXPECT_STREQ(folders.mDesktop.CStr(), (mHome + "/Desktop").c_str());
    EXPECT_STREQ(folders.mDocuments.CStr(), (mHome + "/Documents/Game").c_str());
    // The temp folder ends in a separator while the folders above do not, so code that appends a
    // file name has to treat them differently.
    EXPECT_STREQ(folders.mTemp.CStr(), "/tmp/");
    // User and common are made with their parents; the desktop and documents folders exist;
    // the game's documents folder waits for its first write.
    EXPECT_TRUE(fs::is_directory(folders.mUser.CStr()));
    EXPECT_TRUE(fs::is_directory(folders.mCommon.CStr()));
    EXPECT_TRUE(fs::is_directory(folders.mDesktop.CStr()));
    EXPECT_TRUE(fs::is_directory(mHome + "/Documents"));
    EXPECT_FALSE(fs::exists(folders.mDocuments.CStr()));
}

TEST_F(RootFoldersTest, EnvironmentAndUserDirsOverrideTheDefaults)
{
    const std::string data = mTree.Path("data"), state = mTree.Path("state"), config = mTree.Path("config");
    // The trailing slash is deliberate: the result must hold a single separator, data/Pub/Game and
    // not data//Pub/Game.
    mEnvironment.Set("XDG_DATA_HOME", (data + "/").c_str());
    mEnvironment.Set("XDG_STATE_HOME", state.c_str());
    mEnvironment.Set("XDG_CONFIG_HOME", config.c_str());
    mEnvironment.Set("TMPDIR", mTree.Path("tmp").c_str());
    // The file covers four rules at once: $HOME is expanded, a later line for the same key
    // replaces an earlier one, a backslash-escaped quote becomes a plain quote, and a key of no
    // interest such as XDG_MUSIC_DIR does no harm. The documents value is written as My \"Docs\"
    // and must come out as My "Docs".
    mTree.Write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                         "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                         "XDG_DOCUMENTS_DIR=\"/elsewhere/ignored\"\n"
                                         "XDG_DOCUMENTS_DIR=\"" + mTree.Path("My \\\"Docs\\\"") + "\"\n"
                                         "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    const TFileFolders folders = ComputeRootFolders("Pub", "Game");
    EXPECT_STREQ(folders.mUser.CStr(), (data + "/Pub/Game").c_str());
    EXPECT_STREQ(folders.mCommon.CStr(), (state + "/Pub/Game").c_str());
    EXPECT_STREQ(folders.mDesktop.CStr(), (mHome + "/Bureau").c_str());
    EXPECT_STREQ(folders.mDocuments.CStr(), (mTree.Path("My \"Docs\"") + "/Game").c_str());
    // TMPDIR was given without a trailing slash, and one is added to match the form of the default
    // "/tmp/".
    EXPECT_STREQ(folders.mTemp.CStr(), (mTree.Path("tmp") + "/").c_str());

    // A relative base folder is not valid and leaves the default.
    mEnvironment.Set("XDG_DATA_HOME", "relative/data");
    // The call sees the variable changed just above, so the data folder is worked out from the
    // current environment and not kept from ComputeRootFolders.
    EXPECT_EQ(GetUserDataFolderPath(), mHome + "/.local/share");
}

TEST_F(RootFoldersTest, TheSaverHasNoDocumentsFolderAndMakesNone)
{
    // The flavour has to be in force before FindRootFolders runs, since that call takes no
    // arguments: it reads the names from the settings and the documents rule from the flavour.
    TFlavourScope saver(&TFlavour::ScreenSaver());
    SetConfigValue("publisher", "Ashgrove");
    SetConfigValue("gamename", "ScreenSaver");
    const TFileFolders folders = FindRootFolders();
    EXPECT_STREQ(folders.mUser.CStr(), (mHome + "/.local/share/Ashgrove/ScreenSaver").c_str());
    EXPECT_STREQ(folders.mCommon.CStr(), (mHome + "/.local/state/Ashgrove/ScreenSaver").c_str());
    EXPECT_STREQ(folders.mDesktop.CStr(), (mHome + "/Desktop").c_str());
    EXPECT_STREQ(folders.mTemp.CStr(), "/tmp/") << "the system's temporary folder, as in the game";
    EXPECT_TRUE(folders.mDocuments.IsEmpty());
    // Even the parent Documents folder must stay absent, whereas the game's run creates it.
    EXPECT_FALSE(fs::exists(mHome + "/Documents"));
}

TEST_F(RootFoldersTest, AnEmptyGameNameEndsInASeparator)
{
    const TFileFolders folders = ComputeRootFolders("Pub", "");
    // An empty game name still gets its separator, giving "Pub/" and not "Pub". The rejected game
    // names further down rely on the same form.
    EXPECT_STREQ(folders.mUser.CStr(), (mHome + "/.local/share/Pub/").c_str());
    EXPECT_STREQ(folders.mDocuments.CStr(), (mHome + "/Documents/").c_str());
}

TEST_F(RootFoldersTest, ThePublisherSettingWinsOverTheBuildDefault)
{
    SetConfigValue("gamename", "Wisp");
    // An empty setting is treated like a missing one, so the path falls back to
    // WISP_PUBLISHER_NAME and does not lose its publisher level.
    SetConfigValue("publisher", "");
    EXPECT_STREQ(FindRootFolders().mUser.CStr(),
                 (mHome + "/.local/share/" + WISP_PUBLISHER_NAME + "/Wisp").c_str());
    SetConfigValue("publisher", "Other House");
    EXPECT_STREQ(FindRootFolders().mUser.CStr(), (mHome + "/.local/share/Other House/Wisp").c_str());
}

TEST_F(RootFoldersTest, SettingsThatAreNoFolderNameAreIgnoredWithALogLine)
{
    struct Case {
        const char* mPublisher;
        const char* mGameName;
        std::string mUser;  // below the data folder
        bool mLogged;
    };
    const std::string publisher = WISP_PUBLISHER_NAME;
    // A rejected game name becomes empty, which leaves "Pub/", while a rejected publisher is
    // replaced by the build's default. Separators of either kind and the whole names "." and ".."
    // are refused; dots and spaces inside a name, as in "Wisp 2 .x", are kept and log nothing.
    const Case cases[] = {
        {"Pub", "../../escape", "Pub/", true},
        {"Pub", "a/b", "Pub/", true},
        {"Pub", "a\\b", "Pub/", true},
        {"Pub", "..", "Pub/", true},
        {"Pub", ".", "Pub/", true},
        {"../..", "Wisp", publisher + "/Wisp", true},
        {"/etc", "Wisp", publisher + "/Wisp", true},
        {"Pub.Studio", "Wisp 2 .x", "Pub.Studio/Wisp 2 .x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mPublisher) + " / " + c.mGameName);
        SetConfigValue("publisher", c.mPublisher);
        SetConfigValue("gamename", c.mGameName);
        // Each case has its own capture, so a line logged for one case cannot satisfy the check of
        // the next.
        TLogCapture log;
        EXPECT_STREQ(FindRootFolders().mUser.CStr(), (mHome + "/.local/share/" + c.mUser).c_str());
        EXPECT_EQ(log.Contains("[FindRootFolders] Ignored the "), c.mLogged);
    }
    // This is where the first case would have landed if its name had been used:
    // .local/share/Pub/../../escape resolves to .local/escape.
    EXPECT_FALSE(fs::exists(mHome + "/.local/escape"));
}

} // namespace
