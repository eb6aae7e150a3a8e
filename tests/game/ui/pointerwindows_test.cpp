// The custom cursor (drawn only after the first move and while active, at the last point), the
// rollover hot areas (enter once, leave each time, the flashlight spot dragged, clicks consumed
// only with a click text) and the fetch windows (their image or the fallback, presses with and
// without a carried item).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/tfontregistry.h"
#include "core/gui/tmodalwindow.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"
#include "game/base/toolservices.h"
#include "game/core/tgame.h"
#include "game/ui/tcustomcursor.h"
#include "game/scene/tflashlight.h"
#include "game/ui/tgamefetchwindow.h"
#include "game/scene/trolloverwindow.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Drives the pointer windows through mouse events, through handlers called directly and through
// rendered frames. Results come back as pixels, where BoxOf turns a colour into a rectangle, or as
// Lua globals that the windows' own scripts set and Global reads. The fixture registers the window
// types by name, so that the tests can build windows from Lua descriptions. The flavour suite at
// the end runs its tests once as the game and once as the saver, and states the expected
// difference beside each check.
constexpr uint32_t kRed = 0xFFFF0000u;

// The box around the pixels of that colour; empty (right < left) when there are none.
TRect BoxOf(const std::vector<uint32_t>& frame, uint32_t colour)
{
    // The box starts inside out, so the first match sets all four edges. With no match right stays
    // at -1, which is why the tests ask for right < 0 to mean "not drawn".
    TRect box(1024, 768, -1, -1);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if ((frame[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                // Left and top are inclusive, right and bottom exclusive: a single pixel at (600,
                // 400) gives (600, 400, 601, 401). The comparison above masks out alpha, so only
                // the colour proper counts.
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

class PointerWindowsTest : public TGameDrawTest {
protected:
    void SetUp() override
    {
        // The registration below dereferences mManager, so the base set-up has to run first.
        TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"FlashLight", "RolloverWindow", "GameFetchWindow"});
    }
    // Runs a chunk such as "return enters" and hands back the value as text, which is why counters
    // are compared with "1" and not 1.
    std::string Global(const char* name) { return Eval(std::string("return ") + name); }
};

TEST_F(PointerWindowsTest, TheCursorShowsAfterTheFirstMoveWhileActiveWithItsHotSpotAtThePointer)
{
    // A red picture whose hot spot (5, 7) is the one blue pixel.
    constexpr uint32_t kBlue = 0xFF0000FFu;
    // The 64 pixels are 8 rows of 8, so the blue one at index 7 * 8 + 5 = 61 lies at x 5, y 7.
    std::vector<uint32_t> picture(64, kRed);
    picture[7 * 8 + 5] = kBlue;
    WriteImage("images/cursor.png", 8, 8, picture);
    auto* cursor = new TCustomCursor();
    // The cursor is handed to the manager and not deleted here. The test sets no size, so the 1024
    // by 768 checked next comes from being added as an overlay.
    mManager->AddOverlayWindow(cursor);
    EXPECT_EQ(cursor->GetWidth(), 1024);
    EXPECT_EQ(cursor->GetHeight(), 768);
    // A hot spot of (0, 0) is given first, although the blue pixel is elsewhere, so that the later
    // change of hot spot shows as a shift of the picture.
    cursor->SetSprite(TVec2(0, 0), TSprite::Create(TTexture::Get("images/cursor.png")));

    EXPECT_TRUE(cursor->IsWaitingForMove());
    EXPECT_LT(BoxOf(DrawFrame(), kRed).right, 0) << "drawn before the first move";

    // The first move reaches the cursor from the game; it then stays tracked by the top modal.
    EXPECT_FALSE(cursor->OnMouseMove(TPoint(300, 200)));
    // The direct call answers false, so the move is not consumed, yet it leaves the cursor
    // tracked. The next move can then come as an ordinary event.
    EXPECT_TRUE(mScreen->IsTracked(cursor));
    Event(kEventMouseMove, 600, 400);
    // The red box still measures the full 8 by 8: the blue pixel is in the bottom row, but other
    // red pixels of that row and column keep the edges.
    const TRect shown = BoxOf(DrawFrame(), kRed);
    EXPECT_EQ(shown, TRect(600, 400, 608, 408)) << "without a hot spot the top left is at the pointer";

    cursor->SetActive(false);
    EXPECT_LT(BoxOf(DrawFrame(), kRed).right, 0) << "drawn while the system cursor is used";
    // No move is sent between switching off and on, so an equal box shows that the last point was
    // kept.
    cursor->SetActive(true);
    EXPECT_EQ(BoxOf(DrawFrame(), kRed), shown);

    // The hot spot given with the sprite sits under the pointer.
    cursor->SetSprite(TVec2(5, 7), TSprite::Create(TTexture::Get("images/cursor.png")));
    // With the hot spot (5, 7) the top left moves to 600 - 5 = 595 and 400 - 7 = 393, and the red
    // box ends at 603 and 401. The blue pixel lands on (600, 400) itself.
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_EQ(BoxOf(frame, kBlue), TRect(600, 400, 601, 401));
    EXPECT_EQ(BoxOf(frame, kRed), TRect(595, 393, 603, 401));
    cursor->SetSprite(TVec2(0, 0), nullptr);
    EXPECT_LT(BoxOf(DrawFrame(), kRed).right, 0) << "drawn without a sprite";
}

TEST_F(PointerWindowsTest, ARolloverRunsItsEnterTextOnceItsLeaveTextEachTimeAndDragsTheSpot)
{
    // The static cast is unchecked, so the type named in the description has to stay FlashLight.
    auto* light = static_cast<TFlashLight*>(MakeWindow(
        "FlashLight { name = 'it_flashlight_spot', x = 0, y = 0, w = 1024, h = 768 }", "it_flashlight_spot"));
    ASSERT_NE(light, nullptr);
    // The texts count their own runs, with "or 0" covering the first run when the global is still
    // nil, and keep thisItem to show which window ran them.
    ASSERT_NE(MakeWindow("RolloverWindow { name = 'door', x = 100, y = 50, w = 200, h = 100, "
                         "OnMouseEnter = 'enters = (enters or 0) + 1 entered = thisItem', "
                         "OnMouseLeave = 'leaves = (leaves or 0) + 1 left = thisItem' }",
                         "door"),
              nullptr);
    // The light lies under the rollover: windows made later lie on top.
    Event(kEventMouseMove, 150, 80);
    // The second move stays inside the door's area, x 100 to 300 and y 50 to 150. The enter count
    // must stay at 1 while the spot goes on to the newer point.
    Event(kEventMouseMove, 160, 90);
    EXPECT_EQ(Global("enters"), "1");
    EXPECT_EQ(Global("entered"), "door");
    EXPECT_EQ(light->GetSpot(), TPoint(160, 90));
    Event(kEventMouseMove, 500, 500);
    EXPECT_EQ(Global("leaves"), "1");
    EXPECT_EQ(Global("left"), "door");
    // A second visit enters and leaves anew, so both counters reach 2: the enter text runs once
    // per visit, not once for the window's life.
    Event(kEventMouseMove, 120, 60);
    Event(kEventMouseMove, 700, 60);
    EXPECT_EQ(Global("enters"), "2");
    EXPECT_EQ(Global("leaves"), "2");
    // The spot stays at the last point inside the door. The leaving move to (700, 60) does not
    // drag it along.
    EXPECT_EQ(light->GetSpot(), TPoint(120, 60));

    // A scripted move holds the spot; the rollover no longer drags it.
    light->MoveSpotTo(TPoint(10, 10), true);
    Event(kEventMouseMove, 130, 70);
    // The point (130, 70) is inside the door, so a spot still being dragged would be exactly
    // there. Only that is ruled out; where the held spot stands is left open.
    EXPECT_NE(light->GetSpot(), TPoint(130, 70));
}

TEST_F(PointerWindowsTest, ARolloverConsumesAClickOnlyWithAClickText)
{
    // This window covers the whole screen and is made first, so it lies below both rollovers and
    // journals the presses they let through.
    TGuiTest::Make("under", TRect(0, 0, 1024, 768));
    ASSERT_NE(MakeWindow("RolloverWindow { name = 'quiet', x = 0, y = 0, w = 100, h = 100 }", "quiet"), nullptr);
    ASSERT_NE(MakeWindow("RolloverWindow { name = 'bell', x = 200, y = 0, w = 100, h = 100, "
                         "OnMouseClick = 'rung = (rung or 0) + 1' }",
                         "bell"),
              nullptr);
    // The press at x 50 hits "quiet", which has no click text, and falls through. The one at x 250
    // hits "bell", runs its text and stops there, so the journal holds one entry.
    Event(kEventButtonDown, 50, 50);
    Event(kEventButtonDown, 250, 50);
    EXPECT_EQ(Global("rung"), "1");
    EXPECT_EQ(mJournal, std::vector<std::string>{"under:down@50,50"});
    // An empty text is run as well: it does nothing and breaks nothing.
    TLogCapture log;
    // Goes into "quiet" and out again, although its description has neither an enter nor a leave
    // text. The capture starts just before, so it holds only what these two moves log.
    Event(kEventMouseMove, 50, 50);
    Event(kEventMouseMove, 900, 700);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

TEST_F(PointerWindowsTest, AFetchWindowShowsItsImageOrTheFallback)
{
    // The images are written before the windows are made, because the textures are compared right
    // after creation.
    WriteImage("images/common/red.png", 4, 4, std::vector<uint32_t>(16, kRed));
    WriteImage("images/well.png", 4, 4, std::vector<uint32_t>(16, 0xFF0000FFu));
    auto* well = static_cast<TGameFetchWindow*>(MakeWindow(
        "GameFetchWindow { name = 'well', image = 'images/well.png', x = 100, y = 100, w = 50, h = 40 }", "well"));
    // This path was never written, while the next window names no image at all. Both must end with
    // the common picture.
    auto* missing = static_cast<TGameFetchWindow*>(
        MakeWindow("GameFetchWindow { name = 'missing', image = 'images/none.png', x = 300, y = 100, w = 50, h = 40 }",
                   "missing"));
    auto* bare = static_cast<TGameFetchWindow*>(
        MakeWindow("GameFetchWindow { name = 'bare', x = 500, y = 100, w = 50, h = 40 }", "bare"));
    ASSERT_TRUE(well != nullptr && missing != nullptr && bare != nullptr);
    EXPECT_EQ(well->GetTexture(), TTexture::Get("images/well.png"));
    EXPECT_EQ(missing->GetTexture(), TTexture::Get("images/common/red.png"));
    EXPECT_EQ(bare->GetTexture(), TTexture::Get("images/common/red.png"));
    std::vector<uint32_t> frame = DrawFrame();
    // The 4 by 4 image is stretched over the window: 100 + 50 = 150 and 100 + 40 = 140.
    EXPECT_EQ(BoxOf(frame, 0xFF0000FFu), TRect(100, 100, 150, 140));
    // One box spans both fallback windows, from the left edge of "missing" at 300 to the right
    // edge of "bare" at 500 + 50 = 550. The gap between them is not examined.
    EXPECT_EQ(BoxOf(frame, kRed), TRect(300, 100, 550, 140));
    well->SetAlpha(0.0f);
    EXPECT_LT(BoxOf(DrawFrame(), 0xFF0000FFu).right, 0);
}

TEST_F(PointerWindowsTest, AFetchWindowPressTakesTheCarriedItemThroughTheGame)
{
    auto* well = static_cast<TGameFetchWindow*>(
        MakeWindow("GameFetchWindow { name = 'well', x = 100, y = 100, w = 50, h = 40 }", "well"));
    ASSERT_NE(well, nullptr);
    // The handlers are called directly, and this first call has to come before MakeGame to cover
    // the case of no game.
    EXPECT_TRUE(well->OnMouseDown(TPoint(5, 5))) << "without a game";
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(well->OnMouseDown(TPoint(5, 5))) << "without a carried item";
    EXPECT_TRUE(well->OnMouseUp(TPoint(5, 5)));
    // A press and a release are consumed here, but a move is not.
    EXPECT_FALSE(well->OnMouseMove(TPoint(5, 5)));

    auto* inside = new TWindow();
    well->AddChild(inside, true);
    // The carried item is already a child of the window, so the press must be refused and the item
    // must stay carried.
    game->SetCapturedItem(inside);
    EXPECT_FALSE(well->OnMouseDown(TPoint(5, 5))) << "the item is in this window already";
    EXPECT_EQ(game->GetCapturedItem(), inside);
}

class PointerWindowsFlavourTest : public PointerWindowsTest, public TFlavourParam {
protected:
    // A member is built before SetUp and destroyed after TearDown, so the flavour holds for the
    // whole fixture, including the creation of the screen's windows in SetUp.
    TFlavourScope mFlavour{GetParam()};
};

TEST_P(PointerWindowsFlavourTest, InEditModeTheSaverCursorMarksThePointerAndThePicture)
{
    const std::string face = SampleFontBytes("default.ttf");
    if (face.empty())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    // The face has to be in the font folder before the scan below, or the coordinates would have
    // no font to be drawn with.
    WriteAsset("fonts/arial.ttf", face);
    TFontRegistry fonts;
    fonts.ScanFontFolder();
    WriteImage("images/cursor.png", 8, 8, std::vector<uint32_t>(64, kRed));
    auto* cursor = new TCustomCursor();
    mManager->AddOverlayWindow(cursor);
    // The hot spot (5, 7) under the pointer puts the picture's top left at (595, 393).
    cursor->SetSprite(TVec2(5, 7), TSprite::Create(TTexture::Get("images/cursor.png")));
    Event(kEventMouseMove, 600, 400);
    // This frame is the reference twice over: for the frame after edit mode is left, and for the
    // game's frame within it.
    const std::vector<uint32_t> plain = DrawFrame();
    ASSERT_EQ(BoxOf(plain, kRed), TRect(595, 393, 603, 401));

    SetEditMode(true);
    const std::vector<uint32_t> marked = DrawFrame();
    // Edit mode is switched off before anything is checked, so the early return for the game does
    // not leave it on.
    SetEditMode(false);
    EXPECT_EQ(DrawFrame(), plain) << "edit mode off draws the cursor alone";
    if (!GetParam()->IsScreenSaver()) {
        EXPECT_EQ(marked, plain) << "the game draws no marker";
        return;
    }
    // Counts the pixels of a half-open rectangle that pass the test. The position is passed along
    // with the colour so that a test can also ask for a distance.
    auto count = [&marked](int left, int top, int right, int bottom, auto test) {
        int found = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                found += test(At(marked, x, y), x, y) ? 1 : 0;
        return found;
    };
    auto white = [](uint32_t p, int, int) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    auto blue = [](uint32_t p, int, int) { return (p & 0xFFFFFF) == 0x0000FF; };
    // The white cross reaches 10 beyond the pointer, below and left of the picture.
    EXPECT_GT(count(598, 402, 603, 411, white), 5) << "white cross, below";
    // The region ends at x 595, where the picture begins, so the red cannot hide the arm that
    // reaches to 600 - 10 = 590.
    EXPECT_GT(count(589, 398, 595, 403, white), 3) << "white cross, left";
    // Starts at 412 because 400 + 10 = 410 is the arm's end. Row 411 is in neither region, which
    // leaves one row of tolerance.
    EXPECT_EQ(count(598, 412, 603, 420, white), 0) << "the cross ends at 10";
    // The blue cross and circle at the picture's top left.
    EXPECT_GT(count(593, 383, 598, 392, blue), 5) << "blue cross, above";
    EXPECT_GT(count(585, 391, 594, 396, blue), 5) << "blue cross, left";
    auto onCircle = [](uint32_t p, int x, int y) {
        // Measured from the picture's top left (595, 393), not from the pointer. The ring from 17
        // to 22 leaves room for the line's width around 20.
        const float distance = std::hypot(static_cast<float>(x - 595), static_cast<float>(y - 393));
        return (p & 0xFFFFFF) == 0x0000FF && distance > 17.0f && distance < 22.0f;
    };
    // The region reaches 25 to each side of the centre and so holds the whole ring. A circle of
    // radius 20 is about 125 pixels round, so 40 allows for softened or covered parts.
    EXPECT_GT(count(570, 368, 620, 418, onCircle), 40) << "circle of 20";
    // "[600,400]" from (600, 375), 20 pixels high, right of the crosses.
    EXPECT_GT(count(612, 370, 720, 398, white), 30) << "coordinates";
    EXPECT_EQ(count(0, 0, 1024, 360, white), 0) << "nothing above the text";
}

// The saver's show keeps the system cursor: without a picture, or with the custom cursor switched
// off, the marker still stands at the pointer in edit mode (the blue cross and circle over the white
// cross, the picture's place being the pointer), and no picture is drawn.
TEST_P(PointerWindowsFlavourTest, InEditModeTheSaverMarksThePointerWithoutAPicture)
{
    WriteImage("images/cursor.png", 8, 8, std::vector<uint32_t>(64, kRed));
    auto* cursor = new TCustomCursor();
    mManager->AddOverlayWindow(cursor);
    // The move comes before any sprite is set, so the pointer's place must be kept without a
    // picture.
    Event(kEventMouseMove, 600, 400);
    const struct {
        const char* mWhat;
        bool mPicture;
        bool mActive;
    } cases[] = {{"no picture", false, true}, {"the system cursor in use", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The hot spot (5, 7) is given in both cases, yet the marker is expected around (600,
        // 400): without a drawn picture it must not be shifted to (595, 393).
        cursor->SetSprite(TVec2(5, 7), c.mPicture ? TSprite::Create(TTexture::Get("images/cursor.png")) : nullptr);
        cursor->SetActive(c.mActive);
        const std::vector<uint32_t> plain = DrawFrame();
        SetEditMode(true);
        const std::vector<uint32_t> marked = DrawFrame();
        SetEditMode(false);
        // Checked ahead of the flavour branch, so it holds for the game as well.
        EXPECT_LT(BoxOf(marked, kRed).right, 0) << "a picture was drawn";
        if (!GetParam()->IsScreenSaver()) {
            EXPECT_EQ(marked, plain) << "the game draws no marker";
            continue;
        }
        int cross = 0, circle = 0;
        for (int y = 370; y < 430; ++y) {
            for (int x = 570; x < 630; ++x) {
                if ((At(marked, x, y) & 0xFFFFFF) != 0x0000FF)
                    continue;
                const float distance = std::hypot(static_cast<float>(x - 600), static_cast<float>(y - 400));
                // Only column 600 and row 400 count, up to 11 from the centre, so the circle
                // cannot add to it. Arms of 10 one pixel wide make 4 * 10 + 1 = 41 pixels, and
                // more than 30 are asked for.
                cross += (x == 600 || y == 400) && distance <= 11.0f ? 1 : 0;
                circle += distance > 17.0f && distance < 22.0f ? 1 : 0;
            }
        }
        EXPECT_GT(cross, 30) << "the blue cross at the pointer";
        EXPECT_GT(circle, 40) << "the circle of 20 round the pointer";
    }
}

TEST_P(PointerWindowsFlavourTest, TheFlashLightIsNamedAndLoadedBeforeItsFirstDraw)
{
    WriteImage("images/dark.png", 4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    // The two flavours differ in order: the saver names and loads the light after its children are
    // made, the game before.
    const bool afterChildren = GetParam()->IsScreenSaver();
    TDescriptionState lua;
    auto* light = new TFlashLight();
    TString nameAmongChildren;
    bool loadedAmongChildren = false;
    // The lambda runs inside CreateWindowFrom, at the step for the children, and records what the
    // light has by then. The description gives no name, so "FlashLight" is the window's own
    // default.
    CreateWindowFrom(light, mScreen, lua.Table("{ x = 0, y = 0, w = 1024, h = 768, image = 'images/dark.png' }").get(),
                     [&] {
                         nameAmongChildren = light->GetName();
                         loadedAmongChildren = light->GetDrawnTexture() != nullptr;
                     });
    EXPECT_EQ(nameAmongChildren, TString(afterChildren ? "" : "FlashLight"));
    EXPECT_EQ(loadedAmongChildren, !afterChildren);
    // Once creation is over both flavours agree: the light is found by its name and its image is
    // drawn.
    EXPECT_EQ(mScreen->FindByName("FlashLight"), light);
    EXPECT_GT(BoxOf(DrawFrame(), 0xFF00FF00u).right, 0) << "not drawn";
}

TEST_P(PointerWindowsFlavourTest, AFetchWindowWithoutANameIsNonameInTheSaver)
{
    TWindow* fetch = MakeDialogUnder(mScreen, "GameFetchWindow { x = 100, y = 100, w = 50, h = 40 }");
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->GetName(), TString(GetParam()->IsScreenSaver() ? "noname" : ""));
    TWindow* named = MakeDialogUnder(mScreen, "GameFetchWindow { name = 'well', x = 100, y = 100, w = 50, h = 40 }");
    ASSERT_NE(named, nullptr);
    // A name in the description wins in both flavours; the default only fills a gap.
    EXPECT_EQ(named->GetName(), TString("well"));
}

INSTANTIATE_TEST_SUITE_P(Flavours, PointerWindowsFlavourTest,
                         ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()), FlavourParamName);

} // namespace
