// Test support for the programs started as their own processes: a temporary home with the
// user's folders, the program's standard error in a file, its exit code within a limit, its log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace WispTest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class TProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHome = fs::temp_directory_path() / ("wisp_program_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mHome / "tmp");
    }
    void TearDown() override
    {
        for (pid_t child : mChildren) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(mHome, ignored);
    }

    // Starts the program with its user folders in the temporary home and its standard error in
    // stderr<n>.txt there; environment entries of overrides replace the defaults.
    pid_t Launch(const std::string& videoDriver, const std::map<std::string, std::string>& overrides = {},
                 const std::string& programName = "Wispvale", std::vector<std::string> arguments = {})
    {
        const fs::path program = (mProgramFolder.empty() ? BuildProgramFolder() : mProgramFolder) / programName;
        EXPECT_TRUE(fs::exists(program)) << program;
        std::map<std::string, std::string> settings = {
            {"SDL_VIDEODRIVER", videoDriver},
            {"HOME", (mHome / "home").string()},
            {"XDG_DATA_HOME", (mHome / "data").string()},
            {"XDG_STATE_HOME", (mHome / "state").string()},
            {"XDG_CONFIG_HOME", (mHome / "config").string()},
            // The last folder of the single-instance lock: never shared with other tests.
            {"TMPDIR", (mHome / "tmp").string()},
        };
        for (const auto& [name, value] : overrides)
            settings[name] = value;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0 && !settings.contains(text.substr(0, text.find('='))))
                environment.push_back(text);
        }
        for (const auto& [name, value] : settings)
            environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        const std::string errorFile = StderrPath(mLaunches++).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = program.string();
        std::vector<char*> argv{path.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        EXPECT_EQ(::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (child > 0)
            mChildren.push_back(child);
        return child;
    }

    static fs::path BuildProgramFolder()
    {
        return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    }

    // A program folder of the test's own, used by the next launches: the game program (a hard
    // link, else a copy: the program finds its content beside its own path) and a copy of the
    // sample content with the given files replaced, or no content at all.
    void UseOwnProgramFolder(const std::map<std::string, std::string>& replaced, bool withContent = true)
    {
        mProgramFolder = mHome / "bin";
        fs::create_directories(mProgramFolder);
        std::error_code error;
        fs::create_hard_link(BuildProgramFolder() / "Wispvale", mProgramFolder / "Wispvale", error);
        if (error)
            fs::copy_file(BuildProgramFolder() / "Wispvale", mProgramFolder / "Wispvale");
        if (!withContent)
            return;
        fs::copy(fs::canonical(BuildProgramFolder() / "assets"), mProgramFolder / "assets", fs::copy_options::recursive);
        for (const auto& [name, text] : replaced)
            std::ofstream(mProgramFolder / "assets" / name, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path StderrPath(size_t launch) const { return mHome / ("stderr" + std::to_string(launch) + ".txt"); }

    // The exit code once the child ends within the limit; nothing when it is still running.
    std::optional<int> WaitForExit(pid_t child, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                std::erase(mChildren, child);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    // The first moment the child catches SIGTERM (its handler is installed): main's first step.
    static bool WaitUntilCatchingSigterm(pid_t child, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream status(ReadFile("/proc/" + std::to_string(child) + "/status"));
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0)
                    return true;
            }
        }
        return false;
    }

    // The program's log file, empty until it exists.
    std::string LogText() const
    {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(mHome / "data", error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().filename() == "logfile.txt")
                return ReadFile(it->path());
        }
        return {};
    }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const
    {
        return WaitFor([&] { return LogText().find(text) != std::string::npos; }, limit);
    }

    fs::path mHome;
    fs::path mProgramFolder;
    std::vector<pid_t> mChildren;
    size_t mLaunches = 0;
};

} // namespace WispTest
