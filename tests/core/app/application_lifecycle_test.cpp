// Start-up and shutdown headless: the order of the steps as the log and the objects show it,
// the settings the start-up writes, the exit statistics, and a failed initialisation.
#include "tests/support/appsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/assetsupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/foundation/tassetmanager.h"
#include "core/app/tenginecore.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tloader.h"
#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/app/tstartuptrace.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tgamestate.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/script/tstringtable.h"

using namespace LF50;
using namespace WispTest;

namespace {

// What the shutdown has done when it deletes the sound manager.
struct TShutdownState {
    bool mDeleted = false;
    bool mPlatformPublished = false;
    bool mWindowManagerGone = false;
    bool mRendererGone = false;
    bool mLoaderStopped = false;
    bool mAssetsAlive = false;
    bool mPlatformStateAlive = false;
    HWND mWindow = nullptr;
    // Starts as true, the failing value, so the check passes only if the destructor really looked
    // at the window and found it hidden.
    bool mWindowShown = true;
};

// Stands in for the sound manager and takes its snapshot in the destructor, which shows how far
// the shutdown had come at that moment. It writes through a reference, so the state must outlive
// it.
class TProbeSound : public TRecordingSound {
public:
    explicit TProbeSound(TShutdownState& state) : mState(state) {}
    ~TProbeSound() override
    {
        mState.mDeleted = true;
        mState.mPlatformPublished = TPlatform::Instance() != nullptr;
        mState.mWindowManagerGone = GetWindowManager() == nullptr;
        mState.mRendererGone = TRenderer::Existing() == nullptr;
        // The loader object must still exist while its thread no longer serves. A loader that was
        // already deleted leaves the flag false.
        mState.mLoaderStopped = TLoader::Instance() != nullptr && !TLoader::Instance()->IsServing();
        mState.mAssetsAlive = GetAssetManager() != nullptr;
        mState.mPlatformStateAlive = GetPlatformState() != nullptr;
        // The style bit is read from the window itself. For a window that is already destroyed the
        // call gives 0, which also counts as not shown.
        mState.mWindowShown = (GetWindowLongW(mState.mWindow, GWL_STYLE) & WS_VISIBLE) != 0;
    }

private:
    TShutdownState& mState;
};

// What the shutdown has done when it shuts the game state's handlers down.
struct TGameStateShutdown {
    bool mShutDown = false;
    bool mDeletedAfterShutdown = false;
    bool mWindowManagerGone = false;
    bool mSoundAlive = false;
    bool mPlatformStateAlive = false;
};

// Does for the game state what the probe above does for the sound manager, but takes its snapshot
// in Shutdown, while the handler is still alive.
class TProbeHandler : public TGameStateHandler {
public:
    explicit TProbeHandler(TGameStateShutdown& state) : mState(state) {}
    // Copies the flag that Shutdown sets, so the result is true only when Shutdown ran before the
    // deletion.
    ~TProbeHandler() override { mState.mDeletedAfterShutdown = mState.mShutDown; }
    bool OnSetState(const TString&, const TString&) override { return false; }
    void Shutdown() override
    {
        mState.mShutDown = true;
        mState.mWindowManagerGone = GetWindowManager() == nullptr;
        mState.mSoundAlive = TSoundManager::Instance() != nullptr;
        mState.mPlatformStateAlive = GetPlatformState() != nullptr;
    }

private:
    TGameStateShutdown& mState;
};

// The position of the first line containing text, or -1.
long IndexOf(const std::vector<std::string>& lines, const std::string& text)
{
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps line ends as they were written, which lets a test look for "\r\n". A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string>& TracedSteps()
{
    // Static, because the trace hook is a lambda without captures and needs somewhere to reach the
    // list. The contents survive from one test to the next, hence the clear in SetUp.
    static std::vector<std::string> steps;
    return steps;
}

class ApplicationLifecycleTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        TracedSteps().clear();
        // Has to be in place before a test calls Start, or the first steps would be missed.
        SetStartupTraceHook([](const char* step) { TracedSteps().push_back(step); });
    }
    void TearDown() override
    {
        // The base class goes first, so the hook is still set if it shuts the application down.
        // The hook is removed afterwards so that it does not reach into later tests.
        TApplicationTest::TearDown();
        SetStartupTraceHook(nullptr);
    }
};

TEST_F(ApplicationLifecycleTest, InitialisationStartUpAndShutdownRunTheirStepsInOrder)
{
    ASSERT_TRUE(Start());
    const std::vector<std::string> startup = {
        "timer period", "main window", "view", "input", "engine core", "cheat mode", "memory settings", "command line",
        "random generator", "window script", "computer id", "user folders", "metrics handler", "file index",
        "string tables", "fonts", "log file", "ogg data source", "loader thread", "sound manager", "game start",
        "main loop", "publisher services",
    };
    // The complete list is compared, so a step that is added, dropped or moved fails here and must
    // be entered in the list at its new place.
    EXPECT_EQ(TracedSteps(), startup);

    // Without this the shutdown steps would be appended to those of the start-up.
    TracedSteps().clear();
    Stop();
    const std::vector<std::string> shutdown = {
        "shutdown: window manager", "shutdown: game state", "shutdown: tasks", "shutdown: loader thread", "shutdown: renderer",
        "shutdown: sound manager", "shutdown: string tables", "shutdown: asset manager", "shutdown: platform state",
        "shutdown: exit statistics", "shutdown: settings", "shutdown: file index",
    };
    EXPECT_EQ(TracedSteps(), shutdown);
}

TEST_F(ApplicationLifecycleTest, StartUpWritesItsSettingsAndLoadsTheUserStringTables)
{
    // Values of the settings file that the start-up overwrites.
    SetConfigValue(SettingKeys::kMemoryMax, "1");
    SetConfigValue(SettingKeys::kVirtualVram, "2");
    // This name decides the user folder that the tables below are read from, yet by the end of the
    // start-up the setting holds the product name. The folder must therefore be chosen before the
    // setting is overwritten.
    SetConfigValue(SettingKeys::kGameName, "from the file");
    // String-table files of the user folder (publisher folder, game name "from the file").
    const auto row = [](const std::string& label) {
        return "<Row><Cell><Data>" + label + "</Data></Cell><Cell><Data>Some text</Data></Cell></Row>";
    };
    mHome.Write(std::string("data/") + WISP_PUBLISHER_NAME + "/from the file/strings_more.xml", row("more"));
    mHome.Write(std::string("data/") + WISP_PUBLISHER_NAME + "/from the file/other.xml", row("other"));
    LogLine("[ApplicationLifecycleTest] logged before the log file opens");
    // The address contains a second '=', so an option must be split at its first one. The bare
    // word after it must not become part of the address, and an option may start with one dash or
    // two.
    ASSERT_TRUE(Start(TGameScript(), "-url=http://example.test/a?b=1 second --stringtest"));

    const std::string versionLine = std::string(WISP_PRODUCT_NAME) + ", version " + WISP_PRODUCT_VERSION + ".";
    TStringTable* table = TPlatform::Instance()->GetStringTables();
    ASSERT_NE(table, nullptr);
    table->SetQuiet(true);
    // "--stringtest" crosses out every text found.
    EXPECT_STREQ(table->GetText("more").CStr(), "xxxx xxxx") << "files named string... are string tables";
    // A label that is in no table gives "#####", which shows that the second file was not read
    // although it lies in the same folder.
    EXPECT_STREQ(table->GetText("other").CStr(), "#####") << "only files named string... are string tables";

    EXPECT_EQ(GetConfigValue(SettingKeys::kMemoryMax, "").CStr(), std::string("536870912"));
    EXPECT_EQ(GetConfigValue(SettingKeys::kVirtualVram, "").CStr(), std::string("54525952"));
    EXPECT_EQ(GetConfigValue(SettingKeys::kGameName, "").CStr(), std::string(WISP_PRODUCT_NAME));
    EXPECT_EQ(GetConfigValue(SettingKeys::kVersion, "").CStr(), std::string(WISP_PRODUCT_VERSION));
    EXPECT_EQ(GetConfigValue(SettingKeys::kDownloadUrl, "-").CStr(), std::string("http://example.test/a?b=1"));
    EXPECT_TRUE(GetConfigBool(SettingKeys::kStringTest));
    EXPECT_TRUE(TSettingsStore::Instance().Contains(SettingKeys::kComputerId));
    EXPECT_EQ(GetConfigValue(SettingKeys::kCheatMode, "").CStr(), std::string("0"));

    // Lines logged before the log file opened were written when it did.
    FlushLogFile();
    const std::string logFile = FileText((GetPlatformState()->GetUserFolder() + "/logfile.txt").CStr());
    EXPECT_NE(logFile.find("[ApplicationLifecycleTest] logged before the log file opens"), std::string::npos);
    EXPECT_NE(logFile.find(versionLine + "\r\n"), std::string::npos);

    ASSERT_NE(TPlatform::Instance(), nullptr);
    ASSERT_NE(GetWindowManager(), nullptr);
    EXPECT_NE(GetWindowManager()->GetScript(), nullptr);
    EXPECT_NE(GetWindowManager()->GetScreen(), nullptr);
    ASSERT_NE(TLoader::Instance(), nullptr);
    // The loader's thread starts serving in its own time, so this waits for it where a single
    // check could come too early.
    EXPECT_TRUE(WispTest::WaitUntil([] { return TLoader::Instance()->IsServing(); }));
}

TEST_F(ApplicationLifecycleTest, ShutdownDeletesInOrderAndLeavesNothingBehind)
{
    ASSERT_TRUE(Start());
    TShutdownState state;
    // The sound manager takes ownership of the probe, and the game state does the same with the
    // handler below. Both write into locals of this test, so Stop must run before the body
    // returns.
    TSoundManager::Install(std::make_unique<TProbeSound>(state));
    TGameStateShutdown gameState;
    ASSERT_NE(TGameState::Get(), nullptr);
    TGameState::Get()->AddHandler(std::make_unique<TProbeHandler>(gameState));
    const HWND window = mApp->GetWindow();
    // Must be set before Stop. With a null handle the style would read as 0 and the window would
    // count as hidden whatever happened.
    state.mWindow = window;
    SetConfigValue("some key", "some value");
    ClearEvents();

    Stop();
    EXPECT_TRUE(gameState.mShutDown);
    EXPECT_TRUE(gameState.mDeletedAfterShutdown);
    EXPECT_TRUE(gameState.mWindowManagerGone) << "the window script goes before the game state";
    EXPECT_TRUE(gameState.mSoundAlive) << "the game state goes before the sound manager";
    EXPECT_TRUE(gameState.mPlatformStateAlive);
    EXPECT_EQ(TGameState::Get(), nullptr);
    ASSERT_TRUE(state.mDeleted);
    EXPECT_TRUE(state.mPlatformPublished) << "the sound manager goes before the platform is unpublished";
    EXPECT_TRUE(state.mWindowManagerGone);
    EXPECT_TRUE(state.mRendererGone);
    EXPECT_TRUE(state.mLoaderStopped) << "the loader thread is joined before the sound manager goes";
    EXPECT_TRUE(state.mAssetsAlive) << "the asset manager goes after the sound manager";
    EXPECT_TRUE(state.mPlatformStateAlive);
    // The user's screen comes back before the loader thread is waited for, and putting the window
    // away tells the game nothing.
    EXPECT_FALSE(state.mWindowShown) << "the window stayed on screen while the engine shut down";
    // Hiding or destroying an active window normally brings a deactivation, which would reach the
    // game as an event. The list was cleared just before Stop, so an entry here comes from the
    // shutdown.
    EXPECT_EQ(Events(), std::vector<TSeenEvent>());

    EXPECT_EQ(TPlatform::Instance(), nullptr);
    EXPECT_EQ(GetPlatformState(), nullptr);
    EXPECT_EQ(GetAssetManager(), nullptr);
    EXPECT_EQ(TLoader::Instance(), nullptr);
    EXPECT_EQ(TDx9View::Existing(), nullptr);
    // The value was set after the start-up, so its absence shows that the shutdown emptied the
    // settings store.
    EXPECT_FALSE(TSettingsStore::Instance().Contains("some key"));
    TString name;
    EXPECT_FALSE(FileIndexNext("", name, true)) << "the file index is empty";
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ApplicationLifecycleTest, ExitStatisticsLogTheirFormAndLeaveTheMetricsFile)
{
    ASSERT_TRUE(Start());
    // Copied into a string of its own, because the platform state is gone after Stop while the
    // folder is still needed for reading.
    const std::string userFolder = GetPlatformState()->GetUserFolder().CStr();
    const std::string metrics = "Row,01.01.2024,10:00:00,5\r\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // shutdown begins.
    std::ofstream(userFolder + "/metrics.txt") << metrics;
    SetConfigValue(SettingKeys::kPostMetrics, "1");
    SetConfigValue(SettingKeys::kCvGameHandle, "lanternfield-test");
    SetConfigValue(SettingKeys::kPortalName, "portal");

    WispTest::TLogCapture log;
    Stop();
    // The search text stops at the opening quote of the version and the next check resumes at its
    // closing quote, so the version itself may change without breaking the test.
    const std::vector<std::string> posts = log.Matching("PostMetrics{ game = 'lanternfield-test', game_version = '");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].find("', game_variant = 'windows', portalname = 'portal', guid = '"), std::string::npos) << posts[0];
    EXPECT_EQ(FileText(userFolder + "/metrics.txt"), metrics);
    // The line was captured in memory but is absent from the file, because the log file is closed
    // before the statistics are logged.
    EXPECT_EQ(FileText(userFolder + "/logfile.txt").find("PostMetrics"), std::string::npos) << "the log file closed first";
}

TEST_F(ApplicationLifecycleTest, AFailedInitialisationAnswersFalseAndShutsDownWhatWasMade)
{
    // Another class of the same name makes the registration fail.
    WNDCLASSEXW other{};
    other.cbSize = sizeof(other);
    other.lpfnWndProc = DefWindowProcW;
    other.lpszClassName = kMainWindowClassName;
    // A window class name can be registered once per module, so taking it before Start makes the
    // application's own registration fail.
    ASSERT_NE(RegisterClassExW(&other), 0);
    EXPECT_FALSE(Start());
    EXPECT_EQ(mApp->GetWindow(), nullptr);
    Stop();
    EXPECT_EQ(TDx9View::Existing(), nullptr);
    // Succeeds only while the class is still registered, so it checks the shutdown, and it also
    // frees the name for later tests.
    EXPECT_TRUE(UnregisterClassW(kMainWindowClassName, nullptr)) << "the shutdown left the other class alone";
}

TEST_F(ApplicationLifecycleTest, TheViewRefusesASecondInitialisationAndKeepsItsDevice)
{
    ASSERT_TRUE(Start());
    WispTest::TLogCapture log;
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    EXPECT_FALSE(TDx9View::Instance()->Init());
    EXPECT_EQ(TDx9View::Instance()->GetDevice(), device);
    // IndexOf gives -1 when no line matches, so 0 or more means the refusal was logged.
    EXPECT_GE(IndexOf(log.Lines(), "[TDx9View::Init] Initializing D3D that already initialized!"), 0);
}

} // namespace
