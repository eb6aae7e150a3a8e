// The game window base: description tags, fades stepped on a manual clock, the final alpha down
// the tree, the own clock under a covering modal, and the window record.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloader.h"
#include "core/gui/twindowmanager.h"
#include "game/base/tanialpha.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/base/twindowrgba.h"
#include "tests/support/assetsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// Counts the hook calls, and lets a subclass clear the serializable flag before the tags.
class TCountingRGBA : public TWindowRGBA {
public:
    explicit TCountingRGBA(bool serializable = true) { SetSerializable(serializable); }
    void StopFade() override
    {
        // Counts and then hands on to the base, which does the real stopping; without that call a
        // fade would go on running in these tests.
        ++mStops;
        TWindowRGBA::StopFade();
    }
    void OnFadeFinished() override { ++mFinished; }

    int mStops = 0;
    int mFinished = 0;
};

class WindowRGBATest : public WispTest::TGameTest {
protected:
    // A window made from the Lua description text under parent (the screen when null).
    TCountingRGBA* Make(const std::string& description, TWindow* parent = nullptr, bool serializable = true)
    {
        // The description travels through a Lua global, because the table is fetched by name; each
        // call overwrites the one before.
        EXPECT_EQ(Eval("RgbaDescription_ = " + description), "");
        std::unique_ptr<TLuaTable> table = mScript->GetGlobalTable("RgbaDescription_");
        auto* window = new TCountingRGBA(serializable);
        WispTest::CreateWindowFrom(window, parent != nullptr ? parent : mScreen, table.get());
        return window;
    }
    // Moves the engine's time and runs one animation step of the window by hand.
    void Step(TWindowRGBA* window, int32_t ms)
    {
        // The clock moves first, so that the animation step sees the whole interval. Animate has
        // to return true even when no fade is running.
        mClock.Advance(ms);
        EXPECT_TRUE(window->Animate());
    }
};

TEST_F(WindowRGBATest, DescriptionTagsSetColourFlagsClockAndId)
{
    struct Case {
        const char* description;
        bool subclassSerializable;
        TColor colour;
        bool serializable;
        bool visible;
        bool ownTimer;
    };
    const Case cases[] = {
        {"{ name = 'a' }", true, {1, 1, 1, 1}, true, true, false},
        {"{ name = 'a', color = { 1, 0, 0, 0.8 }, alpha = 0.3 }", true, {1, 0, 0, 0.3f}, true, true, false},
        {"{ name = 'a', color = { 0.5, 0.25, 0, 0.8 } }", true, {0.5f, 0.25f, 0, 0.8f}, true, true, false},
        {"{ name = 'a', alpha = 0 }", true, {1, 1, 1, 0}, true, true, false},
        {"{ name = 'a', serializable = false, visible = false }", true, {1, 1, 1, 1}, false, false, false},
        {"{ name = 'a' }", false, {1, 1, 1, 1}, false, true, false},
        {"{ name = 'a', serializable = true, own_timer = true }", false, {1, 1, 1, 1}, true, true, true},
    };
    for (const Case& c : cases) {
        TWindowRGBA* window = Make(c.description, nullptr, c.subclassSerializable);
        // The alpha tag wins over the fourth colour component: 0.8 in the colour with alpha = 0.3
        // gives 0.3, while 0.8 alone stays. With neither tag the window is opaque white.
        EXPECT_EQ(window->GetColor(), c.colour) << c.description;
        // The flag set in the subclass constructor survives a description that does not mention
        // it, and an explicit tag overrides it in either direction.
        EXPECT_EQ(window->IsSerializable(), c.serializable) << c.description;
        EXPECT_EQ(window->HasFlags(TWindow::kFlagVisible), c.visible) << c.description;
        EXPECT_EQ(window->GetOwnTimer() != nullptr, c.ownTimer) << c.description;
        EXPECT_TRUE(window->GetCachedId().Matches(ComputeWindowId(window))) << c.description;
        mScreen->RemoveChild(window);
        delete window;
    }
    // The last case had a clock of its own, so an empty list shows that deleting the window also
    // took its timer out.
    EXPECT_TRUE(GameTimers().empty());
}

TEST_F(WindowRGBATest, ClassIdentityAndTheOwnClockInTheTimerList)
{
    TWindowRGBA* window = Make("{ name = 'a' }");
    EXPECT_EQ(AsWindowRGBA(window), window);
    EXPECT_EQ(AsWindowRGBA(mScreen), nullptr);
    EXPECT_EQ(AsWindowRGBA(static_cast<TWindow*>(nullptr)), nullptr);
    EXPECT_TRUE(window->IsKindOf(TWindow::GetClassId()));
    // The object is a TCountingRGBA, but that class declares no identity of its own and so reports
    // the name of its base.
    EXPECT_STREQ(window->GetClassName(), "TWindowRGBA");
    std::unique_ptr<TWindow> made(TWindowRGBA::Create());
    EXPECT_NE(AsWindowRGBA(made.get()), nullptr);

    window->SetOwnTimer(true);
    TGameTimer* clock = window->GetOwnTimer();
    // Switching on a clock that is already on must keep the same object, or the time it has
    // counted would be lost.
    window->SetOwnTimer(true);
    EXPECT_EQ(window->GetOwnTimer(), clock);
    EXPECT_EQ(GameTimers(), std::list<TGameTimer*>{clock});
    window->SetOwnTimer(false);
    EXPECT_TRUE(GameTimers().empty());
    // Switched on once more so that the deletion below, and not SetOwnTimer(false), is what has to
    // empty the list.
    window->SetOwnTimer(true);
    mScreen->RemoveChild(window);
    delete window;
    EXPECT_TRUE(GameTimers().empty());
}

TEST_F(WindowRGBATest, FadesStepOnTheOwnClock)
{
    struct Case {
        const char* label;
        float alpha;
        bool visible;
        float target;
        // Zero seconds selects the immediate form, which sets the target without any animation
        // step.
        float seconds;
        std::vector<int32_t> steps;
        float expectedAlpha;
        bool expectedVisible;
        int finished;
        bool running;
    };
    // The two forms treat a target of 2 differently: the immediate one leaves the alpha at 2,
    // while the timed one ends at 1. Its steps of 400 and 700 ms overrun the one second, which
    // finishes it. A fade of two seconds from 0 to 1 stands at 0.5 / 2 = 0.25 after 500 ms.
    const Case cases[] = {
        {"now to 0 hides", 1, true, 0, 0, {}, 0, false, 1, false},
        {"now to 0.5 shows", 1, false, 0.5f, 0, {}, 0.5f, true, 1, false},
        {"now to 2 is not clamped", 1, true, 2, 0, {}, 2, true, 1, false},
        {"to 0 stays visible midway", 1, true, 0, 1, {500}, 0.5f, true, 0, true},
        {"to 0 hides at its end", 1, true, 0, 1, {500, 500}, 0, false, 1, false},
        {"to 1 shows a hidden window at once", 1, false, 1, 1, {}, 1, true, 0, true},
        {"to 1 starts from the alpha", 1, false, 1, 1, {250}, 1, true, 0, true},
        {"to 2 ends at 1", 0, true, 2, 1, {400, 700}, 1, true, 1, false},
        {"from 0 a quarter of the way", 0, false, 1, 2, {500}, 0.25f, true, 0, true},
        {"an overshooting step ends it", 1, true, 0.5f, 0.1f, {5000}, 0.5f, true, 1, false},
    };
    for (const Case& c : cases) {
        TCountingRGBA* window = Make("{ name = 'fader', own_timer = true }");
        // Alpha and visibility are set before FadeTo, because a fade starts from the alpha the
        // window has at that moment and may show a hidden window at once.
        window->SetAlpha(c.alpha);
        window->ModifyFlags(TWindow::kFlagVisible, c.visible);
        window->FadeTo(c.target, c.seconds);
        for (int32_t ms : c.steps)
            Step(window, ms);
        EXPECT_FLOAT_EQ(window->GetAlpha(), c.expectedAlpha) << c.label;
        EXPECT_EQ(window->HasFlags(TWindow::kFlagVisible), c.expectedVisible) << c.label;
        // The hook fires once when a fade reaches its end, for the immediate form too, and not at
        // all while one is still on its way.
        EXPECT_EQ(window->mFinished, c.finished) << c.label;
        EXPECT_EQ(window->GetFade() != nullptr, c.running) << c.label;
        // The immediate form stops through the virtual StopFade.
        EXPECT_EQ(window->mStops, c.seconds == 0.0f ? 1 : 0) << c.label;
        mScreen->RemoveChild(window);
        delete window;
    }
}

TEST_F(WindowRGBATest, ASecondFadeReusesTheActionAndStopFadeIsSilent)
{
    TCountingRGBA* window = Make("{ name = 'fader', own_timer = true }");
    window->FadeTo(0, 1);
    TAniAlpha* fade = window->GetFade();
    Step(window, 500);
    window->FadeTo(1, 1);
    // The running action is restarted in place. Its new start is the alpha reached so far, 0.5, so
    // half of the new second leads to 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_EQ(window->GetFade(), fade);
    EXPECT_FLOAT_EQ(fade->GetStartAlpha(), 0.5f);
    Step(window, 500);
    EXPECT_FLOAT_EQ(window->GetAlpha(), 0.75f);

    window->StopFade();
    EXPECT_EQ(window->GetFade(), nullptr);
    EXPECT_FLOAT_EQ(window->GetAlpha(), 0.75f);
    // Long enough to complete what was left of the fade, had it still been running. Stopping keeps
    // the alpha as it is, calls no finish hook and does not hide the window.
    Step(window, 1000);
    EXPECT_FLOAT_EQ(window->GetAlpha(), 0.75f);
    EXPECT_EQ(window->mFinished, 0);
    EXPECT_TRUE(window->HasFlags(TWindow::kFlagVisible));
}

TEST_F(WindowRGBATest, WithoutOwnClockAFadeStepsOnTheGameFrame)
{
    TCountingRGBA* window = Make("{ name = 'fader' }");
    window->FadeTo(0, 1);
    // No game controller yet: the fade stands still.
    Step(window, 500);
    EXPECT_FLOAT_EQ(window->GetAlpha(), 1.0f);

    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // From here the step length comes from the game's frame delta and not from the clock: the 20
    // ms below count as 0.25 s, and with a delta of 0 even 500 ms count as nothing.
    game->SetFrameDelta(0.25f);
    Step(window, 20);
    EXPECT_FLOAT_EQ(window->GetAlpha(), 0.75f);
    game->SetFrameDelta(0.0f);
    Step(window, 500);
    EXPECT_FLOAT_EQ(window->GetAlpha(), 0.75f);
}

// A fade started while a switch holds the frame on screen (its pictures still loading) begins
// when the hold ends, so that the player sees all of it; one already running goes on.
TEST_F(WindowRGBATest, AFadeStartedDuringAHeldFrameBeginsWhenTheHoldEnds)
{
    TAssetManager assets;
    assets.GetLoader();
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    game->SetFrameDelta(0.25f);
    // Created and started before any hold, to be compared with the fades started during one.
    TCountingRGBA* running = Make("{ name = 'running' }");
    running->FadeTo(0, 1);
    for (const bool loads : {true, false}) {
        SCOPED_TRACE(loads ? "the loader ends its work" : "the time is up");
        TCountingRGBA* window = Make("{ name = 'fader' }");
        // The asset's load stops at this gate, which keeps the loader busy until the test opens
        // it.
        WispTest::TGate gate;
        auto asset = WispTest::TFakeAsset::Create("held");
        asset->mGate = &gate;
        TLoader::Instance()->Queue(asset, false);
        // The hold depends on the loader having work, so the test first waits until the load has
        // really reached the gate.
        ASSERT_TRUE(gate.WaitArrived());
        // The hold lasts at most 300 ms. The two steps below use up 200 of them; had they counted
        // for the fade at 0.25 s each, the alpha would already be 0.5.
        TWindowManager::Instance()->HoldFrameWhileLoading(300);
        window->FadeTo(0, 1);
        Step(window, 100);
        Step(window, 100);
        EXPECT_FLOAT_EQ(window->GetAlpha(), 1.0f);
        if (loads) {
            // Started before the hold: not held back.
            Step(running, 0);
            EXPECT_FLOAT_EQ(running->GetAlpha(), 0.75f);
            gate.Open();
            // The hold must end here because the loader is idle: only 200 ms have passed, and the
            // next step brings them to 220, still short of the limit.
            ASSERT_TRUE(WispTest::WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
        } else {
            // Completes the 300 ms with the loader still blocked, so that only the time limit can
            // end the hold.
            mClock.Advance(100);
        }
        Step(window, 20);
        EXPECT_FLOAT_EQ(window->GetAlpha(), 0.75f);
        if (!loads) {
            // The gate is a local of this round and the asset points to it, so the loader has to
            // be done with it before the round ends.
            gate.Open();
            ASSERT_TRUE(WispTest::WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
        }
    }
}

TEST_F(WindowRGBATest, FinalAlphaStopsAtTheFirstPlainAncestor)
{
    TWindowRGBA* top = Make("{ name = 'top', alpha = 0 }");
    auto* plain = new TWindow();
    plain->SetName("plain");
    top->AddChild(plain, false);
    TWindowRGBA* middle = Make("{ name = 'middle', alpha = 0.5 }", plain);
    TWindowRGBA* leaf = Make("{ name = 'leaf', color = { 0.2, 0.4, 0.6 }, alpha = 0.5 }", middle);
    // The alphas multiply from the leaf upwards, 0.5 * 0.5 = 0.25, and the walk ends at the plain
    // window. Had the top window counted, its alpha of 0 would have made the result 0.
    EXPECT_FLOAT_EQ(leaf->GetFinalAlpha(), 0.25f);
    EXPECT_EQ(leaf->GetFinalColor(), TColor(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_FLOAT_EQ(top->GetFinalAlpha(), 0.0f);
}

TEST_F(WindowRGBATest, OwnClockStandsStillUnderACoveringModal)
{
    TModalWindow* scene = Push("scene", TRect(0, 0, 1024, 768));
    // Placed under the scene and not under the screen, so that the modal pushed later covers the
    // window's own modal.
    TWindowRGBA* window = Make("{ name = 'fader', own_timer = true }", scene);
    window->FadeTo(0, 1);
    for (int i = 0; i < 10; ++i)
        Frame(20);
    EXPECT_NEAR(window->GetAlpha(), 0.8f, 1e-4f);

    Push("cover", TRect(0, 0, 1024, 768));
    // Five seconds in all, far more than the fade needs, so an alpha still at 0.8 shows that the
    // clock stood still.
    for (int i = 0; i < 50; ++i)
        Frame(100);
    EXPECT_TRUE(window->GetOwnTimer()->IsPaused());
    EXPECT_NEAR(window->GetAlpha(), 0.8f, 1e-4f);

    mManager->PopModalsUntil("cover");
    Frame(20);
    EXPECT_FALSE(window->GetOwnTimer()->IsPaused());
    // Only the 20 ms frame after the modal is gone counts, 0.8 - 0.02 = 0.78; the covered time is
    // not caught up.
    EXPECT_NEAR(window->GetAlpha(), 0.78f, 1e-4f);
}

// A window's record after 0.4 s of a 1 s fade from 1 to 0.
std::vector<uint8_t> MidFadeRecord(TWindowRGBA* window, WispTest::TManualClock& clock)
{
    window->SetColor(TColor(0.25f, 0.5f, 0.75f, 1.0f));
    window->FadeTo(0, 1);
    clock.Advance(400);
    // This step brings the alpha to 0.6 before the record is written. The window needs its own
    // clock for that, or the advance would not move the fade.
    window->Animate();
    TBuffer buffer;
    window->Serialize(buffer);
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

TEST_F(WindowRGBATest, ASaveMidFadeGoesOnInAFreshWindow)
{
    TWindowRGBA* saved = Make("{ name = 'saved', own_timer = true }");
    const std::vector<uint8_t> record = MidFadeRecord(saved, mClock);
    // Colour, the fade byte, the fade's base record (with the name and id), start and target.
    EXPECT_EQ(record.size(), 16u + 1u + (4 + 12 + 2 + 4 + 5 + 17) + 8u);
    EXPECT_EQ(record[16], 1);

    TCountingRGBA* loaded = Make("{ name = 'loaded', own_timer = true }");
    ASSERT_NE(loaded->GetAnimation(), nullptr);
    // The own clock restarts with the load: the time before it does not count.
    mClock.Advance(300);
    TBuffer input;
    input.Assign(record.data(), static_cast<int32_t>(record.size()));
    ASSERT_TRUE(loaded->Deserialize(input));
    EXPECT_EQ(input.GetBytesLeft(), 0);
    EXPECT_EQ(loaded->GetColor(), TColor(0.25f, 0.5f, 0.75f, 0.6f));
    ASSERT_NE(loaded->GetFade(), nullptr);
    // The restored fade has to act on the window that was loaded, not on the one that was saved.
    EXPECT_EQ(loaded->GetFade()->GetTarget(), loaded);
    EXPECT_FLOAT_EQ(loaded->GetFade()->GetElapsed(), 0.4f);
    Frame(20);
    // The fade goes on from 0.4 s, so one 20 ms frame gives 1 - 0.42 = 0.58. Had the 300 ms before
    // the load counted, the alpha would be 0.28.
    EXPECT_NEAR(loaded->GetAlpha(), 0.58f, 1e-4f);
    // 800 ms, more than the 580 ms left, so the fade completes, hides the window and reports its
    // end exactly once.
    for (int i = 0; i < 40; ++i)
        Frame(20);
    EXPECT_FLOAT_EQ(loaded->GetAlpha(), 0.0f);
    EXPECT_FALSE(loaded->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(loaded->mFinished, 1);

    // A record without a fade keeps a running fade running.
    loaded->FadeTo(1, 1);
    TAniAlpha* running = loaded->GetFade();
    TBuffer written;
    // Makes sure that the second record carries no fade, whatever state the saved window's own
    // fade is in by now.
    saved->StopFade();
    saved->Serialize(written);
    TBuffer still;
    still.Assign(written.GetData(), written.GetSize());
    ASSERT_TRUE(loaded->Deserialize(still));
    EXPECT_EQ(loaded->GetFade(), running);
    // The colour is taken from the record even though the running fade stays.
    EXPECT_EQ(loaded->GetColor(), saved->GetColor());
}

TEST_F(WindowRGBATest, AShortOrDamagedRecordLeavesColourAndFade)
{
    TWindowRGBA* saved = Make("{ name = 'saved', own_timer = true }");
    std::vector<uint8_t> record = MidFadeRecord(saved, mClock);
    TWindowRGBA* window = Make("{ name = 'loaded', own_timer = true, color = { 0, 1, 0, 0.9 } }");
    // A fade with values unlike those in the record, so that a partly applied one would show in
    // the target alpha or in the pointer.
    window->FadeTo(0.5f, 2);
    TAniAlpha* fade = window->GetFade();

    std::vector<std::vector<uint8_t>> bad;
    // Every proper prefix, from the empty record to one byte short, so the data ends once inside
    // each field.
    for (size_t cut = 0; cut < record.size(); ++cut)
        bad.emplace_back(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
    bad.push_back(record);
    // Full length, but with a fade byte that is neither 0 nor 1.
    bad.back()[16] = 2;
    for (const std::vector<uint8_t>& bytes : bad) {
        WispTest::TLogCapture log;
        TBuffer input;
        input.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_FALSE(window->Deserialize(input)) << bytes.size();
        // The colour comes first in the record, so a cut after byte 15 still holds all of it. It
        // must not be applied before the rest has been read: a failed load changes nothing. The
        // same window serves for each bad record, so damage from one would also show in the next.
        EXPECT_EQ(window->GetColor(), TColor(0, 1, 0, 0.9f)) << bytes.size();
        EXPECT_EQ(window->GetFade(), fade) << bytes.size();
        EXPECT_FLOAT_EQ(fade->GetTargetAlpha(), 0.5f) << bytes.size();
        EXPECT_EQ(log.Matching("[TWindowRGBA::Deserialize]").size(), 1u) << bytes.size();
    }
}

} // namespace
