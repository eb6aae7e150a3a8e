// The frame tick on a clock the test moves: frame delta, the one-second clamp, sound on every
// second tick, and no frames while the application is inactive.
#include "tests/support/appsupport.h"

#include "core/app/tenginecore.h"
#include "core/app/tmainloop.h"
#include "core/app/tplatformimpl.h"

using namespace LF50;
using namespace WispTest;

namespace {

class ApplicationTickTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        // The clock is set before Start because the initialisation reads it for the first frame's
        // starting point. Tests then move time themselves with Advance or SetNow.
        SetNow(1000);
        ASSERT_TRUE(Start());
        Pump();
        ASSERT_TRUE(GetPlatformState()->IsActive());
    }

    static float PlatformDelta() { return GetPlatformState()->GetFrameDelta(); }
};

// Posts a close request once the sound has been updated a given number of times.
class TClosingSound : public TRecordingSound {
public:
    TClosingSound(HWND window, int closeAfter) : mWindow(window), mCloseAfter(closeAfter) {}
    void Update() override
    {
        // The message is posted, not sent, so it waits in the queue until the current tick has
        // finished. Comparing for equality makes it go out once.
        if (++mUpdates == mCloseAfter)
            PostMessageW(mWindow, WM_CLOSE, 0, 0);
    }

private:
    HWND mWindow;
    int mCloseAfter;
};

TEST_F(ApplicationTickTest, TheFirstFrameMeasuresFromTheEndOfInitialisation)
{
    Advance(40);
    mApp->Tick();
    EXPECT_FLOAT_EQ(mApp->GetFrameDelta(), 0.040f);
    EXPECT_FLOAT_EQ(PlatformDelta(), 0.040f);
}

TEST_F(ApplicationTickTest, TheDeltaIsClampedToOneSecondAndSurvivesATimerWrap)
{
    struct Case {
        DWORD mFrom;
        DWORD mTo;
        float mDelta;
    };
    // The last case relies on unsigned subtraction: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms, where a
    // signed or wider type would give a huge or negative step.
    const Case cases[] = {
        {2000, 2016, 0.016f},
        {3000, 3999, 0.999f},
        {5000, 6000, 1.0f},        // exactly one second
        {7000, 19000, 1.0f},       // a process held in a debugger
        {0xFFFFFFF0u, 0x10u, 0.032f}, // the timer wrapped
    };
    for (const Case& c : cases) {
        // The first tick sets the starting point and its own delta is ignored; the second one
        // measures from it.
        SetNow(c.mFrom);
        mApp->Tick();
        SetNow(c.mTo);
        mApp->Tick();
        EXPECT_FLOAT_EQ(PlatformDelta(), c.mDelta) << c.mFrom << " -> " << c.mTo;
    }
}

TEST_F(ApplicationTickTest, SoundIsUpdatedOnEverySecondTickWhetherActiveOrNot)
{
    TRecordingSound* sound = InstallRecordingSound();
    std::vector<int> updates;
    for (int tick = 0; tick < 6; ++tick) {
        Advance(10);
        mApp->Tick();
        updates.push_back(sound->mUpdates);
    }
    // Ticks 2, 4 and 6 update the sound, the others leave the count alone.
    EXPECT_EQ(updates, (std::vector<int>{0, 1, 1, 2, 2, 3}));

    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    mApp->Tick();
    mApp->Tick();
    // Two more ticks add one update, taking 3 to 4, so the alternation goes on while inactive.
    EXPECT_EQ(sound->mUpdates, 4);
}

TEST_F(ApplicationTickTest, AnInactiveApplicationUpdatesAndDrawsNothingAndTheLoopSleeps)
{
    Advance(25);
    mApp->Tick();
    ASSERT_FLOAT_EQ(PlatformDelta(), 0.025f);
    // A drawn frame would turn this red into black, so the colour tells whether drawing took
    // place.
    FillBackBuffer(0xFFFF0000);

    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    Advance(50);
    mApp->Tick();
    EXPECT_FLOAT_EQ(PlatformDelta(), 0.025f) << "no update while inactive";
    EXPECT_EQ(BackBufferCentre(), 0xFFFF0000u) << "no frame while inactive";
    const float applicationDelta = mApp->GetFrameDelta();
    Advance(30);
    // Unlike the direct Tick above, Idle asks the loop first. The loop is stopped, so the
    // application's delta stays as it was despite the 30 ms.
    mApp->GetMainLoop()->Idle();
    EXPECT_EQ(mApp->GetFrameDelta(), applicationDelta) << "a stopped loop runs no tick";

    // The first frame after re-activation measures from the activation.
    Advance(5000);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    Advance(20);
    mApp->GetMainLoop()->Idle();
    // Measured from the last tick, the step would be over five seconds and clamped to 1.0.
    // Activation moves the starting point, which leaves the 20 ms.
    EXPECT_FLOAT_EQ(PlatformDelta(), 0.020f);
    EXPECT_EQ(BackBufferCentre(), 0xFF000000u) << "the frame starts with a black back buffer";
}

TEST_F(ApplicationTickTest, RunTicksUntilTheQuitMessage)
{
    auto* sound = static_cast<TClosingSound*>(
        TSoundManager::Install(std::make_unique<TClosingSound>(mApp->GetWindow(), 3)));
    SetEventAnswer(false); // the close request ends the program
    mApp->Run();
    // With one update per two ticks, the third comes on tick 6 and posts the close. Handling it
    // ends Run before another update.
    EXPECT_EQ(sound->mUpdates, 3) << "six frames, then the close request was handled";
}

class GameMainFalseTest : public TApplicationTest {};

TEST_F(GameMainFalseTest, AFalseStartEntryEndsTheProgramBeforeAnyFrame)
{
    TGameScript script;
    // A false result does not make Start fail. It takes effect in Run, which must return with no
    // sound update and no measured delta.
    script.mResult = false;
    ASSERT_TRUE(Start(script)) << "initialisation goes on and succeeds";
    TRecordingSound* sound = InstallRecordingSound();
    mApp->Run();
    EXPECT_EQ(sound->mUpdates, 0);
    EXPECT_EQ(mApp->GetFrameDelta(), 0.0f);
}

} // namespace
