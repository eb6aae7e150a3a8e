// Opening web addresses: only http and https reach the opener, as one argument, without a shell.
#include "tests/support/filesupport.h"
#include "tests/support/win32support.h"

#include "platform/win32/win32_text.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace WispTest;

namespace {

// Tests ShellExecuteW at two depths. The fixture swaps the step that starts the opener for a
// lambda that records each argument list and answers with mLaunchSucceeds, so these tests see what
// would be started without starting it. The last test uses no fixture and lets a real script named
// xdg-open run from a temporary directory. In both, the value ShellExecuteW returns is read as a
// number through Result.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetShellLauncher([this](const std::vector<std::string>& argv) {
            mLaunched.push_back(argv);
            return mLaunchSucceeds;
        });
    }
    // The lambda holds this, so it must be taken out before the fixture dies; the opener test
    // below also needs the real launcher.
    void TearDown() override { SetShellLauncher({}); }

    std::vector<std::vector<std::string>> mLaunched;
    bool mLaunchSucceeds = true;
};

std::intptr_t Result(HINSTANCE instance)
{
    // The handle is no real instance: as on Windows, a value above 32 means success and a lower
    // one is an error code.
    return reinterpret_cast<std::intptr_t>(instance);
}

TEST_F(ShellTest, OnlyHttpAndHttpsAddressesAreOpened)
{
    struct TCase {
        const char16_t* mTarget;
        bool mOpened;
    };
    // The scheme is matched without regard to case and needs "//" and a host after it; a space,
    // tab or line break anywhere refuses the address.
    const TCase cases[] = {
        {u"http://example.com", true},
        {u"https://example.com/path?q=1&r=%20#frag", true},
        {u"HTTPS://Example.com", true},
        {u"https://\u00FCber.example/\u2603", true},
        {u"file:///etc/passwd", false},
        {u"/etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"ftp://example.com", false},
        {u"httpx://example.com", false},
        {u"http:example.com", false},
        {u"http://", false},
        {u"http:///etc/passwd", false},
        {u"http://exa mple.com", false},
        {u"http://example.com\n--help", false},
        {u"http://example.com\t", false},
        {u"", false},
    };
    for (const TCase& c : cases) {
        mLaunched.clear();
        const HINSTANCE result = ShellExecuteW(nullptr, u"open", c.mTarget, nullptr, nullptr, SW_SHOWNORMAL);
        const std::string target = Utf16ToUtf8(c.mTarget);
        if (c.mOpened) {
            EXPECT_GT(Result(result), 32) << target;
            ASSERT_EQ(mLaunched.size(), 1u) << target;
            // The whole address is a single argument, so characters such as & and ? reach the
            // opener unchanged.
            EXPECT_EQ(mLaunched[0], (std::vector<std::string>{"xdg-open", target}));
        } else {
            EXPECT_EQ(Result(result), SE_ERR_ACCESSDENIED) << target;
            EXPECT_TRUE(mLaunched.empty()) << target;
        }
    }
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_ACCESSDENIED);
}

TEST_F(ShellTest, OtherVerbsAndParametersAreRefused)
{
    // A null verb counts as "open", and an empty parameter string counts as none.
    EXPECT_GT(Result(ShellExecuteW(nullptr, nullptr, u"https://example.com", u"", nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"edit", u"https://example.com", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_ACCESSDENIED);
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"open", u"https://example.com", u"--new-window", nullptr, SW_SHOWNORMAL)),
              SE_ERR_ACCESSDENIED);
    // Only the first call got as far as the launcher; the two refusals added nothing.
    EXPECT_EQ(mLaunched.size(), 1u);
}

TEST_F(ShellTest, AnOpenerThatCannotStartIsReported)
{
    mLaunchSucceeds = false;
    EXPECT_EQ(Result(ShellExecuteW(nullptr, u"open", u"https://example.com", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
}

// The desktop's own opener: one that ends at once with a failure (nothing can open the address)
// is reported like one that cannot start; one that succeeds, or is still busy, opened it.
TEST(ShellOpenerTest, TheOpenersExitTellsWhetherTheAddressOpened)
{
    struct TCase {
        const char* mScript;
        bool mOpened;
    };
    // The sleep is named by its full path because PATH holds only the temporary tree while the
    // scripts run.
    const TCase cases[] = {
        {"exit 3", false},
        {"exit 0", true},
        {"/bin/sleep 3", true},
    };
    TTempTree tree;
    const char* path = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = path != nullptr ? path : "";
    ::setenv("PATH", tree.Root().c_str(), 1);
    for (const TCase& c : cases) {
        tree.Write("xdg-open", std::string("#!/bin/sh\n") + c.mScript + "\n");
        // Without the execute permission the script could not be started, and the "exit 0" case
        // would fail.
        std::filesystem::permissions(tree.Path("xdg-open"), std::filesystem::perms::owner_all);
        const HINSTANCE result = ShellExecuteW(nullptr, u"open", u"https://example.com", nullptr, nullptr, SW_SHOWNORMAL);
        if (c.mOpened)
            EXPECT_GT(Result(result), 32) << c.mScript;
        else
            EXPECT_EQ(Result(result), SE_ERR_NOASSOC) << c.mScript;
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
