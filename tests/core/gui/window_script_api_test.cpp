// The GUI Lua API and the GUI library, called from Lua on a window script over a headless window
// manager: a table of calls and their results, grouped by the object each acts on, then the
// effects on windows that only the engine side can see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowscriptservices.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs a window script over the headless manager with fixed host services, so that Lua calls have
// predictable answers. Exec runs statements and Eval turns the results of an expression into one
// string; the tests compare that string or look at the windows, the message queue and the log from
// the C++ side.
class WindowScriptApiTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        TWindowScriptServices services;
        services.mGetTimer = [] { return 1234; };
        services.mRandFloat = [] { return 0.5f; };
        // The upper bound is ignored: RandRange(1, 6) gives 1 + 3 = 4.
        services.mRandRange = [](int32_t low, int32_t) { return low + 3; };
        services.mGetLocale = [] { return TString("fr"); };
        // The callback keeps a pointer to the fixture, which is why TearDown has to replace the
        // services.
        services.mStringToClipboard = [this](const TString& text) {
            mClipboard = text.CStr();
            return true;
        };
        SetWindowScriptServices(std::move(services));
        mScript = new TWindowScript();
        mManager->SetScript(mScript);
        // A plain window, neither text nor button, 100 wide and 50 high, for calls that look a
        // window up by name.
        mPlain = Make("plain", {10, 10, 110, 60});
    }
    void TearDown() override
    {
        // The base takes down the windows and the script while the services are still installed.
        // The services are global, so they are cleared afterwards for the tests that follow.
        TGuiTest::TearDown();
        SetWindowScriptServices({});
    }
    // Runs Lua statements on the root state.
    void Exec(const std::string& text)
    {
        lua_State* L = mScript->GetOwnLuaState();
        // A failed assertion leaves this helper but not the calling test, which goes on after
        // being marked as failed.
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
    }
    // The value of the Lua expression (several values joined by spaces), run on the root state.
    std::string Eval(const std::string& expression)
    {
        lua_State* L = mScript->GetOwnLuaState();
        // select('#', ...) counts nil results too, which the length of a table would not do
        // reliably. So the values 1, nil, nil become "1 nil nil", and a call without results
        // becomes an empty string.
        const std::string text = "local function pack(...) return { n = select('#', ...), ... } end "
                                 "local r = pack(" +
            expression +
            ") local s = {} for i = 1, r.n do s[i] = tostring(r[i]) end "
            "return table.concat(s, ' ')";
        if (luaL_dostring(L, text.c_str()) != 0) {
            // An error comes back as text, so a failing expression shows its Lua message in the
            // comparison that fails.
            const std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        // The string is copied before the pop, because Lua may free its own once the value is off
        // the stack.
        const std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    TWindowScript* mScript = nullptr;
    TWindow* mPlain = nullptr;
    std::string mClipboard;
};

struct TCallCase {
    const char* object;     // what the call acts on
    const char* setup;      // Lua run first (may be empty)
    const char* expression; // its results, joined by spaces
    const char* expected;
};

// The rows share one script and run in this order, so what a setup does stays in force.
// GetWindowDepth gives 1 before the row that pushes a dialog and 2 in it. DistributeX(3) on a
// width of 400 puts the steps 400 / 4 = 100 apart. The second Flush shows that an unload is done
// once, and Returnsub after Gosub goes back to the stored timeline at frame 2 + 1 = 3.
const TCallCase kCalls[] = {
    {"platform", "", "RandRange(1, 6), RandFloat(), GetLocale(), GetTimer()", "4 0.5 fr 1234"},
    {"platform", "", "StringToClipboard('copied')", "true"},
    {"settings", "", "GetConfig('apitest.missing', 'fallback'), IsEnabled('apitest.missing')", "fallback false"},
    {"settings", "", "IsEnabled('apitest.two'), GetConfig('apitest.two', '')", "true 2"},
    {"text", "", "TagHotKey('alt-X', 'Exit'), TagHotKey('', 'Exit'), TagHotKey('ctrl-q', 'Exit')",
     "E<u>x</u>it Exit Exit"},
    {"text", "", "StripKeyFromLabel('E&xit')", "Exit @x"},
    {"text", "", "StripKeyFromLabel('Quit&')", "Quit @"},
    {"text", "", "StripKeyFromLabel('Plain')", "Plain "},
    {"text", "", "_GetString('#as is', '', '', '', '', ''), GetString('#x')", "as is x"},
    {"top modal", "", "GetLabel('ok'), GetLabel('plain')", "ok_is_not_found plain_is_not_a_TText_window_or_TButton"},
    {"top modal", "", "ImageLoaded('plain'), ImageLoaded('nothing')", "false false"},
    {"every modal", "", "SetWindowVisible('nothing', false), GetButtonToggleState('plain')", "false false"},
    {"messages", "", "CreateNamedMessage(7, 'n').type, CreateNamedMessage(7, 'n').name, CreateNamedMessage(7).name",
     "7 n "},
    {"messages", "", "CreateCloseMessage().type", "1"},
    {"window manager", "", "GetWindowDepth()", "1"},
    {"window manager", "gId = PushModal('dialog')", "GetWindowDepth(), #gId", "2 8"},
    {"movie", "", "_StartMovie('', false, false), IsMovieReady(), _IsMoviePlaying()", "false false false"},
    {"movie", "_StartMovie('intro', false, false)", "IsMovieReady()", "true"},
    {"movie", "_StartMovie('intro', false, false) StopMovie()", "IsMovieReady()", "false"},
    {"movie", "", "_GetMovieVariable('v', 'dflt'), _SetMovieVariable('v', '1')", "dflt false"},
    {"library", "", "unpack(Color(255, 0, 0))", "1 0 0 1"},
    {"library", "", "FColor(0.5, 0.5, 0.5)[4], kTimePause, kTimeDefault, type(gAnimData)", "1 -1 -2 table"},
    {"library", "SetDefaultStyle({ parent = { font = 'inherited' }, size = 9 })",
     "GetTag({ size = 3 }, 'size'), GetTag({}, 'size'), GetTag({}, 'font'), GetTag({}, 'none')", "3 9 inherited nil"},
    {"library", "gDialogWidth = 400", "unpack(DistributeX(3))", "100 200 300"},
    {"library",
     "gUnloads = {} function _Unload(s, t) table.insert(gUnloads, s .. ':' .. t) end "
     "DelayedUnload('a') DelayedUnload('b', 'x') Flush() Flush()",
     "table.concat(gUnloads, ',')", "a:,b:x"},
    {"library",
     "gAlerts = 0 function _ALERT() gAlerts = gAlerts + 1 end "
     "thisAnim = { stack = {}, current = { a = 'idle', kf = 2 } } Returnsub()",
     "gAlerts, thisAnim.switchtotimeline, thisAnim.jumpto", "1 nil nil"},
    {"library", "thisAnim = { stack = {}, current = { a = 'idle', kf = 2 } } Gosub('wave', 1) Returnsub()",
     "thisAnim.switchtotimeline, thisAnim.jumpto", "idle 3"},
    {"library", "", "Facebook_IsVersionTwo(), FB_GetTopModalWindow(), GetGlobalIntPreference()", "false  0"},
};

TEST_F(WindowScriptApiTest, CallsAnswerAsTheirObjectsSay)
{
    // The setting must exist before the loop, since one row expects it to count as enabled and to
    // read back as 2.
    SetConfigValue("apitest.two", "2");
    lua_State* L = mScript->GetOwnLuaState();
    for (const TCallCase& c : kCalls) {
        SCOPED_TRACE(std::string(c.object) + ": " + c.expression);
        // An empty setup is a valid chunk that does nothing, so rows without one need no special
        // case.
        ASSERT_EQ(luaL_dostring(L, c.setup), 0) << lua_tostring(L, -1);
        EXPECT_EQ(Eval(c.expression), c.expected);
    }
    // The row checked only the returned true; this shows that the text really reached the
    // clipboard service.
    EXPECT_EQ(mClipboard, "copied");
}

TEST_F(WindowScriptApiTest, WindowFunctionsChangeTheWindowsTheyFind)
{
    EXPECT_EQ(Eval("SetWindowVisible('plain', false)"), "true");
    EXPECT_FALSE(mPlain->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Eval("SetPosition('plain', 5, 6)"), "");
    // Moving keeps the size of 100 x 50, so the far corner lands at 105,56.
    EXPECT_EQ(mPlain->GetRect(), (TRect{5, 6, 105, 56}));
    Eval("RealSetFocus('plain')");
    EXPECT_EQ(mManager->GetFocus(), mPlain);

    // Fitting grows the window being built to its children's extent.
    Eval("MakeDialog{ Window{ name='box'; w=10; h=10; Window{ x=20; y=30; w=40; h=50 }, FitToChildren() } }");
    ASSERT_NE(mScreen->FindByName("box"), nullptr);
    EXPECT_EQ(mScreen->FindByName("box")->GetWidth(), 60);
    EXPECT_EQ(mScreen->FindByName("box")->GetHeight(), 80);

    Eval("DestroyWindow('plain')");
    // The window is only queued for destruction, so its pointer can still be used here.
    EXPECT_TRUE(mManager->IsPendingDestroy(mPlain));

    Exec("PostMessage(CreateNamedMessage(1000, 'up')) PostMessageToParent(CreateNamedMessage(1001, 'parent'))");
    EXPECT_EQ(mManager->GetQueuedMessageCount(), 2u);
}

TEST_F(WindowScriptApiTest, LabelsTogglesAndCommandsReachTextWindowsAndButtons)
{
    // A leading # marks the label as literal text and is not part of what is shown. The button has
    // no label of its own; it comes from the Text child.
    Exec("MakeDialog{ Text{ name='caption'; w=100; h=20; label='#Before' }, "
         "Button{ name='toggle'; type=kToggle; w=40; h=20; Text{ name='label'; w=40; h=20; label='#Off' } } }");
    auto* caption = dynamic_cast<TText*>(mScreen->FindByName("caption"));
    TButton* button = AsButton(mScreen->FindByName("toggle"));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(button, nullptr);
    // For a button, GetLabel answers with the text of the child that carries its label.
    EXPECT_EQ(Eval("GetLabel('caption'), GetLabel('toggle')"), "Before Off");

    Exec("SetLabel('caption', 'Hello') SetLabel('toggle', 'On and off')");
    EXPECT_STREQ(caption->GetText().CStr(), "Hello");
    EXPECT_STREQ(button->GetLabel().CStr(), "On and off");

    EXPECT_EQ(Eval("GetButtonToggleState('toggle')"), "false");
    Exec("SetButtonToggleState('toggle', true)");
    EXPECT_TRUE(button->IsOn());
    EXPECT_EQ(Eval("GetButtonToggleState('toggle')"), "true");

    // The command replaces the button's action: firing hands it to the script, which is not
    // waiting here, so it is queued for the message loop.
    Exec("gPressed = 0 SetCommand('toggle', function() gPressed = gPressed + 1 end)");
    TButton::DoAction(button);
    // Plays the part of the script's message loop, which would normally run the queued commands.
    Exec("for _, command in ipairs(gCommandQueue) do command() end");
    EXPECT_EQ(Eval("gPressed"), "1");
}

TEST_F(WindowScriptApiTest, ModalsArePushedClearedAndPoppedByIdOrName)
{
    // PushModal returns the new modal's id text, which is kept for popping it at the end.
    const std::string id = Eval("PushModal('dialog')");
    TModalWindow* dialog = mManager->GetTopModal();
    ASSERT_NE(dialog, mScreen);
    EXPECT_EQ(id, dialog->GetID().CStr());
    // The new window has to land in the dialog just pushed, because that is now the script's
    // parent.
    Eval("MakeDialog{ Window{ name='inside'; w=10; h=10 } }");
    ASSERT_NE(dialog->FindByName("inside"), nullptr);
    Eval("ClearModalChildren()");
    EXPECT_EQ(dialog->FindByName("inside"), nullptr);
    // Clearing also shrinks the modal to an empty rectangle, but the modal itself stays on the
    // stack.
    EXPECT_EQ(dialog->GetRect(), (TRect{0, 0, 0, 0}));
    Eval("DoPopModal('nothing')");
    EXPECT_EQ(mManager->GetTopModal(), dialog);
    Eval("DoPopModal('" + id + "')");
    EXPECT_EQ(mManager->GetTopModal(), mScreen);
}

TEST_F(WindowScriptApiTest, CallsWithoutATargetAnswerNilAndLog)
{
    // Both steps are needed: one empties the script's parent stack, the other removes the modals,
    // so that no target is left to fall back on.
    mScript->GetParentStack().clear();
    mManager->ClearModals();
    TLogCapture log;
    EXPECT_EQ(Eval("CreateCloseMessage()"), "nil");
    Exec("PostMessageToParent(CreateNamedMessage(1, 'x'))");
    EXPECT_TRUE(log.Contains("[TWindowScript::CreateCloseMessage]"));
    EXPECT_TRUE(log.Contains("[TWindowScript::PostMessageToParent]"));
    EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
    // Without a modal GetLabel gives an empty string, so the joined result starts with the
    // separating space.
    EXPECT_EQ(Eval("GetLabel('x'), PushModal ~= nil"), " true");
}

// Runs Lua text while the frame draws it.
class TLuaDrawWindow : public TWindow {
public:
    TLuaDrawWindow(TWindowScript* script, std::string text) : mScript(script), mText(std::move(text)) { }
    // The Lua text runs inside the frame, where drawing calls such as FillRect have a device and a
    // current window to draw in.
    void Draw() override { mScript->DoLuaString(mText.c_str()); }

private:
    TWindowScript* mScript;
    std::string mText;
};

TEST_F(WindowScriptApiTest, FillRectFillsOnlyTheScreenPart)
{
    // The fixture has no device of its own, so this test brings one. It is larger than the screen
    // set below, which leaves room to see any overdraw.
    TRenderHarness harness(128, 96);
    mScreen->SetSize(64, 48);
    // The rectangle overshoots the 64 x 48 screen on every side, so the fill has to be cut at each
    // edge.
    auto* painter = new TLuaDrawWindow(mScript, "FillRect({ -20, -20, 400, 400 }, { 1, 0, 0, 1 })");
    mScreen->AddChild(painter, true);
    painter->SetSize(64, 48);
    TDx9View::Instance()->BeginFrame();
    mManager->Draw();
    EXPECT_EQ(harness.Pixel(10, 10), 0xFFFF0000u);
    // 63,47 is the last pixel of the screen; x = 64 and y = 48 are the first ones beyond it and
    // must not be red.
    EXPECT_EQ(harness.Pixel(63, 47), 0xFFFF0000u);
    EXPECT_NE(harness.Pixel(64, 10), 0xFFFF0000u);
    EXPECT_NE(harness.Pixel(10, 48), 0xFFFF0000u);
}

} // namespace
