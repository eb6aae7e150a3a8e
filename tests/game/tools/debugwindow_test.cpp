// The debug window and the debug switch built by a script beside the game window: the trace
// and its binding (also after the window is gone), the status text and when it is drawn, the
// clicks it swallows, and the switch's buttons and slider.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <lua.hpp>

#include "core/foundation/tcolor.h"
#include "core/gui/tbutton.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/tslider.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/script/tmessage.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/itemstatenames.h"
#include "game/scene/tgameitem.h"
#include "game/tools/tdebugwindow.h"
#include "game/base/toolservices.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class DebugWindowTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"DebugWindow", "DebugSwitch", "GameItem"});
    }
    void TearDown() override
    {
        ResetDebugToolFlags();
        TGameTest::TearDown();
        // A scene item as the switch's panel made the loading screen, which must go before the
        // window name index.
        ShutdownGameSingletons();
    }

    TDebugWindow* MakeDebugWindow()
    {
        EXPECT_EQ(Eval("MakeDialog { DebugWindow { name = 'overlay', x = 10, y = 20, w = 30, h = 40 } }"), "");
        return TDebugWindow::GetInstance();
    }
    void Destroy(TWindow* window)
    {
        mManager->SafeDestroyWindow(window);
        mManager->DestroyPendingWindows();
    }
    // A switch of 400 pixels with a 1000-pixel panel (a scene item unless told) of two radio
    // buttons and a slider.
    TDebugSwitch* MakeSwitch(const std::string& panel = "GameItem")
    {
        EXPECT_EQ(Eval("MakeDialog { DebugSwitch { name = 'switch', x = 0, y = 0, w = 240, h = 400, " + panel +
                       "  { name = 'it_debug_switch_buttons', x = 5, y = 0, x0 = 8, w = 200, h = 1000, "
                       "    Button { name = 'one', x = 0, y = 0, w = 200, h = 40, type = kRadio }, "
                       "    Button { name = 'two', x = 0, y = 50, w = 200, h = 40, type = kRadio }, "
                       "  }, "
                       "  Slider { name = 'switchlevelslider', x = 210, y = 0, w = 24, h = 400 }, "
                       "} }"),
                  "");
        TWindow* found = mScreen->FindByName("switch");
        return found != nullptr && found->IsKindOf(TDebugSwitch::GetClassId()) ? static_cast<TDebugSwitch*>(found)
                                                                               : nullptr;
    }
};

TEST_F(DebugWindowTest, InitNamesItCoversTheScreenAndTheTraceKeepsTheLastFive)
{
    TDebugWindow* debug = MakeDebugWindow();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(mScreen->FindByName("DebugWindow"), debug);
    EXPECT_EQ(debug->GetRect(), TRect(0, 0, 1024, 768));

    ASSERT_EQ(Eval("for i = 1, 6 do DebugInGameOut('line ' .. i) end"), "");
    const auto& lines = debug->GetTraceLines();
    for (int i = 0; i < TDebugWindow::kTraceLines; ++i)
        EXPECT_STREQ(lines[i].CStr(), ("line " + std::to_string(i + 2)).c_str());
    // The game's own trace goes to the same lines.
    TDebugWindow::AddLine("from the game");
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "from the game");
    EXPECT_STREQ(debug->GetTraceLines()[0].CStr(), "line 3");
}

TEST_F(DebugWindowTest, TheStatusTextShowsTheClickLockAndTheTrace)
{
    ASSERT_NE(MakeGame(), nullptr);
    TDebugWindow* debug = MakeDebugWindow();
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(Eval("LockMouseClick() LockMouseClick() DebugInGameOut('a') DebugInGameOut('b')"), "");
    EXPECT_STREQ(debug->StatusText().CStr(),
                 "<outline color=\"000000\" size='1'>\n\n\n\nMouse locked: true (2)\n\n\n\na\nb\n</outline>");
    ASSERT_EQ(Eval("UnlockMouseClick() UnlockMouseClick()"), "");
    EXPECT_NE(std::string(debug->StatusText().CStr()).find("Mouse locked: false (0)"), std::string::npos);
    EXPECT_STREQ(debug->EditModeText().CStr(), " Edit Mode  Cursor = 0,0\n\r key focus: GameField");
    debug->OnMouseMove(TPoint(12, 34));
    EXPECT_STREQ(debug->EditModeText().CStr(), " Edit Mode  Cursor = 12,34\n\r key focus: GameField");
}

TEST_F(DebugWindowTest, ANewGameWindowClearsTheDeveloperFlags)
{
    SetEditMode(true);
    gDebugShowText = true;
    ASSERT_NE(MakeGame(), nullptr);
    EXPECT_FALSE(IsEditMode());
    EXPECT_FALSE(gDebugShowText);
}

TEST_F(DebugWindowTest, ItemStateNamesFollowTheTableOrder)
{
    const struct {
        uint32_t mState;
        const char* mNames;
    } cases[] = {
        {0, ""},
        {0x800001, "itAvailable, itPixelMap, "},
        {0x3000, "itTemporal, itNoPixelMap, "},
        {0x801000, "itTemporal, itPixelMap, "},
        {0x200000 | 0x100 | 0x2, "itUsable, itTrigger, itDontSparkle, "},
        {0x400000, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DebugItemStateNames(c.mState).CStr(), c.mNames) << std::hex << c.mState;
}

// The scripts write item states by the flags' names: each name a script reads is the flag the
// listing names, and sums of names make the words the descriptions hold.
TEST_F(DebugWindowTest, ScriptsNameTheStateFlagsAsTheListingDoes)
{
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    RegisterItemStateNames(L);
    for (const TItemStateName& name : ItemStateNames()) {
        lua_getglobal(L, name.mName);
        EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(name.mBit)) << name.mName;
        lua_pop(L, 1);
        EXPECT_EQ(std::string(DebugItemStateNames(name.mBit).CStr()), std::string(name.mName) + ", ");
    }
    ASSERT_EQ(luaL_dostring(L, "return itAvailable + itTrigger, itDisabled, itOnlyDrag + itHidden"), 0);
    EXPECT_EQ(lua_tonumber(L, -3), 0x101);
    EXPECT_EQ(lua_tonumber(L, -2), 0x800);
    EXPECT_EQ(lua_tonumber(L, -1), 0xC);
    lua_close(L);
}

TEST_F(DebugWindowTest, ClicksAreSwallowedOnlyWhileTheGameLocksThem)
{
    TDebugWindow* debug = MakeDebugWindow();
    ASSERT_NE(debug, nullptr);
    // Without a game window nothing is taken.
    EXPECT_FALSE(debug->OnMouseDown(TPoint(100, 100)));

    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    TProbeWindow* below = Make("below", TRect(0, 0, 1024, 768), game);
    below->mTakeDown = true;
    debug->SetDepth(TWindow::kDepthFront);
    ASSERT_EQ(Eval("LockMouseClick()"), "");
    mJournal.clear();
    mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, 100, 100));
    EXPECT_TRUE(mJournal.empty()) << mJournal.front();

    ASSERT_EQ(Eval("UnlockMouseClick()"), "");
    mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, 100, 100));
    EXPECT_EQ(mJournal, std::vector<std::string>{"below:down@100,100"}) << "the click reaches the window below";
    EXPECT_FALSE(debug->OnMouseMove(TPoint(100, 100)));
}

TEST_F(DebugWindowTest, CallsAfterTheWindowsAreGoneDoNothing)
{
    TDebugWindow* debug = MakeDebugWindow();
    ASSERT_NE(debug, nullptr);
    Destroy(debug);
    EXPECT_EQ(TDebugWindow::GetInstance(), nullptr);
    EXPECT_EQ(Eval("DebugInGameOut('late') return 1"), "1");
    TDebugWindow::AddLine("late");

    TDebugSwitch* debugSwitch = MakeSwitch();
    ASSERT_NE(debugSwitch, nullptr);
    Destroy(debugSwitch);
    TLogCapture log;
    EXPECT_EQ(Eval("EnableLevelButton('one') EnableLevelButton('two') return 1"), "1");
    EXPECT_EQ(log.Matching("[EnableLevelButton] Its window is gone: the call does nothing.").size(), 1u);

    // A second window takes the binding over; the first one's calls never reach it.
    TDebugWindow* second = MakeDebugWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Eval("DebugInGameOut('second')"), "");
    EXPECT_STREQ(second->GetTraceLines()[4].CStr(), "second");
}

TEST_F(DebugWindowTest, TheSwitchEnablesButtonsByNameAndItsSliderScrollsThePanel)
{
    TDebugSwitch* debugSwitch = MakeSwitch();
    ASSERT_NE(debugSwitch, nullptr);
    TButton* one = AsButton(mScreen->FindByName("one"));
    TButton* two = AsButton(mScreen->FindByName("two"));
    ASSERT_TRUE(one != nullptr && two != nullptr);
    ASSERT_EQ(Eval("EnableLevelButton('two') EnableLevelButton('nothing') EnableLevelButton('switch')"), "");
    EXPECT_TRUE(two->IsOn());
    ASSERT_EQ(Eval("EnableLevelButton('one')"), "");
    EXPECT_TRUE(one->IsOn());

    TGameItem* panel = AsGameItem(mScreen->FindByName("it_debug_switch_buttons"));
    auto* slider = static_cast<TSlider*>(mScreen->FindByName("switchlevelslider"));
    ASSERT_TRUE(panel != nullptr && slider != nullptr);
    // The panel scrolls at its home x, and its centre follows it.
    const struct {
        float mValue;
        int32_t mTop;
    } steps[] = {{1.0f, -600}, {0.5f, -300}, {0.0f, 0}};
    for (const auto& step : steps) {
        slider->SetValue(step.mValue, false);
        EXPECT_EQ(panel->GetRect(), TRect(8, step.mTop, 208, step.mTop + 1000)) << step.mValue;
        EXPECT_EQ(panel->GetCenter(), TPoint(108, step.mTop + 500)) << step.mValue;
    }

    // Another slider's message is not the switch's: it travels on.
    TMessage other(TMessage::kSliderValChanged, "volume", nullptr);
    EXPECT_FALSE(debugSwitch->OnMessage(&other));
    TMessage press(TMessage::kButtonPress, "switchlevelslider", nullptr);
    EXPECT_FALSE(debugSwitch->OnMessage(&press));
}

// A panel that is no scene item is not the switch's to move; the slider's message is still taken.
TEST_F(DebugWindowTest, TheSwitchMovesNoPanelButASceneItem)
{
    TDebugSwitch* debugSwitch = MakeSwitch("Window");
    ASSERT_NE(debugSwitch, nullptr);
    TWindow* panel = mScreen->FindByName("it_debug_switch_buttons");
    ASSERT_NE(panel, nullptr);
    TMessage moved(TMessage::kSliderValChanged, "switchlevelslider", nullptr);
    static_cast<TSlider*>(mScreen->FindByName("switchlevelslider"))->SetValue(1.0f, false);
    EXPECT_TRUE(debugSwitch->OnMessage(&moved));
    EXPECT_EQ(panel->GetRect(), TRect(5, 0, 205, 1000));
}

// RunDebugSwitch runs its text with the game window as the parent of what it builds.
TEST_F(DebugWindowTest, RunDebugSwitchBuildsUnderTheGameWindow)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Eval("function DoModal(file) switchFile = file MakeDialog { Window { name = 'switchprobe' } } end"),
              "");
    ASSERT_EQ(Eval("RunDebugSwitch()"), "");
    EXPECT_EQ(Eval("return switchFile"), "scripts/base/debug/debugswitch.lua");
    TWindow* probe = mScreen->FindByName("switchprobe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetParent(), game);
}

// The status text is drawn while a developer flag is on, and only then; the window itself is
// transparent.
TEST_F(DebugWindowTest, TheStatusTextIsDrawnOnlyWithADeveloperFlag)
{
    const std::string face = SampleFontBytes("default.ttf");
    if (face.empty())
        GTEST_SKIP() << "the build found no sample faces";
    WriteAsset("arial.ttf", face);
    TFontRegistry fonts;
    TDebugWindow* debug = MakeDebugWindow();
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(Eval("for i = 1, 5 do DebugInGameOut('trace line number ' .. i) end"), "");

    TRenderHarness harness(1024, 768);
    const auto litPixels = [&] {
        TDx9View::Instance()->BeginFrame();
        EXPECT_TRUE(harness.Renderer().BeginDraw());
        harness.Renderer().FillRect(TRect(0, 0, 1024, 768), TColor(0.0f, 0.0f, 1.0f, 1.0f));
        debug->Draw();
        harness.Renderer().EndDraw();
        int lit = 0;
        for (uint32_t pixel : harness.ReadTarget())
            lit += pixel != 0xFF0000FFu;
        return lit;
    };
    const struct {
        bool mEdit;
        bool mText;
        bool mDrawn;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        SetEditMode(c.mEdit);
        gDebugShowText = c.mText;
        const int lit = litPixels();
        if (c.mDrawn)
            EXPECT_GT(lit, 200) << "edit " << c.mEdit << ", text " << c.mText;
        else
            EXPECT_EQ(lit, 0);
    }
    ReleaseGlyphPages();
}

} // namespace
