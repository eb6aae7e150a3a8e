// The window script headless: windows built from Lua descriptions, waits on a hand-moved
// clock, queued messages and commands, deferred commands, modal dialogs and pauses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <lua.hpp>

#include "core/foundation/ttask.h"
#include "core/gui/tbutton.h"
#include "core/gui/timage.h"
#include "core/gui/tscroller.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextedit.h"
#include "core/gui/ttextscroller.h"
#include "core/gui/tzoomcontrollerwindow.h"
#include "core/gui/twindowscript.h"
#include "core/script/tluafunction.h"
#include "core/script/tmessage.h"
#include "tests/support/clocksupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Refuses to be attached, as a window whose resources failed would.
class TRefusingWindow : public TWindow {
public:
    static TWindow* Create() { return new TRefusingWindow(); }
    bool OnAttached() override { return false; }
};

// Runs a call once in its task list's update pass.
class TOnceTask : public TTask {
public:
    explicit TOnceTask(std::function<void()> call) : mCall(std::move(call)) { }
    bool IsReady(int phase) override { return phase == 0; }
    bool DoTask() override
    {
        mCall();
        return false;
    }

private:
    std::function<void()> mCall;
};

class WindowScriptTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        mScript = new TWindowScript();
        mManager->SetScript(mScript); // the task list owns it
    }

    // Runs text on the script (a returned function becomes its coroutine).
    void Run(const std::string& text) { mScript->DoLuaString(text.c_str()); }
    // Runs text on the root state directly, so that it is never handed to a waiting coroutine.
    void Exec(const std::string& text)
    {
        lua_State* L = mScript->GetOwnLuaState();
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
    }
    // The value of the Lua expression through tostring, read on the root state.
    std::string Eval(const std::string& expression)
    {
        lua_State* L = mScript->GetOwnLuaState();
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0) {
            const std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        const std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // One update pass of the task list at the clock's time.
    void Pass() { mTasks->Run(0); }
    void Post(int32_t type, const char* name) { mScript->PostMessage(new TMessage(type, name, nullptr), nullptr); }

    TManualClock mClock{1000};
    TWindowScript* mScript = nullptr;
};

TEST_F(WindowScriptTest, ADescriptionBuildsNestedWindowsUnderTheStackTop)
{
    Run("MakeDialog{ Window{ name='outer'; x=10; y=20; w=200; h=100;"
        "  Window{ name='inner'; w=50; h=40 } } }");
    TWindow* outer = mScreen->FindByName("outer");
    TWindow* inner = mScreen->FindByName("inner");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(outer->GetParent(), mScreen);
    EXPECT_EQ(inner->GetParent(), outer);
    EXPECT_EQ(outer->GetRect(), (TRect{10, 20, 210, 120}));
    EXPECT_FALSE(outer->HasFlags(TWindow::kFlagNeedsInit));
    EXPECT_FALSE(outer->HasFlags(TWindow::kFlagNeedsPostInit));
    // The size of the last window made, after its Init; the stack is back at the screen.
    EXPECT_EQ(Eval("gDialogWidth .. 'x' .. gDialogHeight"), "50x40");
    EXPECT_EQ(mScript->GetParentStack(), std::vector<TWindow*>{mScreen});

    // An unregistered type makes nothing; PopWindow never drops entry 0.
    Run("GenericCreate{ typename='NoSuchType'; name='ghost' } PopWindow() PopWindow()");
    EXPECT_EQ(mScreen->FindByName("ghost"), nullptr);
    EXPECT_EQ(mScript->GetParentStack(), std::vector<TWindow*>{mScreen});
}

TEST_F(WindowScriptTest, TypeNamesAreQuotedAndALaterCreatorReplacesTheFirst)
{
    // A name that would end a literal stays data.
    mScript->RegisterWindowType("Odd'); gHacked = true; --", &TWindow::Create);
    EXPECT_EQ(Eval("gHacked"), "nil");
    EXPECT_EQ(Eval("type(_G[\"Odd'); gHacked = true; --\"])"), "function");

    mScript->RegisterWindowType("Refusing", &TRefusingWindow::Create);
    mScript->RegisterWindowType("Refusing", &TWindow::Create);
    EXPECT_EQ(mScript->FindWindowType("Refusing"), &TWindow::Create);
}

struct TEngineType {
    const char* name;
    TWindowCreator creator;
};

const TEngineType kEngineTypes[] = {
    {"Slider", &TSlider::Create},     {"Bitmap", &TImage::Create},
    {"Button", &TButton::Create},     {"Text", &TText::Create},
    {"TextEdit", &TTextEdit::Create}, {"Window", &TWindow::Create},
    {"ZoomControllerWindow", &TZoomControllerWindow::Create},
    {"TextScroller", &TTextScroller::Create}, {"Scroller", &TScroller::Create},
};

// A script made on its own, before any window manager takes it, already builds the engine's
// window types.
TEST(WindowScriptAloneTest, TheEngineWindowTypesAreThereFromTheStart)
{
    TWindowScript script;
    lua_State* L = script.GetOwnLuaState();
    for (const TEngineType& type : kEngineTypes) {
        SCOPED_TRACE(type.name);
        EXPECT_EQ(script.FindWindowType(type.name), type.creator);
        lua_getglobal(L, type.name);
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
        lua_pop(L, 1);
    }
}

TEST_F(WindowScriptTest, EngineFunctionsDefinedByNameAreLuaGlobals)
{
    int calls = 0;
    bool last = false;
    mScript->DefineFunction("EngineCall", [&calls] { ++calls; });
    mScript->DefineBoolFunction("EngineFlag", [&last](bool on) { last = on; });
    Exec("EngineCall() EngineFlag(1)");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(last);
    EXPECT_TRUE(mScript->CallBoolFunction("EngineFlag", false));
    EXPECT_FALSE(last);
    EXPECT_TRUE(mScript->CallFunction("EngineCall"));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(mScript->CallFunction("NoSuchFunction"));
}

TEST_F(WindowScriptTest, ARefusedWindowIsReplacedByAPlainOneAndAnEmptyStackDestroys)
{
    mScript->RegisterWindowType("Refusing", &TRefusingWindow::Create);
    Run("MakeDialog{ Refusing{ name='r'; w=30; h=30; Window{ name='child' } } }");
    // The plain stand-in takes the description, so the child still has a parent.
    TWindow* standIn = mScreen->FindByName("r");
    ASSERT_NE(standIn, nullptr);
    EXPECT_STREQ(standIn->GetClassName(), "TWindow");
    EXPECT_EQ(standIn->GetWidth(), 30);
    ASSERT_NE(mScreen->FindByName("child"), nullptr);
    EXPECT_EQ(mScreen->FindByName("child")->GetParent(), standIn);

    mScript->GetParentStack().clear();
    TLogCapture log;
    Run("MakeDialog{ Window{ name='orphan' } }");
    EXPECT_TRUE(log.Contains("[TWindowScript::AddWindow] No window to attach"));
    EXPECT_EQ(mScreen->FindByName("orphan"), nullptr);
    EXPECT_TRUE(mScript->GetParentStack().empty());
}

struct TWaitCase {
    const char* name;
    const char* arguments; // of HandleGetMessage
    int32_t timeout;       // ms until it times out; -1 never
};

const TWaitCase kWaitCases[] = {
    {"NoArgument", "", -1}, {"TwoArguments", "10, 20", -1}, {"Number", "100", 100}, {"NumericString", "'250'", 250},
    {"Table", "{}", 0},
};

TEST_F(WindowScriptTest, HandleGetMessageWaitsForItsDelayOnTheTaskClock)
{
    for (const TWaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        mClock.Set(1000);
        Run(std::string("return function() gResult = 'waiting' local m, cmd = HandleGetMessage(") + c.arguments +
            ") gResult = 'timeout ' .. tostring(m and m.name) .. ' ' .. tostring(cmd) end");
        EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
        if (c.timeout > 0) {
            mClock.Set(1000 + c.timeout - 1);
            Pass();
            EXPECT_EQ(Eval("gResult"), "waiting");
        }
        mClock.Set(1000 + (c.timeout >= 0 ? c.timeout : 100000));
        Pass();
        EXPECT_EQ(Eval("gResult"), c.timeout >= 0 ? "timeout nil nil" : "waiting");
        if (c.timeout < 0) {
            Post(TMessage::kGeneric, "wake");
            EXPECT_EQ(Eval("gResult"), "timeout wake nil");
        }
    }
}

TEST_F(WindowScriptTest, MessagesAndCommandsPostedToAWaitingScriptResumeIt)
{
    Run("return function() while true do local m, c = HandleGetMessage() gLast = m.type .. ' ' .. m.name .. ' ' .. "
        "type(c) end end");
    Post(TMessage::kButtonPress, "ok");
    EXPECT_EQ(Eval("gLast"), "3 ok nil");

    // A command alone arrives with an empty kCommandOnly message.
    Exec("gCommand = function() end");
    auto command = mScript->GetGlobalFunction("gCommand");
    mScript->PostMessage(nullptr, command.get());
    EXPECT_EQ(Eval("gLast"), "8  function");
}

TEST_F(WindowScriptTest, WhatArrivesWhileTheScriptIsBusyIsQueuedAndTakenNewestFirst)
{
    Run("return function() coroutine.yield() gGot = '' for i = 1, 2 do gGot = gGot .. WaitForMessage().name end "
        "gAfter = tostring(WaitForMessage(0)) end");
    EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitRunning);
    Post(TMessage::kGeneric, "A");
    Post(TMessage::kGeneric, "B");
    // A call made while the coroutine waits elsewhere becomes a queued command.
    Run("gCommands = (gCommands or '') .. 'c'");
    EXPECT_EQ(Eval("#gMessageQueue .. ' ' .. #gCommandQueue"), "2 1");
    EXPECT_EQ(Eval("gCommands"), "nil");

    Pass();
    EXPECT_EQ(Eval("gGot"), "BA");
    // The queued command runs at the next wait that returns.
    Pass();
    Pass();
    EXPECT_EQ(Eval("gCommands"), "c");
    EXPECT_EQ(Eval("gAfter"), "nil");
}

// Engine code runs a Lua function on the stack of a coroutine that waits for messages (as the game
// runs its item hooks), and that function calls a hook through the script (as an achievement calls
// its completion callback): the hook runs at once, once, and the wait goes on as it was, a timed
// one until its time, an untimed one until its message.
TEST_F(WindowScriptTest, AHookCalledFromLuaOnAWaitingCoroutineRunsAtOnceAndTheWaitGoesOn)
{
    struct TCase {
        const char* name;
        const char* wait; // the coroutine's call
        bool timed;
    };
    const TCase cases[] = {{"Untimed", "WaitForMessage()", false}, {"Timed", "WaitForMessage(500)", true}};
    Exec("gHook = function(what) gHooked = (gHooked or '') .. what end");
    const std::unique_ptr<TLuaFunction> hook = mScript->GetGlobalFunction("gHook");
    ASSERT_NE(hook, nullptr);
    mScript->DefineFunction("CallHook", [&hook] {
        lua_pushstring(hook->GetState(), "h");
        hook->Call(1, 0);
    });
    Exec("gUse = function() CallHook() return true end");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        mClock.Set(1000);
        Exec("gHooked = nil gWaited = nil");
        Run(std::string("return function() ") + c.wait + " gWaited = 'done' end");
        ASSERT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);

        lua_State* L = mScript->GetLuaState();
        const int top = lua_gettop(L);
        lua_getglobal(L, "gUse");
        ASSERT_EQ(mScript->RunFunction(0, 2), 0);
        EXPECT_TRUE(lua_toboolean(L, top + 1));
        lua_settop(L, top);
        EXPECT_EQ(Eval("gHooked"), "h") << "the hook waits for a message";
        EXPECT_EQ(Eval("#gCommandQueue"), "0");

        mClock.Set(1020);
        Pass();
        EXPECT_EQ(Eval("gWaited"), "nil") << "the wait ended with the hook";
        EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
        if (c.timed) {
            mClock.Set(1499);
            Pass();
            EXPECT_EQ(Eval("gWaited"), "nil");
            mClock.Set(1500);
            Pass();
            EXPECT_EQ(Eval("gWaited"), "done");
        } else {
            Post(TMessage::kGeneric, "end");
            EXPECT_EQ(Eval("gWaited"), "done");
        }
        EXPECT_EQ(Eval("gHooked"), "h") << "the hook ran twice";
    }
}

// A hook the engine calls every frame with one value (the game's frame step), or with none,
// while the script waits for messages reaches the wait as it is: it runs at once with its value,
// and no closure is made for it. A nil value, or a script busy elsewhere, still goes the
// closure's way.
TEST_F(WindowScriptTest, ACallOfOneValueOrNoneIsTakenByTheWaitAsItIs)
{
    struct TCase {
        const char* name;
        const char* value; // a Lua expression; null: no argument
        bool busy;         // the coroutine waits in a plain yield, not for a message
        const char* got;
        bool allocates;
    };
    const TCase cases[] = {
        {"Number", "0.25", false, "1 0.25", false},
        {"String", "'step'", false, "1 step", false},
        {"None", nullptr, false, "0 nil", false},
        {"Nil", "nil", false, "0 nil", true},
        {"Busy", "0.25", true, "1 0.25", true},
    };
    Exec("gHook = function(...) gGot = select('#', ...) .. ' ' .. tostring((...)) end");
    lua_State* root = mScript->GetOwnLuaState();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("gGot = nil");
        // Each case's coroutine ends at the message "stop", so that the next case starts its own.
        Run(c.busy ? "return function() coroutine.yield()"
                     " repeat local m = WaitForMessage(0) until m and m.name == 'stop' end"
                   : "return function() repeat local m = WaitForMessage() until m.name == 'stop' end");
        ASSERT_TRUE(mScript->IsSuspended());
        Exec(std::string("gValue = ") + (c.value != nullptr ? c.value : "nil"));
        auto call = [&] {
            lua_State* L = mScript->GetLuaState();
            const int top = lua_gettop(L);
            lua_getglobal(L, "gHook");
            if (c.value != nullptr)
                lua_getglobal(L, "gValue");
            EXPECT_EQ(mScript->RunFunction(c.value != nullptr ? 1 : 0, 0), 0);
            if (mScript->GetLuaState() == L)
                lua_settop(L, top);
        };
        call(); // the first call may grow the coroutine's stacks
        Exec("gGot = nil");
        lua_gc(root, LUA_GCSTOP, 0);
        const int before = lua_gc(root, LUA_GCCOUNT, 0) * 1024 + lua_gc(root, LUA_GCCOUNTB, 0);
        call();
        const int after = lua_gc(root, LUA_GCCOUNT, 0) * 1024 + lua_gc(root, LUA_GCCOUNTB, 0);
        lua_gc(root, LUA_GCRESTART, 0);
        EXPECT_EQ(after != before, c.allocates) << after - before << " bytes";
        if (c.busy) {
            EXPECT_EQ(Eval("gGot"), "nil") << "queued until the script waits";
            for (int i = 0; i < 3; ++i)
                Pass();
        }
        EXPECT_EQ(Eval("gGot"), c.got);
        EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
        EXPECT_EQ(Eval("#gCommandQueue"), "0");
        Post(TMessage::kGeneric, "stop");
        EXPECT_FALSE(mScript->IsSuspended());
    }
}

TEST_F(WindowScriptTest, AnInjectedCommandRunsOnceEvenWhenTheCoroutineThenEnds)
{
    Run("return function() local m, c = HandleGetMessage() if c then c() end end");
    Run("gRuns = (gRuns or 0) + 1");
    EXPECT_EQ(Eval("gRuns"), "1");
    EXPECT_EQ(mScript->GetLuaState(), mScript->GetOwnLuaState());
}

TEST_F(WindowScriptTest, DeferredCommandsRunOutsideTheCoroutineAndResumeIt)
{
    Run("return function()"
        " gDeferredCommand = function() return coroutine.running() == nil end"
        " gOutside = coroutine.yield()"
        " gStarted = StartMovie('intro', false, false)"
        " gPlaying = IsMoviePlaying()"
        " gEmpty = StartMovie('', false, false) end");
    EXPECT_EQ(Eval("gOutside"), "true");
    EXPECT_EQ(Eval("gStarted"), "true");
    EXPECT_EQ(Eval("gPlaying"), "false");
    EXPECT_EQ(Eval("gEmpty"), "false");
    EXPECT_EQ(Eval("gDeferredCommand"), "nil");
}

TEST_F(WindowScriptTest, DoModalReturnsTheValueGivenWhenTheDialogCloses)
{
    Run("function ReadFile(file) MakeDialog{ Window{ name='dialogbody'; w=120; h=80 } } end");
    Run("return function() gResult = DoModal('dialog.lua') gDepthAfter = GetWindowDepth() end");
    EXPECT_EQ(mManager->GetModals().size(), 2u);
    EXPECT_EQ(mManager->GetTopModal()->GetWidth(), 1024); // sized to its parent, then fitted
    EXPECT_NE(mManager->GetTopModal()->FindByName("dialogbody"), nullptr);

    Run("CloseWindow(42)");
    for (int i = 0; i < 3; ++i)
        mManager->Update();
    EXPECT_EQ(Eval("gResult"), "42");
    EXPECT_EQ(Eval("gDepthAfter"), "1");
    EXPECT_EQ(Eval("gReturnValue"), "nil");
}

// The intro's movie closes its dialog from an update (its end runs OnComplete): the main loop
// waiting for that close builds the menu in the same update, so the frame drawn next shows the
// menu, never the screen left empty between the two.
TEST_F(WindowScriptTest, AModalClosedByAnUpdateLetsItsScriptGoOnBeforeTheFrameIsDrawn)
{
    Run("function ReadFile(file) MakeDialog{ Window{ name=file; w=120; h=80 } } end");
    Run("return function() DoModal('intro.lua') DoMainWindow('menu.lua') end");
    TModalWindow* intro = mManager->GetTopModal();
    ASSERT_NE(intro->FindByName("intro.lua"), nullptr);
    intro->AddTask(new TOnceTask([&] { mManager->PopModal(); }));
    mManager->Update();
    ASSERT_NE(mManager->GetTopModal(), nullptr);
    EXPECT_NE(mManager->GetTopModal()->FindByName("menu.lua"), nullptr) << "the frame after the intro shows no menu";
}

TEST_F(WindowScriptTest, AClosingButtonEndsItsDialogAndDoModalAnswersItsName)
{
    Run("function ReadFile(file) MakeDialog{ Button{ name='yes'; close=true; w=40; h=20 } } end");
    Run("return function() gResult = DoModal('ask.lua') end");
    TButton* yes = AsButton(mManager->GetTopModal()->FindByName("yes"));
    ASSERT_NE(yes, nullptr);
    TButton::DoAction(yes);
    for (int i = 0; i < 3; ++i)
        mManager->Update();
    EXPECT_EQ(Eval("gResult"), "yes");
    EXPECT_EQ(mManager->GetModals().size(), 1u);
}

TEST_F(WindowScriptTest, PauseKeepsMessagesForTheNextWaitAndMayEndOnAKey)
{
    Run("return function() Pause(100) gPaused = GetTimer() gNext = WaitForMessage().name"
        " Pause(100, true) gKeyAt = GetTimer() end");
    mClock.Set(1050);
    Post(TMessage::kGeneric, "during");
    Pass();
    EXPECT_EQ(Eval("gPaused"), "nil");
    mClock.Set(1100);
    Pass();
    EXPECT_EQ(Eval("gPaused"), "1100");
    EXPECT_EQ(Eval("gNext"), "during");

    mClock.Set(1130);
    Post(TMessage::kPressAnyKey, "key");
    EXPECT_EQ(Eval("gKeyAt"), "1130");
}

// Commands that reach a timed wait every 20 ms, as the game's per-step call does, run there and
// leave the end of the wait where it was.
TEST_F(WindowScriptTest, CommandsArrivingDuringATimedWaitLeaveItsEndWhereItWas)
{
    const struct {
        const char* mWait;
        int32_t mEnd;
    } cases[] = {
        {"WaitForMessage(300)", 1300},
        {"WaitForMessage(240, true)", 1240},
        {"Pause(100)", 1100},
        {"Pause(260, true)", 1260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWait);
        mClock.Set(1000);
        Exec("gEnded = nil gSteps = 0");
        Run(std::string("return function() ") + c.mWait + " gEnded = GetTimer() end");
        for (int step = 0; step < 50 && Eval("gEnded") == "nil"; ++step) {
            mClock.Advance(20);
            Run("gSteps = gSteps + 1");
            Pass();
        }
        EXPECT_EQ(Eval("gEnded"), std::to_string(c.mEnd));
        EXPECT_EQ(Eval("gSteps"), std::to_string((c.mEnd - 1000) / 20)) << "every command ran once";
    }
}

// A failing command, handed to the waiting script or queued while it was busy, is logged once and
// the script goes on waiting for its messages.
TEST_F(WindowScriptTest, AFailingCommandIsLoggedAndTheScriptGoesOn)
{
    Run("return function() coroutine.yield() while true do gLast = WaitForMessage().name end end");
    TLogCapture log;
    Run("error('queued command fails')");
    Pass();
    Run("error('handed command fails')");
    Post(TMessage::kGeneric, "after");
    EXPECT_EQ(Eval("gLast"), "after");
    EXPECT_EQ(log.Matching("queued command fails").size(), 1u);
    EXPECT_EQ(log.Matching("handed command fails").size(), 1u);
    EXPECT_TRUE(mScript->IsSuspended());
}

// The engine runs a Lua function on top of the stack of a coroutine that waits for messages (with
// two results, so that the call is not handed over), as a drop runs an item's use. What that
// function has the engine run in turn cannot wait for the coroutine, whose next message may be far
// off: windows built under a parent and answers are there when the engine's code goes on.
TEST_F(WindowScriptTest, ACallOnTopOfTheWaitingStackRunsWhatItLeadsToAtOnce)
{
    Run("MakeDialog{ Window{ name='scene'; w=100; h=100 } }");
    TWindow* scene = mScreen->FindByName("scene");
    ASSERT_NE(scene, nullptr);
    Exec("function Label() return 'bell' end function Use() ShowScene() return true end");
    std::string built;
    std::string label;
    mScript->DefineFunction("ShowScene", [&] {
        mManager->RunScriptWithParent(scene, "MakeDialog{ Window{ name='item'; w=10; h=10 } }");
        const TWindow* item = mScreen->FindByName("item");
        built = item == nullptr ? "nothing" : item->GetParent() == scene ? "under the scene" : "elsewhere";
        const std::unique_ptr<TLuaFunction> function = mScript->GetGlobalFunction("Label");
        lua_State* L = function->GetState();
        function->Call(0, 1);
        label = lua_isstring(L, -1) ? lua_tostring(L, -1) : "none";
        lua_pop(L, 1);
    });
    Run("return function() while true do WaitForMessage() end end");
    ASSERT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);

    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "Use");
    ASSERT_EQ(mScript->RunFunction(0, 2), 0);
    EXPECT_TRUE(lua_toboolean(L, top + 1));
    lua_settop(L, top);
    EXPECT_EQ(built, "under the scene");
    EXPECT_EQ(label, "bell");
    EXPECT_EQ(Eval("#gCommandQueue"), "0");
    EXPECT_EQ(mScript->GetParentStack(), std::vector<TWindow*>{mScreen});
    EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
    EXPECT_TRUE(mScript->IsSuspended());
}

struct TSelfDestroyCase {
    const char* name;
    const char* dialog; // the text of ReadFile for 'dlg.lua'
    bool press;         // presses the button 'bye' once the dialog waits
};

const TSelfDestroyCase kSelfDestroyCases[] = {
    {"WhileItIsBuilt", "MakeDialog{ Window{ name='body'; w=50; h=50 } } DestroyWindow('dlg.lua')", false},
    {"FromAButtonCommand",
     "MakeDialog{ Button{ name='bye'; w=40; h=20; command=function() DestroyWindow('dlg.lua') end } }", true},
};

// A dialog whose own script destroys it: the modal leaves the stack, is deleted at the manager's
// safe point, and the script that waited on it goes on. Run in a child, where a crash shows.
TEST_F(WindowScriptTest, ADialogDestroyedByItsOwnScriptLeavesTheStackCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TSelfDestroyCase& c : kSelfDestroyCases) {
        SCOPED_TRACE(c.name);
        auto body = [&]() {
            TLogCapture log;
            Run(std::string("function ReadFile(file) ") + c.dialog + " end");
            Run("return function() gResult = tostring(DoModal('dlg.lua')) gDepth = GetWindowDepth() end");
            if (c.press) {
                TButton* bye = AsButton(mManager->GetTopModal()->FindByName("bye"));
                if (bye == nullptr)
                    return false;
                TButton::DoAction(bye);
            }
            for (int i = 0; i < 4; ++i) {
                mManager->Update();
                mManager->Draw();
            }
            return Eval("gResult") == "nil" && Eval("gDepth") == "1" && mManager->GetModals().size() == 1u &&
                mManager->GetTopModal() == mScreen && mScript->GetWaitState() == TWindowScript::kWaitFinished &&
                !log.Contains("Lua error");
        };
        EXPECT_EXIT(std::_Exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
