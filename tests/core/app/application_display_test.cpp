// Display modes on a fake screen and work area: window placement, the forced full screen, the
// events of a switch, the letterbox numbers, and the black frame of a switch.
#include "tests/support/appsupport.h"

#include <utility>

#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/render/tdx9view.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Adds helpers for starting in a given display mode and for looking only at the display events.
// Screen, start, stop and event recording come from the base fixture.
class ApplicationDisplayTest : public TApplicationTest {
protected:
    // Sets the two display flags and leaves the rest of the script at its defaults, from which the
    // tests get their 1024 x 768 design size.
    static TGameScript Mode(bool fullScreen, bool letterbox)
    {
        TGameScript script;
        script.mFullScreen = fullScreen;
        script.mLetterbox = letterbox;
        return script;
    }

    // The display events the game received, without activation and input.
    static std::vector<TSeenEvent> DisplayEvents()
    {
        // The order of arrival is kept, since the tests compare whole sequences.
        std::vector<TSeenEvent> events;
        for (const TSeenEvent& event : Events()) {
            if (event.mKind == kEventDisplayChanged || event.mKind == kEventFullScreenChanged)
                events.push_back(event);
        }
        return events;
    }

    static void ViewSize(int32_t& width, int32_t& height) { TDx9View::Instance()->GetSize(width, height); }
};

TEST_F(ApplicationDisplayTest, TheFirstModeIsSilentAndCentresAWindowOfTheModesClientSize)
{
    SetScreen(1920, 1080, 1920, 1040);
    ASSERT_TRUE(Start(Mode(false, false)));
    Pump();
    // The first mode is set as part of the start, and the game must not see it as a change.
    EXPECT_TRUE(DisplayEvents().empty());
    EXPECT_FALSE(mApp->IsFullScreen());
    const LONG style = GetWindowLongW(mApp->GetWindow(), GWL_STYLE);
    // There is no sizing border and no maximise box in the style, so the user cannot drag the
    // client area away from the design size.
    EXPECT_EQ(static_cast<DWORD>(style), WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT client{};
    ASSERT_TRUE(GetClientRect(mApp->GetWindow(), &client));
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);
    POINT origin{0, 0};
    ClientToScreen(mApp->GetWindow(), &origin);
    EXPECT_EQ(origin.x, (1920 - 1024) / 2);
    // Centred on the whole screen, not on the work area: (1080 - 768) / 2 is 156, where the work
    // area's 1040 would give 136.
    EXPECT_EQ(origin.y, (1080 - 768) / 2);
    int32_t width = 0, height = 0;
    ViewSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

TEST_F(ApplicationDisplayTest, AWindowedModeLargerThanTheWorkAreaOpensFullScreen)
{
    // The work area is only 728 high, so a client area of 768 cannot fit in it even before the
    // caption is added.
    SetScreen(1024, 768, 1024, 728);
    ASSERT_TRUE(Start(Mode(false, false)));
    EXPECT_TRUE(mApp->IsFullScreen());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mApp->GetWindow(), GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    int32_t width = 0, height = 0;
    ViewSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);

    ClearEvents();
    // The result tells whether the request was met, so it is false here. Since full screen was on
    // before and after, only the display event follows and no full-screen event.
    EXPECT_FALSE(mApp->SetFullScreen(false)) << "the windowed request is turned into full screen again";
    EXPECT_TRUE(mApp->IsFullScreen());
    EXPECT_EQ(DisplayEvents(), (std::vector<TSeenEvent>{{kEventDisplayChanged, 0, 0, 0, 0}}));
}

TEST_F(ApplicationDisplayTest, SwitchesSendEvent13WhenFullScreenChangesThenEvent11)
{
    ASSERT_TRUE(Start(Mode(false, false)));
    struct Step {
        const char* mName;
        bool (*mSwitch)(TApplication*);
        bool mResult;
        std::vector<TSeenEvent> mEvents;
    };
    // The steps build on each other, each starting from the mode the last one left. Asking for the
    // current mode returns true and sends nothing. Event 13 carries the new full-screen value in
    // its second field and comes before 11; a letterbox change sends 11 alone.
    const Step steps[] = {
        {"full screen on", [](TApplication* a) { return a->SetFullScreen(true); }, true,
         {{13, 1, 0, 0, 0}, {11, 0, 0, 0, 0}}},
        {"full screen on again", [](TApplication* a) { return a->SetFullScreen(true); }, true, {}},
        {"letterbox on", [](TApplication* a) { return a->SetLetterbox(true); }, true, {{11, 0, 0, 0, 0}}},
        {"full screen off", [](TApplication* a) { return a->SetFullScreen(false); }, true,
         {{13, 0, 0, 0, 0}, {11, 0, 0, 0, 0}}},
        {"letterbox off", [](TApplication* a) { return a->SetLetterbox(false); }, true, {{11, 0, 0, 0, 0}}},
    };
    for (const Step& step : steps) {
        ClearEvents();
        EXPECT_EQ(step.mSwitch(mApp), step.mResult) << step.mName;
        EXPECT_EQ(DisplayEvents(), step.mEvents) << step.mName;
    }
}

TEST_F(ApplicationDisplayTest, LetterboxGivesTheVisibleDesignSizeAndOffset)
{
    struct Case {
        int mScreenWidth;
        int mScreenHeight;
        bool mLetterbox;
        int32_t mDesignWidth;
        int32_t mDesignHeight;
        int32_t mOffsetX;
        int32_t mOffsetY;
    };
    // The design is scaled by the tighter side and the visible size is the screen divided by that
    // scale, rounded down. For 1920 x 1080 the scale is 1080 / 768 = 1.40625, so the width is 1365
    // and the offset (1365 - 1024) / 2 = 170. For 1280 x 1024 it is 1.25, which gives a height of
    // 819 and an offset of 25.
    const Case cases[] = {
        {1920, 1080, true, 1365, 768, 170, 0}, // wider than 4:3: bars left and right
        {1280, 1024, true, 1024, 819, 0, 25},  // narrower: bars above and below
        {1024, 768, true, 1024, 768, 0, 0},    // the design size itself
        {1920, 1080, false, 1024, 768, 0, 0},  // stretched without letterbox
    };
    for (const Case& c : cases) {
        SetScreen(c.mScreenWidth, c.mScreenHeight, c.mScreenWidth, c.mScreenHeight - 40);
        ASSERT_TRUE(Start(Mode(true, c.mLetterbox)));
        int32_t width = 0, height = 0, x = 0, y = 0;
        GetPlatformState()->GetDesignSize(width, height);
        GetPlatformState()->GetLetterboxOffset(x, y);
        EXPECT_EQ(width, c.mDesignWidth) << c.mScreenWidth << "x" << c.mScreenHeight;
        EXPECT_EQ(height, c.mDesignHeight) << c.mScreenWidth << "x" << c.mScreenHeight;
        EXPECT_EQ(x, c.mOffsetX) << c.mScreenWidth << "x" << c.mScreenHeight;
        EXPECT_EQ(y, c.mOffsetY) << c.mScreenWidth << "x" << c.mScreenHeight;
        // Each case needs its own start, because the fake screen is set before the application
        // opens its window.
        Stop();
    }
}

TEST_F(ApplicationDisplayTest, ThePlatformAnswersTheDisplayOfItsState)
{
    // The two modes differ in both flags, so an answer that mixes up full screen and letterbox
    // fails.
    const TGameScript modes[] = {Mode(true, false), Mode(false, true)};
    for (const TGameScript& mode : modes) {
        SetScreen(1920, 1080, 1920, 1040);
        ASSERT_TRUE(Start(mode));
        const TPlatform* platform = TPlatform::Instance();
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(platform->GetDeviceType(), 0);
        EXPECT_FALSE(platform->GetDeviceVariant());
        EXPECT_EQ(platform->IsFullScreen(), mode.mFullScreen);
        EXPECT_EQ(platform->IsLetterbox(), mode.mLetterbox);
        int32_t width = 0, height = 0;
        platform->GetDeviceSize(width, height);
        EXPECT_EQ(std::pair(width, height), std::pair(1024, 768));
        // Starts as the opposite of the expected value, so the check fails if the call leaves it
        // unwritten.
        bool fullScreen = !mode.mFullScreen;
        platform->GetDisplaySize(width, height, &fullScreen);
        EXPECT_EQ(std::pair(width, height), std::pair(1024, 768));
        EXPECT_EQ(fullScreen, mode.mFullScreen);
        int32_t viewWidth = 0, viewHeight = 0;
        ViewSize(viewWidth, viewHeight);
        platform->GetViewSize(width, height);
        EXPECT_EQ(std::pair(width, height), std::pair(viewWidth, viewHeight));
        // The view follows the real output, 1920 wide in full screen, while the device and display
        // sizes above stay at the design's 1024 x 768.
        EXPECT_EQ(width, mode.mFullScreen ? 1920 : 1024);
        Stop();
    }
}

TEST_F(ApplicationDisplayTest, ClicksInALetterboxedViewComeOutInDesignCoordinates)
{
    struct Case {
        int mScreenWidth;
        int mScreenHeight;
        POINT mClient;
        int32_t mX;
        int32_t mY;
    };
    // A client point is divided by the scale and the letterbox offset is taken off. At 1920 x
    // 1080, x = 1919 gives 1364 - 170 = 1194; at 1280 x 1024, y = 1023 gives 818 - 25 = 793.
    // Clicks in the bars are still delivered, with coordinates outside the design such as -170 or
    // -25.
    const Case cases[] = {
        {1920, 1080, {0, 540}, -170, 384},   // the left edge lies in the bar
        {1920, 1080, {960, 540}, 512, 384},  // the centre of the screen is the centre of the design
        {1920, 1080, {1919, 1079}, 1194, 767},
        {1280, 1024, {640, 0}, 512, -25},    // the top bar
        {1280, 1024, {640, 1023}, 512, 793},
    };
    for (const Case& c : cases) {
        SetScreen(c.mScreenWidth, c.mScreenHeight, c.mScreenWidth, c.mScreenHeight);
        ASSERT_TRUE(Start(Mode(true, true)));
        // The whole event list is compared below, so whatever the start sent has to be dropped
        // first.
        ClearEvents();
        Send(WM_LBUTTONDOWN, 0, MAKELPARAM(c.mClient.x, c.mClient.y));
        EXPECT_EQ(Events(), (std::vector<TSeenEvent>{{kEventButtonDown, 0, c.mX, c.mY, 0}}))
            << c.mScreenWidth << "x" << c.mScreenHeight << " at " << c.mClient.x << "," << c.mClient.y;
        Stop();
    }
}

TEST_F(ApplicationDisplayTest, DeactivationInFullScreenMinimisesTheWindow)
{
    ASSERT_TRUE(Start(Mode(true, false)));
    // The high word is the window's minimised flag, sent as 0, so the minimising checked next is
    // the application's own response.
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    EXPECT_TRUE(IsIconic(mApp->GetWindow()));
}

TEST_F(ApplicationDisplayTest, ASwitchToANewSizeShowsABlackFrameAndTheSameSizeTouchesNothing)
{
    ASSERT_TRUE(Start(Mode(false, false)));
    // A green marker in the back buffer: it survives as long as nothing resets or clears the
    // buffer.
    FillBackBuffer(0xFF00FF00);
    TDx9View::Instance()->SetSize(1024, 768);
    EXPECT_EQ(BackBufferCentre(), 0xFF00FF00u) << "the same size neither resets nor clears";

    ASSERT_TRUE(mApp->SetFullScreen(true));
    int32_t width = 0, height = 0;
    ViewSize(width, height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // Opaque black at the new size, so neither the marker nor an old picture is left for the first
    // frame after the switch.
    EXPECT_EQ(BackBufferCentre(), 0xFF000000u);
}

} // namespace
