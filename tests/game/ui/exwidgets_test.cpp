// The game's "Text", "Button" and "TextEdit": a text drawn outside its parent's clipping
// (pixels), its alpha from a fading game window, the leave function without an over, the
// button's tooltip anchor and clearing, the game's tip sized to its text and kept on the screen,
// and the edit's initial text, filter, enable window and Enter function.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttextgraphic.h"
#include "game/core/tgame.h"
#include "game/base/gametext.h"
#include "game/ui/texwidgets.h"
#include "game/base/twindowrgba.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The edit receives control keys through OnChar like letters, as their ASCII codes.
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;

class ExWidgetsTest : public TGameDrawTest {
protected:
    void SetUp() override
    {
        TGameDrawTest::SetUp();
        // The font file and its page have to be written before the scan below. The descriptions
        // then ask for this font as { 'fonts/fixed', 20 }.
        WriteAsset("fonts/fixed~20.fnt", FixedFontText(20, 10, AsciiCodePoints()));
        // Every glyph of the page is solid white.
        WriteImage("fonts/page.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu));
        mFonts = std::make_unique<TFontRegistry>();
        mFonts->ScanFontFolder();
        WispTest::RegisterProgramWindowTypes(*mManager, {"Text", "Button", "TextEdit"});
        // Note(what) returns a function that adds "what:name;" to Calls when it runs. It reads
        // currentButtonName at that moment, not when the window is described, so the log shows
        // both the order of the calls and the window each was made for; an unset name is written
        // as "nil".
        ASSERT_EQ(Eval("Calls = '' function Note(what) return function() Calls = Calls .. what .. ':' .. "
                       "tostring(currentButtonName) .. ';' end end"),
                  "");
    }
    void TearDown() override
    {
        // The registry and the glyph pages are released after the base's teardown, so they are
        // still there while it runs.
        TGameDrawTest::TearDown();
        mFonts.reset();
        ReleaseGlyphPages();
    }
    // Gives null both when no window is found and when it is of another class, so the ASSERT_NE
    // after each call also checks that the script name made the expected type.
    template <class T>
    T* Made(const std::string& description, const char* name)
    {
        TWindow* window = MakeWindow(description, name);
        return window != nullptr && window->IsKindOf(T::GetClassId()) ? static_cast<T*>(window) : nullptr;
    }
    std::string Calls() { return Eval("return Calls"); }
    // Sends one OnChar per code, as separate key presses. Refusals are not reported here; the
    // tests read the edit's text instead.
    static void Type(TTextEdit* edit, const std::vector<uint32_t>& characters)
    {
        for (uint32_t c : characters)
            edit->OnChar(TString(c));
    }

    std::unique_ptr<TFontRegistry> mFonts;
};

TEST_F(ExWidgetsTest, ATextWithoutClipDrawsOutsideItsParent)
{
    for (bool clip : {true, false}) {
        SCOPED_TRACE(clip);
        // The text is 300 wide in a box of 40, so its letters run far past the box's right edge at
        // x = 140. Only the clip key differs between the two rounds.
        TWindow* box = MakeWindow(std::string("Window { name = 'box', x = 100, y = 100, w = 40, h = 30, "
                                              "Text { name = 'wide', x = 0, y = 0, w = 300, h = 30, "
                                              "font = { 'fonts/fixed', 20 }, color = { 1, 1, 1, 1 }, "
                                              "label = '#MMMMMMMMMMMMMMMMMMMM', clip = ") +
                                      (clip ? "true" : "false") + " } }",
                                  "box");
        ASSERT_NE(box, nullptr);
        const std::vector<uint32_t> frame = DrawFrame();
        int litInside = 0;
        int litOutside = 0;
        for (int y = 100; y < 130; ++y) {
            // The rows are those of the box, and x = 140 divides the pixels inside it from those
            // beyond its right edge. The mask drops the alpha byte, so only colour counts as lit.
            for (int x = 100; x < 300; ++x)
                (x < 140 ? litInside : litOutside) += (At(frame, x, y) & 0x00FFFFFF) != 0 ? 1 : 0;
        }
        // Text must show inside in both rounds; otherwise a text that was not drawn at all would
        // pass as clipped.
        EXPECT_GT(litInside, 0);
        EXPECT_EQ(litOutside > 0, !clip) << litOutside;
        // The box goes before the next round, which makes another of the same name at the same
        // place.
        mManager->SafeDestroyWindow(box);
        mManager->DestroyPendingWindows();
    }
}

// A turned text turns about its description's centre: sizes beyond the window limit or NaN give a
// centre within the limit (NaN as 0), never the wrapped value of a bare cast.
TEST_F(ExWidgetsTest, ATurnedTextsCentreStaysWithinTheWindowLimit)
{
    struct TCase {
        const char* size;
        int32_t centre;
    };
    // The centre is half the size, so 40 gives 20. The limit applies to that half: 1e30 gives the
    // full limit, not half of it. In Lua -1/0 is minus infinity and 0/0 is NaN.
    const TCase cases[] = {{"1e30", TWindow::kCoordinateLimit}, {"-1/0", -TWindow::kCoordinateLimit}, {"0/0", 0},
                           {"40", 20}};
    int index = 0;
    for (const TCase& c : cases) {
        // The earlier texts stay on the screen, so each case needs a name of its own to be found
        // by.
        const std::string name = "turned" + std::to_string(index++);
        auto* text = Made<TExText>("Text { name = '" + name + "', x = 0, y = 0, w = " + c.size + ", h = " + c.size +
                                       ", angle = 30, font = { 'fonts/fixed', 20 }, label = '#M' }",
                                   name.c_str());
        ASSERT_NE(text, nullptr) << c.size;
        ASSERT_NE(text->GetTextGraphic(), nullptr) << c.size;
        EXPECT_EQ(text->GetTextGraphic()->GetRotationX(), c.centre) << c.size;
        EXPECT_EQ(text->GetTextGraphic()->GetRotationY(), c.centre) << c.size;
    }
}

TEST_F(ExWidgetsTest, ATextTakesTheAlphaOfItsFadingGameWindow)
{
    auto* game = new TWindowRGBA();
    game->SetName("fader");
    game->SetSize(200, 100);
    mScreen->AddChild(game, false);
    auto* text = static_cast<TExText*>(TExText::Create());
    game->AddChild(text, false);
    // None of the alphas below is 0.9, so even the first round, at 1.0, shows that the text's own
    // value was replaced.
    text->SetAlpha(0.9f);
    for (float alpha : {1.0f, 0.5f, 0.0f}) {
        game->SetAlpha(alpha);
        // The text takes over the alpha while drawing, so it has to be drawn after each change of
        // the game window before its value is read.
        text->Draw();
        EXPECT_FLOAT_EQ(text->GetAlpha(), game->GetFinalAlpha());
    }
    // This text hangs directly under the screen, with no game window above it to take an alpha
    // from.
    auto* loose = static_cast<TExText*>(TExText::Create());
    mScreen->AddChild(loose, false);
    loose->SetAlpha(0.25f);
    loose->Draw();
    EXPECT_FLOAT_EQ(loose->GetAlpha(), 0.25f) << "outside any game window the alpha stays";
}

TEST_F(ExWidgetsTest, TheTextsLeaveFunctionRunsOnEveryLeaveAndTheOverOnce)
{
    auto* leaveOnly = Made<TExText>("Text { name = 'sign', x = 0, y = 0, w = 100, h = 20, "
                                    "mouseleave = Note('leave') }",
                                    "sign");
    ASSERT_NE(leaveOnly, nullptr);
    // No move came before these two calls, and the text has no mouseover function, yet each leave
    // runs its function.
    leaveOnly->OnMouseLeave();
    leaveOnly->OnMouseLeave();
    EXPECT_EQ(Calls(), "leave:sign;leave:sign;");

    auto* both = Made<TExText>("Text { name = 'door', x = 0, y = 40, w = 100, h = 20, mouseover = Note('over'), "
                               "mouseleave = Note('leave'), mouseclick = Note('click') }",
                               "door");
    ASSERT_NE(both, nullptr);
    // Empties the log, so the calls of the first text do not show up in the check of the second.
    EXPECT_EQ(Eval("Calls = ''"), "");
    both->OnMouseMove(TPoint(5, 5));
    // A second move inside the text is not a new over, so the log below has a single "over:door".
    // The click function runs on the button going down, without waiting for it to come up.
    both->OnMouseMove(TPoint(6, 5));
    EXPECT_TRUE(both->IsHovering());
    both->OnMouseDown(TPoint(6, 5));
    both->OnMouseLeave();
    EXPECT_FALSE(both->IsHovering());
    EXPECT_EQ(Calls(), "over:door;click:door;leave:door;");
}

TEST_F(ExWidgetsTest, TheTipIsAnchoredBesideTheMouseAndClearedWhenAButtonGoesUp)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // The anchor is kept only while there is a tip window to place.
    ASSERT_EQ(Eval("MakeDialog { Text { name = 'Tip', x = 0, y = 0, w = 10, h = 10 } }"), "");
    auto* tipped = Made<TExButton>("Button { name = 'hint', x = 100, y = 200, w = 80, h = 40, TipText = 'tip_hint', "
                                   "mouseover = Note('over'), mouseleave = Note('leave') }",
                                   "hint");
    ASSERT_NE(tipped, nullptr);
    EXPECT_TRUE(tipped->OnMouseMove(TPoint(10, 5)));
    EXPECT_EQ(tipped->GetState(), TButton::kRollover);
    EXPECT_EQ(game->GetTipText(), LookUpGameText("tip_hint"));
    // The anchor is the button's corner plus the mouse's place in the button, then 44 to the right
    // and 44 up: (154, 161).
    EXPECT_EQ(game->GetTipPos(), std::make_pair(100 + 10 + 44, 200 + 5 - 44));
    EXPECT_TRUE(game->IsTipFixed());
    // Leaving must also work from the pressed state: the button goes back up, the tip is cleared
    // and the leave function runs. The state change adds no call of its own to the log.
    tipped->SetState(TButton::kDown);
    // The name set for the over function is still there after that function has returned.
    EXPECT_EQ(Eval("return currentButtonName"), "hint");
    tipped->OnMouseLeave();
    EXPECT_EQ(tipped->GetState(), TButton::kUp);
    EXPECT_EQ(game->GetTipText(), "");
    EXPECT_FALSE(game->IsTipFixed());
    EXPECT_EQ(Calls(), "over:hint;leave:hint;");

    // Any button going up clears the tip, also one without a tip of its own.
    auto* plain = Made<TExButton>("Button { name = 'plain', x = 300, y = 200, w = 80, h = 40 }", "plain");
    ASSERT_NE(plain, nullptr);
    // Brings the tip back, and the check below makes sure of it; otherwise the empty text at the
    // end would prove nothing about the plain button.
    tipped->OnMouseMove(TPoint(10, 5));
    ASSERT_NE(game->GetTipText(), "");
    plain->OnMouseMove(TPoint(1, 1));
    plain->OnMouseLeave();
    EXPECT_EQ(game->GetTipText(), "");
}

// The game's tip takes the size of its text, within the width its description gives it, and moves
// in from any edge of the screen it would cross.
TEST_F(ExWidgetsTest, TheGamesTipTakesItsTextsSizeAndStaysWholeOnTheScreen)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // The width of 200 is the most a line may take before the text wraps; the tip itself may end
    // up narrower.
    auto* tip = Made<TText>("Text { name = 'Tip', x = 0, y = 0, w = 200, h = 20, font = { 'fonts/fixed', 20 }, "
                            "label = '#' }",
                            "Tip");
    ASSERT_NE(tip, nullptr);
    // The fixed font: 10 pixels a letter, 20 a line; the layout may add a pixel or two of bearing.
    const struct {
        const char* mText;
        TPoint mAnchor;
        // "Oil can" is 7 letters, so 70 x 20. Anchored at x = 1000 it moves left to 1024 - 70 =
        // 954, and at y = 760 up to 768 - 20 = 748. The long text would need 280 pixels, so it
        // breaks after "The cellar door,": 16 letters make it 160 wide and two lines make it 40
        // high, which puts its corner at (864, 728).
        TRect mExpected;
    } cases[] = {
        {"Oil can", {300, 200}, {300, 200, 370, 220}},
        {"Oil can", {1000, 200}, {954, 200, 1024, 220}},
        {"Oil can", {300, 760}, {300, 748, 370, 768}},
        {"Oil can", {-30, -5}, {0, 0, 70, 20}},
        // Wider than the description allows: two lines, as wide as the wider.
        {"The cellar door, opened wide", {990, 750}, {864, 728, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mText << " at " << c.mAnchor.x << ", " << c.mAnchor.y);
        game->SetTip(c.mText, TColor(0.0f, 0.0f, 0.0f, 0.0f));
        game->SetTipPos(c.mAnchor);
        // Text and anchor are both set before the drawing, and the rectangle is read after it,
        // when the tip has been fitted and moved.
        game->DrawTip();
        EXPECT_EQ(tip->GetText(), TString(c.mText));
        const TRect at = tip->GetGlobalRect();
        EXPECT_NEAR(at.left, c.mExpected.left, 2);
        EXPECT_NEAR(at.right, c.mExpected.right, 2);
        EXPECT_EQ(at.top, c.mExpected.top);
        EXPECT_EQ(at.bottom, c.mExpected.bottom);
        // The tolerance of 2 above would let an edge lie just outside the screen; this check does
        // not.
        EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= 1024 && at.bottom <= 768) << "off the screen";
    }
}

// Without the game window (the menus) a button's tip shows in its dialog's "Tip" window beside the
// mouse, kept inside the tip's parent, and hides when the button goes up.
TEST_F(ExWidgetsTest, OutsideTheGameTheTipShowsInTheDialogsTipWindow)
{
    // With a game window the tip would go through TGame, as in the tests above, so this one
    // depends on there being none.
    ASSERT_EQ(gGame, nullptr);
    ASSERT_EQ(Eval("MakeDialog { Window { name = 'Tip', x = 0, y = 0, w = 200, h = 30, "
                   "Text { name = 'label', x = 0, y = 0, w = 200, h = 30, label = '#' } } }"),
              "");
    TWindow* tip = mScreen->FindByName("Tip");
    ASSERT_NE(tip, nullptr);
    // The tip starts hidden, so that the hover alone can be what shows it.
    tip->SetFlags(tip->GetFlags() & ~TWindow::kFlagVisible);
    // The tip here is a plain window, and the text goes to its child named 'label'.
    auto* label = static_cast<TText*>(tip->FindByName("label"));
    auto* tipped = Made<TExButton>("Button { name = 'hint', x = 100, y = 200, w = 80, h = 40, TipText = 'tip_hint' }",
                                   "hint");
    ASSERT_NE(tipped, nullptr);
    auto* edge = Made<TExButton>("Button { name = 'edge', x = 950, y = 10, w = 70, h = 40, TipText = 'tip_hint' }",
                                 "edge");
    ASSERT_NE(edge, nullptr);

    EXPECT_TRUE(tipped->OnMouseMove(TPoint(10, 25)));
    EXPECT_TRUE(tip->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(label->GetText(), LookUpGameText("tip_hint"));
    // The same offset of 44 right and 44 up as in the game: 154 across and 181 down.
    EXPECT_EQ(tip->GetRect().left, 100 + 10 + 44);
    EXPECT_EQ(tip->GetRect().top, 200 + 25 - 44);
    tipped->OnMouseLeave();
    EXPECT_FALSE(tip->HasFlags(TWindow::kFlagVisible)) << "the tip stays after the button went up";

    edge->OnMouseMove(TPoint(60, 5));
    EXPECT_TRUE(tip->HasFlags(TWindow::kFlagVisible));
    // Unlimited, the tip would start at 950 + 60 + 44 = 1054 and at 10 + 5 - 44 = -29. It is moved
    // in on both axes, to 824 and 0.
    EXPECT_EQ(tip->GetRect().left, 1024 - 200) << "the tip leaves the screen on the right";
    EXPECT_EQ(tip->GetRect().top, 0) << "the tip leaves the screen at the top";
}

TEST_F(ExWidgetsTest, TheInitialTextGoesAtTheFirstEditOrClick)
{
    const char* const description = "TextEdit { name = 'entry', x = 0, y = 0, w = 200, h = 20, "
                                     "font = { 'fonts/fixed', 20 }, label = 'Your name', clearinitial = true }";
    auto* typed = Made<TCustomTextEdit>(description, "entry");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetText(), "Your name");
    // The first letter removes the initial text and is then entered itself; the second is only
    // added. The result is "Ad", not "d" or "Your nameAd".
    Type(typed, {'A', 'd'});
    EXPECT_EQ(typed->GetText(), "Ad");
    typed->OnMouseUp(TPoint(1, 1));
    EXPECT_EQ(typed->GetText(), "Ad") << "a click after the first edit keeps the text";

    // The clearing happens once per edit, so the click needs a new edit that nobody has typed in.
    // The old one goes first because both have the same name.
    mManager->SafeDestroyWindow(typed);
    mManager->DestroyPendingWindows();
    auto* clicked = Made<TCustomTextEdit>(description, "entry");
    ASSERT_NE(clicked, nullptr);
    // Here the click alone clears the text, and the letter typed afterwards must stay.
    EXPECT_TRUE(clicked->OnMouseUp(TPoint(1, 1)));
    EXPECT_EQ(clicked->GetText(), "");
    Type(clicked, {'A'});
    EXPECT_EQ(clicked->GetText(), "A");
}

TEST_F(ExWidgetsTest, AlphaOnlyTakesAsciiLettersDigitsAndSpace)
{
    // The edit takes UTF-8 and up to 30 characters, so a character missing below was refused by
    // alphaonly and not for its encoding or for lack of room.
    auto* edit = Made<TCustomTextEdit>("TextEdit { name = 'entry', x = 0, y = 0, w = 200, h = 20, length = 30, "
                                       "utf8 = true, font = { 'fonts/fixed', 20 }, label = '', alphaonly = true }",
                                       "entry");
    ASSERT_NE(edit, nullptr);
    // 0xE9 and 0xC9 are é and É: letters, but outside ASCII, so they are refused like the signs.
    const struct {
        uint32_t mCode;
        bool mTaken;
    } cases[] = {{'a', true},  {'Z', true},   {'5', true},    {' ', true},   {'-', false},
                 {'_', false}, {0xE9, false}, {0xC9, false}, {0x263A, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCode);
        // Starts each case empty, so the length is 1 or 0 for this character alone.
        edit->SetText("");
        Type(edit, {c.mCode});
        EXPECT_EQ(edit->GetText().Length(), c.mTaken ? 1 : 0);
    }
}

TEST_F(ExWidgetsTest, TheEnableWindowShowsWhileTheEditHoldsText)
{
    auto* edit = Made<TCustomTextEdit>("TextEdit { name = 'entry', x = 0, y = 0, w = 200, h = 20, "
                                       "font = { 'fonts/fixed', 20 }, label = '', enablewindow = 'ok' }, "
                                       "Button { name = 'ok', x = 0, y = 40, w = 80, h = 30 }",
                                       "entry");
    ASSERT_NE(edit, nullptr);
    TWindow* ok = mScreen->FindByName("ok");
    ASSERT_NE(ok, nullptr);
    // The text goes "a", "ab", "a", "" and stays "". The first backspace leaves a letter, so the
    // button remains; the second empties the edit and hides it, and one more on the empty edit
    // changes nothing.
    const struct {
        std::vector<uint32_t> mTyped;
        bool mShown;
    } steps[] = {{{'a'}, true}, {{'b'}, true}, {{kBackspace}, true}, {{kBackspace}, false}, {{kBackspace}, false}};
    // Hides the button first, so that the first letter has to show it.
    ok->SetFlags(ok->GetFlags() & ~TWindow::kFlagVisible);
    for (const auto& step : steps) {
        Type(edit, step.mTyped);
        EXPECT_EQ(ok->HasFlags(TWindow::kFlagVisible), step.mShown) << edit->GetText().CStr();
    }
}

TEST_F(ExWidgetsTest, EnterCallsTheFunctionOncePerEnter)
{
    auto* edit = Made<TCustomTextEdit>("TextEdit { name = 'entry', x = 0, y = 0, w = 200, h = 20, "
                                       "font = { 'fonts/fixed', 20 }, label = '', OnEnter = Note('enter') }",
                                       "entry");
    ASSERT_NE(edit, nullptr);
    // The letter makes no call and each Enter makes one. The edit sets no currentButtonName, so
    // the log has "nil" for the name.
    Type(edit, {'a', kEnter, kEnter});
    EXPECT_EQ(Calls(), "enter:nil;enter:nil;");
    auto* plain = Made<TCustomTextEdit>("TextEdit { name = 'other', x = 0, y = 40, w = 200, h = 20, "
                                        "font = { 'fonts/fixed', 20 }, label = '' }",
                                        "other");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->OnChar(TString(kEnter))) << "without OnEnter the edit refuses Enter as the engine's does";
}

} // namespace
