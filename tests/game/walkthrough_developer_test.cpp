// The walkthrough in developer mode: the tools placed with the chapter, the level switch, the
// quad editor and the spline editor on the moth's path.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/tslider.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/splinefile.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tdebugwindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "platform/win32/win32_shell.h"
#include "game/scene/tfxemitter.h"
#include "game/base/twindowrgba.h"
#include "core/gui/timage.h"
#include "core/gui/ttextedit.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// ./run.sh --developer: cheat mode for the run, the developer tools placed with the chapter, the
// level switch opened as from the console, scrolled by its slider and closed by a scene button.
TEST_F(WalkthroughTest, DeveloperModePlacesTheToolsAndOpensTheLevelSwitch)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    EXPECT_EQ(std::string(GetConfigValue(SettingKeys::kCheatMode, "").CStr()), "1");
    ASSERT_TRUE(NewGame());
    EXPECT_NE(Find("quadeditor"), nullptr);
    EXPECT_EQ(TraceLinesReading("Developer tools placed"), 1);
    TDebugWindow* debug = TDebugWindow::GetInstance();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug, Find("DebugWindow"));
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "Developer tools placed");

    TWindowManager::Instance()->GetScript()->DoLuaString("RunDebugSwitch()");
    ASSERT_TRUE(FramesUntil([&] { return Find("debugswitch") != nullptr; })) << "no level switch";
    TWindow* panel = Find("it_debug_switch_buttons");
    auto* slider = static_cast<TSlider*>(Find("switchlevelslider"));
    ASSERT_TRUE(panel != nullptr && slider != nullptr);
    TButton* square = AsButton(Find("switch_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->IsOn()) << "the switch marks the chapter's scene";
    const int32_t travel = panel->GetHeight() - Find("debugswitch")->GetHeight();
    ASSERT_GT(travel, 0) << "the panel is taller than the switch";
    // The knob dragged down to the slider's last pixel scrolls the panel to its end, within the
    // pixel of travel that last pixel stands for; dragged up to the head, back to its start.
    const TRect rail = slider->GetGlobalRect();
    const auto knob = [&] {
        const TRect rect = slider->GetThumb()->GetGlobalRect();
        return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    Drag(knob(), TPoint(knob().x, rail.bottom - 1));
    EXPECT_GE(slider->GetValue(), 1.0f - 1.0f / static_cast<float>(rail.GetHeight()));
    EXPECT_NEAR(panel->GetRect().top, -travel, 2);
    Drag(knob(), TPoint(knob().x, rail.top));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(panel->GetRect().top, 0);

    Click(Find("switch_square_well"));
    ASSERT_TRUE(FramesUntil([&] { return Find("debugswitch") == nullptr; })) << "the switch stays open";
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "Level switch: square_well");
}

// In developer mode the quad editor sits on the signboard, shows its corners and dumps them.
TEST_F(WalkthroughTest, DeveloperModePutsTheQuadEditorOnTheSignboardAndDumpsIt)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    ASSERT_TRUE(NewGame());
    TWindow* found = Find("quadeditor");
    ASSERT_TRUE(found != nullptr && found->IsKindOf(TWindow3DEditor::GetClassId()));
    auto* editor = static_cast<TWindow3DEditor*>(found);
    EXPECT_EQ(static_cast<TWindow*>(editor->GetTarget()), Find("signboard"));
    ASSERT_TRUE(FramesUntil([&] { return editor->GetField(8)->GetText() == TString("120.00"); }, 20));
    // Clicked, it has the keys: S dumps the corners.
    Click(editor);
    TLogCapture log;
    PressKey(SDL_SCANCODE_S, SDLK_s);
    const std::vector<std::string> lines = log.Matching("");
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_NE(lines[0].find("TWindow3D: signboard"), std::string::npos);
    EXPECT_NE(lines[1].find("mode3d = true,"), std::string::npos);
}

// In developer mode the spline editor follows the moth: focused from the console and opened by E,
// two points added reach the moth at once, and S saves a desktop file that reads back timed anew.
TEST_F(WalkthroughTest, DeveloperModeEditsTheMothsPathAndSavesIt)
{
    TGameScript display;
    TSplineEditor* editor = nullptr;
    TGameItemEx* moth = nullptr;
    ASSERT_TRUE(ToTheMothsEditor(display, editor, moth));
    const size_t shipped = editor->GetPath().mBasePoints.size();
    ASSERT_EQ(shipped, moth->GetAnchors().size());
    EXPECT_FALSE(Shown("SplineEditor"));

    TypeInConsole("SetFocus('SplineEditor')");
    PressKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_TRUE(editor->IsActiveEditor());
    EXPECT_TRUE(Shown("SplineEditor"));
    PressKey(SDL_SCANCODE_A, SDLK_a);
    PressAt(900, 600);
    PressAt(960, 640);
    ASSERT_EQ(editor->GetPath().mBasePoints.size(), shipped + 2);
    ASSERT_EQ(moth->GetAnchors().size(), shipped + 2);
    EXPECT_EQ(moth->GetAnchors().back().mX, 960);
    EXPECT_EQ(moth->GetAnchors().back().mVx1, 960 - 12);

    PressKey(SDL_SCANCODE_S, SDLK_s);
    SplinePath saved;
    ASSERT_TRUE(LoadSplineFile(saved, "moth_path.xml", SplineSource::kDesktop));
    ASSERT_EQ(saved.mBasePoints.size(), shipped + 2);
    EXPECT_EQ(saved.mBasePoints.back().mY, 640);
    // Timed as the editor times it: the two points added are reached coasting, so the path ends.
    EXPECT_LT(saved.mMaxTime, kSplineInfiniteTime);
    EXPECT_NEAR(saved.mMaxTime, editor->GetPath().mMaxTime, 1e-4f);
    EXPECT_GT(saved.mBasePoints[1].mSpeed, 0.0f);
    PressKey(SDL_SCANCODE_E, SDLK_e);
    EXPECT_FALSE(Shown("SplineEditor"));
}

// The moth's path edited in developer mode keeps the moth flying: the shipped path is timed as the
// editor times it, a click on a point and a dragged point leave a path that ends, the moth flies
// on along it over the square, and what the item flies is the editor's timing of the new points.
TEST_F(WalkthroughTest, DeveloperModeEditsOfTheMothsPathKeepItFlying)
{
    TGameScript display;
    TSplineEditor* editor = nullptr;
    TGameItemEx* moth = nullptr;
    ASSERT_TRUE(ToTheMothsEditor(display, editor, moth));
    const auto timedAsTheEditorTimes = [&] {
        SplinePath timed = editor->GetPath();
        RecomputeSplineTiming(timed, editor->GetMeasureStep());
        bool same = timed.mMaxTime < kSplineInfiniteTime && moth->GetSplineDuration() == timed.mMaxTime &&
                    moth->GetAnchors().size() == timed.mBasePoints.size();
        for (size_t i = 0; same && i < timed.mBasePoints.size(); ++i)
            same = moth->GetAnchors()[i].mTime == timed.mBasePoints[i].mTime &&
                   moth->GetAnchors()[i].mSpeed == timed.mBasePoints[i].mSpeed;
        return same;
    };
    // Flying on: a second of frames takes it a second along, and within 3 s it is over the square.
    const auto fliesOn = [&] {
        const float before = moth->GetSplineTime();
        bool seen = false;
        for (int i = 0; i < 150; ++i) {
            Frame();
            seen = seen || (moth->GetX() > 0.0f && moth->GetX() < 1024.0f && moth->GetY() > 0.0f && moth->GetY() < 768.0f);
        }
        return moth->GetSplineTime() > before + 2.9f && seen;
    };
    // The shipped path, as the moth flies it, is what the editor computes.
    EXPECT_LT(editor->GetPath().mMaxTime, kSplineInfiniteTime);
    EXPECT_NEAR(moth->GetSplineDuration(), editor->GetPath().mMaxTime, 1e-4f);

    TypeInConsole("SetFocus('SplineEditor')");
    PressKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_TRUE(editor->IsActiveEditor());
    // One click on the third point selects it and retimes the path: the moth flies on.
    const SplineBasePoint third = editor->GetPath().mBasePoints.at(2);
    PressAt(third.mX, third.mY);
    EXPECT_EQ(editor->GetSelectedIndex(), 2);
    EXPECT_TRUE(timedAsTheEditorTimes()) << "a click left the moth a path without end";
    EXPECT_TRUE(fliesOn()) << "the moth stopped after a click on its path";
    // A point dragged away: the path is timed anew for its new shape.
    Drag(TPoint(third.mX, third.mY), TPoint(third.mX + 40, third.mY - 60));
    EXPECT_EQ(editor->GetPath().mBasePoints.at(2).mX, third.mX + 40);
    EXPECT_TRUE(timedAsTheEditorTimes()) << "the dragged path keeps its old timing";
    EXPECT_TRUE(fliesOn()) << "the moth stopped after a drag on its path";
    PressKey(SDL_SCANCODE_E, SDLK_e);
    EXPECT_FALSE(Shown("SplineEditor"));
}
