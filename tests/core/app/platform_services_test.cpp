// The platform state's machine services in a running application: clipboard, window title,
// opening addresses, the screen saver, the program's folder, timer and random numbers.
#include "tests/support/appsupport.h"
#include "tests/support/logsupport.h"

#include <filesystem>

#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "platform/win32/win32_sdlwindow.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs the platform's machine services against a started application and checks their answers, log
// lines and effects on the window. The fixture puts a recording launcher in place of the shell, so
// opening an address starts no program, and a test chooses through mLaunchSucceeds whether the
// launch works. Most tests call Start first, because the window and the platform state come with
// it; settings placed before Start show what start-up picks up.
class PlatformServicesTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        // The launcher captures the fixture, which is why TearDown replaces it with an empty one
        // before the fixture goes.
        SetShellLauncher([this](const std::vector<std::string>& argv) {
            mLaunched.push_back(argv);
            return mLaunchSucceeds;
        });
    }
    void TearDown() override
    {
        SetShellLauncher({});
        TApplicationTest::TearDown();
    }

    std::string Title() const { return SDL_GetWindowTitle(GetSdlWindow(mApp->GetWindow())); }

    std::vector<std::vector<std::string>> mLaunched;
    bool mLaunchSucceeds = true;
};

TEST_F(PlatformServicesTest, ClipboardTextOutsideLatin1SurvivesARoundTrip)
{
    ASSERT_TRUE(Start());
    // The text mixes two-, three- and four-byte UTF-8 sequences; the four-byte one needs a
    // surrogate pair wherever the text passes through UTF-16.
    const TString text = "Gr\xC3\xBC\xC3\x9F dich \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8F\xAE";
    ASSERT_TRUE(StringToClipboard(text));
    EXPECT_STREQ(GetClipboardText().CStr(), text.CStr());
}

TEST_F(PlatformServicesTest, TheWindowTitleComesFromTheSettingAndFollowsItsChanges)
{
    SetConfigValue(SettingKeys::kWindowTitle, "Before");
    ASSERT_TRUE(Start());
    EXPECT_EQ(Title(), "Before");
    SetConfigValue(SettingKeys::kWindowTitle, "Lantern \xE2\x98\x85");
    EXPECT_EQ(Title(), "Lantern \xE2\x98\x85");
    // This key merely begins with the title's key, so the title stays put only if keys are
    // compared whole.
    SetConfigValue("windowtitlex", "Other");
    EXPECT_EQ(Title(), "Lantern \xE2\x98\x85");
}

TEST_F(PlatformServicesTest, OpeningAnAddressMinimisesAFullScreenWindowAndOnlyWebAddressesOpen)
{
    TGameScript script;
    script.mFullScreen = true;
    ASSERT_TRUE(Start(script));
    // Nothing on the desktop can open it: the game stays on screen and says so.
    mLaunchSucceeds = false;
    {
        WispTest::TLogCapture log;
        EXPECT_FALSE(ShellOpen("https://example.test/page?x=1"));
        EXPECT_FALSE(IsIconic(mApp->GetWindow())) << "minimised for nothing";
        EXPECT_TRUE(log.Contains("[TPlatformImpl::ShellOpen] Nothing could open \"https://example.test/page?x=1\"."));
    }
    // Forgets the failed attempt, so the count below covers just the three calls that follow.
    mLaunched.clear();
    mLaunchSucceeds = true;
    EXPECT_TRUE(ShellOpen("https://example.test/page?x=1"));
    EXPECT_TRUE(IsIconic(mApp->GetWindow()));
    EXPECT_FALSE(ShellOpen("file:///etc/passwd"));
    EXPECT_FALSE(ShellOpen("https://example.test/a b"));
    // One launch for three calls: the file address and the address with a space are refused before
    // the launcher is reached.
    ASSERT_EQ(mLaunched.size(), 1u);
    EXPECT_EQ(mLaunched[0].back(), "https://example.test/page?x=1");
}

TEST_F(PlatformServicesTest, InstallingTheScreenSaverAnswersFalseWithALogLine)
{
    ASSERT_TRUE(Start());
    WispTest::TLogCapture log;
    EXPECT_FALSE(InstallScreenSaver("desktop:WispvaleSaver.scr"));
    EXPECT_TRUE(log.Contains("[TPlatformImpl::InstallScreenSaver]"));
    EXPECT_FALSE(InstallScreenSaver("nosuchroot:saver.scr")) << "a name that does not resolve";
}

TEST_F(PlatformServicesTest, TheProgramsFolderBecomesTheCurrentFolder)
{
    // Starting in the temporary folder makes the move to the program's folder visible.
    WispTest::TCurrentFolder keep(std::filesystem::temp_directory_path());
    SetCurrentFolderToProgram();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

TEST_F(PlatformServicesTest, TimerAndRandomNumbersComeFromThePlatformState)
{
    EXPECT_EQ(GetTimer(), 0) << "no platform state yet";
    // Without a platform state the lower bound comes back: 3 for the range 3 to 9.
    EXPECT_EQ(RandRange(3, 9), 3);
    ASSERT_TRUE(Start());
    EXPECT_GE(GetTimer(), 0);
    for (int i = 0; i < 200; ++i) {
        // Both ends of the integer range may occur, while RandFloat must stay below 1.
        const int32_t value = RandRange(0, 9);
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 9);
        const float unit = RandFloat();
        EXPECT_GE(unit, 0.0f);
        EXPECT_LT(unit, 1.0f);
    }
}

} // namespace
