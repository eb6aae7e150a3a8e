// The game's timers on the hand-moved application time, the angle wraps and the unit random
// float.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>

#include "core/foundation/tmtrandom.h"
#include "game/base/gamemath.h"
#include "game/base/tgametimer.h"
#include "tests/support/clocksupport.h"

using namespace WispTest;

namespace {

class GameTimerTest : public ::testing::Test {
protected:
    // The activation flag is global, so a test that left it off would make later timers read 0.
    void TearDown() override { gGameActive = true; }
    TManualClock mClock{1000};
};

TEST_F(GameTimerTest, ElapsedSecondsFollowTheApplicationTime)
{
    // Each step: move the time, optionally change the activation or pause every timer, then read.
    enum TAction { kNone, kDeactivate, kActivate, kPause, kResume };
    struct Step {
        int32_t mAdvanceMs;
        TAction mAction;
        // Seconds since the previous read, not since the start: steps of 250 ms and then 40 ms
        // read 0.25 and 0.04. A negative value marks a step without a read.
        float mExpected;
    };
    const struct {
        const char* mName;
        // Signed 32-bit milliseconds: 2147483547 is 100 below the largest int32_t, so the 200 ms
        // step of the wrap case ends past it, while the start at -20 crosses zero on its way to
        // 40.
        int32_t mStart;
        std::vector<Step> mSteps;
    } cases[] = {
        {"first read starts the timer", 1000, {{0, kNone, 0.0f}, {250, kNone, 0.25f}, {40, kNone, 0.04f}}},
        {"a read while inactive gives 0 and restarts",
         1000,
         {{0, kNone, 0.0f}, {100, kDeactivate, 0.0f}, {0, kActivate, 0.0f}, {30, kNone, 0.03f}}},
        {"paused timers give 0 and restart", 1000, {{0, kNone, 0.0f}, {500, kPause, 0.0f}, {200, kNone, 0.0f}}},
        // Ten seconds inactive, then a read 100 ms after the resume counts only those 100 ms.
        {"a resume drops the time before it", 1000, {{0, kNone, 0.0f}, {0, kPause, 0.0f}, {10000, kResume, -1.0f}, {100, kNone, 0.1f}}},
        // The time wraps past 2^31 and 2^32: differences still count forward.
        {"the time wraps", 2147483547, {{0, kNone, 0.0f}, {200, kNone, 0.2f}, {100, kNone, 0.1f}}},
        {"a start at 0 is a start", 0, {{0, kNone, 0.0f}, {50, kNone, 0.05f}}},
        {"a start at a negative time is a start", -20, {{0, kNone, 0.0f}, {60, kNone, 0.06f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mClock.Set(c.mStart);
        TGameTimer timer;
        for (const Step& step : c.mSteps) {
            // The time moves before the action, so in the inactive case the 100 ms pass while the
            // game is still active, and the read after the switch must drop them all the same.
            mClock.Advance(step.mAdvanceMs);
            switch (step.mAction) {
            case kDeactivate: gGameActive = false; break;
            case kActivate: gGameActive = true; break;
            case kPause: PauseAllGameTimers(true); break;
            case kResume: PauseAllGameTimers(false); break;
            case kNone: break;
            }
            // A read restarts the count, so reading right after the resume would hide whether the
            // resume itself dropped the ten seconds; the 0.1 of the next step shows it.
            if (step.mExpected < 0.0f)
                continue;
            EXPECT_NEAR(timer.GetElapsed(), step.mExpected, 1e-6f);
        }
        gGameActive = true;
        PauseAllGameTimers(false);
    }
}

TEST_F(GameTimerTest, PauseAllReadsTheTimeOnceAndTimersLeaveTheListWithTheirLife)
{
    const size_t before = GameTimers().size();
    {
        TGameTimer first;
        TGameTimer second;
        EXPECT_EQ(GameTimers().size(), before + 2);
        EXPECT_EQ(GameTimers().back(), &second);
        PauseAllGameTimers(true);
        EXPECT_TRUE(first.IsPaused() && second.IsPaused());
        PauseAllGameTimers(false);
        mClock.Advance(70);
        // Compared with each other and not with 0.07: the point is that one pause and resume
        // treats both timers alike.
        EXPECT_FLOAT_EQ(first.GetElapsed(), second.GetElapsed());
    }
    EXPECT_EQ(GameTimers().size(), before);
}

TEST(GameMathTest, AnglesWrapInSinglePrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float mAngle;
        // 4 lies between pi and two pi, so only WrapAnglePi changes it, to about -2.283; -100
        // takes 16 full turns to reach about 0.531. Pi itself stays positive, so the upper end
        // belongs to that range.
        float m2Pi;
        float mPi;
    } cases[] = {
        {-0.5f, 5.7831855f, 5.7831855f - kTwoPiF},
        {7.0f, 7.0f, 7.0f - kTwoPiF},
        {4.0f, 4.0f, 4.0f - kTwoPiF},
        {kPiF, kPiF, kPiF},
        {0.0f, 0.0f, 0.0f},
        {-kTwoPiF, 0.0f, 0.0f},
        {-100.0f, -100.0f + 16 * kTwoPiF, -100.0f + 16 * kTwoPiF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAngle);
        EXPECT_NEAR(WrapAngle2Pi(c.mAngle), c.m2Pi, 2e-5f);
        EXPECT_NEAR(WrapAnglePi(c.mAngle), c.mPi, 2e-5f);
    }
    EXPECT_EQ(WrapAngle2Pi(inf), inf);
    EXPECT_EQ(WrapAnglePi(inf), inf);
    EXPECT_TRUE(std::isnan(WrapAngle2Pi(std::nanf(""))));
}

TEST(GameMathTest, AnglesFarBelowZeroComeBackWithinABoundedWait)
{
    // Runs on its own thread so that the wait can have a limit. Near -1e30 neighbouring floats lie
    // about 7.6e22 apart, so a loop adding two pi would never change the value.
    auto wrapped = std::async(std::launch::async, [] {
        return std::pair(WrapAngle2Pi(-1e30f), WrapAngle2Pi(-std::numeric_limits<float>::infinity()));
    });
    ASSERT_EQ(wrapped.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the wrap loops";
    const auto [huge, infinite] = wrapped.get();
    EXPECT_GE(huge, 0.0f);
    EXPECT_LT(huge, kTwoPiF);
    EXPECT_EQ(infinite, -std::numeric_limits<float>::infinity());
}

TEST(GameMathTest, UnitFloatsStayBelowOne)
{
    const struct {
        uint32_t mWord;
        // 0xFFFFFF80 is the smallest word that rounds up to 2^32 when converted to float, which
        // would give 1 after scaling. Both top cases must stop at the largest float below 1, which
        // is 1 - 2^-24.
        float mExpected;
    } cases[] = {
        {0u, 0.0f},
        {0x80000000u, 0.5f},
        {0xFFFFFFFFu, 0.99999994f}, // a float multiplication would round to 1
        {0xFFFFFF80u, 0.99999994f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWord);
        EXPECT_EQ(UnitFloatFromWord(c.mWord), c.mExpected);
    }
    LF50::MtRandom generator;
    generator.SeedDefault();
    LF50::MtRandom same;
    same.SeedDefault();
    // Two generators with the same seed give the same first word, so the draw from one can be
    // checked against the conversion of the other's word.
    EXPECT_EQ(RandomUnitFloat(generator), UnitFloatFromWord(same.Next()));
}

TEST(GameMathTest, TheGameRandIsFifteenBitsAndRepeatsItsSeed)
{
    SeedGameRand(7);
    std::vector<int32_t> first;
    bool high = false;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(GameRand());
        ASSERT_GE(first.back(), 0);
        ASSERT_LE(first.back(), kGameRandMax);
        // 16383 is the largest 14-bit value, so a single larger draw shows that the fifteenth bit
        // is in use.
        high = high || first.back() > 16383;
    }
    EXPECT_TRUE(high);
    SeedGameRand(7);
    for (int32_t value : first)
        ASSERT_EQ(GameRand(), value);
}

} // namespace
