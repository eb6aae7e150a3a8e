// Animation instances on a clock the test moves: the base progress, pause and set time, and the
// play modes of 3D instances.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/t3danimationinstance.h"
#include "core/model/tskeletalanimation.h"
#include "tests/support/clocksupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks how animation instances turn a clock into a position in seconds. The test moves a manual
// clock in milliseconds, and an instance derives its time from the distance between that clock and
// its own start, which SetTime and pausing shift. The base class limits progress to the duration,
// while the 3D instance folds it by play mode. The animations made here have no bone channels, as
// only their length matters.
std::shared_ptr<TSkeletalAnimation> Lasting(float seconds)
{
    return std::make_shared<TSkeletalAnimation>("a", std::vector<TBoneChannel>{}, seconds);
}

} // namespace

TEST(AnimationInstance3dTest, BaseProgressStopsAtTheDuration)
{
    TManualClock time(1000);
    TAnimationInstance instance(Lasting(2.0f), time.Clock());
    time.Advance(5000);
    EXPECT_FLOAT_EQ(instance.GetProgress(), 2.0f);

    // A clock gone back before the start gives 0 until the start is clamped to it.
    instance.SetTime(1.0f);
    // SetTime at 6000 ms put the start at 5000, and the clock is now at 3000.
    time.Advance(-3000);
    EXPECT_EQ(instance.GetProgress(), 0.0f);
    // Moves the start back to 3000 ms, so the next 250 ms count. Without it the clock would still
    // be before the start and progress would stay 0.
    instance.Update();
    time.Advance(250);
    EXPECT_FLOAT_EQ(instance.GetProgress(), 0.25f);
}

TEST(AnimationInstance3dTest, PauseLeavesOutThePausedSpanAndNegativeTimesCountAsZero)
{
    TManualClock time;
    TAnimationInstance instance(Lasting(10.0f), time.Clock());
    time.Advance(1000);
    instance.Pause(true);
    time.Advance(3000);
    EXPECT_FLOAT_EQ(instance.GetTime(), 1.0f);
    // Resuming must leave out the 3 s spent paused: at 4500 ms on the clock the time is 1.5 s.
    instance.Pause(false);
    EXPECT_FLOAT_EQ(instance.GetTime(), 1.0f);
    time.Advance(500);
    EXPECT_FLOAT_EQ(instance.GetTime(), 1.5f);

    instance.SetTime(-3.0f);
    EXPECT_EQ(instance.GetTime(), 0.0f);
    time.Advance(400);
    EXPECT_FLOAT_EQ(instance.GetTime(), 0.4f);

    // Detaching drops the animation but not the start, so the time can still be read.
    instance.Detach();
    EXPECT_EQ(instance.GetAnimation(), nullptr);
    EXPECT_FLOAT_EQ(instance.GetTime(), 0.4f);
}

TEST(AnimationInstance3dTest, PlayModesWrapClampOrMirror)
{
    // Starts high enough that the negative steps below keep the clock above zero.
    TManualClock time(100000);
    const auto animation = Lasting(2.0f);
    T3dAnimationInstance instance(animation, 0.0f, 0.75f, time.Clock());
    EXPECT_EQ(instance.GetWeight(), 0.75f);
    EXPECT_EQ(instance.GetPlayMode(), T3dAnimationInstance::kPlayBackAndForth);

    struct TCase {
        int32_t mMode;
        int32_t mTimeMs; // from the instance's start
        float mProgress;
    };
    // With a length of 2 s, back and forth repeats every 4 s: 2.5 s is half a second into the way
    // back, so 1.5, and 4.5 s gives 0.5. Negative times mirror at 0. Looping takes -4.5 s to -4.5
    // + 6 = 1.5. Exactly 2 s stays at the end in both modes instead of jumping to 0.
    const std::vector<TCase> cases = {
        {T3dAnimationInstance::kPlayBackAndForth, 2500, 1.5f}, {T3dAnimationInstance::kPlayBackAndForth, 4500, 0.5f},
        {T3dAnimationInstance::kPlayBackAndForth, -500, 0.5f}, {T3dAnimationInstance::kPlayBackAndForth, -2500, 1.5f},
        {T3dAnimationInstance::kPlayBackAndForth, 1200, 1.2f}, {T3dAnimationInstance::kPlayBackAndForth, 2000, 2.0f},
        {T3dAnimationInstance::kPlayLoop, 5000, 1.0f},         {T3dAnimationInstance::kPlayLoop, -500, 1.5f},
        {T3dAnimationInstance::kPlayLoop, -4500, 1.5f},        {T3dAnimationInstance::kPlayLoop, 2000, 2.0f},
        {T3dAnimationInstance::kPlayClamp, 5000, 2.0f},        {T3dAnimationInstance::kPlayClamp, -500, 0.0f},
        {T3dAnimationInstance::kPlayClamp, 700, 0.7f},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << test.mMode << " at " << test.mTimeMs << " ms");
        instance.SetPlayMode(test.mMode);
        instance.SetTime(0.0f);
        time.Advance(test.mTimeMs);
        EXPECT_NEAR(instance.GetProgress(), test.mProgress, 1e-5f);
        // Winds the clock back so that each case starts from the same moment.
        time.Advance(-test.mTimeMs);
    }
}

TEST(AnimationInstance3dTest, StartTimeAndZeroDuration)
{
    TManualClock time;
    T3dAnimationInstance started(Lasting(2.0f), 1.5f, 1.0f, time.Clock());
    EXPECT_FLOAT_EQ(started.GetTime(), 1.5f);
    EXPECT_FLOAT_EQ(started.GetProgress(), 1.5f);

    // A length of zero or less leaves nothing to wrap or mirror in, so progress is 0 in each mode,
    // as it is without an animation.
    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        T3dAnimationInstance instance(Lasting(duration), 0.0f, 1.0f, time.Clock());
        for (int32_t mode : {0, 1, 2}) {
            instance.SetPlayMode(mode);
            time.Advance(700);
            EXPECT_EQ(instance.GetProgress(), 0.0f) << mode;
        }
    }
    T3dAnimationInstance without(nullptr, 0.0f, 1.0f, time.Clock());
    time.Advance(700);
    EXPECT_EQ(without.GetProgress(), 0.0f);
}

TEST(AnimationInstance3dTest, AFarTimeStaysInsideTheAnimationInEveryMode)
{
    TManualClock time(1000);
    // A float near 1e12 has steps of 65536 s, so no exact position can be expected, only one
    // within the length. In milliseconds the value is also far beyond 32 bits.
    T3dAnimationInstance instance(Lasting(2.0f), 1.0e12f, 1.0f, time.Clock());
    for (int32_t mode : {0, 1, 2}) {
        instance.SetPlayMode(mode);
        const float progress = instance.GetProgress();
        EXPECT_GE(progress, 0.0f) << mode;
        EXPECT_LE(progress, 2.0f) << mode;
    }
}

TEST(AnimationInstance3dTest, ClampedModeReadsTheClockAloneWhileTheBaseCountsThePause)
{
    TManualClock time(10000);
    T3dAnimationInstance instance(Lasting(2.0f), 3.0f, 1.0f, time.Clock());
    instance.SetPlayMode(T3dAnimationInstance::kPlayClamp);
    EXPECT_FLOAT_EQ(instance.GetProgress(), 2.0f);
    // Paused past the end, then the clock goes back before the start: the paused time is still
    // 3 s, but the clock is before the start, which gives 0.
    instance.Pause(true);
    // The start lies at 7000 ms, 3 s before the clock's 10000, and this puts the clock at 6000.
    time.Advance(-4000);
    EXPECT_FLOAT_EQ(instance.GetTime(), 3.0f);
    EXPECT_EQ(instance.GetProgress(), 0.0f);

    // The 2D animations' base keeps the pause in its progress.
    TAnimationInstance flat(Lasting(10.0f), time.Clock());
    time.Advance(1000);
    flat.Pause(true);
    time.Advance(3000);
    // The clock alone would say 4 s; the base takes off the 3 s of pause.
    EXPECT_FLOAT_EQ(flat.GetProgress(), 1.0f);
}
