// The fixture of the walkthrough steps: the real game start-up on assets/ (software device, null
// audio, the engine's time moved by hand), driven by injected input only, with the reads each step
// makes of what the player sees. The steps of each part of the chapter share it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/trect.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"

class TAchievement;
class TGameItem;
class TGameItemEx;
class TISpyWindowBW;
class TSplineEditor;

namespace LF50 {
class TWindow;
} // namespace LF50

namespace WispTest {

class TLogCapture;

struct TProbe {
    int mX;
    int mY;
    uint32_t mColour;
};
constexpr TProbe kLitWindow{47, 379, 0xFFE49E46};
constexpr TProbe kSquareProbes[] = {kLitWindow, {819, 109, 0xFFF5F0D1}, {200, 600, 0xFF1F1B24}};

class TWalkthroughTest : public TApplicationTest {
protected:
    TWalkthroughTest();
    ~TWalkthroughTest() override;
    void SetUp() override;
    // Ends the program, then fails the test on every Lua error it logged: a chapter script that
    // fails is a fault even where the steps still pass.
    void TearDown() override;
    // Ends the program and the game's clocks with it; a new start begins afresh.
    void EndTheProgram();

    // One frame ms later on both the frame time and the engine's time; with a pace clock, as much
    // later as that clock moved since the frame before (whole milliseconds, the rest carried), as
    // the program's clocks follow real time.
    void Frame(int32_t ms = 20);
    // Closes the main window and answers "Yes" to the leave question; the program must end within
    // 50 frames.
    ::testing::AssertionResult CloseAndEnd();
    // Frames until the program has ended, at most 50.
    ::testing::AssertionResult TheProgramEnds();
    // A frame, then, while the loader has work, 5 ms of real time for it.
    void FrameBesideTheLoader();
    // Frames until done answers true; false after the time of limit frames of 20 ms.
    bool FramesUntil(const std::function<bool()>& done, int limit = 500);
    LF50::TWindow* Find(const char* name);
    // The program started (with its option, if any) and active, its engine time then moved only
    // by hand, up to its first menu.
    ::testing::AssertionResult StartToTheMenu(TGameScript& display, const char* option = nullptr);
    // Up to the first menu, where the game has loaded the achievements for the current player, and
    // the one named found.
    ::testing::AssertionResult StartWithAchievement(TGameScript& display, const char* name,
                                                    const TAchievement*& achievement);
    // Frames until the main menu; a first start asks for a player on the way, who is Ada.
    bool FramesUntilTheMenu();
    // Types the name into the player choice's entry, which has the keys as the choice opens, and
    // confirms it, up to the main menu.
    ::testing::AssertionResult CreatePlayer(const char* name);
    // From the main menu, "Change player" and the player of that name chosen, or made when there is
    // none yet, up to the main menu again.
    ::testing::AssertionResult PlayAs(const char* name);
    // On the main menu: frames at a player's pace until the menu, once shown, has prepared the
    // chapter (its first pictures read ahead, its first scripts compiled) and the loader has the
    // pictures in. True at once without a main menu.
    bool UntilTheMenuIsPrepared();
    // From the frame that built the main menu: frames until it has prepared the chapter. Fails
    // when it read the chapter's pictures ahead or compiled its scripts before a frame had
    // presented the menu, or never did.
    ::testing::AssertionResult TheMenuPreparesOnlyOnceShown();
    // New game once the menu has read ahead, up to the chapter's game window; over saved progress
    // the menu asks first, and the player says yes.
    ::testing::AssertionResult NewGame();
    // Started to the menu, then a new game, up to the square open to clicks (its opening over).
    ::testing::AssertionResult ToTheOpenSquare(TGameScript& display);
    // On the open square: the well's close-up opened by a click on its stones and the loose gear
    // dragged onto its slot, up to the raised bucket wholly shown in the close-up.
    ::testing::AssertionResult SolveTheWinch();
    // The oil can taken into the bar of a new game, saved from the pause, and the program ended and
    // started again, up to its menu.
    ::testing::AssertionResult ACanSavedAndARestart(TGameScript& display);
    // The pause opened with Escape and its "Save and return to menu" pressed, up to the main menu.
    ::testing::AssertionResult SaveAndReturnToTheMenu();
    // Continue once the menu has read ahead, up to the chapter's game window with the saved
    // progress laid over it.
    ::testing::AssertionResult ContinueTheGame();
    // A new game played down to the cellar: the lantern lit with the oil can in the bar and used
    // on the cellar door, up to the cellar shown with its search ready.
    ::testing::AssertionResult DownToTheCellar();
    // On the square open to clicks: the oil can and the lantern taken into the bar, the can dragged
    // out of its slot onto the lantern's. Ends in the frame the lantern lights.
    ::testing::AssertionResult LightTheLantern();
    // The lit lantern, once in its slot, dragged onto the cellar door; up to the cellar shown with
    // its search ready.
    ::testing::AssertionResult DownTheOpenedCellarDoor();
    // In the cellar: every listed item in the open clicked, then the crate pressed beside what it
    // hides and those items clicked as they come out, up to the chest close-up fully shown. Given
    // leftForLast, the search stops before its last item, ready to click, and names it there.
    ::testing::AssertionResult SearchTheCellar(TGameItem** leftForLast = nullptr);
    // The cellar's last listed item clicked, up to the chest close-up fully shown.
    ::testing::AssertionResult FindTheLastAndOpenTheChest(TGameItem* last);
    // The click on a listed item of the search, up to the frame that counts it found.
    bool FindInTheSearch(TISpyWindowBW& search, TGameItem* item);
    // Frames until the chest close-up that a finished search opens is fully shown.
    ::testing::AssertionResult TheChestOpens();
    // Frames of 100 ms until the chest's skip button is live, at most 30 s of game time.
    bool UntilTheChestsSkipIsLive();
    // Started to the menu, then down to the cellar and its search done, up to the chest close-up.
    ::testing::AssertionResult ToTheChest(TGameScript& display);
    // Started in developer mode to a new game: the spline editor on the square, following the moth.
    ::testing::AssertionResult ToTheMothsEditor(TGameScript& display, TSplineEditor*& editor, TGameItemEx*& moth);
    // The chest quarter of that name dragged from where it lies to its place on the board; true
    // when it stays there.
    bool PutQuarterHome(const char* name);
    // The chapter played from its start to its end: the cellar searched, then the chest skipped
    // once its skip is live; up to the frame of that click.
    ::testing::AssertionResult ToTheChestsSkip(TGameScript& display);
    // The end card is shown and fully faded in.
    bool EndCardWhole();
    // Frames until the notice of a refused save is fully faded in over the top of the screen, at
    // most 30; then it reads the refusal, its band shows whole, drawn over whatever holds the top
    // of the screen, and the line's ink lies on the band.
    ::testing::AssertionResult ARefusedSaveIsTold();
    double LuaNumber(const char* name);
    std::string LuaString(const char* name);
    // Runs a chunk in the window script; its first result as text, or "error: " and the message.
    std::string RunLua(const std::string& chunk);
    // Every global of the window script that holds no function, as "name=value" lines in name
    // order (tables written out to a few levels); the arguments of the event being run and of the
    // dialog opened last are left out.
    std::string ChapterGlobals();
    // The desktop minimises the game (a key, the task bar) as X11 under openbox does: the window
    // taken off the screen (SDL marks it hidden) with its picture lost, then "minimised"; a frame.
    void TheDesktopMinimises();
    // Another window takes the focus: the full-screen game steps aside by minimising itself, then
    // the desktop takes it off the screen as above; a frame after each.
    void AnotherWindowTakesTheFocus();
    // The desktop brings the game back as X11 under openbox does: "shown" (which clears SDL's own
    // minimised state), "exposed" and the focus, and no "restored"; two frames.
    void TheDesktopBringsTheGameBack();
    // A key pressed and released, a frame after each.
    void PressKey(SDL_Scancode scancode, SDL_Keycode key);
    // A line typed into the developer console as a player does: F4 opens it, the text and Enter
    // run it, F4 closes it.
    void TypeInConsole(const char* line);
    // The window of that name exists and is visible.
    bool Shown(const char* name);
    // The text of the label of the button or text window of that name.
    std::string LabelOf(const char* name);
    // The pointer moved to (x, y), then a left press and release there.
    void PressAt(int x, int y);
    // The centre of the named window on the screen.
    LF50::TPoint CentreOf(const char* name);
    void Click(LF50::TWindow* window);
    // Escape pressed and let go, as a player does.
    void PressEscape();
    // The pointer pressed at from, moved to to in four steps and let go there, a frame after each.
    void Drag(LF50::TPoint from, LF50::TPoint to);
    // A press on the item's centre, then frames until it rests in the bar, its flight over.
    bool TakeIntoTheBar(const char* name);
    // Frames of 100 ms until the hint button's recharge meter is full, at most 30 s of game time.
    bool UntilTheHintRecharges();
    // The hint button's recharge meter, from 0 (just emptied) to 1 (ready); -1 without the meter.
    float HintMeter();
    // Whether the cellar door's rattle shows within a fifth of a second: a knock shows it at once.
    bool TheCellarDoorRattles();
    // How many of the debug window's trace lines read text.
    static long TraceLinesReading(const char* text);

    // A back-buffer pixel within tolerance of a colour of the square's picture, channel by channel.
    ::testing::AssertionResult ShowsColour(int x, int y, uint32_t expected, int tolerance = 6);
    // The program's window shows the whole frame last presented, pixel for pixel: the rows each
    // present handed over add up to the back buffer.
    static ::testing::AssertionResult WindowShowsTheFrame();

    // Whether the picture (a PNG file under assets/) is drawn with its top left corner at the
    // point, or, with a reach, at a point at most that far from it each way: nearly all of its
    // opaque pixels show in the back buffer.
    static ::testing::AssertionResult ShowsPicture(const std::string& file, LF50::TPoint topLeft, int reach = 0);
    // Whether the chapter's cursor picture cursor/<name>.png is drawn with the game's hot spot
    // under the pointer.
    static ::testing::AssertionResult ShowsCursor(const char* name, LF50::TPoint pointer);

    // "name@y" of each task window of the HUD's list, top to bottom.
    std::vector<std::string> TaskStack();

    // The pixels of the rectangle of the back buffer, row by row.
    static std::vector<uint32_t> Pixels(const LF50::TRect& rect);

    // Real time until the start screen's preload is over (its atlas packed on the loader thread
    // and nothing left queued), as it has long been before a player reaches the square.
    bool UntilTheStartScreenIsPreloaded();

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    // Every line logged from SetUp to the end of TearDown, also shown on standard error.
    std::unique_ptr<TLogCapture> mLog;
    std::unique_ptr<TManualClock> mClock;
    // Runs at the end of every frame, when set: a check of the state each frame reaches.
    std::function<void()> mAfterEachFrame;
    // Seconds of the clock that paces frames (null: every frame takes its ms).
    double (*mPaceClock)() = nullptr;
    double mPacedUntil = -1.0;
    // Milliseconds the frames have moved the clocks.
    int64_t mFramedMs = 0;
};

// The lines of ChapterGlobals' text now that differ from before's line of the same name, or that
// before lacks.
std::vector<std::string> ChangedGlobals(const std::string& before, const std::string& now);

} // namespace WispTest

// The steps' suite keeps its name in every file.
using WalkthroughTest = WispTest::TWalkthroughTest;
