// What follows a settings change (the cheat-mode switch), the settings loader, and the
// post-settings file that decides whether exit statistics may be posted.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "core/foundation/tcheatmode.h"
#include "core/foundation/tconfigfile.h"
#include "core/app/texitstatistics.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tthreadregistry.h"
#include "tests/support/filesupport.h"

using namespace LF50;
namespace fs = std::filesystem;

namespace {

// Checks how settings drive two decisions: whether cheat mode is on, and whether exit statistics
// may be posted. Tests write keys through SetConfigValue, a settings file or a post-settings file,
// then read the outcome back. All of them share the process-wide settings store, so this base
// fixture empties it before and after each test, and the derived fixtures call its SetUp first and
// its TearDown last around their own folders and files.
class SettingsHooksTest : public ::testing::Test {
protected:
    void SetUp() override { TSettingsStore::Instance().Clear(); }
    void TearDown() override { TSettingsStore::Instance().Clear(); }

    // The fallback text keeps a switch that was never written apart from one that was written as
    // "0".
    static std::string CheatMode() { return GetConfigValue(SettingKeys::kCheatMode, "<unset>").CStr(); }
};

TEST_F(SettingsHooksTest, CheatModeFollowsEachOfItsThreeInputs)
{
    struct Step {
        const char* mKey;
        const char* mValue;
        const char* mCheatMode;
    };
    // The steps build on each other, since the store is not cleared between them. After the third,
    // code and computer id are both "K3Y" and the encryption key is not empty, so the switch is
    // "1"; the fourth changes the id to "other" and gives "0"; the fifth sets the code to "other"
    // as well and gives "1" again. An empty encryption key or an empty code turns it off.
    const Step steps[] = {
        {"cheatcode", "K3Y", "0"},                   // no key yet
        {SettingKeys::kEncryptionKey, "abcdefghIJKL", "0"}, // the code is not the computer id
        {SettingKeys::kComputerId, "K3Y", "1"},
        {SettingKeys::kComputerId, "other", "0"},
        {"cheatcode", "other", "1"},
        {SettingKeys::kEncryptionKey, "", "0"},
        {SettingKeys::kEncryptionKey, "k", "1"},
        {"cheatcode", "", "0"},
    };
    for (const Step& step : steps) {
        SetConfigValue(step.mKey, step.mValue);
        EXPECT_EQ(CheatMode(), step.mCheatMode) << step.mKey << " = '" << step.mValue << "'";
    }
    // Other keys leave the switch alone.
    TSettingsStore::Instance().Set(SettingKeys::kCheatMode, "x");
    // The cheat code is empty by now, so any recalculation would replace the marker "x" with "0",
    // as the direct call below does.
    SetConfigValue("windowtitle", "K3Y");
    EXPECT_EQ(CheatMode(), "x");
    UpdateCheatMode();
    EXPECT_EQ(CheatMode(), "0");
}

// The settings file beside the test program, removed at the end.
class ConfigFileTest : public SettingsHooksTest {
protected:
    void SetUp() override
    {
        SettingsHooksTest::SetUp();
        mProgramFolder = fs::read_symlink("/proc/self/exe").parent_path();
        fs::create_directories(mProgramFolder / "assets");
    }
    void TearDown() override
    {
        // The error-code overload keeps a failed removal from throwing; the folder goes only if it
        // is empty, so other files in it survive.
        std::error_code ignored;
        fs::remove(File(), ignored);
        fs::remove(mProgramFolder / "assets", ignored);
        SettingsHooksTest::TearDown();
    }
    fs::path File() const { return mProgramFolder / "assets" / "settings.xml"; }
    // The ASSERT leaves this helper only: a test whose file could not be opened fails but still
    // runs on.
    void Write(const std::string& text) const
    {
        FILE* file = std::fopen(File().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    fs::path mProgramFolder;
    // Puts the test in another folder before SetUp runs, so the check on the current folder shows
    // that LoadConfigFile itself moved to the program's folder.
    WispTest::TCurrentFolder mKeepFolder{fs::temp_directory_path()};
};

TEST_F(ConfigFileTest, LoadsTheFileBesideTheProgramOnlyWhenItCanBeRead)
{
    // Code and computer id are both "abc" and the key is not empty, so reading this file must end
    // with cheat mode "1".
    Write("<?xml version=\"1.0\"?>\n<settings>\n"
          "  <windowtitle>From the file</windowtitle>\n"
          "  <cheatcode>abc</cheatcode><encryptionkey>key</encryptionkey><computerid>abc</computerid>\n"
          "  <nojit/>\n</settings>\n");
    LoadConfigFile();
    EXPECT_EQ(fs::current_path(), mProgramFolder);
    EXPECT_TRUE(TThreadRegistry::Instance().IsMainThread());
    EXPECT_STREQ(GetConfigValue(SettingKeys::kWindowTitle, "").CStr(), "From the file");
    // An empty element is stored as an empty value; the fallback "-" would come back if the key
    // were missing.
    EXPECT_STREQ(GetConfigValue(SettingKeys::kNoJit, "-").CStr(), "");
    EXPECT_EQ(CheatMode(), "1");

    // A missing or malformed file leaves the store as it was. (One test: the file beside the
    // program is shared by every test process.)
    TSettingsStore::Instance().Clear();
    TSettingsStore::Instance().Set(SettingKeys::kCheatMode, "unchanged");
    // The title is not an input of the cheat-mode switch, so "unchanged" survives this call.
    SetConfigValue(SettingKeys::kWindowTitle, "Before");
    fs::remove(File());
    LoadConfigFile();
    // The title element is complete and only the later nojit element is left open, so keeping
    // "Before" shows that a malformed file is not applied in part.
    Write("<settings><windowtitle>After</windowtitle><nojit>1</settings>");
    LoadConfigFile();
    EXPECT_STREQ(GetConfigValue(SettingKeys::kWindowTitle, "").CStr(), "Before");
    EXPECT_FALSE(TSettingsStore::Instance().Contains(SettingKeys::kNoJit));
    EXPECT_EQ(CheatMode(), "unchanged") << "the switch runs only for a file that was read";
}

// The user folder in a temporary tree.
class PostMetricsTest : public SettingsHooksTest {
protected:
    void SetUp() override
    {
        SettingsHooksTest::SetUp();
        // Only the user folder is given, because that is where the post-settings file is looked
        // up.
        SetFileFolders(mTree.Path("user").c_str(), "", "", "", "");
        mTree.MakeFolder("user");
    }
    void TearDown() override
    {
        // Comes before the temporary tree is destroyed with the fixture, so no later test is left
        // pointing at a deleted folder.
        WispTest::ResetFileLayer();
        SettingsHooksTest::TearDown();
    }

    void WriteUntil(const std::string& until) const
    {
        mTree.Write("user/postsettings.xml",
                    "<postsettings><disablepostmetrics until=\"" + until + "\"/></postsettings>");
    }

    // Today's local date moved by days, as YYYYMMDD.
    static std::string Date(int days)
    {
        const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
        std::tm local{};
        localtime_r(&when, &local);
        // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 gives 20240000 +
        // 300 + 5 = 20240305.
        return std::to_string((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
    }

    WispTest::TTempTree mTree;
};

TEST_F(PostMetricsTest, ThePostSettingsFileDisablesPostingForGoodOrUntilADate)
{
    EXPECT_FALSE(PostMetricsDisabled()) << "no file";
    struct Case {
        std::string mUntil;
        bool mDisabled;
    };
    // The value "-1" disables for good, and a date disables while it lies ahead; today's date no
    // longer does. Two days ahead, not one, stays in the future even if midnight passes during the
    // test. Zero and text that is no number leave posting enabled.
    const Case cases[] = {
        {"-1", true}, {Date(2), true}, {Date(0), false}, {"20140101", false}, {"0", false}, {"soon", false},
    };
    for (const Case& c : cases) {
        WriteUntil(c.mUntil);
        EXPECT_EQ(PostMetricsDisabled(), c.mDisabled) << "until " << c.mUntil;
    }
    mTree.Write("user/postsettings.xml", "<postsettings><disablepostmetrics/></postsettings>");
    EXPECT_FALSE(PostMetricsDisabled()) << "no attribute";
    // The same "-1" disables posting in a well-formed file, so the answer here rests on the
    // unclosed root element alone.
    mTree.Write("user/postsettings.xml", "<postsettings><disablepostmetrics until=\"-1\">");
    EXPECT_FALSE(PostMetricsDisabled()) << "malformed";
}

TEST_F(PostMetricsTest, PostingNeedsTheSettingAndNoDisablingFile)
{
    // SetUp emptied the store, so the setting is absent and posting is refused.
    EXPECT_FALSE(CheckPostMetrics(false));
    SetConfigValue(SettingKeys::kPostMetrics, "1");
    EXPECT_TRUE(CheckPostMetrics(false));
    EXPECT_TRUE(CheckPostMetrics(true));
    // The setting is still "1", so the file outweighs it, whichever flag is passed.
    WriteUntil("-1");
    EXPECT_FALSE(CheckPostMetrics(false));
    EXPECT_FALSE(CheckPostMetrics(true));
}

} // namespace
