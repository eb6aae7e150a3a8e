// WispvaleSaver started as its own process: preview and password end at once with exit code 0
// before the game starts; the saver runs until a close request (SIGTERM) with its log in its own
// user folder; it runs beside the game; a second saver ends while the first runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/programsupport.h"

using namespace WispTest;

namespace {

constexpr const char* kGameStarted = "[GameMain] The game's services";

class SaverProgramTest : public TProgramTest {
protected:
    fs::path SaverLog() const { return mHome / "data" / "Ashgrove" / "ScreenSaver" / "logfile.txt"; }
    fs::path GameLog() const { return mHome / "data" / WISP_PUBLISHER_NAME / "Wispvale" / "logfile.txt"; }
    bool WaitForFileText(const fs::path& file, const std::string& text, std::chrono::milliseconds limit) const
    {
        return WaitFor([&] { return ReadFile(file).find(text) != std::string::npos; }, limit);
    }
};

TEST_F(SaverProgramTest, PreviewAndPasswordEndWithCodeZeroBeforeTheGameStarts)
{
    const std::vector<std::vector<std::string>> commandLines = {{"/p", "1"}, {"/a"}, {"/p", "/c:5"}};
    for (const std::vector<std::string>& arguments : commandLines) {
        SCOPED_TRACE(arguments[0]);
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t saver = Launch("dummy", {}, "WispvaleSaver", arguments);
        const std::optional<int> code = WaitForExit(saver, 30s);
        // "/p /c:5" holds "/c": the configuration run, which a close request ends.
        if (arguments.size() == 2 && arguments[1] == "/c:5") {
            EXPECT_FALSE(code.has_value());
            ASSERT_TRUE(WaitForFileText(SaverLog(), kGameStarted, 30s));
            ASSERT_EQ(::kill(saver, SIGTERM), 0);
            EXPECT_EQ(WaitForExit(saver, 30s), std::optional<int>(0));
            continue;
        }
        ASSERT_EQ(code, std::optional<int>(0));
        EXPECT_EQ(ReadFile(SaverLog()).find(kGameStarted), std::string::npos) << ReadFile(SaverLog());
    }
}

TEST_F(SaverProgramTest, TheSaverRunsBesideTheGameWithItsOwnLogAndEndsOnSigterm)
{
    const pid_t game = Launch("dummy");
    ASSERT_TRUE(WaitForFileText(GameLog(), kGameStarted, 30s)) << "the game did not start";
    const pid_t saver = Launch("dummy", {}, "WispvaleSaver", {"/s"});
    ASSERT_TRUE(WaitForFileText(SaverLog(), kGameStarted, 30s)) << "the saver did not start beside the game";
    EXPECT_FALSE(WaitForExit(saver, 300ms).has_value());

    // A second saver brings the first one forward and ends; the first runs on.
    const pid_t second = Launch("dummy", {}, "WispvaleSaver", {"/s"});
    EXPECT_EQ(WaitForExit(second, 30s), std::optional<int>(0));
    EXPECT_FALSE(WaitForExit(saver, 100ms).has_value());

    ASSERT_EQ(::kill(saver, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(saver, 30s), std::optional<int>(0));
    EXPECT_EQ(CountOf(ReadFile(SaverLog()), "[TPlatform::Shutdown] Engine shut down; closing the log."), 1u);
    EXPECT_FALSE(WaitForExit(game, 100ms).has_value()) << "the saver's end ended the game";
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
}

} // namespace
