// The single-instance lock: a named mutex held by one process, found by the next, which asks the
// first to bring its main window to the front.
#include "tests/support/win32support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace WispTest;

namespace {

namespace fs = std::filesystem;

// Plays both sides of a program start: one process takes a named mutex, and a later one finds the
// name taken and raises the first one's window. Lock files go to the folder named by
// XDG_RUNTIME_DIR, so each test points that variable at a private folder and restores it
// afterwards. This keeps the tests apart from a running program and from each other. The second
// instance is a forked child that reports through its exit status.
class InstanceTest : public Win32WindowTest {
protected:
    void SetUp() override
    {
        Win32WindowTest::SetUp();
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        // Copied, because the pointer from getenv may no longer be valid once setenv changes the
        // variable.
        mPreviousRuntime = previous ? previous : "";
        // Tells an unset variable from an empty one, so that TearDown can restore either.
        mHadRuntime = previous != nullptr;
        mFolder = fs::temp_directory_path() / ("wisp-instance-test-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        ::setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
    }

    void TearDown() override
    {
        if (mHadRuntime)
            ::setenv("XDG_RUNTIME_DIR", mPreviousRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // With an error code, a failed removal does not throw and the base TearDown still runs.
        std::error_code error;
        fs::remove_all(mFolder, error);
        Win32WindowTest::TearDown();
    }

    fs::path mFolder;
    std::string mPreviousRuntime;
    bool mHadRuntime = false;
};

constexpr char16_t kName[] = u"{5B0F0A62-1C0B-4F7E-9E47-3F1D8C2A9B10}Wispvale";

TEST_F(InstanceTest, TheFirstHolderOwnsTheLockUntilItsHandleCloses)
{
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(first)); // ownership was given up; the lock stays
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // Asks for ownership too, but an existing name yields just a handle: the last error tells the
    // caller, and releasing fails.
    HANDLE second = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_TRUE(CloseHandle(second));

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(CloseHandle(first));
    // Both earlier handles are closed, so the name is free and this call creates it anew.
    HANDLE third = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(third);
}

TEST_F(InstanceTest, NamesStayInsideTheLockFolder)
{
    // Taken as a path, the name would climb two levels above the lock folder, which is where the
    // "escape" check below looks.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"../../escape/attempt");
    ASSERT_NE(mutex, nullptr);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(mFolder)) {
        EXPECT_EQ(entry.path().parent_path(), mFolder);
        ++files;
    }
    EXPECT_GE(files, 1);
    EXPECT_FALSE(fs::exists(mFolder.parent_path().parent_path() / "escape"));
    CloseHandle(mutex);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(InstanceTest, ASecondProcessBringsTheFirstToTheFront)
{
    HANDLE lock = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    // Gives up ownership but keeps the handle open, and the open handle is what the child runs
    // into.
    ReleaseMutex(lock);
    ShowWindow(mWindow, SW_MINIMIZE);
    PumpMessages();
    RecordedMessages().clear();

    // The second instance: the steps of a program start that finds the lock taken.
    const pid_t child = ::fork();
    // A negative result means that no child exists and there would be nothing to wait for.
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither runs the remaining tests nor the parent's
    // cleanup.
    if (child == 0) {
        HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
        // Stays 1 unless each step succeeds: name taken, window found, raised and no longer
        // minimized.
        int status = 1;
        if (mine && GetLastError() == ERROR_ALREADY_EXISTS) {
            HWND other = FindWindowW(u"AshgroveSDKWinClass", nullptr);
            if (other && SetForegroundWindow(other) && !IsIconic(other))
                status = 0;
            CloseHandle(mine);
        }
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The parent takes in the child's request here, on its own side, before its window state is
    // checked.
    PumpMessages();
    EXPECT_FALSE(IsIconic(mWindow));
    EXPECT_EQ(GetForegroundWindow(), mWindow);
    EXPECT_FALSE(RecordedOf(WM_ACTIVATE).empty());
    CloseHandle(lock);
}

// The fixture's window exists in this process, yet the search does not return it: a window of the
// caller's own is not another instance.
TEST_F(InstanceTest, WithoutAnotherInstanceThereIsNoForeignWindow)
{
    EXPECT_EQ(FindWindowW(u"AshgroveSDKWinClass", nullptr), nullptr);
}

} // namespace
