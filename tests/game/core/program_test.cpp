// The game program started headless as its own process: it starts, keeps running until a close
// request (SIGTERM) and then shuts down with exit code 0; a program that cannot open its window
// ends with a non-zero code.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class GameProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHome = fs::temp_directory_path() / ("wisp_program_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mHome);
    }
    void TearDown() override
    {
        if (mChild > 0) {
            ::kill(mChild, SIGKILL);
            ::waitpid(mChild, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(mHome, ignored);
    }

    // Starts the program with its user folders in the temporary home.
    void Launch(const std::string& videoDriver)
    {
        const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "Wispvale";
        ASSERT_TRUE(fs::exists(program)) << program;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("SDL_VIDEODRIVER=", 0) != 0 && text.rfind("HOME=", 0) != 0 && text.rfind("XDG_", 0) != 0)
                environment.push_back(text);
        }
        environment.push_back("SDL_VIDEODRIVER=" + videoDriver);
        environment.push_back("HOME=" + (mHome / "home").string());
        environment.push_back("XDG_DATA_HOME=" + (mHome / "data").string());
        environment.push_back("XDG_STATE_HOME=" + (mHome / "state").string());
        environment.push_back("XDG_CONFIG_HOME=" + (mHome / "config").string());
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&mChild, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }

    // The exit code once the program ends within the limit; nothing when it is still running.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            const pid_t done = ::waitpid(mChild, &status, WNOHANG);
            if (done == mChild) {
                mChild = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    // The program's log file, empty until it exists.
    std::string LogText() const
    {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(mHome / "data", error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().filename() == "logfile.txt") {
                std::ifstream in(it->path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return {};
    }

    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (LogText().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    fs::path mHome;
    pid_t mChild = -1;
};

TEST_F(GameProgramTest, RunsUntilACloseRequestThenShutsDownWithExitCodeZero)
{
    Launch("dummy");
    ASSERT_TRUE(WaitForLog("[GameMain]", 30s)) << "the start-up did not reach the game";
    EXPECT_FALSE(WaitForExit(300ms).has_value()) << "the main loop keeps the program running";
    ASSERT_EQ(::kill(mChild, SIGTERM), 0);
    const std::optional<int> code = WaitForExit(30s);
    ASSERT_TRUE(code.has_value()) << "no exit after the close request";
    EXPECT_EQ(*code, 0);
}

TEST_F(GameProgramTest, AProgramThatCannotOpenItsWindowEndsWithANonZeroCode)
{
    Launch("no-such-video-driver");
    const std::optional<int> code = WaitForExit(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
}

} // namespace
