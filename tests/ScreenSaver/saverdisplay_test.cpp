// The saver's display on a fake 1920 x 1080 screen: the configured size as window and design
// size, windowed modes as large as the screen shown full screen, the events of a switch,
// activation without the game's state flags, a device reset that leaves sound alone; the same
// cases under the game's policies where the two programs differ.
#include "tests/support/appsupport.h"

#include <memory>
#include <vector>

#include "ScreenSaver/saverdisplay.h"
#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/flavoursupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Starts a program under either flavour's policies on a faked screen and checks what its window,
// device, script globals and event log show afterwards. A test puts the policies in place,
// describes the display in a TGameScript, hands that to Start, then reads the results through mApp
// and the singletons. Policies are global and have to be set before Start, so a test that runs
// both flavours ends each run with StopWithPolicies before the next begins. Events pile up in one
// shared log, so the tests clear it just before the action they want to observe.
class SaverDisplayTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        // The work area is 40 rows shorter than the screen, which lets a window fit the screen but
        // not the work area.
        SetScreen(1920, 1080, 1920, 1040);
    }
    void TearDown() override
    {
        // The program goes down first, while the policies it ran under are still set. This also
        // cleans up after a test that an ASSERT cut short.
        TApplicationTest::TearDown();
        ClearPolicies();
        mFlavour.reset();
    }

    // Puts a flavour's policies in place (before Start).
    void UseFlavour(const TFlavour& flavour)
    {
        mFlavour = std::make_unique<TFlavourScope>(&flavour);
        // The fixture installs policies for the saver alone; a game run relies on ClearPolicies
        // having removed those of a saver run before it.
        if (flavour.IsScreenSaver())
            Saver::InstallSaverPolicies();
    }

    // A flavour's program in an 800 x 600 window, started and activated.
    ::testing::AssertionResult StartActive(const TFlavour& flavour)
    {
        UseFlavour(flavour);
        if (!Start(Display(800, 600, false)))
            return ::testing::AssertionFailure() << "the program did not start";
        // The high word 0 means not minimised, so this counts as a real activation.
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        Pump();
        return ::testing::AssertionSuccess();
    }
    // Ends the program and takes its flavour's policies away, for the next flavour's start.
    void StopWithPolicies()
    {
        Stop();
        ClearPolicies();
    }
    // Setting null twice does no harm, so TearDown can repeat what StopWithPolicies has already
    // done.
    static void ClearPolicies()
    {
        SetDisplayPolicy(nullptr);
        SetShellPolicy(nullptr);
    }

    static TGameScript Display(int32_t width, int32_t height, bool fullScreen)
    {
        TGameScript script;
        script.mWidth = width;
        script.mHeight = height;
        script.mFullScreen = fullScreen;
        return script;
    }

    // Keeps the order of arrival, whatever the order of the kinds asked for, so comparing the
    // result also checks the sequence. A kind listed twice would return its events twice.
    static std::vector<TSeenEvent> EventsOfKinds(std::initializer_list<int32_t> kinds)
    {
        std::vector<TSeenEvent> events;
        for (const TSeenEvent& event : Events()) {
            for (const int32_t kind : kinds) {
                if (event.mKind == kind)
                    events.push_back(event);
            }
        }
        return events;
    }

    // GetClientRect gives a size with its origin at 0, 0; ClientToScreen supplies the position. A
    // centred 800 x 600 window gives 560, 240, 1360, 840.
    RECT ClientOnScreen() const
    {
        RECT client{};
        GetClientRect(mApp->GetWindow(), &client);
        POINT origin{0, 0};
        ClientToScreen(mApp->GetWindow(), &origin);
        return RECT{origin.x, origin.y, origin.x + client.right - client.left, origin.y + client.bottom - client.top};
    }

    std::unique_ptr<TFlavourScope> mFlavour;
};

TEST_F(SaverDisplayTest, TheConfiguredSizeIsTheWindowAndTheDesignSizeOfTheRun)
{
    UseFlavour(TFlavour::ScreenSaver());
    ASSERT_TRUE(Start(Display(800, 600, false)));
    Pump();
    EXPECT_FALSE(mApp->IsFullScreen());
    const RECT client = ClientOnScreen();
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    EXPECT_EQ(client.left, (1920 - 800) / 2);
    // Centred on the whole screen: (1080 - 600) / 2 = 240, where the 1040 rows of the work area
    // would give 220.
    EXPECT_EQ(client.top, (1080 - 600) / 2);

    int32_t width = 0, height = 0;
    TPlatform::Instance()->GetDeviceSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(TWindowManager::Instance()->GetScreen()->GetWidth(), 800);
    EXPECT_EQ(TWindowManager::Instance()->GetScreen()->GetHeight(), 600);
    EXPECT_EQ(TRenderer::Instance()->GetClipRect(), TRect(0, 0, 800, 600));
    TWindowScript* script = TWindowManager::Instance()->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetGlobalNumber("kDeviceWidth"), 800.0);
    EXPECT_EQ(script->GetGlobalNumber("kDeviceHeight"), 600.0);

    // A click in the window's corner lands at the design size's corner.
    ClearEvents();
    // The last pixel of the client area. It comes back unscaled because window and design size are
    // equal; a 1024 x 768 design size would turn 799 into about 1022.
    PushButton(SDL_BUTTON_LEFT, true, 799, 599);
    Pump();
    const std::vector<TSeenEvent> presses = EventsOfKinds({kEventButtonDown});
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].mX, 799);
    EXPECT_EQ(presses[0].mY, 599);
}

TEST_F(SaverDisplayTest, AWindowAsLargeAsTheScreenIsShownFullScreenOnlyInTheSaver)
{
    struct Case {
        int32_t mWidth;
        int32_t mHeight;
        bool mSaverFullScreen;
        bool mGameFullScreen;
    };
    // In the saver column, reaching the screen in one dimension is enough: 1920 x 1000 goes full
    // screen, 1900 x 1070 stays a window.
    const Case cases[] = {
        {1920, 1000, true, true},    // the screen's width
        {1000, 1080, true, true},    // the screen's height
        {1900, 1070, false, true},   // taller than the work area with its frame: the game refuses
        {1900, 1000, false, false},
        {2400, 1200, true, true},
    };
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(flavour->GetName()) + " " + std::to_string(c.mWidth) + " x " +
                         std::to_string(c.mHeight));
            UseFlavour(*flavour);
            // Full screen is not asked for, so where it appears it comes from the size alone.
            ASSERT_TRUE(Start(Display(c.mWidth, c.mHeight, false)));
            const bool fullScreen = flavour->IsScreenSaver() ? c.mSaverFullScreen : c.mGameFullScreen;
            EXPECT_EQ(mApp->IsFullScreen(), fullScreen);
            const RECT client = ClientOnScreen();
            EXPECT_EQ(client.right - client.left, fullScreen ? 1920 : c.mWidth);
            EXPECT_EQ(client.bottom - client.top, fullScreen ? 1080 : c.mHeight);
            StopWithPolicies();
        }
    }
}

TEST_F(SaverDisplayTest, ASwitchAfterTheStartSendsFullScreenChangedThenDisplayChanged)
{
    UseFlavour(TFlavour::ScreenSaver());
    ASSERT_TRUE(Start(Display(800, 600, false)));
    Pump();
    EXPECT_TRUE(EventsOfKinds({kEventDisplayChanged, kEventFullScreenChanged}).empty()) << "the first mode is silent";
    ClearEvents();
    ASSERT_TRUE(mApp->SetFullScreen(true));
    // The switch is expected to report the full-screen change (13, carrying 1) before the display
    // change (11).
    EXPECT_EQ(EventsOfKinds({kEventDisplayChanged, kEventFullScreenChanged}),
              (std::vector<TSeenEvent>{{13, 1, 0, 0, 0}, {11, 0, 0, 0, 0}}));
    ClearEvents();
    ASSERT_TRUE(mApp->SetLetterbox(true));
    // The program is already full screen here, so the letterbox changes the display but not the
    // full-screen state, and 13 must not appear.
    EXPECT_EQ(EventsOfKinds({kEventDisplayChanged, kEventFullScreenChanged}),
              (std::vector<TSeenEvent>{{11, 0, 0, 0, 0}}));
}

TEST_F(SaverDisplayTest, ActivationFollowsTheFlavoursShellPolicy)
{
    struct Step {
        const char* mName;
        UINT mMessage;
        WPARAM mWParam;
        std::vector<int32_t> mGameCodes;   // codes of the activation events the game program sends
        std::vector<int32_t> mSaverCodes;
    };
    // The steps run in this order on one started program, and each begins in the state the last
    // one left. The closing move, for example, finds the program inactive because the step before
    // it took activation away. A high word of 1 in WM_ACTIVATE means minimised.
    const Step steps[] = {
        {"lost while minimising", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), {0}, {0}},
        {"restored while minimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), {}, {}},
        {"gained", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), {1}, {1}},
        {"suspended", WM_POWERBROADCAST, PBT_APMSUSPEND, {0}, {}},
        {"resumed", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, {1}, {}},
        {"lost", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), {0}, {0}},
        {"a move ends while inactive", WM_EXITSIZEMOVE, 0, {}, {1}},
    };
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        SCOPED_TRACE(flavour->GetName());
        // The program must be active already, or the first step would have no activation to lose.
        ASSERT_TRUE(StartActive(*flavour));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.mName);
            ClearEvents();
            Send(step.mMessage, step.mWParam);
            std::vector<int32_t> codes;
            for (const TSeenEvent& event : EventsOfKinds({kEventActiveChanged}))
                codes.push_back(event.mCode);
            // Comparing whole lists also catches a repeated event or one sent where none is
            // expected.
            EXPECT_EQ(codes, flavour->IsScreenSaver() ? step.mSaverCodes : step.mGameCodes);
        }
        StopWithPolicies();
    }
}

TEST_F(SaverDisplayTest, ADeviceResetPausesSoundOnlyInTheGame)
{
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        SCOPED_TRACE(flavour->GetName());
        ASSERT_TRUE(StartActive(*flavour));
        TRecordingSound* sound = InstallRecordingSound();
        IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
        WispD3D9ForceDeviceLost(device, 1);
        TDx9View::Instance()->BeginFrame();
        // Shows that the frame really brought the lost device back; without this, the saver's
        // empty pause list would prove nothing.
        EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
        // The game pauses sound for the reset and then resumes it, hence true followed by false.
        EXPECT_EQ(sound->mPauses, flavour->IsScreenSaver() ? std::vector<bool>{} : (std::vector<bool>{true, false}));
        StopWithPolicies();
    }
}

} // namespace
