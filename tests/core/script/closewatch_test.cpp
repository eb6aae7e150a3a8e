// The close watch: a script is stopped only once a close request has waited for the main thread
// longer than the grace time, in the host's own state and in a coroutine, and runs freely again
// when no close is pending.
#include <gtest/gtest.h>

#include <string>

#include "core/script/luaclosewatch.h"
#include "platform/win32/win32_signals.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr const char* kLongLoop = "for i = 1, 200000 do end finished = true";

class CloseWatchTest : public TScriptHostTest {
protected:
    void TearDown() override
    {
        ClearPendingClose();
        LuaCloseWatchStep(MonotonicMilliseconds());
        TScriptHostTest::TearDown();
    }

    // Runs the long loop in the host's state; true when it ran to its end.
    bool LoopFinishes()
    {
        Eval("finished = false");
        mScript->DoLuaString(kLongLoop);
        lua_settop(Root(), 0);
        return Eval("return finished") == "true";
    }
};

TEST_F(CloseWatchTest, TheHookIsArmedOnlyOnceAPendingCloseHasWaitedPastTheGraceTime)
{
    const int64_t now = MonotonicMilliseconds();
    EXPECT_FALSE(LuaCloseWatchStep(now + 10 * kCloseWaitMilliseconds)) << "no close is pending";
    EXPECT_EQ(lua_gethook(Root()), nullptr);
    EXPECT_TRUE(LoopFinishes());

    NoteCloseRequested();
    const int64_t since = PendingCloseSince();
    ASSERT_NE(since, 0);
    EXPECT_FALSE(LuaCloseWatchStep(since + kCloseWaitMilliseconds)) << "still within the grace time";
    EXPECT_TRUE(LoopFinishes());

    ASSERT_TRUE(LuaCloseWatchStep(since + kCloseWaitMilliseconds + 1));
    EXPECT_FALSE(LoopFinishes());
    const std::string log = ::testing::PrintToString(Lines());
    EXPECT_NE(log.find(kCloseInterruptMessage), std::string::npos) << log;
    EXPECT_NE(log.find("[LuaCloseWatchStep]"), std::string::npos) << log;

    // Served: the next look disarms, and scripts run to their end again.
    ClearPendingClose();
    EXPECT_FALSE(LuaCloseWatchStep(since + 2 * kCloseWaitMilliseconds));
    EXPECT_EQ(lua_gethook(Root()), nullptr);
    EXPECT_TRUE(LoopFinishes());
}

TEST_F(CloseWatchTest, ALoopThatCatchesTheErrorIsStoppedOnceTheCloseHasWaitedTwiceTheGraceTime)
{
    Eval("finished = false");
    NoteCloseRequested();
    ASSERT_TRUE(LuaCloseWatchStep(PendingCloseSince() + 2 * kCloseWaitMilliseconds + 1));
    // Caught once, the error would let the loop run to its end.
    mScript->DoLuaString("for j = 1, 20000 do pcall(function() for i = 1, 100 do end end) end finished = true");
    lua_settop(Root(), 0);
    ClearPendingClose();
    LuaCloseWatchStep(MonotonicMilliseconds());
    EXPECT_EQ(lua_gethook(Root()), nullptr);
    EXPECT_EQ(Eval("return finished"), "false");
    EXPECT_TRUE(LoopFinishes());
}

TEST_F(CloseWatchTest, ACoroutineOfTheScriptOrOfTheLibraryIsStoppedToo)
{
    struct Case {
        const char* mName;
        const char* mText;
    };
    const Case cases[] = {
        {"the host's coroutine", "return function() coroutine.yield() for i = 1, 200000 do end finished = true end"},
        {"a coroutine the script resumes",
         "local co = coroutine.create(function() coroutine.yield() for i = 1, 200000 do end finished = true end) "
         "coroutine.resume(co) "
         "return function() coroutine.yield() local ok, message = coroutine.resume(co) failure = message end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Eval("finished = false failure = nil");
        mScript->DoLuaString(c.mText);
        ASSERT_TRUE(mScript->IsSuspended());
        NoteCloseRequested();
        ASSERT_TRUE(LuaCloseWatchStep(PendingCloseSince() + kCloseWaitMilliseconds + 1));
        Pass();
        EXPECT_EQ(Eval("return finished"), "false");
        ClearPendingClose();
        LuaCloseWatchStep(MonotonicMilliseconds());
        Pass();
        Lines();
    }
    EXPECT_NE(Eval("return failure").find(kCloseInterruptMessage), std::string::npos);
}

} // namespace
