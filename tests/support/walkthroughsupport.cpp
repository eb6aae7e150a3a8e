// The walkthrough fixture's frames, input and reads of the screen.
#include "tests/support/walkthroughsupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/timage.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/windowas.h"
#include "core/render/tdx9view.h"
#include "core/script/luacompiledahead.h"
#include "core/render/timagecodecs.h"
#include "core/render/tproxytexture.h"
#include "game/anim/tanilua.h"
#include "game/app/gamemain.h"
#include "game/base/tgametimer.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "platform/win32/win32_testing.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/twater.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tdebugwindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/tachievements.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tfrontend.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tprogress.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "platform/win32/win32_sdlwindow.h"
#include "platform/win32/win32_shell.h"
#include "core/gui/tscreen.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

namespace WispTest {

using namespace LF50;

// Plays the whole program in a test as a player would: it starts it, queues input, draws frames
// and reads back windows, Lua state and pixels. StartToTheMenu comes first, since it starts the
// program and makes the manual clock; the scene steps then build on one another, from the menu to
// the square, the cellar and the chest. Input goes through Frame, which moves the clocks, pumps
// the queue and ticks the application, while FramesUntil repeats frames until a condition holds or
// its time is up. Steps report failure as an assertion result that callers pass on, and TearDown
// fails the test when the log holds Lua errors.
TWalkthroughTest::TWalkthroughTest() = default;

TWalkthroughTest::~TWalkthroughTest() = default;

void TWalkthroughTest::SetUp()
{
    // The capture begins before the base fixture's set-up, so lines logged during that are held
    // too.
    mLog = std::make_unique<TLogCapture>(true);
    TApplicationTest::SetUp();
    SetGameHooks(TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay});
    // A first start opens full screen: on a screen of the design size the picture and the
    // mouse keep the design's coordinates. The key is the program's own start-up step.
    SetScreen(1024, 768, 1024, 768);
    SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
}

void TWalkthroughTest::TearDown()
{
    // The program ends before the log is read, so errors raised while it shuts down count as well.
    EndTheProgram();
    TApplicationTest::TearDown();
    const std::vector<std::string> errors = mLog->Matching("Lua error");
    mLog.reset();
    if (errors.empty())
        return;
    // Each line once, with how often it came, in the order first seen.
    std::vector<std::pair<std::string, int>> seen;
    for (const std::string& line : errors) {
        // A linear search keeps the order of first appearance, which a map sorted by text would
        // lose.
        auto found = std::find_if(seen.begin(), seen.end(), [&](const auto& entry) { return entry.first == line; });
        if (found == seen.end())
            seen.emplace_back(line, 1);
        else
            ++found->second;
    }
    // For the lines A, B, A the message counts 3 error lines and lists "2 x A" and then "B".
    std::string text;
    for (const auto& [line, count] : seen)
        text += "\n  " + (count > 1 ? std::to_string(count) + " x " : std::string()) + line;
    ADD_FAILURE() << errors.size() << " Lua error line(s) in the log:" << text;
}

// Also called in the middle of a test by ACanSavedAndARestart, so the clock and the global game
// state are put back here for the next start; StartToTheMenu then makes a new mClock.
void TWalkthroughTest::EndTheProgram()
{
    Stop();
    mClock.reset();
    gGameClock.reset();
    gGameActive = true;
}

// With a pace clock set, the ms passed in is replaced by the real time since the last frame, so
// callers that ask for 100 ms steps do not get them then.
void TWalkthroughTest::Frame(int32_t ms)
{
    if (mPaceClock != nullptr) {
        const double now = mPaceClock();
        // A negative mPacedUntil means no paced frame has come yet; the first one therefore lasts
        // 0 ms.
        if (mPacedUntil < 0.0)
            mPacedUntil = now;
        // Whole milliseconds are taken and mPacedUntil moves by just those, so the rest carries
        // over. From 1.0 s to 1.0167 s gives 16 ms and leaves 0.7 ms; a frame at 1.0334 s then
        // gets 17 ms. Setting mPacedUntil to now would lose the fractions and let the game run
        // slow.
        ms = static_cast<int32_t>(std::floor((now - mPacedUntil) * 1000.0));
        mPacedUntil += ms / 1000.0;
    }
    // FramesUntil measures its limit by this sum, so it must grow by the time really given to the
    // frame.
    mFramedMs += ms;
    // Both clocks move before the events are pumped and the application ticks, so the two see the
    // same new time. mClock is still null until StartToTheMenu has made it.
    Advance(ms);
    if (mClock)
        mClock->Advance(ms);
    Pump();
    mApp->Tick();
    if (mAfterEachFrame)
        mAfterEachFrame();
}

namespace {

// The desktop unmaps the window: SDL marks it hidden (its own "hidden" queued), and the picture
// the window showed is gone.
void TakeOffTheScreen(HWND window)
{
    SDL_Window* sdl = GetSdlWindow(window);
    SDL_HideWindow(sdl);
    // A window presented by another path has no surface picture to blacken, and asking SDL for a
    // window surface there would mix two ways of drawing to one window.
    if (PresentPathForTesting(window) != EPresentPath::kSurface)
        return;
    if (SDL_Surface* surface = SDL_GetWindowSurface(sdl))
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

} // namespace

void TWalkthroughTest::TheDesktopMinimises()
{
    // Hiding comes first, so SDL's own hidden event is queued ahead of the minimised one and both
    // are handled in the same frame.
    TakeOffTheScreen(mApp->GetWindow());
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frame();
}

void TWalkthroughTest::AnotherWindowTakesTheFocus()
{
    // The loss of focus gets a frame of its own, so the program has handled it before the window
    // goes.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    TheDesktopMinimises();
}

void TWalkthroughTest::TheDesktopBringsTheGameBack()
{
    // The first frame takes in the queued events; the second runs without new ones from here, so
    // callers see the game one tick after its return.
    SDL_ShowWindow(GetSdlWindow(mApp->GetWindow()));
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    Frame();
}

::testing::AssertionResult TWalkthroughTest::CloseAndEnd()
{
    // The close leads to a question first, so ending needs its yes button as well. The limit of 50
    // is one second of framed time.
    Send(WM_CLOSE);
    if (!FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50))
        return ::testing::AssertionFailure() << "the close asks nothing";
    Click(Find("quit_yes"));
    return TheProgramEnds();
}

::testing::AssertionResult TWalkthroughTest::TheProgramEnds()
{
    // Frame drops what Pump returns, and here that result tells that the program has ended, so the
    // loop does a frame's work itself and does not tick the application after the end. mClock is
    // used unchecked: StartToTheMenu must have run. At 20 ms a turn the program has one second.
    for (int i = 0; i < 50; ++i) {
        Advance(20);
        mClock->Advance(20);
        if (Pump())
            return ::testing::AssertionSuccess();
        mApp->Tick();
    }
    return ::testing::AssertionFailure() << "the program did not end";
}

bool TWalkthroughTest::FramesUntil(const std::function<bool()>& done, int limit)
{
    // The limit is the time of that many frames of 20 ms, however the frames are paced.
    const int64_t until = mFramedMs + int64_t(limit) * 20;
    // The condition is tested before each frame and once more at the end: one that already holds
    // costs no frame, and one met by the last frame still counts. A limit of 50 is 1000 ms, which
    // is 50 frames of 20 ms or 200 paced frames of 5 ms.
    while (mFramedMs < until) {
        if (done())
            return true;
        Frame();
    }
    return done();
}

TWindow* TWalkthroughTest::Find(const char* name)
{
    // A missing manager or screen gives null like a missing window, so conditions may poll for
    // names while the program is still building its windows.
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
}

::testing::AssertionResult TWalkthroughTest::StartToTheMenu(TGameScript& display, const char* option)
{
    if (!(option != nullptr ? Start(display, option) : Start(display)))
        return ::testing::AssertionFailure() << "the program did not start";
    // The manual clock takes over at the elapsed time the program has reached, so time does not
    // jump between Start and the first frame.
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    if (!FramesUntilTheMenu())
        return ::testing::AssertionFailure() << "no first menu";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::StartWithAchievement(TGameScript& display, const char* name,
                                                                  const TAchievement*& achievement)
{
    // Returning the failed result itself keeps the message of the step that failed; the longer
    // walks below do the same.
    if (::testing::AssertionResult started = StartToTheMenu(display); !started)
        return started;
    achievement = TAchievementsManager::Instance().Find(name);
    if (achievement == nullptr)
        return ::testing::AssertionFailure() << "no achievement " << name;
    return ::testing::AssertionSuccess();
}

bool TWalkthroughTest::FramesUntilTheMenu()
{
    // The program opens either at the main menu or, with no player yet, at the name entry; the
    // wait ends on whichever comes, and a player is made in the second case.
    if (!FramesUntil([&] { return Find("menu_new_game") != nullptr || Find("newname") != nullptr; }))
        return false;
    return Find("newname") == nullptr || CreatePlayer("Ada");
}

::testing::AssertionResult TWalkthroughTest::CreatePlayer(const char* name)
{
    if (Find("newname") == nullptr)
        return ::testing::AssertionFailure() << "no player choice";
    // Each byte goes out as one WM_CHAR with a frame of its own, so the name must be plain ASCII.
    for (const char* c = name; *c != '\0'; ++c) {
        Send(WM_CHAR, static_cast<WPARAM>(*c));
        Frame();
    }
    Click(Find("newplayer_ok"));
    if (!FramesUntil([&] { return Find("menu_new_game") != nullptr; }))
        return ::testing::AssertionFailure() << "no main menu after the player " << name;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::PlayAs(const char* name)
{
    Click(Find("changeplayer"));
    if (!FramesUntil([&] { return Find("newname") != nullptr; }))
        return ::testing::AssertionFailure() << "no player choice";
    // Looks at button0 to button9 and compares labels, skipping those not shown. When none bears
    // the name, the player choice is still open, which is what CreatePlayer needs.
    for (int i = 0; i < 10; ++i) {
        const std::string button = "button" + std::to_string(i);
        if (Shown(button.c_str()) && LabelOf(button.c_str()) == name) {
            Click(Find(button.c_str()));
            if (!FramesUntil([&] { return Find("menu_new_game") != nullptr; }))
                return ::testing::AssertionFailure() << "no main menu after choosing " << name;
            return ::testing::AssertionSuccess();
        }
    }
    return CreatePlayer(name);
}

void TWalkthroughTest::FrameBesideTheLoader()
{
    Frame();
    // The frames' time is made by hand and passes almost no real time, so the loader's work needs
    // this real pause to get on.
    if (TLoader::Instance() != nullptr && TLoader::Instance()->HasWork())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Waits in two stages: up to 200 frames until the menu says it is prepared, then until the loader
// has no work left. A window that is missing or is not a TMainMenu counts as prepared, so the
// first stage does not wait for it.
bool TWalkthroughTest::UntilTheMenuIsPrepared()
{
    const auto menuShown = [&] {
        const TMainMenu* menu = WindowAs<TMainMenu>(Find("mainmenu"));
        return menu == nullptr || menu->IsPrepared();
    };
    // The menu goes on once the files it reads ahead are in: frames come as fast as the machine
    // draws them here, so each gives the loader a little time while it works, as a player's frames do.
    bool shown = menuShown();
    for (int i = 0; i < 200 && !shown; ++i) {
        FrameBesideTheLoader();
        shown = menuShown();
    }
    if (!shown)
        return false;
    // The loader works in real time, so this limit is taken from the steady clock; a count of
    // frames would depend on how fast the machine draws.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (TLoader::Instance() != nullptr && TLoader::Instance()->HasWork()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

::testing::AssertionResult TWalkthroughTest::TheMenuPreparesOnlyOnceShown()
{
    // Call this right after the menu appears, with no frames in between: the first check demands
    // that nothing is prepared yet, and a few extra frames could already have begun the work.
    TWindowScript* script = TWindowManager::Instance()->GetScript();
    if (script == nullptr || WindowAs<TMainMenu>(Find("mainmenu")) == nullptr)
        return ::testing::AssertionFailure() << "no main menu";
    const auto readAhead = [&] { return script->FindLoader("scripts/loaders/chapterstart.lua", "ChapterStart") != nullptr; };
    const auto compiledAhead = [&] {
        return LuaIsCompiledAhead(script->GetOwnLuaState(), "scripts/levels/lanternnight/level.lua");
    };
    if (readAhead() || compiledAhead())
        return ::testing::AssertionFailure() << "the chapter was prepared in the frame that built the menu";
    // A frame after which input lands again was drawn with the menu.
    bool presented = false;
    for (int i = 0; i < 200 && !readAhead(); ++i) {
        // Read before the frame, not after it: if the chapter gets prepared in the coming frame,
        // the hold on input must have ended in an earlier one.
        presented = presented || !TWindowManager::Instance()->IsHoldingInput();
        FrameBesideTheLoader();
        if ((readAhead() || compiledAhead()) && !presented)
            return ::testing::AssertionFailure() << "the chapter was prepared before the menu was presented";
    }
    if (!readAhead())
        return ::testing::AssertionFailure() << "the menu never read the chapter ahead";
    if (!UntilTheMenuIsPrepared())
        return ::testing::AssertionFailure() << "the menu did not prepare the chapter";
    // The compiled script is checked last, after the loader has run dry, since it may come later
    // than the loader entry that ended the loop.
    if (!compiledAhead())
        return ::testing::AssertionFailure() << "the menu did not compile the chapter's script";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::NewGame()
{
    if (!UntilTheMenuIsPrepared())
        return ::testing::AssertionFailure() << "the menu did not prepare the chapter";
    Click(Find("menu_new_game"));
    // The click either starts the game or brings up a question; the wait ends on whichever comes
    // first. The second wait below returns at once when the game is already there.
    if (FramesUntil([&] { return GetGame() != nullptr || Find("ask_yes") != nullptr; }) && Find("ask_yes") != nullptr)
        Click(Find("ask_yes"));
    if (!FramesUntil([] { return GetGame() != nullptr; }))
        return ::testing::AssertionFailure() << "no game window";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::SaveAndReturnToTheMenu()
{
    PressEscape();
    if (!FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20))
        return ::testing::AssertionFailure() << "no pause";
    Click(Find("pause_save_menu"));
    // Both are required: the game window must be gone and the menu back, so the next step does not
    // meet a screen halfway between them.
    if (!FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }))
        return ::testing::AssertionFailure() << "no way back to the menu";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::ContinueTheGame()
{
    if (!UntilTheMenuIsPrepared())
        return ::testing::AssertionFailure() << "the menu did not prepare the chapter";
    Click(Find("menu_continue"));
    if (!FramesUntil([] { return GetGame() != nullptr; }))
        return ::testing::AssertionFailure() << "Continue opens no game window";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::DownToTheCellar()
{
    // Each step starts from the state the one before left: the square open, then the lantern lit,
    // then the door, which takes the lit lantern.
    if (::testing::AssertionResult started = NewGame(); !started)
        return started;
    if (::testing::AssertionResult lit = LightTheLantern(); !lit)
        return lit;
    return DownTheOpenedCellarDoor();
}

::testing::AssertionResult TWalkthroughTest::LightTheLantern()
{
    // Clicks sent while the screen holds the mouse would be lost, so the opening must end first.
    if (!FramesUntil([] { return !gScreenMouseCaptured; }))
        return ::testing::AssertionFailure() << "the square takes no clicks";
    for (const char* name : {"oilcan", "lantern"}) {
        if (!TakeIntoTheBar(name))
            return ::testing::AssertionFailure() << name << " did not go into the bar";
    }
    Drag(CentreOf("oilcan"), CentreOf("lantern"));
    // The outcome is read from the script's own flag. A missing flag comes back as "nil" and a
    // missing table as an "error: " text, and both fail the comparison.
    if (RunLua("return tostring(ChapterFlags.lantern)") != "true")
        return ::testing::AssertionFailure() << "the oil can did not light the lantern";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::DownTheOpenedCellarDoor()
{
    // The lit lantern is a window of its own name. It must lie in the bar and have stopped moving,
    // because the drag takes its centre once and would miss a lantern still in flight.
    auto* lit = dynamic_cast<TGameItem*>(Find("lantern_lit"));
    if (lit == nullptr ||
        !FramesUntil([&] { return lit->GetParent() == TGameInventory::GetInstance() && !lit->GetMove().mActive; }))
        return ::testing::AssertionFailure() << "the lit lantern is not in the bar";
    Drag(CentreOf("lantern_lit"), CentreOf("cellardoor"));
    // Being visible is not enough: the scene must also be prepared and be the one the script names
    // as active. The null test stands first, as the cellar may not exist in the early frames.
    const auto ready = [&] {
        auto* cellar = dynamic_cast<TISpyWindow*>(Find("Cellar"));
        return cellar != nullptr && cellar->HasFlags(TWindow::kFlagVisible) && cellar->IsPrepared() &&
            LuaString("ActiveGameScene") == "Cellar";
    };
    if (!FramesUntil(ready, 100))
        return ::testing::AssertionFailure() << "the cellar did not show";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::TheChestOpens()
{
    // The board must exist already when this is called, since it is looked up once; after that up
    // to two seconds are given for it to fade in fully.
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    if (board == nullptr || !FramesUntil([&] { return board->GetAlpha() >= 1.0f; }, 100))
        return ::testing::AssertionFailure() << "the chest did not open";
    return ::testing::AssertionSuccess();
}

bool TWalkthroughTest::FindInTheSearch(TISpyWindowBW& search, TGameItem* item)
{
    // The count is taken before the click and must rise afterwards, so a find is told by the
    // search itself and not by the item's looks. The limit of 300 is six seconds.
    const int32_t found = search.GetFoundCount();
    Click(item);
    return FramesUntil([&] { return search.GetFoundCount() > found; }, 300);
}

::testing::AssertionResult TWalkthroughTest::SearchTheCellar(TGameItem** leftForLast)
{
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    if (cellar == nullptr || !cellar->IsPrepared())
        return ::testing::AssertionFailure() << "no cellar search";
    // The items are sorted into lists before the first click, so changes that the finds make to
    // the cellar's list cannot upset the walk. The hidden ones come later, as they need the crate
    // opened.
    std::vector<TGameItem*> open;
    std::vector<TGameItem*> hidden;
    for (int32_t i = 0; i < cellar->GetListCount(); ++i)
        (cellar->GetListed(i)->HasState(itHidden) ? hidden : open).push_back(cellar->GetListed(i));
    // Counts the items not yet found. With 3 open and 2 hidden it starts at 5 and reaches 1 at the
    // second hidden item, which is then handed to the caller unclicked. With no pointer given,
    // none is left over.
    size_t left = open.size() + hidden.size();
    // True when the item is the one to leave for the last click.
    const auto leaves = [&](TGameItem* item) {
        if (leftForLast == nullptr || left != 1)
            return false;
        *leftForLast = item;
        return true;
    };
    for (TGameItem* item : open) {
        if (leaves(item))
            return ::testing::AssertionSuccess();
        if (!FindInTheSearch(*cellar, item))
            return ::testing::AssertionFailure() << item->GetName().CStr() << " was not found";
        --left;
    }
    if (!hidden.empty()) {
        TWindow* crate = cellar->FindByName("crate");
        if (crate == nullptr)
            return ::testing::AssertionFailure() << "no crate";
        // The press lands 15 pixels in from the crate's lower left corner, not on its centre.
        const TRect rect = crate->GetGlobalRect();
        PressAt(rect.left + 15, rect.bottom - 15);
    }
    for (TGameItem* item : hidden) {
        // A hidden item counts as out once it has lost its hidden state and is fully opaque; a
        // click before that could come too early.
        if (!FramesUntil([&] { return !item->HasState(itHidden) && item->GetAlpha() >= 1.0f; }, 100))
            return ::testing::AssertionFailure() << item->GetName().CStr() << " did not come out of the crate";
        if (leaves(item))
            return ::testing::AssertionSuccess();
        if (!FindInTheSearch(*cellar, item))
            return ::testing::AssertionFailure() << item->GetName().CStr() << " was not found";
        --left;
    }
    return TheChestOpens();
}

::testing::AssertionResult TWalkthroughTest::FindTheLastAndOpenTheChest(TGameItem* last)
{
    // Carries on from a SearchTheCellar that left one item: last is the item it handed over, and
    // finding it should bring the chest.
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    if (cellar == nullptr || last == nullptr)
        return ::testing::AssertionFailure() << "no cellar search";
    if (!FindInTheSearch(*cellar, last))
        return ::testing::AssertionFailure() << last->GetName().CStr() << " was not found";
    return TheChestOpens();
}

bool TWalkthroughTest::UntilTheChestsSkipIsLive()
{
    // Steps of 100 ms let 300 frames cover thirty seconds of game time without drawing 1500 frames
    // of 20 ms. The button must be active, not just present.
    for (int i = 0; i < 300 && !(Find("skip_ChestLock") != nullptr && Find("skip_ChestLock")->IsActive()); ++i)
        Frame(100);
    return Find("skip_ChestLock") != nullptr && Find("skip_ChestLock")->IsActive();
}

::testing::AssertionResult TWalkthroughTest::ToTheOpenSquare(TGameScript& display)
{
    if (::testing::AssertionResult started = StartToTheMenu(display); !started)
        return started;
    if (::testing::AssertionResult newGame = NewGame(); !newGame)
        return newGame;
    // The game window exists before the opening is over, so NewGame alone does not yet mean that
    // the square takes clicks.
    if (!FramesUntil([] { return !gScreenMouseCaptured; }))
        return ::testing::AssertionFailure() << "the square's opening holds the mouse";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::SolveTheWinch()
{
    // The point is in the design's coordinates, which hold because SetUp makes the screen the
    // design's size.
    PressAt(440, 490);
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    if (closeup == nullptr || !FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30))
        return ::testing::AssertionFailure() << "the close-up did not open";
    TGameWheels* winch = AsGameWheels(Find("Winch"));
    TGameItem* gear = AsGameItem(Find("it_wheel2"));
    if (winch == nullptr || gear == nullptr)
        return ::testing::AssertionFailure() << "no winch in the close-up";
    // The gear is dragged by its centre to the winch's target 2. The result is asked for straight
    // after the drag, so the winch must accept the gear within the frames that Drag itself runs.
    const TRect loose = gear->GetGlobalRect();
    Drag(TPoint((loose.left + loose.right) / 2, (loose.top + loose.bottom) / 2), winch->GetTarget(2));
    if (!winch->IsDone())
        return ::testing::AssertionFailure() << "the winch is not solved";
    TGameItem* raised = AsGameItem(Find("wellbucket_up"));
    if (raised == nullptr || !FramesUntil([&] { return raised->GetAlpha() >= 1.0f; }, 50))
        return ::testing::AssertionFailure() << "the bucket does not rise";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::ACanSavedAndARestart(TGameScript& display)
{
    if (::testing::AssertionResult square = ToTheOpenSquare(display); !square)
        return square;
    if (!TakeIntoTheBar("oilcan"))
        return ::testing::AssertionFailure() << "the can was not taken";
    if (::testing::AssertionResult saved = SaveAndReturnToTheMenu(); !saved)
        return saved;
    // The save is written by the way back to the menu, so the program can end here; the second
    // start then runs on the same display with a new clock.
    EndTheProgram();
    return StartToTheMenu(display);
}

::testing::AssertionResult TWalkthroughTest::ToTheMothsEditor(TGameScript& display, TSplineEditor*& editor,
                                                              TGameItemEx*& moth)
{
    if (::testing::AssertionResult started = StartToTheMenu(display, "--developer"); !started)
        return started;
    if (::testing::AssertionResult newGame = NewGame(); !newGame)
        return newGame;
    TWindow* found = Find("SplineEditor");
    // The class is checked before the static_cast below, which would not notice a window of
    // another kind under this name.
    if (found == nullptr || !found->IsKindOf(TSplineEditor::GetClassId()))
        return ::testing::AssertionFailure() << "no spline editor in developer mode";
    editor = static_cast<TSplineEditor*>(found);
    moth = AsGameItemEx(Find("moth"));
    if (moth == nullptr)
        return ::testing::AssertionFailure() << "no moth";
    if (editor->GetItem() != moth)
        return ::testing::AssertionFailure() << "the editor does not follow the moth";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::ToTheChest(TGameScript& display)
{
    if (::testing::AssertionResult started = StartToTheMenu(display); !started)
        return started;
    if (::testing::AssertionResult down = DownToTheCellar(); !down)
        return down;
    return SearchTheCellar();
}

bool TWalkthroughTest::PutQuarterHome(const char* name)
{
    TGameItem* piece = AsGameItem(Find(name));
    if (piece == nullptr)
        return false;
    // The offset from the piece's base position to where it lies now; the drag takes it back by
    // that much. A piece at (300, 200) with base (260, 220) is off by (40, -20), so a drag from
    // its centre (320, 220) ends at (280, 240).
    const TPoint off(piece->GetRect().left - piece->GetBasePosition().x,
                     piece->GetRect().top - piece->GetBasePosition().y);
    const TPoint from = CentreOf(name);
    Drag(from, TPoint(from.x - off.x, from.y - off.y));
    // State 0 is taken as the sign that the piece is home; a drop that did not take leaves another
    // state.
    return piece->GetState() == 0;
}

::testing::AssertionResult TWalkthroughTest::ToTheChestsSkip(TGameScript& display)
{
    if (::testing::AssertionResult chest = ToTheChest(display); !chest)
        return chest;
    if (!UntilTheChestsSkipIsLive())
        return ::testing::AssertionFailure() << "the chest's skip never came";
    Click(Find("skip_ChestLock"));
    return ::testing::AssertionSuccess();
}

bool TWalkthroughTest::EndCardWhole()
{
    // Shown comes first, as it is false for a missing card and so guards the call on the dialog.
    return Shown("endcard") && AsBaseDialog(Find("endcard"))->GetAlpha() >= 1.0f;
}

::testing::AssertionResult TWalkthroughTest::ARefusedSaveIsTold()
{
    // The notice window is expected to exist before it is shown, so a null here fails at once
    // instead of waiting.
    TBaseDialog* notice = AsBaseDialog(Find("refusal_notice"));
    if (notice == nullptr)
        return ::testing::AssertionFailure() << "no refusal notice";
    if (!FramesUntil([&] { return Shown("refusal_notice") && notice->GetAlpha() >= 1.0f; }, 30))
        return ::testing::AssertionFailure() << "the refusal is not told";
    if (const std::string line = LabelOf("refusal_notice_text"); line != "Your progress could not be saved.")
        return ::testing::AssertionFailure() << "the notice reads \"" << line << "\"";
    const TRect band = notice->GetGlobalRect();
    if (::testing::AssertionResult shown = ShowsPicture("images/dialog/notice.png", TPoint(band.left, band.top));
        !shown)
        return shown;
    // The line's warm ink inside the band's rim, where the band itself is dark.
    constexpr int kRim = 10;
    size_t ink = 0;
    // A pixel counts as ink when red is above 200 and green above 150, whatever its blue: 0xF0D0A0
    // has red 240 and green 208 and counts. The rim is left out so that its bright pixels do not.
    for (uint32_t pixel : Pixels(TRect(band.left + kRim, band.top + kRim, band.right - kRim, band.bottom - kRim))) {
        if (((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 150)
            ++ink;
    }
    // The label's text was checked above, but that does not prove it was drawn; 500 pixels of ink
    // do.
    if (ink < 500)
        return ::testing::AssertionFailure() << "no line on the notice's band: " << ink << " pixels of ink";
    return ::testing::AssertionSuccess();
}

double TWalkthroughTest::LuaNumber(const char* name)
{
    lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
    lua_getglobal(L, name);
    // A global that is missing or not a number reads as 0, so a test cannot tell these from a real
    // zero. The pop keeps the engine's own stack level.
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

std::string TWalkthroughTest::LuaString(const char* name)
{
    lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // The text is copied before the pop, since Lua may free the string once it is off the stack. A
    // missing global gives an empty string.
    std::string value = text != nullptr ? text : "";
    lua_pop(L, 1);
    return value;
}

namespace {

// Lua's module table, the arguments the engine sets before each script it runs for an event (the
// item clicked, the one held, the button pressed, the sound played) and those of the dialog opened
// last (the menu's question) keep no game's state.
constexpr const char* kGlobalsText = R"(
local eventArguments = { package = true, thisItem = true, capturedItem = true, clickItem = true,
    currentButtonName = true, PlaySoundType = true, gDialogTable = true }
local seen = {}
local function text(value, depth)
    local kind = type(value)
    if kind == "string" then
        return (string.format("%q", value):gsub("\\\n", "\\n"))
    elseif kind ~= "table" then
        return tostring(value)
    elseif depth > 4 or seen[value] then
        return "<table>"
    end
    seen[value] = true
    local keys = {}
    for key, entry in pairs(value) do
        local entryKind = type(entry)
        if (type(key) == "string" or type(key) == "number") and entryKind ~= "function" and entryKind ~= "userdata" then
            keys[#keys + 1] = key
        end
    end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, key in ipairs(keys) do
        parts[#parts + 1] = tostring(key) .. "=" .. text(value[key], depth + 1)
    end
    seen[value] = nil
    return "{" .. table.concat(parts, ",") .. "}"
end
local names = {}
for name, value in pairs(_G) do
    local kind = type(value)
    if type(name) == "string" and name ~= "_G" and not eventArguments[name] and kind ~= "function" and
        kind ~= "userdata" and kind ~= "thread" then
        names[#names + 1] = name
    end
end
table.sort(names)
local lines = {}
for _, name in ipairs(names) do
    lines[#lines + 1] = name .. "=" .. text(_G[name], 1)
end
return table.concat(lines, "\n")
)";

} // namespace

// Gives one "name=value" line per kept global, sorted by name; a table reads as T={a={x=1},b=2},
// keys sorted too. Line breaks inside strings are escaped, so a global stays on one line, which
// ChangedGlobals relies on. Tables nested beyond the fourth level, or lying inside themselves,
// print as <table>; one reached twice by separate ways is written out both times.
std::string TWalkthroughTest::ChapterGlobals()
{
    return RunLua(kGlobalsText);
}

// Returns the new lines of globals that were added or now read differently, in name order; one
// that has vanished is not reported. From "a=1, b=2" to "a=1, b=3, c=4", each on its own line, it
// gives b=3 and c=4.
std::vector<std::string> ChangedGlobals(const std::string& before, const std::string& now)
{
    const auto lines = [](const std::string& text) {
        std::map<std::string, std::string> byName;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            // The name ends at the first equals sign, so further ones inside a table's text do no
            // harm.
            byName[line.substr(0, line.find('='))] = line;
            start = end + 1;
        }
        return byName;
    };
    const std::map<std::string, std::string> first = lines(before);
    std::vector<std::string> changed;
    for (const auto& [name, line] : lines(now)) {
        const auto found = first.find(name);
        if (found == first.end() || found->second != line)
            changed.push_back(line);
    }
    return changed;
}

// Runs the chunk in the program's own Lua state, so it sees and can change the game's globals. The
// chunk must use return to give a value; booleans come back as "true" or "false", strings and
// numbers as text, nil or a table as an empty string, and a failure to compile or run as "error: "
// and the message.
std::string TWalkthroughTest::RunLua(const std::string& chunk)
{
    lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
    // The level is kept and restored at the end, so whatever a result or an error message left on
    // the engine's stack is removed on each path.
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? "true" : "false";
    else if (const char* text = lua_tostring(L, -1))
        result = text;
    lua_settop(L, top);
    return result;
}

void TWalkthroughTest::PressKey(SDL_Scancode scancode, SDL_Keycode key)
{
    // Press and release fall in separate frames, so a tick passes with the key held down.
    PushKey(scancode, key, true);
    Frame();
    PushKey(scancode, key, false);
    Frame();
}

void TWalkthroughTest::TypeInConsole(const char* line)
{
    PressKey(SDL_SCANCODE_F4, SDLK_F4);
    // The whole line goes in as one text input between the two F4 presses, and Return sends it off
    // before the second.
    PushText(line);
    Frame();
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    PressKey(SDL_SCANCODE_F4, SDLK_F4);
}

bool TWalkthroughTest::Shown(const char* name)
{
    TWindow* window = Find(name);
    // Reads the window's own flag: neither a hidden parent nor a fade still running is noticed,
    // which is why callers that need the finished picture also ask for the alpha.
    return window != nullptr && window->HasFlags(TWindow::kFlagVisible);
}

std::string TWalkthroughTest::LabelOf(const char* name)
{
    TWindow* window = Find(name);
    if (TButton* button = window != nullptr ? AsButton(window) : nullptr)
        return button->GetLabel().CStr();
    if (window != nullptr && window->IsKindOf(TText::GetClassId()))
        return static_cast<TText*>(window)->GetText().CStr();
    // Also reached by a window that is neither button nor text. The words take the label's place,
    // so a comparison fails with a readable message.
    return "no window " + std::string(name);
}

void TWalkthroughTest::PressAt(int x, int y)
{
    // The pointer arrives a frame before the press, so the program has seen it over the spot when
    // the button goes down.
    PushMotion(x, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, x, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, x, y);
    Frame();
}

// The window must exist, as the result of Find is used unchecked. The centre is rounded by whole
// division: edges 10 and 21 give 15.
TPoint TWalkthroughTest::CentreOf(const char* name)
{
    const TRect rect = Find(name)->GetGlobalRect();
    return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void TWalkthroughTest::Click(TWindow* window)
{
    if (window == nullptr) {
        ADD_FAILURE() << "no window to click";
        return;
    }
    // The place is worked out once, before the first frame, and the window is not touched after
    // that, so a click that closes or destroys it does no harm. Unlike PressAt, no motion is sent
    // first.
    const TRect rect = window->GetGlobalRect();
    const int x = (rect.left + rect.right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    PushButton(SDL_BUTTON_LEFT, true, x, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, x, y);
    Frame();
}

void TWalkthroughTest::PressEscape()
{
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    Frame();
}

void TWalkthroughTest::Drag(TPoint from, TPoint to)
{
    PushMotion(from.x, from.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, from.x, from.y);
    Frame();
    // The way is covered in four motions with a frame each, so the program sees a drag and not a
    // jump. Multiplying before dividing makes the last step land on the target: from 100 to 110
    // the points are 102, 105, 107 and 110.
    for (int step = 1; step <= 4; ++step) {
        PushMotion(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        Frame();
    }
    PushButton(SDL_BUTTON_LEFT, false, to.x, to.y);
    Frame();
}

bool TWalkthroughTest::TakeIntoTheBar(const char* name)
{
    TWindow* item = Find(name);
    if (item == nullptr)
        return false;
    const TRect rect = item->GetGlobalRect();
    PressAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    auto* gameItem = dynamic_cast<TGameItem*>(item);
    // Being taken means that the same window now has the inventory as its parent and has finished
    // its flight. A window that is not a TGameItem cannot meet this and runs into the time limit.
    return FramesUntil([&] {
        return item->GetParent() == TGameInventory::GetInstance() && gameItem != nullptr &&
            !gameItem->GetMove().mActive;
    });
}

bool TWalkthroughTest::UntilTheHintRecharges()
{
    const auto full = [&] {
        TWindow* meter = Find("hint_meter");
        return meter != nullptr && meter->IsKindOf(TProgress::GetClassId()) &&
            static_cast<TProgress*>(meter)->GetProgress() >= 1.0f;
    };
    // Up to 300 frames of 100 ms give the meter thirty seconds of game time unless the frames are
    // paced.
    for (int i = 0; i < 300 && !full(); ++i)
        Frame(100);
    return full();
}

float TWalkthroughTest::HintMeter()
{
    TWindow* meter = Find("hint_meter");
    if (meter == nullptr || !meter->IsKindOf(TProgress::GetClassId()))
        return -1.0f;
    // Full is 1.0, as UntilTheHintRecharges tests it; the -1 above tells a missing meter from an
    // empty one.
    return static_cast<TProgress*>(meter)->GetProgress();
}

bool TWalkthroughTest::TheCellarDoorRattles()
{
    TWindow* rattle = Find("cellardoor_rattle");
    // The rattle must show within 10 frames' worth of time, 200 ms, so call this straight after
    // the act that causes it.
    return rattle != nullptr && FramesUntil([&] { return rattle->HasFlags(TWindow::kFlagVisible); }, 10);
}

long TWalkthroughTest::TraceLinesReading(const char* text)
{
    TDebugWindow* debug = TDebugWindow::GetInstance();
    if (debug == nullptr)
        return 0;
    const auto& lines = debug->GetTraceLines();
    // Whole lines are compared, so a line that merely contains the text does not count.
    return std::count_if(lines.begin(), lines.end(), [&](const TString& line) { return line == TString(text); });
}

::testing::AssertionResult TWalkthroughTest::ShowsColour(int x, int y, uint32_t expected, int tolerance)
{
    const uint32_t actual = BackBufferPixel(x, y);
    // Compares blue, green and red in turn and leaves out the top byte. With a tolerance of 8, a
    // channel of 0x88 passes for 0x80 and 0x89 does not.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "(%d, %d) shows 0x%08X, not 0x%08X", x, y, actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::ShowsPicture(const std::string& file, TPoint topLeft, int reach)
{
    TDecodedImage picture;
    std::string path = "::";
    path.append(WISP_SOURCE_DIR).append("/assets/").append(file);
    if (!LoadPngImage(TString(path.c_str()), picture))
        return ::testing::AssertionFailure() << "no picture " << path;
    // The area is wider than the picture by reach on each side, so the picture can be tried at
    // each offset within it. A 100 x 40 picture at (200, 50) with reach 2 reads 198 to 302 by 48
    // to 92, and 25 places are tried.
    const TRect area(topLeft.x - reach, topLeft.y - reach, topLeft.x + reach + picture.mWidth,
                     topLeft.y + reach + picture.mHeight);
    const std::vector<uint32_t> shown = Pixels(area);
    const int width = area.right - area.left;
    // Checked before the comparison, which indexes the pixels by this width and would otherwise
    // run past a shorter read.
    if (area.left < 0 || area.top < 0 || shown.size() != static_cast<size_t>(width * (area.bottom - area.top)))
        return ::testing::AssertionFailure() << file << " lies partly off the screen";
    size_t best = 0;
    size_t opaque = 0;
    for (int dy = 0; dy <= 2 * reach; ++dy) {
        for (int dx = 0; dx <= 2 * reach; ++dx) {
            size_t matching = 0;
            opaque = 0;
            for (int y = 0; y < picture.mHeight; ++y) {
                for (int x = 0; x < picture.mWidth; ++x) {
                    const uint32_t expected = picture.mPixels[static_cast<size_t>(y * picture.mWidth + x)];
                    // Pixels that are not fully opaque are blended with what lies behind them, so
                    // their colour on the screen cannot be foretold.
                    if ((expected >> 24) != 0xFF)
                        continue;
                    ++opaque;
                    // The picture's pixel (x, y) is looked for at (x + dx, y + dy) of the wider
                    // area. A difference of up to 8 in a channel still counts as the same.
                    const uint32_t actual = shown[static_cast<size_t>((y + dy) * width + x + dx)];
                    bool same = true;
                    for (int shift = 0; shift < 24; shift += 8)
                        same = same &&
                            std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                                     static_cast<int>((expected >> shift) & 0xFF)) <= 8;
                    matching += same ? 1 : 0;
                }
            }
            best = std::max(best, matching);
        }
    }
    // Nine tenths of the opaque pixels must match at the best place, so 900 of 1000 are enough and
    // something small may lie on top. A picture without opaque pixels fails, as it would prove
    // nothing.
    if (opaque == 0 || best * 10 < opaque * 9)
        return ::testing::AssertionFailure() << file << ": at best " << best << " of " << opaque << " pixels shown";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TWalkthroughTest::ShowsCursor(const char* name, TPoint pointer)
{
    // The picture's corner lies up and left of the pointer by the hot spot: a pointer at (500,
    // 300) with hot spot (12, 4) puts it at (488, 296). Without a game the hot spot is taken as
    // (0, 0).
    const std::pair<int, int> hotSpot = GetGame() != nullptr ? GetGame()->GetCursorHotSpot() : std::make_pair(0, 0);
    return ShowsPicture(std::string("cursor/") + name + ".png",
                        TPoint(pointer.x - hotSpot.first, pointer.y - hotSpot.second));
}

std::vector<std::string> TWalkthroughTest::TaskStack()
{
    std::vector<std::string> stack;
    TWindow* list = Find("tasks");
    // The words stand in for the list, so a comparison with the expected stack shows what was
    // wrong.
    if (list == nullptr || !list->IsKindOf(TTaskListWindow::GetClassId()))
        return {"no task list"};
    for (const TTaskWindow* window : static_cast<TTaskListWindow*>(list)->GetTaskWindows())
        stack.push_back(std::string(window->GetName().CStr()) + "@" + std::to_string(window->GetRect().top));
    return stack;
}

::testing::AssertionResult TWalkthroughTest::WindowShowsTheFrame()
{
    TApplication* application = TApplication::Instance();
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    if (application == nullptr || !ReadWindowPictureForTesting(application->GetWindow(), shown, width, height))
        return ::testing::AssertionFailure() << "the window shows no picture";
    // Pixels clears the top byte of the drawn frame while the window's values are compared as
    // read, so these must come with that byte zero.
    const std::vector<uint32_t> frame = Pixels(TRect(0, 0, width, height));
    if (frame.size() != shown.size())
        return ::testing::AssertionFailure() << "the window is " << width << " x " << height;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        // The count goes up just for unequal pixels, and its value before the first increase marks
        // where the first difference lies.
        if (frame[i] != shown[i] && differing++ == 0)
            first = i;
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    char text[160];
    // The index is turned back into a point by the width: at 1024 pixels a row, index 2050 is (2,
    // 2).
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): 0x%06X shown, 0x%06X drawn", differing,
                  first % static_cast<size_t>(width), first / static_cast<size_t>(width), shown[first], frame[first]);
    return ::testing::AssertionFailure() << text;
}

std::vector<uint32_t> TWalkthroughTest::Pixels(const TRect& rect)
{
    std::vector<uint32_t> pixels = BackBufferPixels(rect.left, rect.top, rect.GetWidth(), rect.GetHeight());
    // The top byte says nothing about the colour shown, so it is cleared and callers can compare
    // colours directly.
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

bool TWalkthroughTest::UntilTheStartScreenIsPreloaded()
{
    // A texture not yet registered gives a null pointer, for which the cast is null too, so it
    // counts as not packed.
    const auto packed = [](const char* name) {
        return dynamic_cast<TProxyTexture*>(TTexture::Find(name).get()) != nullptr;
    };
    // The build takes some seconds under the sanitizers, more on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const auto busy = [] { return TLoader::Instance() != nullptr && TLoader::Instance()->HasWork(); };
    // Both are needed: the loader may be idle before the work has begun, and the texture may be
    // there while others are still being built.
    while (!packed("images/menu/button_up") || busy()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace WispTest
