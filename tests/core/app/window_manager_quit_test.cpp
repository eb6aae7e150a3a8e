// A kQuitNow message ends a headless run through the platform once its frame completes.
#include <gtest/gtest.h>

#include "core/app/tplatformimpl.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tmessage.h"
#include "tests/support/appsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Destroys the window after a number of sound updates, so a quit that never comes ends the run.
class TSafetyClose : public TRecordingSound {
public:
    explicit TSafetyClose(HWND window) : mWindow(window) { }
    void Update() override
    {
        if (++mUpdates == 20)
            PostMessageW(mWindow, WM_DESTROY, 0, 0);
    }

private:
    HWND mWindow;
};

class WindowManagerQuitTest : public TApplicationTest { };

TEST_F(WindowManagerQuitTest, QuitNowPostedToTheQueueEndsTheRun)
{
    ASSERT_TRUE(Start());
    auto* sound = static_cast<TSafetyClose*>(TSoundManager::Install(std::make_unique<TSafetyClose>(mApp->GetWindow())));
    ASSERT_NE(GetWindowManager(), nullptr);
    GetWindowManager()->PostMessage(new TMessage(TMessage::kQuitNow, "", nullptr));
    mApp->Run();
    EXPECT_LT(sound->mUpdates, 20) << "the run ended by the safety close, not by kQuitNow";
}

} // namespace
