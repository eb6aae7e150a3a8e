// A window close that the game serves with a script that does not return: the close is pending
// while it is served, the script is stopped once the close has waited past the grace time, and
// nothing is pending or armed once the close is served.
#include "tests/support/appsupport.h"

#include <chrono>

#include "core/app/tgamehooks.h"
#include "core/script/luaclosewatch.h"
#include "core/script/tscript.h"
#include "platform/win32/win32_sdlwindow.h"
#include "platform/win32/win32_signals.h"

using namespace LF50;
using namespace WispTest;

namespace {

TScript* gLoopingScript = nullptr;
bool gCloseWasPending = false;
bool gLoopFinished = false;

// The game's answer to the close: a loop that, left alone, outlasts the grace time many times
// over, yet ends, so that a watch that fails to stop it fails the test instead of hanging it.
bool LoopOnClose(TInputEvent& event)
{
    if (event.mKind == kEventCloseRequest && gLoopingScript != nullptr) {
        gCloseWasPending = PendingCloseSince() != 0;
        gLoopingScript->DoLuaString("finished = false for i = 1, 3e10 do end finished = true");
        gLoopFinished = gLoopingScript->GetGlobalString("finished") == "true";
    }
    return true;
}

using ApplicationCloseWatchTest = TApplicationTest;

TEST_F(ApplicationCloseWatchTest, AWindowCloseServedByALoopingScriptStopsTheScript)
{
    ASSERT_TRUE(Start());
    Pump();
    TScript script;
    gLoopingScript = &script;
    SetGameHooks(TGameHooks{nullptr, LoopOnClose, nullptr, nullptr});

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
    ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
    const auto start = std::chrono::steady_clock::now();
    Pump();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    gLoopingScript = nullptr;

    EXPECT_TRUE(gCloseWasPending) << "the window close is pending while the game serves it";
    EXPECT_FALSE(gLoopFinished) << "nothing stopped the script (" << waited.count() << " ms)";
    EXPECT_GE(waited.count(), kCloseWaitMilliseconds) << "stopped before the grace time";
    EXPECT_EQ(PendingCloseSince(), 0) << "served";
    EXPECT_EQ(lua_gethook(script.GetLuaState()), nullptr) << "disarmed once served";
}

} // namespace
