// The game window base and the modify windows under both flavours: the saver's base is colour
// only (no "serializable", no own clock, no fade, no record), and its modify windows fade by
// their own timer with the non-interpolating fade, on the manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tflavour.h"
#include "core/script/tluatable.h"
#include "game/base/tgametimer.h"
#include "game/base/tserializeentity.h"
#include "game/base/twindowrgba.h"
#include "game/ui/tfrontend.h"
#include "game/ui/tmodifywindow.h"
#include "game/ui/tprogress.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"

using namespace LF50;

namespace {

class SaverWindowBaseTest : public WispTest::TGameTest, public ::testing::WithParamInterface<const TFlavour*> {
protected:
    SaverWindowBaseTest() : mFlavour(GetParam()) { }

    bool IsSaver() const { return GetParam()->IsScreenSaver(); }
    // The window made from the Lua description text under the screen.
    template <class T>
    T* MakeFrom(T* window, const std::string& description)
    {
        EXPECT_EQ(Eval("BaseDescription_ = " + description), "");
        std::unique_ptr<TLuaTable> table = mScript->GetGlobalTable("BaseDescription_");
        WispTest::CreateWindowFrom(window, mScreen, table.get());
        return window;
    }

    WispTest::TFlavourScope mFlavour;
};

INSTANTIATE_TEST_SUITE_P(Flavours, SaverWindowBaseTest, ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()),
                         [](const auto& info) { return info.param->IsScreenSaver() ? "Saver" : "Game"; });

TEST_P(SaverWindowBaseTest, BaseReadsColourOnlyAndFadesAtOnceInTheSaver)
{
    auto* window = MakeFrom(new TWindowRGBA(), "{ name = 'veil', color = { 1, 0, 0, 0.8 }, alpha = 0.3, "
                                               "visible = false, serializable = false, own_timer = true }");
    EXPECT_EQ(window->GetColor(), TColor(1, 0, 0, 0.3f));
    EXPECT_FALSE(window->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(window->IsSerializable(), IsSaver());
    EXPECT_EQ(window->GetOwnTimer() != nullptr, !IsSaver());

    // Without a fade of its own the saver's window takes the target at once and leaves its
    // visible flag; the game's starts a fade, which shows the window.
    window->FadeTo(0.9f, 1.0f);
    EXPECT_EQ(window->GetFade() != nullptr, !IsSaver());
    EXPECT_FLOAT_EQ(window->GetAlpha(), IsSaver() ? 0.9f : 0.3f);
    EXPECT_EQ(window->HasFlags(TWindow::kFlagVisible), !IsSaver());
}

TEST_P(SaverWindowBaseTest, OnlyTheClassesTheSaverSavesAreSaveEntities)
{
    struct Case {
        const char* what;
        TWindowRGBA* window;
        bool savedBySaver;
    };
    const Case cases[] = {
        {"plain", MakeFrom(new TWindowRGBA(), "{ name = 'plain' }"), false},
        {"modify", MakeFrom(new TModifyWindow(), "{ name = 'modify' }"), false},
        {"menu", MakeFrom(new TMainMenu(), "{ name = 'menu' }"), false},
        {"progress", MakeFrom(new TProgress(), "{ name = 'progress' }"), true},
    };
    for (const Case& c : cases) {
        const bool saved = !IsSaver() || c.savedBySaver;
        EXPECT_EQ(AsSerializeEntity(c.window), saved ? static_cast<TSerializeEntity*>(c.window) : nullptr) << c.what;
        EXPECT_TRUE(c.window->IsSerializable()) << c.what;
    }
}

TEST_P(SaverWindowBaseTest, ModifyWindowFadesByItsOwnTimerWithoutInterpolating)
{
    struct Case {
        const char* what;
        float startAlpha;
        float to;
        float seconds;
        // After the first step: pause the timer, or a fade of 0 s to this alpha (< 0: none).
        bool pause;
        float immediate;
        // The alpha after each step of 250 ms.
        std::vector<float> alphas;
    };
    const Case cases[] = {
        {"down to half", 1.0f, 0.5f, 1.0f, false, -1.0f, {0.75f, 0.5f, 0.25f, 0.5f, 0.5f}},
        {"up from 0.3", 0.3f, 1.0f, 1.0f, false, -1.0f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {"stopped at once", 1.0f, 0.0f, 1.0f, false, 0.7f, {0.7f, 0.7f, 0.7f, 0.7f, 0.7f}},
        {"paused timer", 1.0f, 0.0f, 1.0f, true, -1.0f, {0.75f, 0.75f, 0.75f, 0.75f, 0.75f}},
    };
    const std::vector<std::function<TModifyWindow*()>> makers = {
        [] { return new TModifyWindow(); },
        [] { return new TProgress(); },
        [] { return new TMainMenu(); },
    };
    for (const auto& make : makers) {
        for (const Case& c : cases) {
            TModifyWindow* window = MakeFrom(make(), "{ name = 'fader' }");
            SCOPED_TRACE(std::string(window->GetClassName()) + " " + c.what);
            window->SetAlpha(c.startAlpha);
            // The timer's first reading starts it.
            window->Animate();
            window->FadeTo(c.to, c.seconds);
            if (!IsSaver()) {
                // The game's modify window fades as the base does and keeps no timer.
                EXPECT_NE(window->GetFade(), nullptr);
                EXPECT_EQ(window->GetModifyTimer(), nullptr);
                EXPECT_FALSE(window->IsOwnFadeRunning());
                continue;
            }
            ASSERT_NE(window->GetModifyTimer(), nullptr);
            EXPECT_EQ(window->GetFade(), nullptr);
            for (size_t i = 0; i < c.alphas.size(); ++i) {
                mClock.Advance(250);
                EXPECT_TRUE(window->Animate());
                if (i == 0 && c.pause)
                    window->GetModifyTimer()->SetPaused(true);
                if (i == 0 && c.immediate >= 0.0f) {
                    window->FadeTo(c.immediate, 0.0f);
                    EXPECT_FALSE(window->IsOwnFadeRunning());
                }
                EXPECT_NEAR(window->GetAlpha(), c.alphas[i], 1e-5f) << "step " << i;
            }
        }
    }
}

} // namespace
