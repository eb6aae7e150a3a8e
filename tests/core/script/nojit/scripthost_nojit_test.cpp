// The setting "nojit", read once per process (hence a test program of its own): the host's
// coroutines are plain Lua coroutines, which wait only where stock Lua can yield.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowscript.h"
#include "core/script/luacoroutine.h"
#include "core/script/tmessage.h"
#include "core/script/tscript.h"
#include "tests/support/clocksupport.h"
#include "tests/support/guisupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

int EngineWait(lua_State* L)
{
    return LuaYieldCoroutine(L, 0);
}

class NoJitScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetConfigValue(SettingKeys::kNoJit, "1"); }

    void SetUp() override
    {
        SetElapsedTimeSource([] { return 1000; });
        lua_register(mScript.GetLuaState(), "EngineWait", EngineWait);
    }
    void TearDown() override { SetElapsedTimeSource({}); }

    int Run(const char* chunk)
    {
        EXPECT_EQ(luaL_loadstring(mScript.GetLuaState(), chunk), 0);
        return mScript.RunFunction(0, 1);
    }
    std::string Global(const char* name) { return mScript.GetGlobalString(name).CStr(); }

    TScript mScript;
};

TEST_F(NoJitScriptTest, CoroutinesArePlainAndWaitFromLuaAndDirectEngineCalls)
{
    EXPECT_TRUE(TScript::IsNoJit());
    ASSERT_EQ(Run("return function() step = 'a' coroutine.yield() step = 'b' EngineWait() step = 'c' end"), 0);
    lua_State* co = mScript.GetLuaState();
    EXPECT_FALSE(LuaIsFiberCoroutine(co));
    EXPECT_TRUE(mScript.IsSuspended());
    EXPECT_EQ(Global("step"), "a");

    // A call arriving meanwhile runs on the waiting coroutine's stack and leaves it waiting.
    EXPECT_EQ(Run("deferred = 'ran' return 'result'"), 0);
    EXPECT_EQ(Global("deferred"), "ran");
    EXPECT_EQ(mScript.PopString(), TString("result"));
    EXPECT_EQ(mScript.GetLuaState(), co);

    mScript.Animate();
    EXPECT_EQ(Global("step"), "b");
    mScript.Animate();
    EXPECT_EQ(Global("step"), "c");
    EXPECT_FALSE(mScript.IsSuspended());
    EXPECT_FALSE(mScript.IsReady(0));
}

TEST_F(NoJitScriptTest, AWaitInsideAProtectedCallFailsThereAsInStockLua)
{
    ASSERT_EQ(Run("return function() local ok ok, message = pcall(coroutine.yield) okText = tostring(ok)"
                  " coroutine.yield() done = 'yes' end"), 0);
    EXPECT_EQ(Global("okText"), "false");
    EXPECT_EQ(Global("message"), "attempt to yield across metamethod/C-call boundary");
    EXPECT_TRUE(mScript.IsSuspended());
    mScript.Animate();
    EXPECT_EQ(Global("done"), "yes");
    EXPECT_FALSE(mScript.IsReady(0));
}

// The window script's waits on plain coroutines: a command that arrives during a wait and waits
// itself (a button that opens a dialog) still waits, since no protected call surrounds it.
class NoJitWindowScriptTest : public TGuiTest {
protected:
    static void SetUpTestSuite() { SetConfigValue(SettingKeys::kNoJit, "1"); }

    void SetUp() override
    {
        TGuiTest::SetUp();
        mScript = new TWindowScript();
        mManager->SetScript(mScript); // the task list owns it
    }
    std::string Global(const char* name) { return mScript->GetGlobalString(name).CStr(); }
    void Post(const char* name) { mScript->PostMessage(new TMessage(TMessage::kGeneric, name, nullptr), nullptr); }

    TManualClock mClock{1000};
    TWindowScript* mScript = nullptr;
};

TEST_F(NoJitWindowScriptTest, ACommandThatWaitsDuringAWaitStillWaits)
{
    mScript->DoLuaString("return function() while true do gOuter = WaitForMessage().name end end");
    ASSERT_FALSE(LuaIsFiberCoroutine(mScript->GetLuaState()));
    mScript->DoLuaString("gInner = 'waiting' gInner = WaitForMessage().name");
    EXPECT_EQ(Global("gInner"), "waiting");
    Post("first");
    EXPECT_EQ(Global("gInner"), "first");
    EXPECT_EQ(Global("gOuter"), "");
    Post("second");
    EXPECT_EQ(Global("gOuter"), "second");
}

} // namespace
