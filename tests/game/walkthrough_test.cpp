// The sample chapter played headless: the real game start-up runs on assets/ (software device,
// null audio, the engine's time moved by hand) and the chapter is driven by injected input only.
// Each step checks the state it reaches; the road ends where the chapter does.
#include <box2d/b2_body.h>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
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
#include "core/gui/tscreen.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextedit.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/timagecodecs.h"
#include "core/render/tproxytexture.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/base/tbuffer.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/core/thintanimation.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/tsky.h"
#include "game/minigames/twater.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/splinefile.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tdebugwindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/tachievements.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/texwidgets.h"
#include "platform/win32/win32_shell.h"
#include "game/ui/tcredits.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tgameitem3d.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tprogress.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "game/base/twindowrgba.h"
#include "platform/d3d9/d3d9.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Points of the square's picture (design pixels) and their colours in images/chapter/square.png.
struct TProbe {
    int mX;
    int mY;
    uint32_t mColour;
};
constexpr TProbe kLitWindow{47, 379, 0xFFE49E46};
constexpr TProbe kSquareProbes[] = {kLitWindow, {819, 109, 0xFFF5F0D1}, {200, 600, 0xFF1F1B24}};

class WalkthroughTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        SetGameHooks(TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay});
        // A first start opens full screen: on a screen of the design size the picture and the
        // mouse keep the design's coordinates. The key is the program's own start-up step.
        SetScreen(1024, 768, 1024, 768);
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
    }
    void TearDown() override
    {
        EndTheProgram();
        TApplicationTest::TearDown();
    }
    // Ends the program and the game's clocks with it; a new start begins afresh.
    void EndTheProgram()
    {
        Stop();
        mClock.reset();
        gGameClock.reset();
        gGameActive = true;
    }

    // One frame ms later on both the frame time and the engine's time.
    void Frame(int32_t ms = 20)
    {
        Advance(ms);
        if (mClock)
            mClock->Advance(ms);
        Pump();
        mApp->Tick();
    }
    // Closes the main window and answers "Yes" to the leave question; the program must end within
    // 50 frames.
    ::testing::AssertionResult CloseAndEnd()
    {
        Send(WM_CLOSE);
        if (!FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50))
            return ::testing::AssertionFailure() << "the close asks nothing";
        Click(Find("quit_yes"));
        return TheProgramEnds();
    }
    // Frames until the program has ended, at most 50.
    ::testing::AssertionResult TheProgramEnds()
    {
        for (int i = 0; i < 50; ++i) {
            Advance(20);
            mClock->Advance(20);
            if (Pump())
                return ::testing::AssertionSuccess();
            mApp->Tick();
        }
        return ::testing::AssertionFailure() << "the program did not end";
    }
    // Frames until done answers true; false after limit frames.
    bool FramesUntil(const std::function<bool()>& done, int limit = 500)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    TWindow* Find(const char* name)
    {
        TWindowManager* manager = TWindowManager::Instance();
        return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    }
    // The program started (with its option, if any) and active, its engine time then moved only
    // by hand, up to its first menu.
    ::testing::AssertionResult StartToTheMenu(TGameScript& display, const char* option = nullptr)
    {
        if (!(option != nullptr ? Start(display, option) : Start(display)))
            return ::testing::AssertionFailure() << "the program did not start";
        mClock = std::make_unique<TManualClock>(GetElapsedTime());
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        if (!FramesUntilTheMenu())
            return ::testing::AssertionFailure() << "no first menu";
        return ::testing::AssertionSuccess();
    }
    // Up to the first menu, where the game has loaded the achievements for the current player, and
    // the one named found.
    ::testing::AssertionResult StartWithAchievement(TGameScript& display, const char* name,
                                                    const TAchievement*& achievement)
    {
        if (::testing::AssertionResult started = StartToTheMenu(display); !started)
            return started;
        achievement = TAchievementsManager::Instance().Find(name);
        if (achievement == nullptr)
            return ::testing::AssertionFailure() << "no achievement " << name;
        return ::testing::AssertionSuccess();
    }
    // Frames until the main menu; a first start asks for a player on the way, who is Ada.
    bool FramesUntilTheMenu()
    {
        if (!FramesUntil([&] { return Find("menu_new_game") != nullptr || Find("newname") != nullptr; }))
            return false;
        return Find("newname") == nullptr || CreatePlayer("Ada");
    }
    // Types the name into the player choice's entry, which has the keys as the choice opens, and
    // confirms it, up to the main menu.
    ::testing::AssertionResult CreatePlayer(const char* name)
    {
        if (Find("newname") == nullptr)
            return ::testing::AssertionFailure() << "no player choice";
        for (const char* c = name; *c != '\0'; ++c) {
            Send(WM_CHAR, static_cast<WPARAM>(*c));
            Frame();
        }
        Click(Find("newplayer_ok"));
        if (!FramesUntil([&] { return Find("menu_new_game") != nullptr; }))
            return ::testing::AssertionFailure() << "no main menu after the player " << name;
        return ::testing::AssertionSuccess();
    }
    // New game, up to the chapter's game window; over saved progress the menu asks first, and the
    // player says yes.
    ::testing::AssertionResult NewGame()
    {
        Click(Find("menu_new_game"));
        if (FramesUntil([&] { return GetGame() != nullptr || Find("ask_yes") != nullptr; }) &&
            Find("ask_yes") != nullptr)
            Click(Find("ask_yes"));
        if (!FramesUntil([] { return GetGame() != nullptr; }))
            return ::testing::AssertionFailure() << "no game window";
        return ::testing::AssertionSuccess();
    }
    // The pause opened with Escape and its "Save and return to menu" pressed, up to the main menu.
    ::testing::AssertionResult SaveAndReturnToTheMenu()
    {
        PressEscape();
        if (!FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20))
            return ::testing::AssertionFailure() << "no pause";
        Click(Find("pause_save_menu"));
        if (!FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }))
            return ::testing::AssertionFailure() << "no way back to the menu";
        return ::testing::AssertionSuccess();
    }
    // Continue, up to the chapter's game window with the saved progress laid over it.
    ::testing::AssertionResult ContinueTheGame()
    {
        Click(Find("menu_continue"));
        if (!FramesUntil([] { return GetGame() != nullptr; }))
            return ::testing::AssertionFailure() << "Continue opens no game window";
        return ::testing::AssertionSuccess();
    }
    // A new game played down to the cellar: the lantern lit with the oil can in the bar and used
    // on the cellar door, up to the cellar shown with its search ready.
    ::testing::AssertionResult DownToTheCellar()
    {
        if (::testing::AssertionResult started = NewGame(); !started)
            return started;
        if (::testing::AssertionResult lit = LightTheLantern(); !lit)
            return lit;
        return DownTheOpenedCellarDoor();
    }
    // On the square open to clicks: the oil can and the lantern taken into the bar, the can dragged
    // out of its slot onto the lantern's. Ends in the frame the lantern lights.
    ::testing::AssertionResult LightTheLantern()
    {
        if (!FramesUntil([] { return !gScreenMouseCaptured; }))
            return ::testing::AssertionFailure() << "the square takes no clicks";
        for (const char* name : {"oilcan", "lantern"}) {
            if (!TakeIntoTheBar(name))
                return ::testing::AssertionFailure() << name << " did not go into the bar";
        }
        Drag(CentreOf("oilcan"), CentreOf("lantern"));
        if (RunLua("return tostring(ChapterFlags.lantern)") != "true")
            return ::testing::AssertionFailure() << "the oil can did not light the lantern";
        return ::testing::AssertionSuccess();
    }
    // The lit lantern, once in its slot, dragged onto the cellar door; up to the cellar shown with
    // its search ready.
    ::testing::AssertionResult DownTheOpenedCellarDoor()
    {
        auto* lit = dynamic_cast<TGameItem*>(Find("lantern_lit"));
        if (lit == nullptr ||
            !FramesUntil([&] { return lit->GetParent() == TGameInventory::GetInstance() && !lit->GetMove().mActive; }))
            return ::testing::AssertionFailure() << "the lit lantern is not in the bar";
        Drag(CentreOf("lantern_lit"), CentreOf("cellardoor"));
        const auto ready = [&] {
            auto* cellar = dynamic_cast<TISpyWindow*>(Find("Cellar"));
            return cellar != nullptr && cellar->HasFlags(TWindow::kFlagVisible) && cellar->IsPrepared() &&
                   LuaString("ActiveGameScene") == "Cellar";
        };
        if (!FramesUntil(ready, 100))
            return ::testing::AssertionFailure() << "the cellar did not show";
        return ::testing::AssertionSuccess();
    }
    // In the cellar: every listed item in the open clicked, then the crate pressed beside what it
    // hides and those items clicked as they come out, up to the chest close-up fully shown.
    ::testing::AssertionResult SearchTheCellar()
    {
        TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
        if (cellar == nullptr || !cellar->IsPrepared())
            return ::testing::AssertionFailure() << "no cellar search";
        std::vector<TGameItem*> open;
        std::vector<TGameItem*> hidden;
        for (int32_t i = 0; i < cellar->GetListCount(); ++i)
            (cellar->GetListed(i)->HasState(itHidden) ? hidden : open).push_back(cellar->GetListed(i));
        const auto find = [&](TGameItem* item) {
            const int32_t found = cellar->GetFoundCount();
            Click(item);
            return FramesUntil([&] { return cellar->GetFoundCount() > found; }, 300);
        };
        for (TGameItem* item : open) {
            if (!find(item))
                return ::testing::AssertionFailure() << item->GetName().CStr() << " was not found";
        }
        if (!hidden.empty()) {
            TWindow* crate = cellar->FindByName("crate");
            if (crate == nullptr)
                return ::testing::AssertionFailure() << "no crate";
            const TRect rect = crate->GetGlobalRect();
            PressAt(rect.left + 15, rect.bottom - 15);
        }
        for (TGameItem* item : hidden) {
            if (!FramesUntil([&] { return !item->HasState(itHidden) && item->GetAlpha() >= 1.0f; }, 100))
                return ::testing::AssertionFailure() << item->GetName().CStr() << " did not come out of the crate";
            if (!find(item))
                return ::testing::AssertionFailure() << item->GetName().CStr() << " was not found";
        }
        TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
        if (board == nullptr || !FramesUntil([&] { return board->GetAlpha() >= 1.0f; }, 100))
            return ::testing::AssertionFailure() << "the chest did not open";
        return ::testing::AssertionSuccess();
    }
    // Frames of 100 ms until the chest's skip button is live, at most 30 s of game time.
    bool UntilTheChestsSkipIsLive()
    {
        for (int i = 0; i < 300 && !(Find("skip_ChestLock") != nullptr && Find("skip_ChestLock")->IsActive()); ++i)
            Frame(100);
        return Find("skip_ChestLock") != nullptr && Find("skip_ChestLock")->IsActive();
    }
    double LuaNumber(const char* name)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    std::string LuaString(const char* name)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text != nullptr ? text : "";
        lua_pop(L, 1);
        return value;
    }
    // Runs a chunk in the window script; its first result as text, or "error: " and the message.
    std::string RunLua(const std::string& chunk)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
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
    // A key pressed and released, a frame after each.
    void PressKey(SDL_Scancode scancode, SDL_Keycode key)
    {
        PushKey(scancode, key, true);
        Frame();
        PushKey(scancode, key, false);
        Frame();
    }
    // A line typed into the developer console as a player does: F4 opens it, the text and Enter
    // run it, F4 closes it.
    void TypeInConsole(const char* line)
    {
        PressKey(SDL_SCANCODE_F4, SDLK_F4);
        PushText(line);
        Frame();
        PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        PressKey(SDL_SCANCODE_F4, SDLK_F4);
    }
    // The window of that name exists and is visible.
    bool Shown(const char* name)
    {
        TWindow* window = Find(name);
        return window != nullptr && window->HasFlags(TWindow::kFlagVisible);
    }
    // The text of the label of the button or text window of that name.
    std::string LabelOf(const char* name)
    {
        TWindow* window = Find(name);
        if (TButton* button = window != nullptr ? AsButton(window) : nullptr)
            return button->GetLabel().CStr();
        if (window != nullptr && window->IsKindOf(TText::GetClassId()))
            return static_cast<TText*>(window)->GetText().CStr();
        return "no window " + std::string(name);
    }
    // The pointer moved to (x, y), then a left press and release there.
    void PressAt(int x, int y)
    {
        PushMotion(x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    }
    // The centre of the named window on the screen.
    TPoint CentreOf(const char* name)
    {
        const TRect rect = Find(name)->GetGlobalRect();
        return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    void Click(TWindow* window)
    {
        if (window == nullptr) {
            ADD_FAILURE() << "no window to click";
            return;
        }
        const TRect rect = window->GetGlobalRect();
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    }
    // Escape pressed and let go, as a player does.
    void PressEscape()
    {
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        Frame();
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
        Frame();
    }
    // The pointer pressed at from, moved to to in four steps and let go there, a frame after each.
    void Drag(TPoint from, TPoint to)
    {
        PushMotion(from.x, from.y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, true, from.x, from.y);
        Frame();
        for (int step = 1; step <= 4; ++step) {
            PushMotion(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
            Frame();
        }
        PushButton(SDL_BUTTON_LEFT, false, to.x, to.y);
        Frame();
    }
    // A press on the item's centre, then frames until it rests in the bar, its flight over.
    bool TakeIntoTheBar(const char* name)
    {
        TWindow* item = Find(name);
        if (item == nullptr)
            return false;
        const TRect rect = item->GetGlobalRect();
        PressAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        auto* gameItem = dynamic_cast<TGameItem*>(item);
        return FramesUntil([&] {
            return item->GetParent() == TGameInventory::GetInstance() && gameItem != nullptr && !gameItem->GetMove().mActive;
        });
    }
    // Frames of 100 ms until the hint button's recharge meter is full, at most 30 s of game time.
    bool UntilTheHintRecharges()
    {
        const auto full = [&] {
            TWindow* meter = Find("hint_meter");
            return meter != nullptr && meter->IsKindOf(TProgress::GetClassId()) &&
                   static_cast<TProgress*>(meter)->GetProgress() >= 1.0f;
        };
        for (int i = 0; i < 300 && !full(); ++i)
            Frame(100);
        return full();
    }
    // The hint button's recharge meter, from 0 (just emptied) to 1 (ready); -1 without the meter.
    float HintMeter()
    {
        TWindow* meter = Find("hint_meter");
        if (meter == nullptr || !meter->IsKindOf(TProgress::GetClassId()))
            return -1.0f;
        return static_cast<TProgress*>(meter)->GetProgress();
    }
    // Whether the cellar door's rattle shows within a fifth of a second: a knock shows it at once.
    bool TheCellarDoorRattles()
    {
        TWindow* rattle = Find("cellardoor_rattle");
        return rattle != nullptr && FramesUntil([&] { return rattle->HasFlags(TWindow::kFlagVisible); }, 10);
    }
    // How many of the debug window's trace lines read text.
    static long TraceLinesReading(const char* text)
    {
        TDebugWindow* debug = TDebugWindow::GetInstance();
        if (debug == nullptr)
            return 0;
        const auto& lines = debug->GetTraceLines();
        return std::count_if(lines.begin(), lines.end(), [&](const TString& line) { return line == TString(text); });
    }

    // A back-buffer pixel within tolerance of a colour of the square's picture, channel by channel.
    ::testing::AssertionResult ShowsColour(int x, int y, uint32_t expected, int tolerance = 6)
    {
        const uint32_t actual = BackBufferPixel(x, y);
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

    // Whether the picture (a PNG file under assets/) is drawn with its top left corner at the
    // point, or, with a reach, at a point at most that far from it each way: nearly all of its
    // opaque pixels show in the back buffer.
    static ::testing::AssertionResult ShowsPicture(const std::string& file, TPoint topLeft, int reach = 0)
    {
        TDecodedImage picture;
        const std::string path = std::string("::") + WISP_SOURCE_DIR + "/assets/" + file;
        if (!LoadPngImage(TString(path.c_str()), picture))
            return ::testing::AssertionFailure() << "no picture " << path;
        const TRect area(topLeft.x - reach, topLeft.y - reach, topLeft.x + reach + picture.mWidth,
                         topLeft.y + reach + picture.mHeight);
        const std::vector<uint32_t> shown = Pixels(area);
        const int width = area.right - area.left;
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
                        if ((expected >> 24) != 0xFF)
                            continue;
                        ++opaque;
                        const uint32_t actual = shown[static_cast<size_t>((y + dy) * width + x + dx)];
                        bool same = true;
                        for (int shift = 0; shift < 24; shift += 8)
                            same = same && std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                                                    static_cast<int>((expected >> shift) & 0xFF)) <= 8;
                        matching += same ? 1 : 0;
                    }
                }
                best = std::max(best, matching);
            }
        }
        if (opaque == 0 || best * 10 < opaque * 9)
            return ::testing::AssertionFailure() << file << ": at best " << best << " of " << opaque << " pixels shown";
        return ::testing::AssertionSuccess();
    }
    // Whether the chapter's cursor picture cursor/<name>.png is drawn with the game's hot spot
    // under the pointer.
    static ::testing::AssertionResult ShowsCursor(const char* name, TPoint pointer)
    {
        const std::pair<int, int> hotSpot = GetGame() != nullptr ? GetGame()->GetCursorHotSpot() : std::make_pair(0, 0);
        return ShowsPicture(std::string("cursor/") + name + ".png",
                            TPoint(pointer.x - hotSpot.first, pointer.y - hotSpot.second));
    }

    // "name@y" of each task window of the HUD's list, top to bottom.
    std::vector<std::string> TaskStack()
    {
        std::vector<std::string> stack;
        TWindow* list = Find("tasks");
        if (list == nullptr || !list->IsKindOf(TTaskListWindow::GetClassId()))
            return {"no task list"};
        for (const TTaskWindow* window : static_cast<TTaskListWindow*>(list)->GetTaskWindows())
            stack.push_back(std::string(window->GetName().CStr()) + "@" + std::to_string(window->GetRect().top));
        return stack;
    }

    // The pixels of the rectangle of the back buffer, row by row.
    static std::vector<uint32_t> Pixels(const TRect& rect)
    {
        std::vector<uint32_t> pixels;
        IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
        IDirect3DSurface9* target = nullptr;
        if (device == nullptr || device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target) != D3D_OK)
            return pixels;
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        D3DLOCKED_RECT locked{};
        if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                nullptr) == D3D_OK &&
            device->GetRenderTargetData(target, copy) == D3D_OK &&
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (int y = rect.top; y < rect.bottom && y < static_cast<int>(desc.Height); ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                    static_cast<size_t>(y) * locked.Pitch);
                for (int x = rect.left; x < rect.right && x < static_cast<int>(desc.Width); ++x)
                    pixels.push_back(row[x] & 0xFFFFFF);
            }
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        target->Release();
        return pixels;
    }

    // Real time until the start screen's preload is over (its atlas packed on the loader thread
    // and nothing left queued), as it has long been before a player reaches the square.
    bool UntilTheStartScreenIsPreloaded()
    {
        const auto packed = [](const char* name) {
            return dynamic_cast<TProxyTexture*>(TTexture::Find(name).get()) != nullptr;
        };
        // The build takes some seconds under the sanitizers, more on a busy machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        const auto busy = [] { return TLoader::Instance() != nullptr && TLoader::Instance()->HasWork(); };
        while (!packed("images/menu/background") || busy()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    std::unique_ptr<TManualClock> mClock;
};

TEST_F(WalkthroughTest, NewGameOpensTheVillageSquareOnTheGameClock)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    // From here the engine's time moves only by hand.
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));

    // The first menu, built by the main-loop script.
    ASSERT_TRUE(FramesUntilTheMenu()) << "no first menu";
    EXPECT_EQ(GetGame(), nullptr);
    EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the square before New game";

    // "New game" builds the chapter's game window from its level script.
    ASSERT_TRUE(NewGame());
    TWindow* field = Find("GameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field, GetGame());
    EXPECT_NE(Find("welcome"), nullptr);
    EXPECT_FALSE(gScreenMouseCaptured) << "the chapter opens the game to clicks";
    // The debug window lies over the scenes; the developer tools are not placed for a player.
    EXPECT_NE(Find("DebugWindow"), nullptr);
    EXPECT_EQ(Find("quadeditor"), nullptr);
    EXPECT_EQ(TraceLinesReading("Developer tools placed"), 0);

    // The square is drawn: a lit window of a house front, the moon, the cobbles; the chapter's
    // tasks are listed.
    Frame();
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));

    // Play time follows the game clock: one second of frames adds one second.
    Frame();
    const double before = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - before, 1.0, 0.021);

    // A click on the well's water drops a ring there: a second later it has lifted a vertex.
    auto* water = dynamic_cast<TWater*>(Find("wellwater"));
    ASSERT_NE(water, nullptr);
    PushButton(SDL_BUTTON_LEFT, true, 512, 530);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 512, 530);
    ASSERT_EQ(water->GetSourceCount(), 1);
    for (int i = 0; i < 50; ++i)
        Frame();
    int lifted = 0;
    for (int32_t i = 0; i < water->GetVertexCount(); ++i)
        lifted += water->GetVertices()[i].y != water->GetBasePositions()[i].y ? 1 : 0;
    EXPECT_GT(lifted, 0);

    // Deactivated, the game stands still; reactivated it goes on from there.
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    const double paused = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(LuaNumber("GameTotalTime"), paused);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - paused, 0.2, 0.021);

    // Closing the window asks quitverify.lua, which lets the player go: the program ends.
    EXPECT_TRUE(CloseAndEnd());
}

// After New game the menu stays on screen while the square loads, and a key pressed meanwhile does
// nothing; then the square fades in complete. Input comes when the player gives it, not when the
// loader is done.
TEST_F(WalkthroughTest, NewGameKeepsTheMenuOnScreenWhileTheSquareLoadsAndDropsKeysMeanwhile)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    mWaitOutHolds = false;
    // The player clicks once the menu shows: its own switch has let go of the frame.
    ASSERT_TRUE(FramesUntil([] { return !TWindowManager::Instance()->IsHoldingFrame(); }, 50));
    Frame();
    std::vector<uint32_t> menu;
    for (const TProbe& probe : kSquareProbes)
        menu.push_back(BackBufferPixel(probe.mX, probe.mY));
    EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the square before New game";

    // Escape, pressed right after the click, would open the pause over the square.
    const TPoint button = CentreOf("menu_new_game");
    PushButton(SDL_BUTTON_LEFT, true, button.x, button.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, button.x, button.y);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    ASSERT_NE(GetGame(), nullptr) << "New game opened no game window";
    // (A quick loader ends the hold within the switch's own frame.)
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    int held = 0;
    for (; held < 50 && TWindowManager::Instance()->IsHoldingFrame(); ++held) {
        for (size_t i = 0; i < menu.size(); ++i)
            EXPECT_EQ(BackBufferPixel(kSquareProbes[i].mX, kSquareProbes[i].mY), menu[i]) << "held frame " << held;
        Frame();
    }
    EXPECT_LT(held, 50) << "the hold never ends";

    // Then the square fades in whole (a fade started during the hold begins after it), and the
    // key acted on nothing.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Find("pause_resume"), nullptr) << "the key pressed during the hold opened the pause";
    EXPECT_NE(GetGame(), nullptr);
}

// Down the cellar door the square stays on screen for as long as the cellar's pictures load (a
// key pressed meanwhile does nothing); the cellar's first frame shows every listed item's picture
// in, and Escape works there as ever. (A quick loader ends the hold within the switch's own frame.)
TEST_F(WalkthroughTest, TheCellarDoorKeepsTheSquareOnScreenUntilTheCellarShowsWhole)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(LightTheLantern());
    auto* lit = dynamic_cast<TGameItem*>(Find("lantern_lit"));
    ASSERT_NE(lit, nullptr);
    ASSERT_TRUE(
        FramesUntil([&] { return lit->GetParent() == TGameInventory::GetInstance() && !lit->GetMove().mActive; }));
    mWaitOutHolds = false;
    TWindowManager* manager = TWindowManager::Instance();
    Drag(CentreOf("lantern_lit"), CentreOf("cellardoor"));
    const auto shown = [&] {
        auto* cellar = dynamic_cast<TISpyWindow*>(Find("Cellar"));
        return cellar != nullptr && cellar->HasFlags(TWindow::kFlagVisible) && cellar->IsPrepared() &&
               !manager->IsHoldingInput();
    };
    bool escaped = false;
    int held = 0;
    for (int i = 0; i < 200 && !shown(); ++i) {
        const bool holding = manager->IsHoldingFrame();
        const D3DCOLOR before = BackBufferPixel(512, 300);
        if (manager->IsHoldingInput() && !escaped) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            escaped = true;
        }
        Frame();
        if (holding && manager->IsHoldingFrame()) {
            EXPECT_EQ(BackBufferPixel(512, 300), before) << "held frame " << held;
            ++held;
        }
    }
    ASSERT_TRUE(shown()) << "the cellar did not show";
    auto* cellar = dynamic_cast<TISpyWindow*>(Find("Cellar"));
    for (int32_t i = 0; i < cellar->GetListCount(); ++i) {
        const TGameItem* item = cellar->GetListed(i);
        EXPECT_TRUE(item->GetImageTexture() != nullptr && item->GetImageTexture()->GetLoadState() == kAssetLoaded)
            << item->GetName().CStr() << " shows without its picture";
    }
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Find("pause_resume"), nullptr) << "the key pressed during the hold opened the pause";
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 20)) << "Escape no longer pauses";
}

// The chapter's opening runs as a scripted action on the game thread's global list (the level
// starts it with StartGlobalAction), on the hand-moved clock: the title card stands for two
// seconds and fades out over the third, then the welcome line fades in over the fourth (what they
// show is checked by TheTitleCardFadesOutAndTheWelcomeLineFadesIn).
TEST_F(WalkthroughTest, TheChapterOpeningRunsItsStepsInOrder)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TBaseDialog* card = AsBaseDialog(Find("titlecard"));
    TBaseDialog* band = AsBaseDialog(Find("welcomeband"));
    ASSERT_TRUE(card != nullptr && band != nullptr);

    TAniList& anis = GetGame()->GetGameThread()->GetGlobalAnis();
    ASSERT_EQ(anis.GetCount(), 1) << "the opening alone";
    Frame();
    const double begun = LuaNumber("GameTotalTime");
    EXPECT_FLOAT_EQ(card->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(band->GetAlpha(), 0.0f);

    // The card fades first; the line waits for it.
    ASSERT_TRUE(FramesUntil([&] { return card->GetAlpha() < 1.0f; }, 200)) << "the card never fades";
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 2.0, 0.05);
    EXPECT_FLOAT_EQ(band->GetAlpha(), 0.0f) << "the line before the card has gone";
    ASSERT_TRUE(FramesUntil([&] { return card->GetAlpha() <= 0.0f; }, 100)) << "the card stays";
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 3.0, 0.05);
    EXPECT_LT(band->GetAlpha(), 0.1f);

    ASSERT_TRUE(FramesUntil([&] { return anis.GetCount() == 0; }, 100)) << "the opening never ends";
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 4.0, 0.05);
    EXPECT_NEAR(band->GetAlpha(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(card->GetAlpha(), 0.0f);
}

// ./run.sh --developer: cheat mode for the run, the developer tools placed with the chapter, the
// level switch opened as from the console, scrolled by its slider and closed by a scene button.
TEST_F(WalkthroughTest, DeveloperModePlacesTheToolsAndOpensTheLevelSwitch)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    EXPECT_EQ(std::string(GetConfigValue(SettingKeys::kCheatMode, "").CStr()), "1");
    ASSERT_TRUE(NewGame());
    EXPECT_NE(Find("quadeditor"), nullptr);
    EXPECT_EQ(TraceLinesReading("Developer tools placed"), 1);
    TDebugWindow* debug = TDebugWindow::GetInstance();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug, Find("DebugWindow"));
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "Developer tools placed");

    TWindowManager::Instance()->GetScript()->DoLuaString("RunDebugSwitch()");
    ASSERT_TRUE(FramesUntil([&] { return Find("debugswitch") != nullptr; })) << "no level switch";
    TWindow* panel = Find("it_debug_switch_buttons");
    auto* slider = static_cast<TSlider*>(Find("switchlevelslider"));
    ASSERT_TRUE(panel != nullptr && slider != nullptr);
    TButton* square = AsButton(Find("switch_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->IsOn()) << "the switch marks the chapter's scene";
    const int32_t travel = panel->GetHeight() - Find("debugswitch")->GetHeight();
    ASSERT_GT(travel, 0) << "the panel is taller than the switch";
    // The knob dragged down to the slider's last pixel scrolls the panel to its end, within the
    // pixel of travel that last pixel stands for; dragged up to the head, back to its start.
    const TRect rail = slider->GetGlobalRect();
    const auto knob = [&] {
        const TRect rect = slider->GetThumb()->GetGlobalRect();
        return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    Drag(knob(), TPoint(knob().x, rail.bottom - 1));
    EXPECT_GE(slider->GetValue(), 1.0f - 1.0f / static_cast<float>(rail.GetHeight()));
    EXPECT_NEAR(panel->GetRect().top, -travel, 2);
    Drag(knob(), TPoint(knob().x, rail.top));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(panel->GetRect().top, 0);

    Click(Find("switch_square_well"));
    ASSERT_TRUE(FramesUntil([&] { return Find("debugswitch") == nullptr; })) << "the switch stays open";
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "Level switch: square_well");
}

// The chapter's tasks in the HUD, done one by one as the lantern is lit and used on the cellar
// door; lighting the lantern completes the Lamplighter achievement, and its notice says so.
TEST_F(WalkthroughTest, TheChapterTasksAreDoneAndTheLanternMakesALamplighter)
{
    TGameScript display;
    const TAchievement* lamplighter = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "Lamplighter", lamplighter));
    EXPECT_STREQ(lamplighter->GetText().CStr(), "Lamplighter: light the square's lantern (0/1)");

    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    auto* cellar = static_cast<TTaskWindow*>(Find("taskwindow_cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_NE(cellar->GetTextWindow(), nullptr);
    EXPECT_STREQ(cellar->GetTextWindow()->GetText().CStr(), "Open the cellar");

    ASSERT_TRUE(LightTheLantern());
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());
    EXPECT_TRUE(FramesUntil([&] { return LabelOf("achievement_notice_text") == "Lamplighter: the lantern burns"; }, 10))
        << LabelOf("achievement_notice_text");

    ASSERT_TRUE(DownTheOpenedCellarDoor());
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    EXPECT_EQ(Find("taskwindow_cellar"), nullptr);
}

// The square's items stand in their states once the chapter is built; the cobweb, brushed away by
// a click, swells and fades out over half a second of game time.
TEST_F(WalkthroughTest, TheSquaresItemsStandInTheirStatesAndTheCobwebGoes)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());

    struct Expected {
        const char* mName;
        uint32_t mState;
        bool mVisible;
    };
    const Expected items[] = {
        {"oilcan", itAvailable, true},
        {"lantern", itAvailable, true},
        {"lantern_lit", itDisabled, false},
        // A trigger with a click script gives up the per-pixel test.
        {"cellardoor", itAvailable | itTrigger | itNoPixelMap, true},
        {"cobweb", itAvailable, true},
        // So does a frame animation.
        {"bucket", itAvailable | itNoPixelMap, true},
    };
    for (const Expected& expected : items) {
        TGameItem* item = AsGameItem(Find(expected.mName));
        ASSERT_NE(item, nullptr) << expected.mName;
        EXPECT_EQ(item->GetState(), expected.mState) << expected.mName;
        EXPECT_EQ(item->HasFlags(TWindow::kFlagVisible), expected.mVisible) << expected.mName;
        EXPECT_EQ(item->GetParent(), Find("village")) << expected.mName;
    }
    EXPECT_TRUE(AsGameItem(Find("cellardoor"))->HasClickScript());
    EXPECT_EQ(RunLua("return IsItemState('lantern_lit', 0x800)"), "true");

    TGameItem* cobweb = AsGameItem(Find("cobweb"));
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    Click(cobweb);
    EXPECT_EQ(RunLua("return IsItemState('cobweb', 0x20)"), "true");
    for (int i = 0; i < 19; ++i)
        Frame();
    EXPECT_TRUE(cobweb->HasFlags(TWindow::kFlagVisible)) << "0.4 s: still fading";
    EXPECT_LT(cobweb->GetAlpha(), 0.5f);
    EXPECT_GT(cobweb->GetRect().GetWidth(), 96) << "swollen";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(cobweb->HasFlags(TWindow::kFlagVisible)) << "0.6 s: gone";
    EXPECT_EQ(RunLua("return IsItemState('cobweb', 0x20)"), "false");
    EXPECT_EQ(cobweb->GetRect().GetWidth(), 96);
    EXPECT_FLOAT_EQ(cobweb->GetAlpha(), 1.0f);
    EXPECT_TRUE(AsGameItem(Find("oilcan"))->HasFlags(TWindow::kFlagVisible)) << "the others stay";
}

// The intro movie plays to its end with its sound solo (paused meanwhile by the pause dialog that
// Escape opens), then the first menu comes with the menu's music; New game morphs it into the
// square's set (its music and the wind), and the way down to the cellar into the cellar's.
TEST_F(WalkthroughTest, TheIntroGivesWayToTheMenuAndTheScenesPlayTheirSounds)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    const auto music = [](const char* name) -> const TSoundContoller::TMusicEntry* {
        for (const auto& entry : TSoundContoller::Instance().GetMusics())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    };
    const auto ambient = [](const char* name) -> const TSoundContoller::TAmbientEntry* {
        for (const auto& entry : TSoundContoller::Instance().GetAmbients())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    };

    // The intro: its sound plays in the movie group, effects and music are muted.
    ASSERT_TRUE(FramesUntil([&] {
        auto* intro = static_cast<TTheoraMovieWindow*>(Find("intro"));
        return intro != nullptr && intro->GetSoundInstance() != nullptr;
    })) << "the intro's sound never started";
    const std::shared_ptr<TSoundInstance> introSound =
        static_cast<TTheoraMovieWindow*>(Find("intro"))->GetSoundInstance();
    EXPECT_EQ(introSound->GetGroup(), 2);
    EXPECT_EQ(TSoundContoller::Instance().GetGroupEnable(1), 0.0f);
    EXPECT_EQ(Find("menu_new_game"), nullptr);

    // Escape opens the pause dialog, which holds the movie and its sound; Continue resumes them.
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 10)) << "no pause dialog";
    EXPECT_EQ(Find("pause_save_menu"), nullptr) << "no game to save before the menu";
    EXPECT_TRUE(introSound->IsUserPaused());
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_NE(Find("intro"), nullptr) << "the paused intro ended";
    Click(Find("pause_resume"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 10)) << "the dialog stays";
    EXPECT_FALSE(introSound->IsUserPaused());

    // Played to its end, it gives way to the menu and its music, and the groups are back.
    ASSERT_TRUE(FramesUntilTheMenu()) << "no first menu";
    EXPECT_TRUE(introSound->IsStopping());
    EXPECT_EQ(TSoundContoller::Instance().GetGroupEnable(0), 1.0f);
    EXPECT_EQ(TSoundContoller::Instance().GetGroupEnable(1), 1.0f);
    ASSERT_NE(music("mainmenumusic"), nullptr);
    const std::shared_ptr<TSoundInstance> menuMusic = music("mainmenumusic")->mInstance;
    ASSERT_NE(menuMusic, nullptr);
    EXPECT_TRUE(menuMusic->IsLooping());

    // The square: its music and the wind loop, the owl waits for its phase.
    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_TRUE(menuMusic->IsStopping()) << "the menu's music fades out";
    EXPECT_EQ(music("mainmenumusic"), nullptr);
    ASSERT_NE(music("village"), nullptr);
    const std::shared_ptr<TSoundInstance> village = music("village")->mInstance;
    ASSERT_NE(village, nullptr);
    EXPECT_TRUE(village->IsLooping());
    ASSERT_NE(ambient("wind"), nullptr);
    const std::shared_ptr<TSoundInstance> wind = ambient("wind")->mInstance;
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(wind->IsLooping());
    EXPECT_NEAR(wind->GetVoice()->GetVolume(), 0.6f, 1e-6f);
    ASSERT_NE(ambient("owl"), nullptr);
    EXPECT_TRUE(ambient("owl")->mPeriodic);

    // Down to the cellar: the cellar's music fades in, the square's music and wind fade out.
    ASSERT_TRUE(LightTheLantern());
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    ASSERT_NE(music("cellar"), nullptr) << "the way down did not morph the set";
    ASSERT_NE(music("cellar")->mInstance, nullptr);
    EXPECT_EQ(music("village"), nullptr);
    EXPECT_TRUE(village->IsStopping());
    EXPECT_TRUE(wind->IsStopping());
    EXPECT_FALSE(ambient("wind")->mActive);
    EXPECT_FALSE(ambient("owl")->mActive);
}

// The extras: "Credits" in the first menu scrolls the credits beside the sample lantern; they
// stand through their intro pause, then scroll, and a close of the window ends the program.
TEST_F(WalkthroughTest, TheCreditsStandThroughTheirPauseThenScrollBesideTheLantern)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_NE(Find("menu_credits"), nullptr);
    const TRect lanternArea(800, 120, 1000, 460);
    const std::vector<uint32_t> menuOnly = Pixels(lanternArea);

    Click(Find("menu_credits"));
    ASSERT_TRUE(FramesUntil([&] { return Find("credits") != nullptr; })) << "no credits page";
    TWindow* credits = Find("credits");
    ASSERT_TRUE(credits->IsKindOf(TCredits::GetClassId()));
    TWindow* lantern = Find("creditslantern");
    ASSERT_NE(lantern, nullptr);
    ASSERT_NE(static_cast<TGameItem3D*>(lantern)->GetModel(), nullptr);
    // The model's file and texture come through the loader thread.
    const TRect area = credits->GetGlobalRect();
    ASSERT_TRUE(FramesUntil([&] { return Pixels(lanternArea) != menuOnly; })) << "no lantern";

    // Within the intro pause the credits stand; the text is there.
    const std::vector<uint32_t> standing = Pixels(area);
    int lit = 0;
    for (uint32_t pixel : standing)
        lit += (pixel & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(lit, 1000) << "no credits text";
    Frame(300);
    EXPECT_EQ(Pixels(area), standing) << "the credits moved during their intro pause";

    // After it they scroll.
    Frame(2000);
    Frame();
    EXPECT_NE(Pixels(area), standing) << "the credits did not scroll";

    EXPECT_TRUE(CloseAndEnd());
}

// Thin clouds drift over the square on the game clock, parted around the moon.
TEST_F(WalkthroughTest, CloudsDriftOverTheSquareAndTheMoonShowsThroughTheirHole)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    auto* sky = dynamic_cast<TSky*>(Find("sky"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetRect(), TRect(0, 0, 1024, 192));
    EXPECT_EQ(sky->GetVertexCount(), 65 * 13);
    Frame();
    const TRect clouds(0, 0, 700, 160);
    const std::vector<uint32_t> before = Pixels(clouds);
    EXPECT_TRUE(ShowsColour(819, 109, 0xFFF5F0D1)) << "the moon behind the clouds";
    // Ten seconds move them a tenth of their width.
    const float offset = sky->GetOffsetX();
    for (int i = 0; i < 500; ++i)
        Frame();
    EXPECT_NEAR(sky->GetOffsetX() - offset, 0.1f, 0.002f);
    EXPECT_NE(Pixels(clouds), before) << "the clouds did not drift";
    EXPECT_TRUE(ShowsColour(819, 109, 0xFFF5F0D1)) << "the moon after the drift";
    EXPECT_EQ(RunLua("return GetSkyAlpha('sky')"), "1");
}

// Clicks that nothing uses are counted; the fifth shows the padlock on the last click for two
// seconds, then it fades out over half a second. Clicks on the square's items still reach the
// count: the items take no clicks yet.
TEST_F(WalkthroughTest, FiveClicksOnEmptyGroundShowThePadlockForTwoAndAHalfSeconds)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    const auto clickAt = [this](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };
    // The square's first frame: the one the switch held is the menu's.
    ASSERT_TRUE(FramesUntil([] { return !TWindowManager::Instance()->IsHoldingFrame(); }));
    Frame();
    const uint32_t ground = BackBufferPixel(900, 660);
    for (int i = 0; i < 4; ++i)
        clickAt(100 + 20 * i, 700);
    EXPECT_EQ(lock->GetClickCount(), 4);
    EXPECT_FALSE(lock->IsShown());
    clickAt(900, 650);
    ASSERT_TRUE(lock->IsShown());
    // The padlock's body lies just below its centre, on the click.
    const uint32_t padlock = BackBufferPixel(900, 660);
    EXPECT_GT(static_cast<int>(padlock >> 16 & 0xFF), 200) << std::hex << padlock;
    EXPECT_LT(static_cast<int>(padlock & 0xFF), 130) << std::hex << padlock;
    // While it shows, clicks are swallowed and not counted.
    const float shownFor = lock->GetTimeShown();
    for (int i = 0; i < 5; ++i)
        clickAt(300, 700);
    EXPECT_EQ(lock->GetClickCount(), 0);
    EXPECT_GT(lock->GetTimeShown(), shownFor) << "the swallowed clicks showed the padlock anew";
    EXPECT_TRUE(FramesUntil([&] { return !lock->IsShown(); }, 200));
    EXPECT_NEAR(lock->GetTimeShown(), 2.5f, 0.05f);
    Frame();
    EXPECT_EQ(BackBufferPixel(900, 660), ground);
    // Counting starts again.
    clickAt(100, 700);
    EXPECT_EQ(lock->GetClickCount(), 1);
}

// A first start: the player Ada is made in the player choice and welcomed by the main menu; her
// options are stored by the options dialog; a second player starts afresh, with no saved progress
// and only his own name.
TEST_F(WalkthroughTest, APlayerIsWelcomedKeepsHerOptionsAndASecondPlayerStartsAfresh)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(RunLua("return GetNumUsers()"), "1");
    TWindow* welcome = Find("welcome");
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->IsKindOf(TText::GetClassId()));
    EXPECT_NE(std::string(static_cast<TText*>(welcome)->GetText().CStr()).find("Ada"), std::string::npos)
        << static_cast<TText*>(welcome)->GetText().CStr();
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "nothing saved yet";

    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    auto* effects = static_cast<TSlider*>(Find("sfxlevelslider"));
    ASSERT_NE(effects, nullptr);
    EXPECT_FLOAT_EQ(effects->GetValue(), 0.5f);
    // A press on the rail three tenths along its travel brings the knob there.
    const TRect rail = effects->GetGlobalRect();
    const TRect thumb = effects->GetThumb()->GetGlobalRect();
    const int travel = rail.GetWidth() - thumb.GetWidth();
    PressAt(rail.left + thumb.GetWidth() / 2 + travel * 3 / 10, (rail.top + rail.bottom) / 2);
    EXPECT_NEAR(effects->GetValue(), 0.3f, 0.01f);
    const float chosen = effects->GetValue();
    Click(Find("mutebox"));
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; })) << "the options stay";
    EXPECT_EQ(RunLua("return GetPropertyInt('soundlevel')"), std::to_string(static_cast<int>(chosen * 1000.0f)));
    EXPECT_EQ(RunLua("return GetPropertyInt('soundoff')"), "1");

    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    ASSERT_TRUE(Find("button0")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(Find("button1")->HasFlags(TWindow::kFlagVisible));
    ASSERT_TRUE(CreatePlayer("Bram"));
    EXPECT_EQ(RunLua("return GetNumUsers()"), "2");
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Bram");
    EXPECT_EQ(RunLua("return tostring(IsGameProgressSaved(false))"), "false");
    EXPECT_NE(std::string(static_cast<TText*>(Find("welcome"))->GetText().CStr()).find("Bram"), std::string::npos);
}

// The square's items draw at their places: each one's rectangle shows more than the backdrop, and
// the bucket swings, its two blended frames moving on with the game clock.
TEST_F(WalkthroughTest, TheSquaresItemsDrawAtTheirPlaces)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());

    // Once the square stands, each item's rectangle shows more than the backdrop behind it.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    Frame();
    TDecodedImage backdrop;
    ASSERT_TRUE(LoadPngImage(TString((std::string("::") + WISP_SOURCE_DIR + "/assets/images/chapter/square.png").c_str()),
                             backdrop));
    for (const char* name : {"oilcan", "lantern", "cellardoor", "cobweb", "bucket"}) {
        TGameItem* item = AsGameItem(Find(name));
        ASSERT_NE(item, nullptr) << name;
        // The bucket hangs over the rippling water: only its lower half is probed.
        TRect rect = item->GetGlobalRect();
        if (std::string(name) == "bucket")
            rect.top = 550;
        const std::vector<uint32_t> shown = Pixels(rect);
        int changed = 0;
        size_t at = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x, ++at) {
                const uint32_t behind = backdrop.mPixels[static_cast<size_t>(y * backdrop.mWidth + x)];
                bool same = true;
                for (int shift = 0; shift < 24; shift += 8)
                    same = same && std::abs(static_cast<int>((shown[at] >> shift) & 0xFF) -
                                            static_cast<int>((behind >> shift) & 0xFF)) <= 8;
                changed += same ? 0 : 1;
            }
        }
        EXPECT_GT(changed * 5, rect.GetWidth() * rect.GetHeight()) << name << " is not drawn";
    }

    TGameItem* bucket = AsGameItem(Find("bucket"));
    ASSERT_NE(bucket->GetSprite(), nullptr);
    const TRect below(560, 550, 624, 584);
    const std::vector<uint32_t> before = Pixels(below);
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_NE(Pixels(below), before) << "the bucket does not swing";
}

// The inventory road: cursor kinds and the door's tip over the square, the oil can and the
// lantern taken by clicks into the bar, the can dragged out of its slot and used on the lantern
// (the lit lantern takes its place), and the lit lantern used on the cellar door. Saving and
// resuming with the inventory waits for the common save.
TEST_F(WalkthroughTest, TheOilCanLightsTheLanternAndTheLanternOpensTheCellar)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_EQ(inventory->GetParent(), game);
    // The scripts open the game to clicks once the chapter begins.
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const auto moveTo = [&](int x, int y) {
        PushMotion(x, y);
        Frame();
    };
    const auto press = [&](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };

    // Cursor kinds and tips as the pointer crosses the square.
    struct Over {
        const char* mName;
        int mCursor;
        const char* mTip;
    };
    for (const Over& over : {Over{"cellardoor", 8, "The cellar door"}, Over{"bucket", 9, ""}}) {
        const TPoint centre = CentreOf(over.mName);
        moveTo(centre.x, centre.y);
        EXPECT_EQ(game->GetCursorKind(), over.mCursor) << over.mName;
        EXPECT_EQ(std::string(game->GetTipText().CStr()), over.mTip) << over.mName;
    }
    moveTo(600, 300);
    EXPECT_EQ(game->GetCursorKind(), 1) << "over the bare square";

    // The oil can and the lantern are taken with a click each and fly into the bar.
    for (const char* name : {"oilcan", "lantern"}) {
        const TPoint centre = CentreOf(name);
        press(centre.x, centre.y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory; })) << name;
    }
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,lantern,");
    // Two items in three slots: nothing to scroll to.
    for (const char* name : {"scrollLeft", "scrollRight", "it_scrool_left_effect", "it_scrool_right_effect"})
        EXPECT_FALSE(Find(name)->HasFlags(TWindow::kFlagVisible)) << name;
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    EXPECT_EQ(CentreOf("oilcan"), TPoint(68, slotY));
    EXPECT_EQ(CentreOf("lantern"), TPoint(168, slotY));
    EXPECT_EQ(RunLua("return IsItemState('oilcan', 0x1)"), "false") << "no longer on the square";

    // The can is picked out of its slot and dragged over the lantern's, the pointer just above the
    // bar; the press there uses it on the lantern, which lights.
    moveTo(68, slotY);
    PushButton(SDL_BUTTON_LEFT, true, 68, slotY);
    Frame();
    TGameItem* can = AsGameItem(Find("oilcan"));
    ASSERT_EQ(game->GetCapturedItem(), can);
    PushButton(SDL_BUTTON_LEFT, false, 68, slotY);
    Frame();
    const int aboveBar = inventory->GetGlobalRect().top - 6;
    moveTo(168, aboveBar);
    EXPECT_EQ(can->GetRectCenter(), TPoint(168, aboveBar)) << "the can follows the pointer";
    const TRect canRect = can->GetGlobalRect();
    const TRect lanternRect = Find("lantern")->GetGlobalRect();
    ASSERT_LT(lanternRect.top, canRect.bottom) << "the can overlaps the lantern's slot";
    press(168, aboveBar);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_FALSE(Find("lantern")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(can->HasFlags(TWindow::kFlagVisible)) << "the oil is spent: the can faded away";

    // The lit lantern is used on the cellar door: the door opens (a drop is no knock), the lantern
    // goes back and the cellar shows.
    const TPoint litSlot = CentreOf("lantern_lit");
    moveTo(litSlot.x, litSlot.y);
    PushButton(SDL_BUTTON_LEFT, true, litSlot.x, litSlot.y);
    Frame();
    ASSERT_EQ(game->GetCapturedItem(), lit);
    PushButton(SDL_BUTTON_LEFT, false, litSlot.x, litSlot.y);
    Frame();
    const TPoint door = CentreOf("cellardoor");
    moveTo(door.x, door.y);
    press(door.x, door.y);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    EXPECT_FALSE(TheCellarDoorRattles()) << "a drop on the door is no knock";
    EXPECT_EQ(RunLua("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "true")
        << "the door opens";
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory && !AsGameItem(lit)->GetMove().mActive; }));
    EXPECT_EQ(CentreOf("lantern_lit"), TPoint(68, slotY)) << "back in its slot";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar"); }, 50)) << "no cellar";
    EXPECT_EQ(LuaString("SoundScene"), "cellar");

    EXPECT_TRUE(CloseAndEnd());
}

// The moth flies its path over the square on the game clock, turning with its heading, and the
// lamp under the well's roof plays its flame.
TEST_F(WalkthroughTest, TheMothFliesItsPathOverTheSquareOnTheGameClock)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_TRUE(moth->IsSplineMoving()) << "the square sets the moth off";
    EXPECT_EQ(moth->GetMoveType(), TGameItemEx::kMoveTangent);
    // The shipped path's timing is the editor's: from rest at 60 px/s² over the first segment,
    // then coasting.
    EXPECT_EQ(RunLua("return GetSplineMaxTime('moth')"), "9.6305179595947");

    // One second of game time moves it a second along.
    const float setOff = moth->GetSplineTime();
    EXPECT_LT(setOff, 0.1f) << "the moth set off before the chapter";
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(moth->GetSplineTime() - setOff, 1.0f, 0.021f);
    // The moth is where the path says for its time, turned by its heading.
    const std::string here = "local t = {} GetItemSplineState('moth', " + std::to_string(moth->GetSplineTime()) +
        ", t) return string.format('%.1f %.1f', t.x, t.y)";
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.1f %.1f", moth->GetX(), moth->GetY());
    EXPECT_EQ(RunLua(here), expected);
    EXPECT_NE(moth->GetSplineAngle(), 0.0f);
    // At 1 s the first segment has been flown for 30 of its 312.4 path units (60 / 2 · 1²): the
    // point that far along it by arc length.
    const float p[4][2] = {{-40, 180}, {40, 150}, {180, 180}, {260, 230}};
    auto at = [&](float u, int k) {
        const float v = 1 - u;
        return v * v * v * p[0][k] + 3 * u * v * v * p[1][k] + 3 * u * u * v * p[2][k] + u * u * u * p[3][k];
    };
    float walked = 0.0f;
    float u = 0.0f;
    while (walked < 30.0f && u < 1.0f) {
        const float next = u + 0.0001f;
        walked += std::hypot(at(next, 0) - at(u, 0), at(next, 1) - at(u, 1));
        u = next;
    }
    EXPECT_EQ(RunLua("local t = {} GetItemSplineState('moth', 1, t) "
                     "return math.abs(t.x - " + std::to_string(at(u, 0)) + ") < 2 and math.abs(t.y - " +
                     std::to_string(at(u, 1)) + ") < 2"),
              "true");

    // The lamp's flame steps its frames on the game clock.
    TGameItemEx* flame = AsGameItemEx(Find("wellflame"));
    ASSERT_NE(flame, nullptr);
    EXPECT_TRUE(flame->IsFrameMode());
    EXPECT_TRUE(flame->IsFrameAnimationRunning());
    EXPECT_NE(flame->GetPreviousFrame(), -1) << "a second of frames has passed";
}

// The well's pebble tumbles into the bucket as the square opens and falls asleep there; the
// progress saved on the way back to the menu keeps it there: Continue shows it in the bucket at
// once, where a fresh square would start it above the rim.
TEST_F(WalkthroughTest, TheWellsPebbleTumblesIntoTheBucketAndSleepsThroughASave)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    b2Body* pebble = field->FindBody("pebble");
    ASSERT_NE(pebble, nullptr);
    TGameItem* item = AsGameItem(Find("pebble"));
    ASSERT_NE(item, nullptr);
    // The pebble starts above the rim as the square opens; the close-up of the well will hold
    // it once it exists.
    EXPECT_LT(field->GetScale() * pebble->GetPosition().y, 500.0f);
    for (int i = 0; i < 100; ++i)
        Frame();
    // After 2 s of game time the pebble lies asleep in the bucket, and its item with it.
    const TRect bucket = Find("bucket")->GetGlobalRect();
    const auto inBucket = [&] {
        const b2Vec2 at = field->GetScale() * pebble->GetPosition();
        return at.x > bucket.left + 10 && at.x < bucket.right - 10 && at.y > bucket.top + 24 && at.y < bucket.bottom;
    };
    EXPECT_TRUE(inBucket()) << field->GetScale() * pebble->GetPosition().x << ", "
                            << field->GetScale() * pebble->GetPosition().y;
    EXPECT_FALSE(pebble->IsAwake());
    const TPoint centre = item->GetGlobalCenter();
    EXPECT_NEAR(centre.x, field->GetScale() * pebble->GetPosition().x, 1.0f);
    EXPECT_NEAR(centre.y, field->GetScale() * pebble->GetPosition().y, 1.0f);

    // Saved and continued: in the bucket from the first frame, still asleep.
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    ASSERT_TRUE(ContinueTheGame());
    Frame();
    field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    pebble = field->FindBody("pebble");
    ASSERT_NE(pebble, nullptr);
    EXPECT_TRUE(inBucket()) << field->GetScale() * pebble->GetPosition().x << ", "
                            << field->GetScale() * pebble->GetPosition().y;
    EXPECT_FALSE(pebble->IsAwake());
    EXPECT_EQ(AsGameItem(Find("pebble"))->GetGlobalCenter(), centre);
}

TEST_F(WalkthroughTest, ThePebbleThrownSplashesIntoTheWellsWaterOnce)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    auto* water = dynamic_cast<TWater*>(Find("wellwater"));
    ASSERT_NE(water, nullptr);
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(water->GetSourceCount(), 0) << "the resting pebble rang the water";
    EXPECT_EQ(RunLua("return box2d.world.WellField.bodies.pebble:GetName()"), "pebble");

    // A click throws it over the rim into the water: after 2 s the splash has rung the water
    // once, where the pebble went in.
    Click(Find("pebble"));
    for (int i = 0; i < 100; ++i)
        Frame();
    ASSERT_EQ(water->GetSourceCount(), 1);
    // The surface: 60 by 8 pixels about (452, 532), met by the pebble's 7-pixel disc.
    EXPECT_NEAR(water->GetSource(0).mX, 452, 30 + 8);
    EXPECT_NEAR(water->GetSource(0).mY, 532, 4 + 8 + 1);
    const b2Vec2 at = field->GetScale() * field->FindBody("pebble")->GetPosition();
    EXPECT_GT(at.y, 532.0f) << at.x << ", " << at.y;
}

// The inn's signboard waits folded up until the lantern is lit; then it folds down over the square
// in one second, accelerating from rest: at half a second it has come a quarter of the way, at one
// second it hangs flat on the screen with its picture.
TEST_F(WalkthroughTest, TheSignboardFoldsDownInASecondOnceTheLanternIsLit)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    TWindow* found = Find("signboard");
    ASSERT_TRUE(found != nullptr && found->IsKindOf(TWindow3D::GetClassId()));
    auto* board = static_cast<TWindow3D*>(found);
    const auto folded = [&] {
        return board->GetVertex(TWindow3D::kRD).y == 260.0f && board->GetVertex(TWindow3D::kRD).z == 120.0f;
    };
    EXPECT_TRUE(folded());
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    EXPECT_FALSE(board->IsRunning()) << "the board came down before the lantern burns";
    EXPECT_TRUE(folded());

    // The can picked out of its slot and let go on the lantern's: the lantern lights.
    TGameInventory* inventory = TGameInventory::GetInstance();
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    PressAt(CentreOf("oilcan").x, slotY);
    ASSERT_EQ(GetGame()->GetCapturedItem(), Find("oilcan"));
    PressAt(CentreOf("lantern").x, inventory->GetGlobalRect().top - 6);
    ASSERT_TRUE(board->IsRunning()) << "the lit lantern leaves the board up";
    EXPECT_LT(board->GetElapsed(), 0.1f);
    ASSERT_TRUE(FramesUntil([&] { return board->GetElapsed() >= 0.5f - 1e-4f; }, 60));
    const float t = board->GetElapsed();
    EXPECT_NEAR(t, 0.5f, 0.021f);
    // 120 units each way: from rest, 120 t².
    EXPECT_NEAR(board->GetVertex(TWindow3D::kRD).y, 260.0f + 120.0f * t * t, 1e-2);
    EXPECT_NEAR(board->GetVertex(TWindow3D::kLD).z, 120.0f - 120.0f * t * t, 1e-2);
    ASSERT_TRUE(FramesUntil([&] { return !board->IsRunning(); }, 60)) << "still folding";
    EXPECT_EQ(board->GetVertex(TWindow3D::kRD).y, 380.0f);
    EXPECT_EQ(board->GetVertex(TWindow3D::kRD).z, 0.0f);
    Frame();
    EXPECT_TRUE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)));
}

// In developer mode the quad editor sits on the signboard, shows its corners and dumps them.
TEST_F(WalkthroughTest, DeveloperModePutsTheQuadEditorOnTheSignboardAndDumpsIt)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    ASSERT_TRUE(NewGame());
    TWindow* found = Find("quadeditor");
    ASSERT_TRUE(found != nullptr && found->IsKindOf(TWindow3DEditor::GetClassId()));
    auto* editor = static_cast<TWindow3DEditor*>(found);
    EXPECT_EQ(static_cast<TWindow*>(editor->GetTarget()), Find("signboard"));
    ASSERT_TRUE(FramesUntil([&] { return editor->GetField(8)->GetText() == TString("120.00"); }, 20));
    // Clicked, it has the keys: S dumps the corners.
    Click(editor);
    TLogCapture log;
    PressKey(SDL_SCANCODE_S, SDLK_s);
    const std::vector<std::string> lines = log.Matching("");
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_NE(lines[0].find("TWindow3D: signboard"), std::string::npos);
    EXPECT_NE(lines[1].find("mode3d = true,"), std::string::npos);
}

// In developer mode the spline editor follows the moth: focused from the console and opened by E,
// two points added reach the moth at once, and S saves a desktop file that reads back timed anew.
TEST_F(WalkthroughTest, DeveloperModeEditsTheMothsPathAndSavesIt)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    ASSERT_TRUE(NewGame());
    TWindow* found = Find("SplineEditor");
    ASSERT_TRUE(found != nullptr && found->IsKindOf(TSplineEditor::GetClassId()));
    auto* editor = static_cast<TSplineEditor*>(found);
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_EQ(editor->GetItem(), moth);
    const size_t shipped = editor->GetPath().mBasePoints.size();
    ASSERT_EQ(shipped, moth->GetAnchors().size());
    EXPECT_FALSE(Shown("SplineEditor"));

    TypeInConsole("SetFocus('SplineEditor')");
    PressKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_TRUE(editor->IsActiveEditor());
    EXPECT_TRUE(Shown("SplineEditor"));
    PressKey(SDL_SCANCODE_A, SDLK_a);
    PressAt(900, 600);
    PressAt(960, 640);
    ASSERT_EQ(editor->GetPath().mBasePoints.size(), shipped + 2);
    ASSERT_EQ(moth->GetAnchors().size(), shipped + 2);
    EXPECT_EQ(moth->GetAnchors().back().mX, 960);
    EXPECT_EQ(moth->GetAnchors().back().mVx1, 960 - 12);

    PressKey(SDL_SCANCODE_S, SDLK_s);
    SplinePath saved;
    ASSERT_TRUE(LoadSplineFile(saved, "moth_path.xml", SplineSource::kDesktop));
    ASSERT_EQ(saved.mBasePoints.size(), shipped + 2);
    EXPECT_EQ(saved.mBasePoints.back().mY, 640);
    // Timed as the editor times it: the two points added are reached coasting, so the path ends.
    EXPECT_LT(saved.mMaxTime, kSplineInfiniteTime);
    EXPECT_NEAR(saved.mMaxTime, editor->GetPath().mMaxTime, 1e-4f);
    EXPECT_GT(saved.mBasePoints[1].mSpeed, 0.0f);
    PressKey(SDL_SCANCODE_E, SDLK_e);
    EXPECT_FALSE(Shown("SplineEditor"));
}

// The well's winch: the loose gear dragged onto its slot between the crank and the drum meshes the
// train, the drum turns with the crank by their sizes (crank 20, drum 28) and the bucket rises,
// once. The crank turns by itself all along.
TEST_F(WalkthroughTest, TheLooseGearOnItsSlotTurnsTheWinchAndRaisesTheBucketOnce)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    PushButton(SDL_BUTTON_LEFT, true, 440, 490);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 440, 490);
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";

    TGameWheels* winch = AsGameWheels(Find("Winch"));
    ASSERT_NE(winch, nullptr);
    TGameItem* crank = AsGameItem(Find("it_wheel1"));
    TGameItem* gear = AsGameItem(Find("it_wheel2"));
    TGameItem* drum = AsGameItem(Find("it_wheel3"));
    ASSERT_TRUE(crank != nullptr && gear != nullptr && drum != nullptr);
    ASSERT_EQ(winch->GetWheelCount(), 3);
    EXPECT_EQ(winch->GetSlot(1), crank);
    EXPECT_EQ(winch->GetSlot(2), nullptr);
    EXPECT_EQ(winch->GetSlot(3), drum);
    Frame();
    EXPECT_FALSE(winch->IsDone()) << "the gear lies beside its slot";

    // Grabbed at its centre and let go over its slot: it snaps onto the slot's centre.
    const TRect loose = gear->GetGlobalRect();
    const TPoint grab((loose.left + loose.right) / 2, (loose.top + loose.bottom) / 2);
    const TPoint slot = winch->GetTarget(2);
    PushButton(SDL_BUTTON_LEFT, true, grab.x, grab.y);
    Frame();
    ASSERT_EQ(GetGame()->GetCapturedItem(), gear);
    PushMotion(slot.x + 6, slot.y - 4);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, slot.x + 6, slot.y - 4);
    Frame();
    EXPECT_EQ(GetGame()->GetCapturedItem(), nullptr);
    EXPECT_EQ(gear->GetGlobalRect(), TRect(slot.x - 30, slot.y - 30, slot.x + 30, slot.y + 30));
    EXPECT_EQ(winch->GetSlot(2), gear);
    EXPECT_TRUE(winch->IsDone());
    EXPECT_FALSE(gear->HasState(itOnlyDrag));
    EXPECT_GT(crank->GetAngle(), 0.0f) << "the crank stands still";
    EXPECT_NEAR(drum->GetAngle(), crank->GetAngle() * 20.0f / 28.0f, 1e-5f);
    EXPECT_NEAR(gear->GetAngle(), -crank->GetAngle() * 20.0f / 12.0f, 1e-5f);

    // The bucket rises: the lowered one fades out, the raised one in; the done text ran once.
    for (int i = 0; i < 40; ++i)
        Frame();
    TGameItem* raised = AsGameItem(Find("wellbucket_up"));
    ASSERT_NE(raised, nullptr);
    EXPECT_FLOAT_EQ(raised->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(AsGameItem(Find("wellbucket"))->GetAlpha(), 0.0f);
}

// The cellar chest's emblem, found by searching the cellar:
// each quarter dragged home snaps in and glows, one let go 20 pixels off stays where it fell, and
// with the fourth in place the game hears MiniGameDone("ChestLock") once and the chapter ends.
TEST_F(WalkthroughTest, TheChestsEmblemQuartersDraggedHomeOpenTheChestOnce)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    TGameItem* lid = AsGameItem(Find("chestlid"));
    ASSERT_NE(lid, nullptr);
    EXPECT_FLOAT_EQ(lid->GetAlpha(), 1.0f);
    const TRect closed = lid->GetGlobalRect();

    // Drags the quarter by (dx, dy) from its centre.
    const auto drag = [&](TGameItem* piece, int dx, int dy) {
        const TRect rect = piece->GetGlobalRect();
        const TPoint grab((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        PushButton(SDL_BUTTON_LEFT, true, grab.x, grab.y);
        Frame();
        PushMotion(grab.x + dx, grab.y + dy);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, grab.x + dx, grab.y + dy);
        Frame();
    };
    const auto offHome = [](TGameItem* piece) {
        return TPoint(piece->GetRect().left - piece->GetBasePosition().x,
                      piece->GetRect().top - piece->GetBasePosition().y);
    };
    for (int index = 1; index <= 4; ++index) {
        const std::string name = "emblem_" + std::to_string(index);
        TGameItem* piece = AsGameItem(Find(name.c_str()));
        ASSERT_NE(piece, nullptr) << name;
        ASSERT_TRUE(piece->HasState(itOnlyDrag)) << name;
        if (index == 1) {
            const TPoint off = offHome(piece);
            drag(piece, 20 - off.x, -off.y);
            EXPECT_EQ(offHome(piece), TPoint(20, 0)) << "20 pixels off: it stays";
            EXPECT_TRUE(piece->HasState(itOnlyDrag));
        }
        const TPoint off = offHome(piece);
        drag(piece, 7 - off.x, -6 - off.y);
        // The last one home starts the lid, emblem and all, on its way up.
        EXPECT_EQ(offHome(piece).x, 0) << name << " within 10 pixels: home";
        if (index < 4) {
            EXPECT_EQ(offHome(piece).y, 0) << name << " within 10 pixels: home";
        }
        EXPECT_EQ(piece->GetState(), 0u) << name;
        EXPECT_EQ(board->IsDone(), index == 4) << name;
        // Its glow comes on.
        const std::string glow = name + "_glow";
        ASSERT_NE(Find(glow.c_str()), nullptr);
        EXPECT_FALSE(AsGameItem(Find(glow.c_str()))->HasState(itHidden)) << glow;
    }
    // The lid swings up and away over the opened chest, then the end card comes, once.
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
    EXPECT_LT(lid->GetGlobalRect().top, closed.top - 200) << "the lid did not move";
    EXPECT_FLOAT_EQ(lid->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(AsGameItem(Find("chestinside"))->GetAlpha(), 1.0f);
    EXPECT_FALSE(Shown("skip_ChestLock"));
    EXPECT_FALSE(Shown("skip_dis_ChestLock"));
}

// The chest's skip: its disabled look stands while its bar fills over 20 s of game time, then
// Skip, pressed, puts every quarter home, fading in with its glow, and opens the chest once.
TEST_F(WalkthroughTest, TheChestsEmblemSkippedPutsEveryQuarterHomeOnce)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    auto* bar = dynamic_cast<TProgress*>(Find("skip_prog_ChestLock"));
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 50; ++i)
        Frame(100);
    EXPECT_TRUE(Shown("skip_dis_ChestLock")) << "the disabled look waits";
    EXPECT_TRUE(Shown("skip_prog_ChestLock"));
    EXPECT_FALSE(Shown("skip_ChestLock"));
    EXPECT_GT(bar->GetProgress(), 0.2f);
    EXPECT_LT(bar->GetProgress(), 0.5f);
    ASSERT_TRUE(UntilTheChestsSkipIsLive()) << "no Skip after its delay";
    EXPECT_FALSE(Shown("skip_dis_ChestLock"));
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
    const TPoint skip = CentreOf("skip_ChestLock");
    Click(Find("skip_ChestLock"));
    EXPECT_TRUE(board->IsDone());
    EXPECT_FALSE(Shown("skip_ChestLock"));
    for (int i = 0; i < 30; ++i)
        Frame();
    for (int index = 1; index <= 4; ++index) {
        const std::string name = "emblem_" + std::to_string(index);
        TGameItem* piece = AsGameItem(Find(name.c_str()));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetState(), 0u) << name;
        EXPECT_FLOAT_EQ(AsGameItem(Find((name + "_glow").c_str()))->GetAlpha(), 1.0f) << name;
    }
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
    // A second press where Skip stood changes nothing: the skip windows stay hidden.
    PressAt(skip.x, skip.y);
    for (int i = 0; i < 50; ++i)
        Frame(100);
    EXPECT_FALSE(Shown("skip_ChestLock"));
    EXPECT_FALSE(Shown("skip_dis_ChestLock"));
    EXPECT_TRUE(Shown("endcard"));
}

// The hint button flies the hint from itself to the oil can, the first step of the square's road;
// once the game clock has run 30 s an item of the square sparkles.
TEST_F(WalkthroughTest, TheHintFliesToTheOilCanAndTheSquareSparkles)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    TWindow* button = Find("hint_button");
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(HintMeter(), 1.0f) << "the button is not ready";
    Click(button);
    EXPECT_LT(HintMeter(), 0.01f) << "the hint did not empty the meter";
    EXPECT_EQ(LuaString("HintTarget"), "oilcan");
    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();
    EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
    // The oil can's centre: 170 + 64 / 2, 616 + 64 / 2.
    EXPECT_FLOAT_EQ(hint.GetTarget().x, 202.0f);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, 648.0f);
    ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kCircling; }, 60)) << "no circling";
    EXPECT_LE(std::hypot(hint.GetPosition().x - 202.0f, hint.GetPosition().y - 648.0f), 80.5f);
    ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 200)) << "the hint stays";

    // The sparkle timer chooses one of the square's items, which shows the shared sparkle.
    ASSERT_TRUE(FramesUntil([] { return gGame->GetSparklingItem() != nullptr; }, 1600)) << "no sparkle in 30 s";
    TGameItem* sparkling = AsGameItem(gGame->GetSparklingItem());
    ASSERT_NE(sparkling, nullptr);
    ASSERT_NE(sparkling->GetParent(), nullptr);
    EXPECT_STREQ(sparkling->GetParent()->GetName().CStr(), "village");
    ASSERT_TRUE(FramesUntil([&] { return sparkling->GetLastSparkleMs() != 0; }, 5)) << "the item did not take it";
    const TPoint centre = sparkling->GetGlobalCenter();
    const TMat3& placed = gGame->CreateItemSparkleFx()->GetTransform().mMatrix;
    EXPECT_FLOAT_EQ(placed.m[6], static_cast<float>(centre.x) + sparkling->GetSparkleOffset().x);
    EXPECT_FLOAT_EQ(placed.m[7], static_cast<float>(centre.y) + sparkling->GetSparkleOffset().y);
}

// The cellar's search: the way down shows it in the square's place with eight items listed (one of
// them hidden in the crate), every find turns its entry to the found colour and lifts the dark
// cover of its area, a hint points at the crate, and the eighth find within a minute ends the
// search and completes "Quick eyes".
TEST_F(WalkthroughTest, TheCellarSearchFindsEightItemsAndMakesQuickEyes)
{
    TGameScript display;
    const TAchievement* quickEyes = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "QuickEyes", quickEyes));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(cellar->IsPrepared());
    EXPECT_TRUE(cellar->HasFlags(TWindow::kFlagVisible));
    ASSERT_EQ(cellar->GetListCount(), 8);
    ASSERT_EQ(cellar->GetAreaCount(), 3);
    const double startTime = LuaNumber("GameTotalTime");

    const auto colourOf = [&](int32_t position) {
        TText* text = cellar->GetHudText(position);
        return text != nullptr && text->GetTextGraphic() != nullptr ? text->GetTextGraphic()->GetColor()
                                                                       : TColor(0, 0, 0, 0);
    };
    int32_t hiddenPosition = -1;
    for (int32_t i = 0; i < 8; ++i) {
        const bool hidden = cellar->GetListed(i)->HasState(itHidden);
        if (hidden)
            hiddenPosition = i;
        EXPECT_EQ(colourOf(i), hidden ? TISpyWindow::kHiddenColor : TISpyWindow::kNormalColor) << i;
    }
    ASSERT_NE(hiddenPosition, -1) << "the crate hides one listed item";
    TGameItem* hiddenItem = cellar->GetListed(hiddenPosition);
    // The HUD names the items from the string tables; the entries past the list stay empty.
    const std::map<std::string, std::string> itemTexts = {
        {"bottle", "Green bottle"}, {"candle", "Candle stub"}, {"horseshoe", "Horseshoe"},
        {"spoon", "Silver spoon"},  {"book", "Old book"},      {"cup", "Tin cup"},
        {"bell", "Small bell"},     {"coin", "Copper coin"},   {"ring", "Brass ring"}};
    for (int32_t i = 0; i < TISpyWindow::kMaxListed; ++i) {
        TText* text = cellar->GetHudText(i);
        ASSERT_NE(text, nullptr) << i;
        if (i >= 8) {
            EXPECT_EQ(std::string(text->GetText().CStr()), "") << i;
            continue;
        }
        const auto entry = itemTexts.find(cellar->GetListed(i)->GetName().CStr());
        ASSERT_NE(entry, itemTexts.end()) << cellar->GetListed(i)->GetName().CStr();
        EXPECT_EQ(std::string(text->GetText().CStr()), entry->second) << i;
    }

    int32_t found = 0;
    for (int32_t i = 0; i < 8; ++i) {
        if (i == hiddenPosition)
            continue;
        SCOPED_TRACE(cellar->GetListed(i)->GetName().CStr());
        Click(cellar->GetListed(i));
        ++found;
        ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == found; }, 300));
        EXPECT_EQ(colourOf(i), TISpyWindow::kFoundColor);
    }
    // Every area held a found item: the three covers have lifted.
    for (int i = 0; i < 100; ++i)
        Frame();
    for (int32_t area = 0; area < 3; ++area) {
        EXPECT_TRUE(cellar->IsRevealed(area)) << area;
        auto* cover = AsGameItem(cellar->FindByName(("it_back_" + std::to_string(area + 1)).c_str()));
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->GetAlpha(), 0.0f) << area;
    }

    // The crate opens: the hidden item comes out, its entry takes the normal colour, and its find
    // ends the search.
    TWindow* crate = cellar->FindByName("crate");
    ASSERT_NE(crate, nullptr);
    // Pressed at its lower left, beside the two items it hides.
    const TRect crateRect = crate->GetGlobalRect();
    PushButton(SDL_BUTTON_LEFT, true, crateRect.left + 15, crateRect.bottom - 15);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, crateRect.left + 15, crateRect.bottom - 15);
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return !hiddenItem->HasState(itHidden) && hiddenItem->GetAlpha() >= 1.0f; }, 100));
    EXPECT_EQ(colourOf(hiddenPosition), TISpyWindow::kNormalColor);
    Click(hiddenItem);
    ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == TISpyWindow::kFinishedCount; }, 300));
    EXPECT_TRUE(FramesUntil([&] { return Shown("ChestLock"); }, 50)) << "the search did not open the chest";
    EXPECT_LT(LuaNumber("GameTotalTime") - startTime, 60.0);
    EXPECT_TRUE(quickEyes->IsCompleted());
}

// The pointer over the square is the chapter's own cursor picture for what lies under it (the
// hand over the cellar door, the use cursor over the bucket, the arrow over bare ground), the tip
// names items from the string tables, a use the chapter has no answer for puts a line under the
// title, and each use done closes its key of the use table.
TEST_F(WalkthroughTest, CursorsAndTipsFollowThePointerAndAWrongUseAnswersWithALine)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const auto moveTo = [&](int x, int y) {
        PushMotion(x, y);
        Frame();
        Frame();
    };
    const auto press = [&](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };
    EXPECT_EQ(RunLua("return tostring(GetActionAvailable('village:oilcan')) .. ' ' .. "
                     "tostring(GetActionAvailable('village:lantern_lit'))"),
              "true true");

    struct Over {
        const char* mName;
        const char* mCursor;
        const char* mTip;
    };
    for (const Over& over : {Over{"cellardoor", "hand", "The cellar door"}, Over{"bucket", "use", ""}}) {
        const TPoint centre = CentreOf(over.mName);
        moveTo(centre.x, centre.y);
        EXPECT_TRUE(ShowsCursor(over.mCursor, centre)) << over.mName;
        EXPECT_EQ(std::string(game->GetTipText().CStr()), over.mTip) << over.mName;
    }
    moveTo(600, 300);
    EXPECT_TRUE(ShowsCursor("cursor", TPoint(600, 300))) << "over the bare square";
    EXPECT_FALSE(ShowsCursor("use", TPoint(600, 300))) << "over the bare square";

    for (const char* name : {"oilcan", "lantern"}) {
        const TPoint centre = CentreOf(name);
        press(centre.x, centre.y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory; })) << name;
    }
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    moveTo(68, slotY);
    EXPECT_EQ(std::string(game->GetTipText().CStr()), "Oil can") << "the slot's tip from the string tables";

    // The can carried to the cellar door: the chapter has no use for the pair, the door stays shut
    // and a line under the title says so.
    PushButton(SDL_BUTTON_LEFT, true, 68, slotY);
    Frame();
    TGameItem* can = AsGameItem(Find("oilcan"));
    ASSERT_EQ(game->GetCapturedItem(), can);
    PushButton(SDL_BUTTON_LEFT, false, 68, slotY);
    Frame();
    const TPoint door = CentreOf("cellardoor");
    moveTo(door.x, door.y);
    ASSERT_EQ(RunLua("return GetCapturedItem()"), "oilcan");
    press(door.x, door.y);
    EXPECT_FALSE(TheCellarDoorRattles()) << "a drop on the door is no knock";
    EXPECT_EQ(RunLua("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "false")
        << "the door stays shut";
    // The door takes part in a use still open: the wrong-use line answers.
    auto* welcome = static_cast<TText*>(Find("welcome"));
    EXPECT_EQ(std::string(welcome->GetText().CStr()), "That does not go together.");

    // The right button sends the can back; then it lights the lantern and its use closes.
    PushButton(SDL_BUTTON_RIGHT, true, door.x, door.y);
    Frame();
    PushButton(SDL_BUTTON_RIGHT, false, door.x, door.y);
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == inventory && !can->GetMove().mActive; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,lantern,");
    ASSERT_TRUE(FramesUntil([&] { return std::string(welcome->GetText().CStr()) != "That does not go together."; },
                            200))
        << "the wrong-use line stays";
    moveTo(68, slotY);
    PushButton(SDL_BUTTON_LEFT, true, 68, slotY);
    Frame();
    ASSERT_EQ(game->GetCapturedItem(), can);
    PushButton(SDL_BUTTON_LEFT, false, 68, slotY);
    Frame();
    const int aboveBar = inventory->GetGlobalRect().top - 6;
    moveTo(168, aboveBar);
    press(168, aboveBar);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    EXPECT_EQ(can->GetUseCount(), 0) << "the can's one use is spent";
    EXPECT_EQ(RunLua("return tostring(GetActionAvailable('village:oilcan')) .. ' ' .. "
                     "tostring(GetActionAvailable('village:lantern_lit'))"),
              "false true");
    EXPECT_NE(std::string(welcome->GetText().CStr()), "That does not go together.") << "the right use is answered";
}

// The lantern lit, the progress is saved by the pause's way back to the menu: Continue in the same
// run builds the chapter afresh and lays the save over it, so the chapter's flags, the HUD's task
// list and the square as a saved scene come back.
TEST_F(WalkthroughTest, TheProgressSavedAfterTheLanternComesBackWithItsFlagsAndTasks)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(LightTheLantern());
    TWindow* tasks = Find("tasks");
    ASSERT_NE(tasks, nullptr);
    const TRect where = tasks->GetGlobalRect();
    ASSERT_TRUE(FramesUntil([&] { return TaskStack() == std::vector<std::string>{"taskwindow_cellar@0"}; }, 100));
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    ASSERT_TRUE(ContinueTheGame());
    Frame();
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    EXPECT_EQ(RunLua("return tostring(IsSceneSaved('village'))"), "true");
    ASSERT_NE(Find("tasks"), nullptr);
    EXPECT_EQ(Find("tasks")->GetGlobalRect().left, where.left);
    EXPECT_EQ(Find("tasks")->GetGlobalRect().top, where.top);
    EXPECT_TRUE(Shown("tasks"));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
}

// The HUD's guide button opens the guide book over the square: its contents and its first page
// with the page's title, lines and picture where guide.xml places it; Next and Previous leaf
// across the pages and into the next chapter. The game holds while the book is open, and Close or
// Escape closes it without opening the pause, the square and its time going on as they stood.
TEST_F(WalkthroughTest, TheGuideButtonOpensTheGuideBookWhichLeafsThroughItsPagesHoldingTheGame)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_TRUE(Shown("guide_button")) << "no guide button on the HUD";
    EXPECT_EQ(LabelOf("guide_button"), "Guide");

    // A page as guide.xml gives it: the chapter's title, the lines, and each picture with its
    // position on the page.
    struct Picture {
        const char* mFile;
        TPoint mAt;
    };
    struct Page {
        const char* mTitle;
        std::vector<std::string> mLines;
        std::vector<Picture> mPictures;
        const char* mNumber;
    };
    const Page pages[] = {
        {"The village square",
         {"Night has fallen over the square and the lantern on the cobbles is cold.",
          "Look around: the well, the inn sign and the cellar door hide more than they show."},
         {{"images/guide/square.png", TPoint(0, 46)}},
         "Page 1 of 3"},
        {"The village square",
         {"Take the oil can and the lantern into your bag.", "Use the oil can on the lantern, and it will burn again.",
          "Carry the lit lantern to the cellar door to open it."},
         {{"images/guide/oilcan.png", TPoint(0, 46)}, {"images/guide/cellardoor.png", TPoint(250, 46)}},
         "Page 2 of 3"},
        {"The cellar",
         {"Eight things wait in the dark. The lantern's light shows where they lie.",
          "Find them all within a minute to earn \"Quick eyes\"."},
         {{"images/guide/cellar.png", TPoint(0, 46)}},
         "Page 3 of 3"},
    };
    const auto showsPage = [&](const Page& page) {
        SCOPED_TRACE(page.mNumber);
        EXPECT_EQ(LabelOf("guide_page_title"), page.mTitle);
        EXPECT_EQ(LabelOf("guide_page_number"), page.mNumber);
        for (size_t i = 0; i < page.mLines.size(); ++i)
            EXPECT_EQ(LabelOf(("guide_line" + std::to_string(i + 1)).c_str()), page.mLines[i]);
        EXPECT_EQ(Find(("guide_line" + std::to_string(page.mLines.size() + 1)).c_str()), nullptr)
            << "a line of another page stays";
        TWindow* sheet = Find("guide_page");
        ASSERT_NE(sheet, nullptr);
        const TRect origin = sheet->GetGlobalRect();
        for (const Picture& picture : page.mPictures)
            EXPECT_TRUE(ShowsPicture(picture.mFile, TPoint(origin.left + picture.mAt.x, origin.top + picture.mAt.y)));
    };

    const struct {
        const char* mName;
        std::function<void()> mClose;
    } ways[] = {
        {"Close", [&] { Click(Find("guide_close")); }},
        {"Escape", [&] { PressEscape(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mName);
        Click(Find("guide_button"));
        ASSERT_TRUE(FramesUntil([&] { return Find("guide_page_title") != nullptr; }, 10)) << "no guide";
        EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the book is not over the square";
        EXPECT_EQ(LabelOf("guide_title"), "Lantern Night: the guide");
        EXPECT_EQ(LabelOf("guide_chapter1"), "The village square");
        EXPECT_EQ(LabelOf("guide_chapter2"), "The cellar");
        const double held = LuaNumber("GameTotalTime");

        showsPage(pages[0]);
        EXPECT_FALSE(Shown("guide_previous")) << "a page before the first";
        for (const int page : {1, 2}) {
            Click(Find("guide_next"));
            showsPage(pages[page]);
            EXPECT_TRUE(Shown("guide_previous"));
        }
        EXPECT_FALSE(Shown("guide_next")) << "a page after the last";
        Click(Find("guide_previous"));
        showsPage(pages[1]);
        EXPECT_TRUE(Shown("guide_next"));
        for (int i = 0; i < 50; ++i)
            Frame();
        EXPECT_EQ(LuaNumber("GameTotalTime"), held) << "the game's time went on under the guide";

        way.mClose();
        ASSERT_TRUE(FramesUntil([&] { return Find("guide_page_title") == nullptr; }, 10)) << "the guide stays";
        EXPECT_EQ(Find("pause_resume"), nullptr) << "the guide's Escape opened the pause";
        Frame();
        EXPECT_TRUE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour));
        const double resumed = LuaNumber("GameTotalTime");
        EXPECT_NEAR(resumed - held, 0.0, 0.1) << "the time of the guide was counted";
        for (int i = 0; i < 50; ++i)
            Frame();
        EXPECT_NEAR(LuaNumber("GameTotalTime") - resumed, 1.0, 0.021);
    }
}

// The moth's path read back at two of its points: where the first segment ends (2 s) and where
// the third ends (4.8 s), with its heading there in degrees; a name that is no spline item leaves
// the table as it was.
TEST_F(WalkthroughTest, TheMothsSplineStateAtTwoOfItsPoints)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_NE(AsGameItemEx(Find("moth")), nullptr);
    struct Point {
        float mTime;
        const char* mState;
    };
    // The heading is the knot's handles' direction turned by a half turn, at both points: the
    // handles run (80, 50) through the first point (32 degrees) and straight up the screen
    // through the third (-90 degrees).
    const Point points[] = {{3.227028f, "260.0 230.0 -148.0"}, {5.608603f, "600.0 380.0 -270.0"}};
    for (const Point& point : points) {
        const std::string state = "local t = {} GetItemSplineState('moth', " + std::to_string(point.mTime) +
            ", t) return string.format('%.1f %.1f %.1f', t.x, t.y, t.angle)";
        EXPECT_EQ(RunLua(state), point.mState) << point.mTime;
    }
    EXPECT_EQ(RunLua("local t = {x = 7} return tostring(GetItemSplineState('lantern', 1, t)) .. ' ' .. t.x"),
              "false 7");
}

// In the cellar the hint button asks the search for its first listed item still to find and the
// hint effect flies to it (or to the crate that hides it); a found item glitters over its visible
// pixels, and the next hint points at the next item.
TEST_F(WalkthroughTest, TheCellarsHintPointsAtTheNextItemAndAFoundItemGlitters)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(cellar->IsPrepared());
    ASSERT_EQ(LuaString("ActiveGameScene"), "Cellar");
    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();

    // The name the hint should give for the first listed item still to find.
    const auto expectedTarget = [&]() -> std::string {
        for (int32_t i = 0; i < cellar->GetListCount(); ++i) {
            TGameItem* item = cellar->GetListed(i);
            if (item == nullptr || !item->HasState(itAvailable) || item->HasState(itGoEliminate | itIspyEliminate))
                continue;
            return item->HasState(itHidden) ? item->GetLinkedTrigger().CStr() : item->GetName().CStr();
        }
        return "";
    };
    TWindow* button = Find("hint_button");
    ASSERT_NE(button, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string target = expectedTarget();
        ASSERT_FALSE(target.empty());
        EXPECT_FLOAT_EQ(HintMeter(), 1.0f) << "the button is not ready";
        Click(button);
        EXPECT_LT(HintMeter(), 0.01f) << "the hint did not empty the meter";
        EXPECT_EQ(LuaString("HintTarget"), target);
        const TPoint point = cellar->GetHintPoint();
        EXPECT_EQ(RunLua("return HintISpy.targetPos.x"), std::to_string(point.x));
        EXPECT_EQ(RunLua("return HintISpy.targetPos.y"), std::to_string(point.y));
        EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
        EXPECT_FLOAT_EQ(hint.GetTarget().x, static_cast<float>(point.x));
        EXPECT_FLOAT_EQ(hint.GetTarget().y, static_cast<float>(point.y));
        ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kCircling; }, 60)) << "no circling";
        EXPECT_LE(std::hypot(hint.GetPosition().x - point.x, hint.GetPosition().y - point.y), 80.5f);
        ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 200)) << "the hint stays";
        if (round == 1)
            break;

        // The hinted item found: it takes the opaque sparkle, drawn over its own rectangle.
        TGameItem* found = AsGameItem(cellar->FindByName(target.c_str()));
        ASSERT_NE(found, nullptr);
        ASSERT_FALSE(found->HasState(itHidden));
        Click(found);
        ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == 1; }, 300));
        EXPECT_EQ(gGame->GetOpaqueFxItem(), found);
        ASSERT_NE(gGame->GetOpaqueFx(), nullptr);
        // Within the glitter's 1.5 s the sparkle lands on one of the item's pixels.
        const TFxSprite& glitter = *gGame->GetOpaqueFx();
        const auto onTheItem = [&] {
            const TRect rect = found->GetGlobalRect();
            const float x = glitter.GetTransform().mMatrix.m[6];
            const float y = glitter.GetTransform().mMatrix.m[7];
            return x >= static_cast<float>(rect.left) && x < static_cast<float>(rect.right) &&
                   y >= static_cast<float>(rect.top) && y < static_cast<float>(rect.bottom);
        };
        EXPECT_TRUE(FramesUntil(onTheItem, 60)) << "the glitter never landed on the item";
        EXPECT_NE(expectedTarget(), target) << "the found item is hinted again";
        ASSERT_TRUE(UntilTheHintRecharges());
    }
}

} // namespace

// The square is a scene window: the fireflies rise over the well from its emitter, and the well
// close-up, its content loaded only while it is open, fades in on a click on the well's stones and
// out on a click beside its items.
TEST_F(WalkthroughTest, TheFirefliesGlowOverTheWellAndItsCloseUpFadesInAndOut)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TBaseDialog* village = AsBaseDialog(Find("village"));
    ASSERT_NE(village, nullptr);
    EXPECT_TRUE(village->IsContentLoaded());
    EXPECT_EQ(RunLua("return GetScenesNames()"), "wellcloseup village ");
    EXPECT_EQ(RunLua("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "false");

    // The fireflies glow about the well: their additive green lifts the square's picture there.
    auto* fireflies = dynamic_cast<TFxEmitter*>(Find("fireflies"));
    ASSERT_NE(fireflies, nullptr);
    for (int i = 0; i < 100; ++i)
        Frame();
    ASSERT_NE(fireflies->GetEffect(), nullptr);
    EXPECT_TRUE(fireflies->IsActive());
    TDecodedImage square;
    ASSERT_TRUE(LoadPngImage(TString((std::string("::") + WISP_SOURCE_DIR + "/assets/images/chapter/square.png").c_str()),
                             square));
    const TRect around(432, 280, 592, 440);
    const std::vector<uint32_t> shown = Pixels(around);
    ASSERT_EQ(shown.size(), static_cast<size_t>(around.GetWidth() * around.GetHeight()));
    int glowing = 0;
    for (int y = around.top; y < around.bottom; ++y) {
        for (int x = around.left; x < around.right; ++x) {
            const uint32_t below = square.mPixels[static_cast<size_t>(y * square.mWidth + x)];
            const uint32_t now = shown[static_cast<size_t>((y - around.top) * around.GetWidth() + x - around.left)];
            glowing += static_cast<int>(now >> 8 & 0xFF) - static_cast<int>(below >> 8 & 0xFF) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(glowing, 20) << "no firefly glows over the well";

    // The close-up is closed, its content not loaded.
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    EXPECT_FALSE(closeup->IsContentLoaded());
    EXPECT_FALSE(closeup->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Find("wellbucket"), nullptr);

    // Opened by a click on the well's stones (the water and the bucket lie over its middle), it
    // fades in over a quarter of a second with its bucket.
    PushButton(SDL_BUTTON_LEFT, true, 440, 490);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 440, 490);
    EXPECT_TRUE(closeup->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(closeup->GetAlpha(), 0.0f);
    TGameItem* bucket = AsGameItem(Find("wellbucket"));
    ASSERT_NE(bucket, nullptr);
    EXPECT_TRUE(bucket->HasFlags(TWindow::kFlagVisible));
    for (int i = 0; i < 14; ++i)
        Frame();
    EXPECT_FLOAT_EQ(closeup->GetAlpha(), 1.0f);

    // A click beside its items closes it: the fade out ends hidden, the content goes.
    PushButton(SDL_BUTTON_LEFT, true, 100, 450);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 100, 450);
    ASSERT_TRUE(FramesUntil([&] { return !closeup->HasFlags(TWindow::kFlagVisible); }, 30)) << "still open";
    EXPECT_FALSE(closeup->IsContentLoaded());
    EXPECT_EQ(Find("wellbucket"), nullptr);
}

// The square is the active scene; a click on the well's stones opens its close-up as the enlarged
// view over it, with the close-up's bucket then found by name, and a click beside its items
// closes it again.
TEST_F(WalkthroughTest, TheSquareIsTheActiveSceneAndTheWellCloseUpIsItsEnlargedView)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    // Runs the chunk and joins all of its results.
    auto all = [&](const std::string& chunk) {
        return RunLua("local r = { (function() " + chunk +
                      " end)() } for i = 1, #r do r[i] = tostring(r[i]) end return table.concat(r, ' ')");
    };
    TWindow* village = Find("village");
    ASSERT_NE(village, nullptr);
    EXPECT_EQ(GetActiveScene(), village);
    EXPECT_EQ(GetActiveEnlarge(), nullptr);
    // The square fades in as the game starts; its items show once it has.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(village)->GetAlpha() >= 1.0f; }, 30)) << "the square is dim";
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));

    // The square's items by name: where they lie, whether they show, what stands over what.
    EXPECT_EQ(all("return GetItemParentName('oilcan'), ItemExists('village:lantern_lit'), "
                  "IsItemShown('oilcan'), IsItemHidden('oilcan'), IsItemEnabled('village:it_well')"),
              "village true true false true");
    EXPECT_EQ(all("return IsItemsOverlap('lantern', 'lantern_lit'), IsItemsOverlap('oilcan', 'cellardoor')"),
              "true false");
    // The cellar door stays locked until the lit lantern opens it.
    EXPECT_EQ(all("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "false");

    // The closed close-up has no items; opened, it is the enlarged view and its bucket shows.
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    EXPECT_EQ(all("return ItemExists('wellcloseup:wellbucket')"), "false");
    PressAt(440, 490);
    EXPECT_EQ(GetActiveEnlarge(), closeup);
    EXPECT_EQ(GetActiveScene(), village);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";
    EXPECT_EQ(all("return ItemExists('wellcloseup:wellbucket'), IsItemHidden('wellbucket'), "
                  "IsItemShown('wellbucket')"),
              "true false true");

    // A click beside its items closes it and it is no longer the enlarged view.
    PressAt(100, 450);
    ASSERT_TRUE(FramesUntil([&] { return !closeup->HasFlags(TWindow::kFlagVisible); }, 30)) << "still open";
    EXPECT_EQ(GetActiveEnlarge(), nullptr);
    EXPECT_EQ(all("return ItemExists('wellcloseup:wellbucket')"), "false");
}

// The lantern's voice line ducks the square's music for its length and lets it back.
TEST_F(WalkthroughTest, TheLanternsVoiceDucksTheMusic)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    Frame();
    ASSERT_TRUE(TSoundContoller::Exists());
    const TSoundContoller& sounds = TSoundContoller::Instance();
    EXPECT_FLOAT_EQ(sounds.GetDuckFactor(), 1.0f);

    ASSERT_TRUE(LightTheLantern());
    for (int i = 0; i < 25; ++i)
        Frame();
    EXPECT_NEAR(sounds.GetDuckFactor(), 0.3f, 1e-4f) << "ducked under the 1.5 s voice line";
    for (int i = 0; i < 75; ++i)
        Frame();
    EXPECT_NEAR(sounds.GetDuckFactor(), 1.0f, 1e-4f) << "back once the voice has ended";

    EXPECT_EQ(RunLua("return IsCollectorsEdition()"), "true");
}

// The square comes alive with the chapter: the opening runs, the fireflies drift on their
// path, the inn's sign sways through its rest from one side to the other, and a knock on the
// cellar door rattles it: the rattle fades in over the door, shakes and goes, the door stays.
TEST_F(WalkthroughTest, TheSquareComesAliveAndAKnockRattlesTheCellarDoor)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TWindow* main = Find("MainGameScene");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetMainGameScene(), main);
    EXPECT_EQ(FindOwningScene(Find("village")), main);

    // The sign leans a half swing, then swings to the other side and back: frame by frame it
    // moves one way until it turns, and where it turns it leans as far to one side as the other.
    TGameItem* sign = AsGameItem(Find("innsign"));
    TWindow* fireflies = Find("fireflies");
    ASSERT_TRUE(sign != nullptr && fireflies != nullptr);
    const TPoint start(fireflies->GetRect().left, fireflies->GetRect().top);
    EXPECT_EQ(RunLua("return IsItemAniTransform('fireflies')"), "true");
    const auto degrees = [&] { return std::stod(RunLua("return GetItemAngle('innsign')")); };
    const double leans[] = {4.0, -4.0, 4.0};
    for (int swing = 0; swing < 3; ++swing) {
        const double way = leans[swing] > 0.0 ? 1.0 : -1.0;
        double furthest = degrees();
        const auto turnsBack = [&] {
            const double now = degrees();
            if ((now - furthest) * way < -1e-6)
                return true;
            furthest = way > 0.0 ? std::max(furthest, now) : std::min(furthest, now);
            return false;
        };
        ASSERT_TRUE(FramesUntil(turnsBack, 200)) << "the sign never turns on swing " << swing;
        EXPECT_NEAR(furthest, leans[swing], 0.01) << swing;
        EXPECT_NEAR(sign->GetAngle(), degrees() * 3.1415927 / 180.0, 1e-4) << swing;
    }
    // 3.75 s in, the fireflies are on their way back from their third point.
    const TRect drifted = fireflies->GetRect();
    EXPECT_NE(TPoint(drifted.left, drifted.top), start);
    EXPECT_GE(drifted.left, start.x - 30);
    EXPECT_LE(drifted.left, start.x + 40);
    EXPECT_GE(drifted.top, start.y - 50);
    EXPECT_LE(drifted.top, start.y);
    TAniList& opening = GetGame()->GetGameThread()->GetGlobalAnis();
    ASSERT_TRUE(FramesUntil([&] { return opening.GetCount() == 0; }, 100)) << "the opening never ends";

    // The knock: the rattle shows over the door within a tenth of a second and shakes by at most
    // three pixels; a second and a half later it is gone and back in place, the door closed.
    TGameItem* rattle = AsGameItem(Find("cellardoor_rattle"));
    ASSERT_NE(rattle, nullptr);
    EXPECT_FALSE(rattle->HasFlags(TWindow::kFlagVisible));
    Click(Find("cellardoor"));
    ASSERT_TRUE(FramesUntil([&] { return rattle->GetAlpha() >= 1.0f; }, 10)) << "no rattle";
    int widest = 0;
    auto shaken = [&] {
        const TRect rect = rattle->GetRect();
        widest = std::max({widest, std::abs(rect.left - 760), std::abs(rect.top - 560)});
        return !rattle->HasFlags(TWindow::kFlagVisible);
    };
    ASSERT_TRUE(FramesUntil(shaken, 90)) << "the rattle stays";
    EXPECT_GT(widest, 0) << "it never shook";
    EXPECT_LE(widest, 3);
    EXPECT_LE(std::abs(rattle->GetRect().left - 760), 1);
    EXPECT_LE(std::abs(rattle->GetRect().top - 560), 1);
    EXPECT_EQ(RunLua("return IsItemState('cellardoor', 0x101)"), "true");
    EXPECT_TRUE(Find("cellardoor")->HasFlags(TWindow::kFlagVisible));
}

// The progress saved once the oil can has lit the lantern outlives the engine: a new start on the
// same player continues it, and the square has the spent can removed, the lit lantern in
// the bar, the lantern's task done and the chapter's flags as they were.
TEST_F(WalkthroughTest, TheProgressSavedAfterTheLanternIsLitComesBackInANewStart)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    for (const char* name : {"oilcan", "lantern"}) {
        const TPoint centre = CentreOf(name);
        PressAt(centre.x, centre.y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory; })) << name;
    }
    // The can, picked out of its slot, is used on the lantern's.
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    PressAt(68, slotY);
    ASSERT_EQ(GetGame()->GetCapturedItem(), Find("oilcan"));
    PressAt(168, inventory->GetGlobalRect().top - 6);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory && !AsGameItem(lit)->GetMove().mActive; }));
    ASSERT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    const std::vector<std::string> tasks = TaskStack();
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "the player has progress";
    ASSERT_TRUE(ContinueTheGame());
    Frame();
    EXPECT_EQ(RunLua("return tostring(IsSceneSaved('village'))"), "true");

    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_NE(Find("lantern_lit"), nullptr);
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance());
    EXPECT_EQ(Find("oilcan"), nullptr);
    TWindow* can = Find("oilcan_removed");
    ASSERT_NE(can, nullptr) << "the spent can left the square";
    EXPECT_FALSE(can->HasFlags(TWindow::kFlagVisible));
    TWindow* unlit = Find("lantern_removed");
    ASSERT_NE(unlit, nullptr) << "the unlit lantern left the square";
    EXPECT_FALSE(unlit->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(TaskStack(), tasks);
}

// A save cut short (a crash of an old build, a damaged disk) is refused whole: the new start says
// so, keeps nothing of it, and the chapter plays from the beginning.
TEST_F(WalkthroughTest, ADamagedSaveIsRefusedAndTheChapterStartsAfresh)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    // The common blob loses all but its first bytes.
    TSettings* settings = TSettings::Instance();
    ASSERT_NE(settings, nullptr);
    const TString key = "savecommon_se";
    TBuffer whole;
    ASSERT_TRUE(settings->LoadPropertyBlob(whole, key));
    ASSERT_GT(whole.GetSize(), 3);
    TBuffer cut;
    cut.WriteBytes(whole.GetData(), 3);
    settings->SetPropertyBlob(key, cut);

    WispTest::TLogCapture log;
    ASSERT_TRUE(ContinueTheGame());
    Frame();
    EXPECT_FALSE(log.Matching("[TGame::LoadCommon] The blob \"savecommon_se\" stops at its click lock and saved "
                              "scenes.").empty());
    EXPECT_EQ(RunLua("return tostring(IsSceneSaved('village'))"), "false");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "");
    ASSERT_NE(Find("oilcan"), nullptr) << "the can is back on the square";
    EXPECT_EQ(Find("oilcan_removed"), nullptr);
    EXPECT_TRUE(TakeIntoTheBar("oilcan")) << "and can be taken again";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,");
}

// Progress continued twice in one run, back to the menu between, is the save's once: the
// inventory's can is the only window of its name, and lookups by name find it in its slot.
TEST_F(WalkthroughTest, TheProgressLoadedTwiceInARunHoldsOneOilCan)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(ContinueTheGame());
        Frame();
        EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,");
        EXPECT_EQ(RunLua("return GetItemParentName('oilcan')"), TGameInventory::GetInstance()->GetName().CStr());
        std::vector<TWindow*> cans;
        TWindowManager::Instance()->GetScreen()->FindAllByName(cans, "oilcan");
        EXPECT_EQ(cans.size(), 1u);
        ASSERT_TRUE(SaveAndReturnToTheMenu());
    }
}

// --- The options, the credits and the cross-sell page ---

namespace {

// Pixels of the lantern gold that the options' check tick and slider knob are drawn in.
int CountLanternGold(const std::vector<uint32_t>& pixels)
{
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) {
        return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) > 150 && (pixel & 0xFF) < 160;
    }));
}

// The inside of a check box, its gold frame left out: lantern gold only when the tick is there.
TRect CheckInside(TWindow* toggle)
{
    const TRect rect = toggle->GetGlobalRect();
    return TRect(rect.left + 6, rect.top + 6, rect.left + 22, rect.top + 22);
}

// The band of a slider above its rail, where only the knob is drawn.
TRect AboveTheRail(const TRect& slider)
{
    return TRect(slider.left, slider.top + 3, slider.right, slider.top + 7);
}

// The mean column of the gold in a band of the back buffer.
double GoldColumn(const TRect& rect, const std::vector<uint32_t>& pixels)
{
    double sum = 0.0;
    int count = 0;
    const int width = rect.right - rect.left;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (CountLanternGold({pixels[i]}) == 1) {
            sum += static_cast<double>(rect.left + static_cast<int>(i) % width);
            ++count;
        }
    }
    return count > 0 ? sum / count : -1.0;
}

} // namespace

// The options from the menu: dragging the effects knob moves it and sets the level, a click on
// the mute box ticks it, Done keeps both, and a new start of the program shows them again.
TEST_F(WalkthroughTest, TheOptionsKnobAndCheckBoxesMoveVisiblyAndStayAfterARestart)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    auto* effects = dynamic_cast<TSlider*>(Find("sfxlevelslider"));
    ASSERT_NE(effects, nullptr);
    EXPECT_FLOAT_EQ(effects->GetValue(), 0.5f);
    Frame();
    const TRect rail = effects->GetGlobalRect();
    const TRect band = AboveTheRail(rail);
    const std::vector<uint32_t> before = Pixels(rail);
    const double knobBefore = GoldColumn(band, Pixels(band));
    EXPECT_NEAR(knobBefore, (rail.left + rail.right) / 2.0, 2.0) << "no knob drawn in the middle of the rail";

    const TRect thumb = effects->GetThumb()->GetGlobalRect();
    const int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    PushMotion(x, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, x, y);
    Frame();
    PushMotion(x + 30, y);
    Frame();
    PushMotion(x + 60, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, x + 60, y);
    Frame();
    const float level = 0.5f + 60.0f / static_cast<float>(rail.right - rail.left - thumb.right + thumb.left);
    EXPECT_NEAR(effects->GetValue(), level, 0.01f);
    EXPECT_NEAR(TSoundManager::Instance()->GetOwnGroupVolume(0), effects->GetValue(), 0.001f);
    PushMotion(900, 700);
    Frame();
    const std::vector<uint32_t> after = Pixels(rail);
    EXPECT_NE(after, before);
    EXPECT_NEAR(GoldColumn(band, Pixels(band)) - knobBefore, 60.0, 2.0) << "the knob's picture did not follow";

    TWindow* mute = Find("mutebox");
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(CountLanternGold(Pixels(CheckInside(mute))), 0) << "ticked before the click";
    Click(mute);
    PushMotion(900, 700);
    Frame();
    EXPECT_GT(CountLanternGold(Pixels(CheckInside(mute))), 20) << "no tick after the click";
    EXPECT_EQ(RunLua("return GetPropertyInt('soundoff')"), "1");

    const float chosen = effects->GetValue();
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; })) << "Done left the options open";
    EXPECT_EQ(RunLua("return GetPropertyInt('soundlevel')"), std::to_string(static_cast<int>(chosen * 1000.0f)));

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    Frame();
    EXPECT_NEAR(static_cast<TSlider*>(Find("sfxlevelslider"))->GetValue(), level, 0.01f);
    EXPECT_NEAR(GoldColumn(band, Pixels(band)) - knobBefore, 60.0, 2.0) << "the knob is not where it was left";
    EXPECT_GT(CountLanternGold(Pixels(CheckInside(Find("mutebox")))), 20) << "the mute box is not ticked";
}

// Each page of the menu closes by its own button, which has a picture, and by Escape; Escape in
// the options is their Cancel and puts the stored level back.
TEST_F(WalkthroughTest, TheOptionsCreditsAndMoreGamesCloseByTheirButtonAndByEscape)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const struct {
        const char* mOpen;
        const char* mPage;
        const char* mClose;
    } pages[] = {{"menu_options", "options", "options_cancel"},
                 {"menu_credits", "credits", "creditsclose"},
                 {"menu_more_games", "xsell", "xsellclose"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.mPage);
        for (const bool escape : {false, true}) {
            Click(Find(page.mOpen));
            ASSERT_TRUE(FramesUntil([&] { return Find(page.mPage) != nullptr; })) << "the page did not open";
            Frame();
            TWindow* close = Find(page.mClose);
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(close->HasFlags(TWindow::kFlagVisible));
            // The pill picture: most of the button's pixels are lit.
            const std::vector<uint32_t> pill = Pixels(close->GetGlobalRect());
            const auto lit = std::count_if(pill.begin(), pill.end(), [](uint32_t p) { return (p >> 8 & 0xFF) > 60; });
            EXPECT_GT(lit * 2, static_cast<long>(pill.size())) << "the close button has no picture";
            if (escape) {
                PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
                Frame();
                PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            } else {
                Click(close);
            }
            EXPECT_TRUE(FramesUntil([&] { return Find(page.mPage) == nullptr; }, 20)) << "it stays open";
            ASSERT_NE(Find("menu_new_game"), nullptr);
        }
    }

    // A level moved and then escaped from goes back to the stored one.
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }));
    TWindow* music = Find("musiclevelslider");
    const TRect rail = music->GetGlobalRect();
    PressAt(rail.right - 4, (rail.top + rail.bottom) / 2);
    EXPECT_FLOAT_EQ(static_cast<TSlider*>(music)->GetValue(), 1.0f);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20));
    EXPECT_EQ(RunLua("return GetPropertyInt('musiclevel')"), "500");
    EXPECT_NEAR(TSoundManager::Instance()->GetOwnGroupVolume(1), 0.5f, 0.001f);
}

namespace {

// The view's pixel that shows a design point: full screen scales the picture, between the
// letterbox bars when they are on.
TPoint ViewPointOf(int x, int y)
{
    int32_t designWidth = 0, designHeight = 0, offsetX = 0, offsetY = 0, viewWidth = 0, viewHeight = 0;
    GetPlatformState()->GetDesignSize(designWidth, designHeight);
    GetPlatformState()->GetLetterboxOffset(offsetX, offsetY);
    TDx9View::Instance()->GetSize(viewWidth, viewHeight);
    return TPoint((x + offsetX) * viewWidth / designWidth, (y + offsetY) * viewHeight / designHeight);
}

TRect ViewRectOf(const TRect& rect)
{
    const TPoint a = ViewPointOf(rect.left, rect.top);
    const TPoint b = ViewPointOf(rect.right, rect.bottom);
    return TRect(a.x, a.y, b.x, b.y);
}

} // namespace

// A first start on a desktop larger than the design opens a window of the design size. Full
// screen, chosen in the options, shows the design's shape between bars; with the letterbox off
// it fills the screen; and back in a window the check box shows it each time.
TEST_F(WalkthroughTest, AFirstStartOnALargeDesktopOpensAWindowAndFullScreenKeepsTheShape)
{
    SetScreen(1280, 1024, 1280, 1024);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const auto viewSize = [] {
        int32_t width = 0, height = 0;
        TDx9View::Instance()->GetSize(width, height);
        return std::pair(width, height);
    };
    EXPECT_FALSE(mApp->IsFullScreen());
    EXPECT_EQ(viewSize(), std::pair(1024, 768));
    RECT client{};
    GetClientRect(mApp->GetWindow(), &client);
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);

    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    Frame();
    TWindow* fullScreen = Find("fullscreen");
    TWindow* letterbox = Find("letterbox");
    ASSERT_NE(fullScreen, nullptr);
    ASSERT_NE(letterbox, nullptr);
    EXPECT_EQ(CountLanternGold(Pixels(CheckInside(fullScreen))), 0);
    EXPECT_FALSE(letterbox->HasFlags(TWindow::kFlagVisible));

    const auto clickOnView = [&](TWindow* window) {
        const TRect rect = ViewRectOf(window->GetGlobalRect());
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        PushMotion(x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
        PushMotion(2, 2);
        Frame();
    };
    // The options panel's gold rim, top and bottom, in the view column of its middle: 494 design
    // rows apart. Only the rows of the panel's own window are looked at: the menu behind it has
    // gold of its own.
    const auto rimRows = [&] {
        const TPoint middle = ViewPointOf(512, 0);
        const TRect panel = ViewRectOf(Find("options")->GetGlobalRect());
        const int top = std::max(0, panel.top - 2);
        const std::vector<uint32_t> column = Pixels(TRect(middle.x, top, middle.x + 1, panel.bottom + 2));
        std::vector<int> gold;
        for (size_t y = 0; y < column.size(); ++y) {
            const uint32_t p = column[y];
            if ((p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 100 && (p & 0xFF) < 130)
                gold.push_back(static_cast<int>(y));
        }
        return gold.empty() ? 0 : gold.back() - gold.front();
    };
    EXPECT_NEAR(rimRows(), 494, 3);

    clickOnView(fullScreen);
    EXPECT_TRUE(mApp->IsFullScreen());
    EXPECT_EQ(viewSize(), std::pair(1280, 1024));
    EXPECT_GT(CountLanternGold(Pixels(ViewRectOf(CheckInside(fullScreen)))), 20) << "full screen is not ticked";
    EXPECT_TRUE(letterbox->HasFlags(TWindow::kFlagVisible));
    EXPECT_GT(CountLanternGold(Pixels(ViewRectOf(CheckInside(letterbox)))), 20) << "the letterbox is not ticked";
    // One scale both ways (1.25), with bars of 31 rows above and below.
    EXPECT_NEAR(rimRows(), 494 * 1.25, 4);
    const std::vector<uint32_t> bar = Pixels(TRect(0, 0, 1280, 30));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), 0u), static_cast<long>(bar.size())) << "no bar above";

    clickOnView(letterbox);
    EXPECT_EQ(CountLanternGold(Pixels(ViewRectOf(CheckInside(letterbox)))), 0);
    EXPECT_NEAR(rimRows(), 494 * 1024 / 768.0, 4) << "without the letterbox the picture fills the screen";
    clickOnView(letterbox);
    EXPECT_NEAR(rimRows(), 494 * 1.25, 4);

    clickOnView(fullScreen);
    EXPECT_FALSE(mApp->IsFullScreen());
    EXPECT_EQ(viewSize(), std::pair(1024, 768));
    EXPECT_EQ(CountLanternGold(Pixels(CheckInside(fullScreen))), 0) << "still ticked in a window";
    EXPECT_FALSE(letterbox->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(RunLua("return tostring(IsFullScreen())"), "false");
}

// The pause in play: Escape and the HUD's menu button open the pause dialog, which holds the
// game's time, the moth on its path and the square's music until Resume, by its button or by
// Escape; from then the play goes on where it stood.
TEST_F(WalkthroughTest, EscapeAndTheMenuButtonHoldThePlayUntilResume)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    const auto villageMusic = []() -> std::shared_ptr<TSoundInstance> {
        for (const auto& entry : TSoundContoller::Instance().GetMusics())
            if (entry.mName == TString("village"))
                return entry.mInstance;
        return nullptr;
    };
    ASSERT_TRUE(FramesUntil([&] { return villageMusic() != nullptr; }, 50));
    const std::shared_ptr<TSoundInstance> music = villageMusic();
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame();

    const struct {
        const char* mName;
        std::function<void()> mOpen;
        std::function<void()> mResume;
    } ways[] = {
        {"Escape, then Resume", [&] { PressEscape(); }, [&] { Click(Find("pause_resume")); }},
        {"the menu button, then Escape", [&] { Click(Find("menu_button")); }, [&] { PressEscape(); }},
    };
    ASSERT_NE(Find("menu_button"), nullptr) << "no menu button on the HUD";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mName);
        way.mOpen();
        ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 10)) << "no pause dialog";
        EXPECT_NE(Find("pause_title"), nullptr);
        EXPECT_NE(Find("pause_options"), nullptr);
        EXPECT_NE(Find("pause_save_menu"), nullptr);
        EXPECT_NE(Find("pause_leave"), nullptr);
        const double paused = LuaNumber("GameTotalTime");
        const float mothAt = moth->GetSplineTime();
        for (int i = 0; i < 250; ++i)
            Frame();
        EXPECT_EQ(LuaNumber("GameTotalTime"), paused) << "the game's time went on under the pause";
        EXPECT_EQ(moth->GetSplineTime(), mothAt) << "the moth flew on under the pause";
        EXPECT_TRUE(music->IsUserPaused());

        way.mResume();
        ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 10)) << "the dialog stays";
        EXPECT_FALSE(music->IsUserPaused());
        const double resumed = LuaNumber("GameTotalTime");
        EXPECT_NEAR(resumed - paused, 0.0, 0.1) << "the time of the pause was counted";
        for (int i = 0; i < 50; ++i)
            Frame();
        EXPECT_NEAR(LuaNumber("GameTotalTime") - resumed, 1.0, 0.021);
        EXPECT_GT(moth->GetSplineTime(), mothAt) << "the moth stays after the pause";
    }
}

// From the pause the options open over it and close again; "Save and return to menu" closes the
// pause and brings the player to the main menu, from where a new game starts and runs.
TEST_F(WalkthroughTest, ThePauseOpensTheOptionsAndReturnsToTheMenuForANewStart)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_NE(Find("menu_button"), nullptr) << "no menu button on the HUD";
    Click(Find("menu_button"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_options") != nullptr; }, 10)) << "no pause dialog";
    const double paused = LuaNumber("GameTotalTime");

    Click(Find("pause_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options_ok") != nullptr; }, 10)) << "no options";
    for (int i = 0; i < 50; ++i)
        Frame();
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options_ok") == nullptr; }, 10)) << "the options stay";
    EXPECT_NE(Find("pause_resume"), nullptr) << "the pause closed with the options";
    EXPECT_EQ(LuaNumber("GameTotalTime"), paused) << "the game's time went on under the options";

    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; }, 50)) << "no main menu";
    EXPECT_EQ(GetGame(), nullptr);
    EXPECT_EQ(Find("pause_resume"), nullptr);
    EXPECT_FALSE(IsGameHeldByPause());

    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}))
        << "the new game gives no tasks";
    EXPECT_LT(LuaNumber("GameTotalTime"), 0.1) << "the new game goes on with the old one's time";
    const double begun = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 1.0, 0.021);
    // The new game pauses as the first did.
    PressEscape();
    EXPECT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 10)) << "no pause in the new game";
}

// The first start: the player choice opens with its name box drawn and the keys in it, so a name
// typed at once is taken and Enter confirms it; the names are listed as typed; Escape leads back
// to the menu once a player exists.
TEST_F(WalkthroughTest, TheFirstStartTakesANameTypedAtOnceAndEscapeLeadsBack)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; }, 1000)) << "no player choice";
    EXPECT_FALSE(Shown("choose_back")) << "no player to go back with";

    // The field's brass edge and its dark inside, where no letter is.
    ASSERT_NE(Find("newname_field"), nullptr) << "no name box";
    const TRect field = Find("newname_field")->GetGlobalRect();
    const int middle = (field.top + field.bottom) / 2;
    ASSERT_TRUE(FramesUntil([&] { return ShowsColour(field.left + 1, middle, 0xFFCC9E52, 24); }, 100))
        << ShowsColour(field.left + 1, middle, 0xFFCC9E52, 24).message();
    EXPECT_TRUE(ShowsColour(field.left + 8, middle, 0xFF050812, 8));

    // Escape without a player stays in the choice.
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_NE(Find("newname"), nullptr);
    for (const char* c = "Ada"; *c != '\0'; ++c) {
        Send(WM_CHAR, static_cast<WPARAM>(*c));
        Frame();
    }
    EXPECT_EQ(std::string(static_cast<TTextEdit*>(Find("newname"))->GetText().CStr()), "Ada")
        << "the keys did not reach the name box";
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "Enter did not confirm";
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Ada");

    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    EXPECT_EQ(LabelOf("button0"), "Ada");
    EXPECT_TRUE(Shown("choose_back"));
    EXPECT_EQ(TWindowManager::Instance()->GetFocus(), Find("newname")) << "the choice opened from the menu";
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "Escape did not lead back";
    EXPECT_EQ(Find("newname"), nullptr);
    EXPECT_EQ(RunLua("return GetNumUsers()"), "1");
}

// A player is deleted from the choice only after the question is answered yes; Escape answers no.
// Without players the choice stands alone and takes a new name.
TEST_F(WalkthroughTest, APlayerIsDeletedOnlyWhenTheQuestionIsAnsweredYes)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; }));
    ASSERT_TRUE(CreatePlayer("Bram"));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; }));
    ASSERT_EQ(LabelOf("button1"), "Bram");

    Click(Find("delete0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_no") != nullptr; }, 20)) << "no question";
    EXPECT_NE(LabelOf("ask_question").find("Ada"), std::string::npos) << LabelOf("ask_question");
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_no") == nullptr; }, 20)) << "Escape left the question open";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(RunLua("return GetNumUsers()"), "2");

    Click(Find("delete0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") != nullptr; }, 20));
    Click(Find("ask_yes"));
    ASSERT_TRUE(FramesUntil([&] { return RunLua("return GetNumUsers()") == "1"; }, 20)) << "Ada stays";
    EXPECT_EQ(LabelOf("button0"), "Bram");
    EXPECT_FALSE(Shown("button1"));

    Click(Find("delete0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") != nullptr; }, 20));
    Click(Find("ask_yes"));
    ASSERT_TRUE(FramesUntil([&] { return RunLua("return GetNumUsers()") == "0"; }, 20)) << "Bram stays";
    EXPECT_FALSE(Shown("button0"));
    EXPECT_FALSE(Shown("choose_back"));
    ASSERT_TRUE(CreatePlayer("Cleo"));
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Cleo");
}

// The menu over its backdrop: a tip shows while the pointer is over Options, and the achievements
// dialog lists the chapter's achievements and closes by its button and by Escape.
TEST_F(WalkthroughTest, TheMenuShowsItsBackdropATipAndTheAchievements)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    // The moon of the backdrop, beside the title.
    ASSERT_TRUE(FramesUntil([&] { return ShowsColour(860, 130, 0xFFF7F2D6, 8); }, 100))
        << ShowsColour(860, 130, 0xFFF7F2D6, 8).message();

    ASSERT_NE(Find("menu_options"), nullptr);
    const TRect options = Find("menu_options")->GetGlobalRect();
    PushMotion((options.left + options.right) / 2, (options.top + options.bottom) / 2);
    Frame();
    Frame();
    ASSERT_TRUE(Shown("Tip")) << "no tip over Options";
    EXPECT_EQ(std::string(static_cast<TText*>(Find("Tip")->FindByName("label"))->GetText().CStr()),
              "Sound, screen and cursor");
    PushMotion(10, 10);
    Frame();
    Frame();
    EXPECT_FALSE(Shown("Tip")) << "the tip stays after the pointer left";

    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Close");
        Click(Find("menu_achievements"));
        ASSERT_TRUE(FramesUntil([&] { return Find("achievements_close") != nullptr; }, 20)) << "no achievements";
        EXPECT_NE(LabelOf("achievement_text1").find("Quick eyes"), std::string::npos) << LabelOf("achievement_text1");
        EXPECT_NE(LabelOf("achievement_text2").find("Lamplighter"), std::string::npos) << LabelOf("achievement_text2");
        EXPECT_EQ(LabelOf("achievement_state2"), "Not earned yet");
        if (byEscape)
            PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        else
            Click(Find("achievements_close"));
        ASSERT_TRUE(FramesUntil([&] { return Find("achievements_close") == nullptr; }, 20)) << "the dialog stays";
        EXPECT_NE(Find("menu_new_game"), nullptr);
    }
}

// With saved progress Continue is named after the player, and New game asks before it replaces
// the progress: Escape keeps the menu, yes opens the chapter.
TEST_F(WalkthroughTest, ContinueNamesThePlayerAndNewGameAsksOverSavedProgress)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    // The pause's way back to the menu saves the progress.
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20)) << "no pause";
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }))
        << "no way back to the menu";
    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));

    ASSERT_TRUE(Shown("menu_continue"));
    EXPECT_EQ(LabelOf("menu_continue"), "Continue as Ada");
    Click(Find("menu_new_game"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") != nullptr; }, 20)) << "New game did not ask";
    EXPECT_EQ(GetGame(), nullptr);
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") == nullptr; }, 20));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(GetGame(), nullptr) << "the answer no started the chapter";
    EXPECT_NE(Find("menu_new_game"), nullptr);
    ASSERT_TRUE(NewGame());
}

// Leaving asks first, and only once however often it is asked: the menu's Leave opens the
// question and "No" keeps the menu; in play the window's close asks over the square, a second
// close adds no second question and Escape answers "No"; asked over the options dialog, "No" goes
// back to the options. "Yes" from the menu ends the program.
TEST_F(WalkthroughTest, LeavingAsksOnceAndNoOrEscapeGoBackToWhereThePlayerWas)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const auto modals = [] { return TWindowManager::Instance()->GetModals().size(); };
    const auto asked = [&] { return FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50); };
    const auto answered = [&] { return FramesUntil([&] { return Find("quit_yes") == nullptr; }, 50); };
    const auto escape = [&] {
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        Frame();
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
        Frame();
    };
    const size_t menuModals = modals();

    Click(Find("menu_quit"));
    ASSERT_TRUE(asked()) << "Leave asks nothing";
    auto* question = dynamic_cast<TText*>(Find("quitverify_question"));
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->GetText().CStr(), "Leave Wispvale?");
    for (const char* name : {"quit_yes", "quit_no", "quitverify_back"})
        EXPECT_TRUE(Find(name)->HasFlags(TWindow::kFlagVisible)) << name;
    EXPECT_EQ(modals(), menuModals + 1);
    Click(Find("quit_no"));
    ASSERT_TRUE(answered()) << "No leaves the question open";
    EXPECT_EQ(modals(), menuModals);
    ASSERT_NE(Find("menu_new_game"), nullptr);

    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    Send(WM_CLOSE);
    ASSERT_TRUE(asked()) << "the window's close asks nothing in play";
    // The question holds the play as the pause does.
    const double played = LuaNumber("GameTotalTime");
    Send(WM_CLOSE);
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(LuaNumber("GameTotalTime"), played) << "the game's time ran behind the question";
    EXPECT_EQ(modals(), menuModals + 1) << "a second close, a second question";
    escape();
    ASSERT_TRUE(answered()) << "Escape leaves the question open";
    EXPECT_EQ(modals(), menuModals);
    ASSERT_NE(GetGame(), nullptr) << "No keeps the game";
    // The square takes clicks again: the oil can goes into the bar.
    EXPECT_TRUE(TakeIntoTheBar("oilcan"));
    EXPECT_TRUE(CloseAndEnd());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    const size_t optionsModals = modals();
    Send(WM_CLOSE);
    ASSERT_TRUE(asked()) << "the close asks nothing over the options";
    EXPECT_EQ(modals(), optionsModals + 1);
    Click(Find("quit_no"));
    ASSERT_TRUE(answered());
    EXPECT_NE(Find("options"), nullptr) << "the options went with the question";
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }));

    Click(Find("menu_quit"));
    ASSERT_TRUE(asked());
    Click(Find("quit_yes"));
    EXPECT_TRUE(TheProgramEnds());
}

// The window's close during play keeps the progress: the oil can has lit the lantern, "Yes" saves
// and ends the program. A new run on the same profile offers Continue, which brings the square
// back as it was left: the spent can and the unlit lantern gone from it, the lit lantern in the
// bar, the lantern's task done, the chapter's flags and the cellar door as they were, and the
// signboard let down.
TEST_F(WalkthroughTest, TheWindowsCloseDuringPlayKeepsTheSquareThatContinueBringsBack)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "nothing saved yet";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    TGameInventory* inventory = TGameInventory::GetInstance();
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    PressAt(68, slotY);
    ASSERT_EQ(GetGame()->GetCapturedItem(), Find("oilcan"));
    PressAt(168, inventory->GetGlobalRect().top - 6);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory && !AsGameItem(lit)->GetMove().mActive; }));
    ASSERT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    const std::vector<std::string> tasks = TaskStack();
    ASSERT_EQ(tasks, (std::vector<std::string>{"taskwindow_cellar@0"}));
    const uint32_t door = AsGameItem(Find("cellardoor"))->GetState();

    ASSERT_TRUE(CloseAndEnd());
    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "the player has progress";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    Frame();

    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_NE(Find("lantern_lit"), nullptr);
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance());
    EXPECT_TRUE(Find("lantern_lit")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Find("oilcan"), nullptr) << "the spent can is back on the square";
    EXPECT_EQ(Find("lantern"), nullptr) << "the unlit lantern is back on the square";
    for (const char* gone : {"oilcan_removed", "lantern_removed"}) {
        ASSERT_NE(Find(gone), nullptr) << gone;
        EXPECT_FALSE(Find(gone)->HasFlags(TWindow::kFlagVisible)) << gone;
    }
    EXPECT_EQ(TaskStack(), tasks);
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    ASSERT_NE(AsGameItem(Find("cellardoor")), nullptr);
    EXPECT_EQ(AsGameItem(Find("cellardoor"))->GetState(), door);
    EXPECT_EQ(LuaString("ActiveGameScene"), "village");
    // The lantern burns: the signboard comes down again.
    auto* board = static_cast<TWindow3D*>(Find("signboard"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !board->IsRunning() && board->GetVertex(TWindow3D::kRD).y == 380.0f; }, 60))
        << "the signboard stays up over the lit lantern";
    EXPECT_TRUE(CloseAndEnd());
}

// A signal ends the program without asking and keeps the progress: the player, down in the cellar
// with the lit lantern in the bar, comes back there with Continue, and the way up finds the square
// as she left it. New game then starts the chapter afresh and the saved progress goes: the next
// run offers no Continue.
TEST_F(WalkthroughTest, ASignalKeepsTheProgressWithoutAskingAndNewGameStartsAfresh)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());

    ASSERT_EQ(std::raise(SIGTERM), 0);
    bool asked = false;
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        Advance(20);
        mClock->Advance(20);
        ended = Pump();
        asked = asked || Find("quit_yes") != nullptr;
        if (!ended)
            mApp->Tick();
    }
    EXPECT_TRUE(ended) << "the signal did not end the program";
    EXPECT_FALSE(asked) << "a signal asks";

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "the signal kept nothing";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar")->HasFlags(TWindow::kFlagVisible); }, 50))
        << "Continue is not in the cellar";
    EXPECT_EQ(LuaString("ActiveGameScene"), "Cellar");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_NE(Find("lantern_lit"), nullptr);
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance()) << "a second lantern";
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && Find("cellardoor") != nullptr; }, 50)) << "no way up";
    EXPECT_EQ(AsGameItem(Find("cellardoor"))->GetImagePath(), TString("images/chapter/items/cellardoor_open"));
    for (const char* gone : {"oilcan_removed", "lantern_removed"}) {
        ASSERT_NE(Find(gone), nullptr) << gone << ": the square was not kept";
        EXPECT_FALSE(Find(gone)->HasFlags(TWindow::kFlagVisible)) << gone;
    }
    ASSERT_TRUE(CloseAndEnd());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "");
    ASSERT_NE(Find("oilcan"), nullptr);
    EXPECT_EQ(RunLua("return GetItemParentName('oilcan')"), "village");
    EXPECT_TRUE(Find("oilcan")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(LuaString("ActiveGameScene"), "village");
    EXPECT_FALSE(Find("Cellar")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "nil");
    EXPECT_EQ(RunLua("return tostring(IsGameProgressSaved(false))"), "false") << "the old progress stays";

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible));
}

// Continue is offered to every player who has progress, each to her own: Ada keeps the oil can in
// the bar, Bram, a second player, starts afresh and keeps the lantern; either one, chosen in the
// player choice, continues with what she or he left.
TEST_F(WalkthroughTest, EveryPlayerWithProgressContinuesHisOwnGame)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(CloseAndEnd());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    ASSERT_TRUE(CreatePlayer("Bram"));
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "Bram has no progress";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "") << "Bram starts with Ada's bar";
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    ASSERT_TRUE(CloseAndEnd());

    struct Player {
        const char* mChoice; // the player choice's button, or null for the player of the last run
        const char* mBar;
        const char* mOnTheSquare;
    };
    for (const Player& player : {Player{nullptr, "lantern,", "oilcan"}, Player{"button0", "oilcan,", "lantern"}}) {
        SCOPED_TRACE(player.mBar);
        EndTheProgram();
        ASSERT_TRUE(StartToTheMenu(display));
        if (player.mChoice != nullptr) {
            Click(Find("changeplayer"));
            ASSERT_TRUE(FramesUntil([&] { return Find(player.mChoice) != nullptr; })) << "no player choice";
            Click(Find(player.mChoice));
            ASSERT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; })) << "no menu";
        }
        ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "no Continue";
        Click(Find("menu_continue"));
        ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
        Frame();
        EXPECT_EQ(RunLua("return GetInventoryItems()"), player.mBar);
        ASSERT_NE(Find(player.mOnTheSquare), nullptr);
        EXPECT_EQ(RunLua(std::string("return GetItemParentName('") + player.mOnTheSquare + "')"), "village");
        ASSERT_TRUE(CloseAndEnd());
    }
}

// Going down to the cellar leaves the square, and the progress is kept then: a program that ends
// down there without a word (killed, or its power gone) continues in the cellar, its search listed,
// with the lit lantern in the bar.
TEST_F(WalkthroughTest, LeavingTheSquareForTheCellarKeepsTheProgress)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "nothing kept on the way down";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar")->HasFlags(TWindow::kFlagVisible); }, 50))
        << "Continue is not in the cellar";
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(cellar->GetListCount(), 8);
    ASSERT_NE(cellar->GetHudText(0), nullptr);
    EXPECT_STRNE(cellar->GetHudText(0)->GetText().CStr(), "");
    EXPECT_TRUE(FramesUntil([&] { return !Shown("village"); }, 30)) << "the square shows with the cellar";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance());
}

// A find the player makes and leaves at once, while the item still flies to its entry, through
// the pause's save-and-menu: Continue shows it found, gone from the cellar and struck from the
// list, and the search goes on from there.
TEST_F(WalkthroughTest, AFindStillOnItsWayWhenThePlayerSavesAndLeavesIsKeptFound)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return cellar->IsPrepared(); }, 50));
    std::vector<std::string> inSight;
    for (int32_t i = 0; i < cellar->GetListCount(); ++i) {
        if (!cellar->GetListed(i)->HasState(itHidden))
            inSight.push_back(cellar->GetListed(i)->GetName().CStr());
    }
    ASSERT_GE(inSight.size(), 2u);
    const std::string first = inSight[0];
    const TPoint firstCentre = AsGameItem(Find(first.c_str()))->GetRectCenter();
    Click(Find(first.c_str()));
    Frame();
    ASSERT_EQ(cellar->GetFoundCount(), 0) << "the find ended before the player could leave";
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 10)) << "no pause dialog";
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; }, 50)) << "no main menu";

    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar") != nullptr && Find("Cellar")->HasFlags(TWindow::kFlagVisible); }, 50))
        << "Continue is not in the cellar";
    cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return cellar->IsPrepared(); }, 50));
    EXPECT_EQ(cellar->GetFoundCount(), 1) << "the find was lost with the save";
    const TWindow* item = Find(first.c_str());
    EXPECT_TRUE(item == nullptr || !item->HasFlags(TWindow::kFlagVisible)) << "the found item is back in the cellar";
    // The dark area the find lay in is lifted, though the find was still on its way.
    for (int32_t area = 0; area < 3; ++area) {
        if (!cellar->PolygonContains(area, firstCentre))
            continue;
        const auto* cover = dynamic_cast<const TGameItem*>(Find(("it_back_" + std::to_string(area + 1)).c_str()));
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(FramesUntil([&] { return !cover->HasFlags(TWindow::kFlagVisible) || cover->GetAlpha() <= 0.0f; }, 60))
            << "the dark area over the find came back";
    }
    bool struck = false;
    for (int32_t slot = 0; slot < TISpyWindow::kMaxListed; ++slot) {
        TText* text = cellar->GetHudText(slot);
        if (text != nullptr && text->GetTextGraphic() != nullptr && text->GetTextGraphic()->GetColor() == TISpyWindow::kFoundColor)
            struck = true;
    }
    EXPECT_TRUE(struck) << "no entry of the list is struck";

    // The search goes on: the next item in sight is found as ever.
    Click(Find(inSight[1].c_str()));
    EXPECT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == 2; }, 300));
}

// The pointer over the cellar door shows the door's tip beside it, drawn over the square, and
// leaving the door takes it away; the cobweb shows the use cursor, and a click brushes it away.
TEST_F(WalkthroughTest, TheDoorsTipShowsAtThePointerAndTheCobwebGoesWhenClicked)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const auto moveTo = [&](int x, int y) {
        PushMotion(x, y);
        Frame();
        Frame();
    };
    auto* tip = static_cast<TText*>(Find("Tip"));
    ASSERT_NE(tip, nullptr) << "the game window has no tip";
    ASSERT_TRUE(tip->IsKindOf(TText::GetClassId()));

    const TPoint door = CentreOf("cellardoor");
    moveTo(door.x, door.y);
    EXPECT_EQ(std::string(tip->GetText().CStr()), "The cellar door");
    const TRect at = tip->GetGlobalRect();
    EXPECT_GE(at.left, door.x) << "beside the pointer";
    EXPECT_LE(at.left, door.x + 40);
    EXPECT_GE(at.top, door.y);
    EXPECT_LE(at.top, door.y + 40);
    const std::vector<uint32_t> shown = Pixels(at);

    moveTo(600, 300);
    EXPECT_EQ(std::string(tip->GetText().CStr()), "") << "the tip stays after leaving the door";
    moveTo(600, 302);
    EXPECT_NE(Pixels(at), shown) << "the tip's text is not drawn";

    moveTo(door.x, door.y);
    EXPECT_EQ(std::string(tip->GetText().CStr()), "The cellar door") << "the tip does not come back";

    TGameItem* cobweb = AsGameItem(Find("cobweb"));
    ASSERT_NE(cobweb, nullptr);
    const TPoint web = CentreOf("cobweb");
    moveTo(web.x, web.y);
    EXPECT_TRUE(ShowsCursor("use", web));
    EXPECT_EQ(std::string(tip->GetText().CStr()), "") << "the cobweb has no tip";
    PushButton(SDL_BUTTON_LEFT, true, web.x, web.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, web.x, web.y);
    ASSERT_TRUE(FramesUntil([&] { return !cobweb->HasFlags(TWindow::kFlagVisible); }, 100))
        << "a click on the cobweb does nothing";
    moveTo(web.x + 1, web.y);
    EXPECT_FALSE(ShowsCursor("use", TPoint(web.x + 1, web.y))) << "the use cursor stays where the cobweb was";
    EXPECT_TRUE(ShowsCursor("cursor", TPoint(web.x + 1, web.y)));
}

// The chapter's opening as a player sees it: after New game the title card stands over the
// square and the welcome line is not there yet; once the opening's four seconds have passed the
// card has faded away, leaving the square behind it, and the welcome line has faded in.
TEST_F(WalkthroughTest, TheTitleCardFadesOutAndTheWelcomeLineFadesIn)
{
    // Pixels of the texts' warm light (1, 0.88, 0.62): neither the night square nor its
    // fireflies are that bright and that yellow.
    auto textPixels = [](const TRect& rect) {
        int count = 0;
        for (const uint32_t pixel : Pixels(rect)) {
            const int r = static_cast<int>((pixel >> 16) & 0xFF);
            const int g = static_cast<int>((pixel >> 8) & 0xFF);
            const int b = static_cast<int>(pixel & 0xFF);
            count += r >= 230 && g >= 195 && b >= 120 && b <= 190 ? 1 : 0;
        }
        return count;
    };
    const TRect card(212, 344, 812, 424);
    const TRect line(212, 32, 812, 72);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_GT(textPixels(card), 200) << "no title card";
    EXPECT_EQ(textPixels(line), 0) << "the welcome line before the card has gone";

    // When the opening is over the card is gone.
    TAniList& opening = GetGame()->GetGameThread()->GetGlobalAnis();
    ASSERT_TRUE(FramesUntil([&] { return opening.GetCount() == 0; }, 300)) << "the opening never ends";
    Frame();
    EXPECT_LT(textPixels(card), 10) << "the title card stays";
    EXPECT_GT(textPixels(line), 100) << "no welcome line";
}

// The square's hint follows the road: at the start it points at the oil can, not the well, and
// empties the meter along the button's foot; a second press while the meter fills again does
// nothing; once it is full (20 s of game time) the hint points at the lantern, the oil can's
// target.
TEST_F(WalkthroughTest, TheSquaresHintFollowsTheRoadAndRecharges)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();
    TWindow* button = Find("hint_button");
    ASSERT_NE(button, nullptr);
    const auto exactCentreOf = [&](const char* name) {
        const TRect rect = Find(name)->GetGlobalRect();
        return TVec2(static_cast<float>(rect.left + rect.right) * 0.5f, static_cast<float>(rect.top + rect.bottom) * 0.5f);
    };
    // A point of the meter's groove a third along, and whether it shows the lantern light.
    const TRect buttonRect = button->GetGlobalRect();
    const int meterX = buttonRect.left + 40;
    const int meterY = buttonRect.top + 30;
    const auto lit = [&] {
        const uint32_t pixel = BackBufferPixel(meterX, meterY);
        const int red = static_cast<int>((pixel >> 16) & 0xFF);
        const int blue = static_cast<int>(pixel & 0xFF);
        return red > 0xB0 && red - blue > 0x60;
    };
    EXPECT_TRUE(lit()) << "the ready button's meter is not full";

    Click(button);
    EXPECT_EQ(LuaString("HintTarget"), "oilcan");
    EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
    EXPECT_FLOAT_EQ(hint.GetTarget().x, exactCentreOf("oilcan").x);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, exactCentreOf("oilcan").y);
    Frame();
    EXPECT_FALSE(lit()) << "the hint did not empty the meter";
    ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 200)) << "the hint stays";

    // Pressed again at once: nothing flies and the recharge goes on.
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    float recharged = HintMeter();
    ASSERT_GT(recharged, 0.0f);
    Click(button);
    EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
    EXPECT_GE(HintMeter(), recharged) << "the press started the recharge again";
    EXPECT_FALSE(lit());

    // Past half the recharge the meter glows a third along; the button still waits.
    for (int i = 0; i < 100; ++i)
        Frame(100);
    EXPECT_TRUE(lit()) << "the meter did not fill";
    recharged = HintMeter();
    Click(button);
    EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
    EXPECT_GE(HintMeter(), recharged) << "the press started the recharge again";

    ASSERT_TRUE(UntilTheHintRecharges());
    Click(button);
    EXPECT_LT(HintMeter(), 0.01f) << "the hint did not empty the meter";
    EXPECT_EQ(LuaString("HintTarget"), "lantern");
    EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
    EXPECT_FLOAT_EQ(hint.GetTarget().x, exactCentreOf("lantern").x);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, exactCentreOf("lantern").y);
}

// The oil can is dragged out of the bar as a player drags: pressed in its slot, moved and let go
// over the target. Let go on the cellar door, it does not fit and the chapter says so; let go on
// the lantern, in its slot or still standing in the square, the lantern lights, its task is done
// and the Lamplighter is earned.
TEST_F(WalkthroughTest, TheOilCanDraggedOntoTheLanternInItsSlotLightsItAndAWrongDropIsAnswered)
{
    TGameScript display;
    const TAchievement* lamplighter = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "Lamplighter", lamplighter));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    for (const char* name : {"oilcan", "lantern"}) {
        PressAt(CentreOf(name).x, CentreOf(name).y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory && !AsGameItem(item)->GetMove().mActive; }))
            << name;
    }
    TGameItem* can = AsGameItem(Find("oilcan"));
    const TPoint canSlot = CentreOf("oilcan");
    auto* line = static_cast<TText*>(Find("welcome"));
    ASSERT_NE(line, nullptr);
    const std::string welcomeLine = line->GetText().CStr();

    // On the cellar door the can does not fit: the line says so for three seconds of game time and
    // the can stays in hand; a click on the bar's empty slot puts it back.
    Drag(canSlot, CentreOf("cellardoor"));
    EXPECT_STREQ(line->GetText().CStr(), "That does not go together.");
    for (int i = 0; i < 140; ++i)
        Frame();
    EXPECT_STREQ(line->GetText().CStr(), "That does not go together.") << "the line went before its time";
    EXPECT_TRUE(FramesUntil([&] { return welcomeLine == line->GetText().CStr(); }, 20))
        << "the wrong-use line stays: " << line->GetText().CStr();
    EXPECT_EQ(game->GetCapturedItem(), can);
    EXPECT_EQ(RunLua("return IsItemState('cellardoor', 0x20)"), "false");
    PressAt(canSlot.x + 200, canSlot.y);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == inventory && !can->GetMove().mActive; }));
    EXPECT_EQ(CentreOf("oilcan"), canSlot);
    EXPECT_FALSE(lamplighter->IsCompleted());

    // On the lantern's slot it lights the lantern.
    Drag(canSlot, CentreOf("lantern"));
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_FALSE(Find("lantern")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());

    EXPECT_TRUE(CloseAndEnd());
}

TEST_F(WalkthroughTest, TheOilCanDraggedOntoTheLanternStandingInTheSquareLightsIt)
{
    TGameScript display;
    const TAchievement* lamplighter = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "Lamplighter", lamplighter));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const TPoint canAtFirst = CentreOf("oilcan");
    PushMotion(canAtFirst.x, canAtFirst.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, canAtFirst.x, canAtFirst.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, canAtFirst.x, canAtFirst.y);
    Frame();
    TGameItem* can = AsGameItem(Find("oilcan"));
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == inventory && !can->GetMove().mActive; }));

    const TPoint from = CentreOf("oilcan");
    const TPoint to = CentreOf("lantern");
    PushMotion(from.x, from.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, from.x, from.y);
    Frame();
    ASSERT_EQ(game->GetCapturedItem(), can);
    for (int step = 1; step <= 4; ++step) {
        PushMotion(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        Frame();
    }
    PushButton(SDL_BUTTON_LEFT, false, to.x, to.y);
    Frame();
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    EXPECT_FALSE(Find("lantern")->HasFlags(TWindow::kFlagVisible)) << "the lit lantern takes its place";
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory; })) << "and flies into the bar";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_FALSE(can->HasFlags(TWindow::kFlagVisible)) << "the oil is spent";
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());

    EXPECT_TRUE(CloseAndEnd());
}

// The way down and back up: the lit lantern opens the cellar door, and the cellar's search shows
// alone with its list and the HUD; the square goes wholly, with its water, its lamp's flame and
// its moth, so the cellar's own picture shows where they were. An item found, the way back leads
// up to the square with the door standing open, and the door leads down again to the search as it
// was left.
TEST_F(WalkthroughTest, TheOpenedCellarDoorLeadsDownToTheCellarAloneAndItsWayBackUp)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(LuaString("SoundScene"), "cellar");
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    ASSERT_EQ(cellar->GetListCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        ASSERT_NE(cellar->GetHudText(i), nullptr) << i;
        EXPECT_STRNE(cellar->GetHudText(i)->GetText().CStr(), "") << i;
    }
    for (const char* hud : {"GameInventory", "hint_button", "menu_button", "sceneBackArea"})
        EXPECT_TRUE(Shown(hud)) << hud;
    EXPECT_EQ(LabelOf("sceneBackArea"), "Up to the square");

    // The cellar's picture (through the dark cover of its middle area where the flame burned).
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(Shown("village"));
    const struct {
        const char* mWhat;
        TProbe mProbe;
    } probes[] = {{"the well's water", {512, 530, 0xFF503E2A}}, {"the lamp's flame", {512, 425, 0xFF322A21}}};
    for (const auto& probe : probes)
        EXPECT_TRUE(ShowsColour(probe.mProbe.mX, probe.mProbe.mY, probe.mProbe.mColour)) << probe.mWhat;
    EXPECT_FALSE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260))) << "the square's signboard";

    TGameItem* first = cellar->GetListed(0);
    ASSERT_NE(first, nullptr);
    if (first->HasState(itHidden))
        first = cellar->GetListed(1);
    const std::string found = first->GetName().CStr();
    Click(first);
    ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == 1 && Shown("sceneBackArea"); }, 300));

    // Up: the square is back and the cellar gone; the door stands open.
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    EXPECT_EQ(LuaString("ActiveGameScene"), "village");
    EXPECT_EQ(LuaString("SoundScene"), "square");
    for (int i = 0; i < 20; ++i)
        Frame();
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    EXPECT_TRUE(FramesUntil([&] { return ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)); }, 100))
        << "the signboard is not down over the square";
    TGameItem* door = AsGameItem(Find("cellardoor"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetImagePath(), TString("images/chapter/items/cellardoor_open"));
    EXPECT_FALSE(Shown("cellardoor_rattle"));
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_TRUE(moth->IsSplineMoving()) << "the moth came back standing still";

    // Down again through the open door: the search goes on where it was left.
    Click(door);
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar") && cellar->IsPrepared(); }, 50)) << "the door leads nowhere";
    EXPECT_EQ(LuaString("ActiveGameScene"), "Cellar");
    EXPECT_EQ(cellar->GetFoundCount(), 1);
    TWindow* again = cellar->FindByName(found.c_str());
    EXPECT_TRUE(again == nullptr || !again->HasFlags(TWindow::kFlagVisible)) << found << " is back in the cellar";
}

// The well close-up is a picture of its own over the square: opened by the well, it hides the
// square's lit window, moon and cobbles behind the well's rim, and its Back button, like a click
// beside its items, closes it onto the square.
TEST_F(WalkthroughTest, TheWellCloseUpHasItsOwnBackdropAndABackButton)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    // The well's picture at the points of the square's probes.
    const TProbe wellProbes[] = {{47, 379, 0xFF2D2641}, {819, 109, 0xFF2B2732}, {200, 600, 0xFF413838}};
    const struct {
        const char* mWay;
        std::function<void()> mClose;
    } ways[] = {
        {"the Back button", [&] { Click(Find("wellcloseup_back")); }},
        {"a click beside its items", [&] { PressAt(100, 450); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mWay);
        PressAt(440, 490);
        ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";
        Frame();
        for (const TProbe& probe : wellProbes)
            EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
        EXPECT_TRUE(Shown("wellcloseup_back"));
        EXPECT_EQ(LabelOf("wellcloseup_back"), "Back");

        way.mClose();
        ASSERT_TRUE(FramesUntil([&] { return !closeup->HasFlags(TWindow::kFlagVisible); }, 30)) << "still open";
        EXPECT_EQ(GetActiveEnlarge(), nullptr);
        Frame();
        for (const TProbe& probe : kSquareProbes)
            EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    }
}

// The chapter's end: the chest skipped after its delay, the end card over the scene with the
// chapter's end, the time played on the game clock and the achievements earned; its button goes
// back to the menu with the progress saved, and Continue shows the same card again.
TEST_F(WalkthroughTest, TheChapterEndsWithItsCardAndContinueAfterTheEndShowsItAgain)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    ASSERT_TRUE(UntilTheChestsSkipIsLive());
    TLogCapture log;
    Click(Find("skip_ChestLock"));
    const double endedAt = LuaNumber("GameTotalTime");
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard") && AsBaseDialog(Find("endcard"))->GetAlpha() >= 1.0f; }, 150))
        << "no end card";
    // The game tells the chapter of the finished board; the chapter answers without an error.
    EXPECT_EQ(log.Matching("Lua error").size(), 0u) << (log.Lines().empty() ? "" : log.Lines().front());
    EXPECT_EQ(LabelOf("endcard_title"), "The end of Lantern Night");
    char played[32];
    std::snprintf(played, sizeof played, "Time played: %d:%02d", static_cast<int>(endedAt) / 60,
                  static_cast<int>(endedAt) % 60);
    EXPECT_EQ(LabelOf("endcard_time"), played);
    // The search was quick; the lantern is lit or not as the road down went.
    const bool lamplighter = RunLua("return Achievement_IsCompleted('Lamplighter')") == "true";
    EXPECT_EQ(LabelOf("endcard_achievements"),
              std::string("Achievements earned: ") + (lamplighter ? "Lamplighter, Quick eyes" : "Quick eyes"));
    // The card's night-blue panel shows over the cellar below its picture.
    EXPECT_TRUE(ShowsColour(300, 500, 0xFF0B0F20, 10));

    // Back to the menu, the progress saved: Continue brings the end card back with its time.
    const std::string time = LabelOf("endcard_time");
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_continue") != nullptr; }, 100))
        << "no menu with Continue";
    EXPECT_TRUE(Shown("menu_new_game"));
    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 100)) << "Continue after the end shows no card";
    EXPECT_EQ(LabelOf("endcard_time"), time);
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 100));
    // New game starts the chapter afresh, without the card.
    ASSERT_TRUE(NewGame());
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(Shown("endcard"));
    EXPECT_FALSE(Shown("ChestLock"));
}

// The chapter as one player plays it, by clicks, drags and keys alone: the first start names her,
// New game opens the square with its two tasks, she lights the lantern and the signboard comes
// down, returns to the menu with the progress saved and leaves the program. A new run continues
// where she left: she raises the well's bucket, goes down through the cellar door, finds the eight
// items, puts the chest's emblem together, and the end card gives her time and achievements; its
// button takes her back to the menu, where Continue still offers the ended chapter.
TEST_F(WalkthroughTest, TheChapterPlaysFromTheFirstStartToTheEndCard)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_FALSE(Shown("menu_continue")) << "nothing saved yet";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    // The square fades in once its pictures are in.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));

    // The oil can and the lantern into the bar, the can onto the lantern: it burns.
    ASSERT_TRUE(LightTheLantern());
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == TGameInventory::GetInstance(); }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_EQ(RunLua("return tostring(Achievement_IsCompleted('Lamplighter'))"), "true");
    EXPECT_TRUE(FramesUntil([&] { return Shown("achievement_notice") && LabelOf("achievement_notice_text") ==
                                                                            "Lamplighter: the lantern burns"; },
                            10))
        << "no notice of the achievement";
    ASSERT_TRUE(FramesUntil([&] { return ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)); }, 100))
        << "the signboard did not come down";

    // Back to the menu with the progress saved, and out of the program.
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    TBuffer saved;
    ASSERT_TRUE(TSettings::Instance()->LoadPropertyBlob(saved, "savecommon_se"));
    EXPECT_GT(saved.GetSize(), 0);
    ASSERT_TRUE(CloseAndEnd());
    EndTheProgram();

    // A new run: the menu knows her and Continue brings the square back as she left it.
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(Find("newname"), nullptr) << "the player was asked for again";
    ASSERT_TRUE(Shown("menu_continue"));
    EXPECT_EQ(LabelOf("menu_continue"), "Continue as Ada");
    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    lit = Find("lantern_lit");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->GetParent(), TGameInventory::GetInstance());
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_EQ(RunLua("return tostring(Achievement_IsCompleted('Lamplighter'))"), "true");

    // The well close-up: the loose gear onto its slot raises the bucket; Back leads to the square.
    Click(Find("it_well"));
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the well did not open";
    Frame();
    EXPECT_FALSE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260))) << "the signboard over the well";
    TGameWheels* winch = AsGameWheels(Find("Winch"));
    ASSERT_NE(winch, nullptr);
    Drag(CentreOf("it_wheel2"), winch->GetTarget(2));
    EXPECT_TRUE(winch->IsDone()) << "the gear did not take its slot";
    TGameItem* raised = AsGameItem(Find("wellbucket_up"));
    ASSERT_NE(raised, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return raised->GetAlpha() >= 1.0f; }, 60)) << "the bucket did not rise";
    Click(Find("wellcloseup_back"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("wellcloseup"); }, 30)) << "no way back from the well";

    // Down through the door with the lit lantern, and the search: eight items, the crate's too.
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    EXPECT_TRUE(FramesUntil([&] { return !Shown("village"); }, 20)) << "the square stays under the cellar";
    Frame();
    EXPECT_TRUE(ShowsColour(512, 425, 0xFF322A21)) << "the square's flame over the cellar";
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    ASSERT_TRUE(SearchTheCellar());
    EXPECT_EQ(RunLua("return tostring(Achievement_IsCompleted('QuickEyes'))"), "true");

    // The chest: each quarter of the emblem dragged onto its place in the recess.
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Shown("ChestLock"); }, 50));
    for (const char* name : {"emblem_1", "emblem_2", "emblem_3", "emblem_4"}) {
        TGameItem* piece = AsGameItem(Find(name));
        ASSERT_NE(piece, nullptr) << name;
        const TRect rect = piece->GetGlobalRect();
        const TPoint grab((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const TPoint home(grab.x - (piece->GetRect().left - piece->GetBasePosition().x),
                          grab.y - (piece->GetRect().top - piece->GetBasePosition().y));
        Drag(grab, home);
    }
    EXPECT_TRUE(board->IsDone()) << "the emblem is not whole";
    const int played = static_cast<int>(LuaNumber("GameTotalTime"));

    // The lid opens and the end card tells the time played and both achievements.
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard") && AsBaseDialog(Find("endcard"))->GetAlpha() >= 1.0f; }, 200))
        << "no end card";
    EXPECT_FLOAT_EQ(AsGameItem(Find("chestlid"))->GetAlpha(), 0.0f) << "the lid stayed shut";
    EXPECT_EQ(LabelOf("endcard_title"), "The end of Lantern Night");
    char time[32];
    std::snprintf(time, sizeof time, "Time played: %d:%02d", played / 60, played % 60);
    EXPECT_EQ(LabelOf("endcard_time"), time);
    EXPECT_EQ(LabelOf("endcard_achievements"), "Achievements earned: Lamplighter, Quick eyes");
    EXPECT_TRUE(ShowsColour(300, 500, 0xFF0B0F20, 10)) << "the card's panel";

    // Its button: the menu, where the ended chapter can be looked at again.
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 100))
        << "no way back to the menu";
    EXPECT_TRUE(Shown("menu_continue"));
    ASSERT_TRUE(CloseAndEnd());
}

// The menu's and the square's large pictures draw upright once the start screen's preload is over,
// whatever its atlas packed: a picture stored turned is drawn down its columns at every frame,
// several times a row's cost. The square's own pictures are not in the start screen's atlas.
TEST_F(WalkthroughTest, TheMenuAndTheSquareDrawTheirPicturesUpright)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    const auto upright = [](const char* name) -> ::testing::AssertionResult {
        const std::shared_ptr<TTexture> texture = TTexture::Find(name);
        if (texture == nullptr)
            return ::testing::AssertionFailure() << name << " is not loaded";
        if (texture->IsRotated())
            return ::testing::AssertionFailure() << name << " is stored turned";
        return ::testing::AssertionSuccess();
    };
    for (const char* name : {"images/menu/background", "images/menu/title", "images/menu/button_up", "images/menu/tip"})
        EXPECT_TRUE(upright(name));

    ASSERT_TRUE(NewGame());
    Frame();
    for (const char* name : {"images/chapter/square", "images/chapter/inventory/bar", "images/chapter/items/cellardoor",
                             "images/chapter/items/lantern"}) {
        EXPECT_TRUE(upright(name));
        EXPECT_EQ(dynamic_cast<TProxyTexture*>(TTexture::Find(name).get()), nullptr) << name << " is packed";
    }
    ASSERT_TRUE(CloseAndEnd());
}

// Once the start screen's preload is over, as in the program, the padlock shown about a click low
// on the square leaves the rows above its picture as they were, and one shown about a click high
// leaves the rows below it (its picture is 768 rows high).
TEST_F(WalkthroughTest, ThePadlockLeavesTheSquareAroundItsPictureAsItWas)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    ASSERT_TRUE(NewGame());
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    const auto clickAt = [this](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };
    struct TPadlockCase {
        const char* name;
        TPoint click;
        // Beyond the picture, clear of the drifting sky and of what moves on the square.
        TRect beyond;
    };
    const TPadlockCase cases[] = {
        {"a click low on the cobbles", {60, 740}, TRect(0, 200, 140, 350)},
        {"a click high on a house front", {300, 300}, TRect(0, 690, 380, 768)},
    };
    for (const TPadlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i)
            clickAt(c.click.x + 20 * (i % 2), c.click.y);
        ASSERT_FALSE(lock->IsShown());
        const std::vector<uint32_t> before = Pixels(c.beyond);
        clickAt(c.click.x, c.click.y);
        ASSERT_TRUE(lock->IsShown());
        EXPECT_TRUE(Pixels(c.beyond) == before) << "the padlock drew beyond its picture";
        ASSERT_TRUE(FramesUntil([&] { return !lock->IsShown(); }, 200));
    }
}

// Once the start screen's preload is over, as in the program, the sky shows nothing but the clouds
// over the square through a drift of more than their picture's width: every ten seconds the open
// sky left of the moon is the cloud picture, scrolled by the drift, over the square.
TEST_F(WalkthroughTest, TheCloudsDriftRoundWholeOverTheSquare)
{
    const auto load = [](const char* name, TDecodedImage& image) {
        return LoadPngImage(TString(("::" + std::string(WISP_SOURCE_DIR) + "/assets/" + name).c_str()), image);
    };
    TDecodedImage clouds;
    TDecodedImage square;
    ASSERT_TRUE(load("images/chapter/clouds.png", clouds));
    ASSERT_TRUE(load("images/chapter/square.png", square));
    ASSERT_EQ(clouds.mWidth, 1024);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    ASSERT_TRUE(NewGame());
    auto* sky = dynamic_cast<TSky*>(Find("sky"));
    ASSERT_NE(sky, nullptr);
    // Left of the greeting and above the inventory bar.
    const TRect open(0, 0, 420, 80);
    const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); };
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE(::testing::Message() << step * 10 << " s");
        for (int i = 0; i < 10; ++i)
            Frame(1000);
        // The clouds' texel under pixel x lies at x + offset x width, filtered with the next one.
        const double texel = static_cast<double>(sky->GetOffsetX()) * clouds.mWidth;
        const std::vector<uint32_t> shown = Pixels(open);
        int failures = 0;
        for (int y = open.top; y < open.bottom && failures < 3; ++y) {
            for (int x = open.left; x < open.right && failures < 3; ++x) {
                const double at = x + texel;
                const int32_t left = static_cast<int32_t>(std::floor(at));
                const auto weight = static_cast<int>(std::floor((at - left) * 128.0));
                const auto cloudAt = [&](int32_t column) {
                    const int32_t wrapped = (column % clouds.mWidth + clouds.mWidth) % clouds.mWidth;
                    return clouds.mPixels[static_cast<size_t>(y * clouds.mWidth + wrapped)];
                };
                const uint32_t c0 = cloudAt(left);
                const uint32_t c1 = cloudAt(left + 1);
                const uint32_t under = square.mPixels[static_cast<size_t>(y * square.mWidth + x)];
                const uint32_t actual = shown[static_cast<size_t>((y - open.top) * open.GetWidth() + x - open.left)];
                const int alpha = (channel(c0, 24) * (128 - weight) + channel(c1, 24) * weight) / 128;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int cloud = (channel(c0, shift) * (128 - weight) + channel(c1, shift) * weight) / 128;
                    const int expected = (cloud * alpha + channel(under, shift) * (255 - alpha)) / 255;
                    if (std::abs(channel(actual, shift) - expected) > 4) {
                        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << actual
                                      << ", not the clouds over the square";
                        ++failures;
                        break;
                    }
                }
            }
        }
    }
}

// The Lamplighter earned by play: the oil can dragged onto the lantern in the bar. Its notice shows
// over the square for a few seconds of game time, lets a click through to the square under it, and
// fades out. The menu's achievements dialog then lists it as earned for Ada, after a new program
// start too; Bram, a second player, has not earned it, and Ada, chosen again, has.
TEST_F(WalkthroughTest, TheLamplighterEarnedByPlayIsNoticedAndListedForItsPlayerOnly)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    EXPECT_FALSE(Shown("achievement_notice")) << "a notice before anything was earned";

    Drag(CentreOf("oilcan"), CentreOf("lantern"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("achievement_notice"); }, 5)) << "no notice";

    // One second in: the banner stands over the square with the notice's text.
    for (int i = 0; i < 50; ++i)
        Frame();
    auto* notice = dynamic_cast<TWindowRGBA*>(Find("achievement_notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FLOAT_EQ(notice->GetAlpha(), 1.0f);
    EXPECT_EQ(LabelOf("achievement_notice_title"), "Achievement earned");
    EXPECT_EQ(LabelOf("achievement_notice_text"), "Lamplighter: the lantern burns");
    const TRect banner = notice->GetGlobalRect();
    const int middle = (banner.top + banner.bottom) / 2;
    EXPECT_TRUE(ShowsColour(banner.left + 2, middle, 0xFFCC9E52, 24)) << "no brass frame";

    // A click on the banner is a click on the square: on empty ground there, it counts towards
    // the padlock as any click that nothing uses.
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    const int32_t clicks = lock->GetClickCount();
    PressAt(banner.right - 40, middle);
    EXPECT_EQ(lock->GetClickCount(), clicks + 1) << "the banner took the click";

    // Still there four seconds in, fading a little later, gone before six.
    for (int i = 0; i < 150; ++i)
        Frame();
    EXPECT_TRUE(Shown("achievement_notice")) << "the notice went too soon";
    ASSERT_TRUE(FramesUntil([&] { return notice->GetAlpha() < 1.0f; }, 40)) << "the notice does not fade";
    EXPECT_TRUE(Shown("achievement_notice"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("achievement_notice"); }, 60)) << "the notice stays";
    EXPECT_FALSE(ShowsColour(banner.left + 2, middle, 0xFFCC9E52, 24)) << "the banner is still drawn";

    // The achievements dialog's state line of the Lamplighter.
    const auto lamplighterState = [&]() -> std::string {
        Click(Find("menu_achievements"));
        if (!FramesUntil([&] { return Find("achievements_close") != nullptr; }, 20))
            return "no achievements dialog";
        std::string state = "no Lamplighter listed";
        for (int row = 1; Find(("achievement_text" + std::to_string(row)).c_str()) != nullptr; ++row) {
            if (LabelOf(("achievement_text" + std::to_string(row)).c_str()).find("Lamplighter") == 0)
                state = LabelOf(("achievement_state" + std::to_string(row)).c_str());
        }
        Click(Find("achievements_close"));
        if (!FramesUntil([&] { return Find("achievements_close") == nullptr; }, 20))
            return "the dialog stays";
        return state;
    };
    const auto choosePlayer = [&](const char* button) {
        Click(Find("changeplayer"));
        ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
        if (button == nullptr) {
            ASSERT_TRUE(CreatePlayer("Bram"));
            return;
        }
        Click(Find(button));
        ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "no menu";
    };

    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20)) << "no pause";
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_achievements") != nullptr; }))
        << "no way back to the menu";
    EXPECT_EQ(lamplighterState(), "Earned");

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Ada");
    EXPECT_EQ(lamplighterState(), "Earned") << "lost with the program's end";

    ASSERT_NO_FATAL_FAILURE(choosePlayer(nullptr));
    EXPECT_EQ(lamplighterState(), "Not earned yet") << "Bram has Ada's";
    ASSERT_NO_FATAL_FAILURE(choosePlayer("button0"));
    EXPECT_EQ(lamplighterState(), "Earned") << "Ada lost hers to Bram";
}

// The snapshot: F12 or the HUD's button puts a picture of the screen on the desktop, each beside
// the last under the next number, and the line under the title says where for a few seconds.
TEST_F(WalkthroughTest, F12AndTheSnapshotButtonPutAPictureOfTheScreenOnTheDesktop)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    TTempTree desktop;
    const TFileFolders folders = GetFileFolders();
    SetFileFolders(folders.mUser, folders.mCommon, TString(desktop.Root().string().c_str()), folders.mTemp,
                   folders.mDocuments);
    const std::string welcome = LabelOf("welcome");
    const struct {
        const char* mWay;
        std::function<void()> mTake;
        const char* mFile;
    } ways[] = {
        {"F12", [&] { PressKey(SDL_SCANCODE_F12, SDLK_F12); }, "screenshot_1.jpg"},
        {"the button", [&] { Click(Find("snapshot_button")); }, "screenshot_2.jpg"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mWay);
        const std::filesystem::path shot = desktop.Root() / way.mFile;
        way.mTake();
        TDecodedImage picture;
        ASSERT_TRUE(LoadJpegImage(TString(("::" + shot.string()).c_str()), picture)) << "no picture on the desktop";
        EXPECT_EQ(picture.mWidth, 1024);
        EXPECT_EQ(picture.mHeight, 768);
        EXPECT_EQ(LabelOf("welcome"), "The picture lies on your desktop.");
        EXPECT_TRUE(FramesUntil([&] { return LabelOf("welcome") == welcome; }, 200)) << "the line stays";
    }
    EXPECT_TRUE(std::filesystem::exists(desktop.Root() / ways[0].mFile)) << "the second snapshot replaced the first";
    SetFileFolders(folders.mUser, folders.mCommon, folders.mDesktop, folders.mTemp, folders.mDocuments);
}

// Every find in the cellar lights a ring over the item's list entry, also when the list's five
// effects come round again at the sixth find, and each ring goes out on its own. The found item's
// glitter goes out with the cellar when the player goes up at once: nothing of it shows over the
// square.
TEST_F(WalkthroughTest, EveryFindLightsARingThatGoesOutAndTheGlitterStaysBelow)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    const auto particles = [](TFxSprite* effect) {
        uint32_t count = effect->GetParticleSystem().GetParticleCount();
        const auto& children = effect->GetChildren();
        for (auto it = children.Begin(), end = children.End(); !it->Equals(*end); it->Next()) {
            if (auto* child = dynamic_cast<TFxSprite*>(it->Get()->get()))
                count += child->GetParticleSystem().GetParticleCount();
        }
        return count;
    };
    const auto ring = [&](int32_t index) -> TFxEmitter* {
        return AsFxEmitter(cellar->FindByName(("ISpyHUDFx_" + std::to_string(index + 1)).c_str()));
    };

    int32_t found = 0;
    for (int32_t i = 0; i < cellar->GetListCount() && found < 6; ++i) {
        TGameItem* item = cellar->GetListed(i);
        if (item->HasState(itHidden))
            continue;
        SCOPED_TRACE(item->GetName().CStr());
        TFxEmitter* effect = ring(found % 5);
        ASSERT_NE(effect, nullptr);
        Click(item);
        ++found;
        ASSERT_TRUE(FramesUntil([&] { return effect->GetEffect() != nullptr && particles(effect->GetEffect().get()) > 0; },
                                300))
            << "no ring at find " << found;
        ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == found && Shown("sceneBackArea"); }, 300));
        if (found == 6)
            break;
        for (int frame = 0; frame < 100; ++frame)
            Frame();
        EXPECT_FALSE(effect->IsActive()) << "the ring is kept lit";
        EXPECT_EQ(particles(effect->GetEffect().get()), 0u);
    }
    ASSERT_EQ(found, 6);

    // Up while the sixth item glitters: the glitter, drawn over every scene, goes out.
    ASSERT_NE(gGame->GetOpaqueFxItem(), nullptr);
    TFxSprite* glitter = gGame->GetOpaqueFx();
    ASSERT_NE(glitter, nullptr);
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    EXPECT_TRUE(FramesUntil([&] { return gGame->GetOpaqueFxItem() == nullptr && particles(glitter) == 0; }, 50))
        << "the glitter shows over the square";
}

// After a game the front end works as before it: back in the menu no empty tip stands over the
// title, and "Change player" lists only the real players, each with its delete button, without
// the first-start line, an error line or a tip; choosing a player takes her back to the menu.
TEST_F(WalkthroughTest, AfterAGameChangePlayerListsOnlyTheRealPlayersAndTheChoiceWorks)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    ASSERT_TRUE(CreatePlayer("Bram"));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; })) << "the square takes no clicks";
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    TLogCapture log;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(Shown("Tip")) << "a tip box stands over the menu";
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice after the game";
    Frame();
    for (int i = 0; i < 10; ++i) {
        const std::string row = std::to_string(i);
        EXPECT_EQ(Shown(("button" + row).c_str()), i < 2) << "row " << i;
        EXPECT_EQ(Shown(("delete" + row).c_str()), i < 2) << "delete button " << i;
    }
    EXPECT_EQ(LabelOf("button0"), "Ada");
    EXPECT_EQ(LabelOf("button1"), "Bram");
    EXPECT_FALSE(Shown("choose_empty")) << "the first start's line shows through";
    EXPECT_FALSE(Shown("choose_taken")) << "an error line without a name typed";
    EXPECT_FALSE(Shown("Tip")) << "an empty tip box";
    EXPECT_TRUE(Shown("choose_back"));
    EXPECT_TRUE(log.Matching("does nothing").empty()) << log.Matching("does nothing").front();

    Click(Find("button0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "the choice leads nowhere";
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Ada");
    EXPECT_NE(LabelOf("welcome").find("Ada"), std::string::npos) << LabelOf("welcome");
    EXPECT_FALSE(Shown("Tip"));
}

// Cancel and Escape put the mute switch back with the levels. On a desktop of the game's size the
// full screen box is locked: dimmed, a tip that says why at the pointer, and a click keeps it.
TEST_F(WalkthroughTest, OptionsCancelPutsTheMuteBackAndTheLockedFullScreenBoxSaysWhy)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const auto openOptions = [&] {
        Click(Find("menu_options"));
        return FramesUntil([&] { return Find("options") != nullptr; });
    };
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        ASSERT_TRUE(openOptions()) << "no options";
        Click(Find("mutebox"));
        ASSERT_EQ(RunLua("return GetPropertyInt('soundoff')"), "1") << "the click did not mute";
        if (byEscape)
            PressEscape();
        else
            Click(Find("options_cancel"));
        ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20)) << "the options stay";
        EXPECT_EQ(RunLua("return GetPropertyInt('soundoff')"), "0") << "the mute was kept";
    }
    ASSERT_TRUE(openOptions());
    Frame();
    EXPECT_FALSE(AsButton(Find("mutebox"))->IsOn());

    auto* box = dynamic_cast<TExButton*>(Find("fullscreen"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsOn());
    EXPECT_TRUE(box->IsLocked());
    const TPoint centre = CentreOf("fullscreen");
    PushMotion(centre.x, centre.y);
    Frame();
    Frame();
    // The dialog's own tip, above the menu's.
    TWindow* tip = Find("options")->FindByName("Tip");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->HasFlags(TWindow::kFlagVisible)) << "no tip over the locked box";
    EXPECT_EQ(std::string(static_cast<TText*>(tip->FindByName("label"))->GetText().CStr()),
              "Always full on a screen of the game's size");
    Click(box);
    EXPECT_TRUE(box->IsOn());
    EXPECT_TRUE(TApplication::Instance()->IsFullScreen());
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20));
}

// Where the desktop holds the game's window the full screen box is free, and Alt+Enter switches
// between window and full screen as the box does, the box and the stored choice following.
TEST_F(WalkthroughTest, AltEnterSwitchesFullScreenWhereTheDesktopHoldsTheWindow)
{
    SetScreen(1280, 1024, 1280, 1024);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_FALSE(TApplication::Instance()->IsFullScreen());
    const auto altEnter = [&] {
        PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_NUM | KMOD_LALT);
        Frame();
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_NUM | KMOD_LALT);
        Frame();
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_NUM | KMOD_LALT);
        Frame();
        PushKey(SDL_SCANCODE_LALT, SDLK_LALT, false, KMOD_NUM);
        Frame();
    };
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }));
    auto* box = dynamic_cast<TExButton*>(Find("fullscreen"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsLocked());
    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "to full screen" : "back to a window");
        altEnter();
        EXPECT_EQ(TApplication::Instance()->IsFullScreen(), fullScreen);
        EXPECT_EQ(box->IsOn(), fullScreen);
        EXPECT_EQ(RunLua("return tostring(IsFullScreen())"), fullScreen ? "true" : "false");
        ASSERT_NE(Find("options"), nullptr) << "Alt+Enter closed the options";
    }
}

// The end card's way back: Escape on the card takes it (no pause opens over it), and after its
// button the menu shows the pointer it shows before any game, not the hand the button had.
TEST_F(WalkthroughTest, TheEndCardGoesBackByEscapeAndLeavesNoHandInTheMenu)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    ASSERT_TRUE(UntilTheChestsSkipIsLive());
    Click(Find("skip_ChestLock"));
    const auto cardShown = [&] { return Shown("endcard") && AsBaseDialog(Find("endcard"))->GetAlpha() >= 1.0f; };
    ASSERT_TRUE(FramesUntil(cardShown, 150)) << "no end card";

    PressEscape();
    EXPECT_EQ(Find("pause_save_menu"), nullptr) << "Escape opened the pause over the end card";
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_continue") != nullptr; }, 100))
        << "Escape did not take the card's way back";

    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil(cardShown, 150)) << "Continue after the end shows no card";
    // The pointer crosses the cellar to the card's button, drawn by the game as its own picture.
    const TPoint crate = CentreOf("crate");
    PushMotion(crate.x, crate.y);
    Frame();
    Frame();
    const TPoint button = CentreOf("endcard_menu");
    PushMotion(button.x, button.y);
    Frame();
    Frame();
    TCustomCursor* cursor = TSettings::Instance()->GetCustomCursor();
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->GetSprite(), nullptr) << "the game draws no pointer of its own";
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 100));
    const TPoint menu(button.x + 3, button.y + 3);
    PushMotion(menu.x, menu.y);
    Frame();
    Frame();
    EXPECT_EQ(cursor->GetSprite(), nullptr) << "the game's pointer picture stays in the menu";
    for (const char* picture : {"hand", "cursor"})
        EXPECT_FALSE(ShowsCursor(picture, menu)) << "the game's " << picture << " shows in the menu";
}

// "Visit" in More games when nothing on the desktop can open the page: the game stays on screen
// and the page says so in a line; once a page opens the line goes.
TEST_F(WalkthroughTest, AVisitThatOpensNothingLeavesTheGameOnScreenAndSaysSo)
{
    bool opens = false;
    SetShellLauncher([&](const std::vector<std::string>&) { return opens; });
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(TApplication::Instance()->IsFullScreen()) << "a desktop of the game's size is filled";
    Click(Find("menu_more_games"));
    ASSERT_TRUE(FramesUntil([&] { return Find("xsell") != nullptr; })) << "no More games";
    Frame();
    EXPECT_FALSE(Shown("xsell_failed"));
    Click(Find("xsellbutton1"));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(IsIconic(mApp->GetWindow())) << "minimised for nothing";
    EXPECT_TRUE(Shown("xsell_failed")) << "no word of the failure";
    EXPECT_EQ(LabelOf("xsell_failed"), "No web browser could open the page.");
    opens = true;
    Click(Find("xsellbutton1"));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(Shown("xsell_failed"));
    EXPECT_TRUE(IsIconic(mApp->GetWindow())) << "the page opened behind the full-screen game";
    SetShellLauncher({});
}

// Every button of the menu has its tip at the pointer, and the square's items to take show their
// names from the strings, as the cellar door shows its own tip.
TEST_F(WalkthroughTest, EveryMenuButtonAndEachItemToTakeShowsItsTip)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(SaveAndReturnToTheMenu()); // Continue shows now
    const struct {
        const char* mButton;
        const char* mTip;
    } menu[] = {
        {"menu_continue", "Back where you left the chapter"},
        {"menu_new_game", "The chapter from its start"},
        {"menu_options", "Sound, screen and cursor"},
        {"menu_achievements", "What you have earned"},
        {"menu_more_games", "Other games to play"},
        {"menu_credits", "Who made this game"},
        {"changeplayer", "Play under another name"},
        {"menu_quit", "Close the game"},
    };
    for (const auto& entry : menu) {
        SCOPED_TRACE(entry.mButton);
        ASSERT_TRUE(Shown(entry.mButton));
        const TPoint centre = CentreOf(entry.mButton);
        PushMotion(centre.x, centre.y);
        Frame();
        Frame();
        ASSERT_TRUE(Shown("Tip")) << "no tip";
        EXPECT_EQ(std::string(static_cast<TText*>(Find("Tip")->FindByName("label"))->GetText().CStr()), entry.mTip);
        PushMotion(10, 10);
        Frame();
        Frame();
    }

    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; })) << "the square takes no clicks";
    const auto tipText = [&] {
        TWindow* tip = Find("Tip");
        return tip != nullptr && tip->IsKindOf(TText::GetClassId())
                   ? std::string(static_cast<TText*>(tip)->GetText().CStr())
                   : std::string("no tip window");
    };
    for (const auto& [item, name] : {std::pair{"oilcan", "Oil can"}, std::pair{"lantern", "Unlit lantern"},
                                     std::pair{"cellardoor", "The cellar door"}}) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(Shown(item));
        const TPoint centre = CentreOf(item);
        PushMotion(centre.x, centre.y);
        Frame();
        Frame();
        EXPECT_EQ(tipText(), name);
        PushMotion(600, 150);
        Frame();
        Frame();
        EXPECT_EQ(tipText(), "") << "the tip stays off the item";
    }
}

// The moth's path edited in developer mode keeps the moth flying: the shipped path is timed as the
// editor times it, a click on a point and a dragged point leave a path that ends, the moth flies
// on along it over the square, and what the item flies is the editor's timing of the new points.
TEST_F(WalkthroughTest, DeveloperModeEditsOfTheMothsPathKeepItFlying)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    ASSERT_TRUE(NewGame());
    TWindow* found = Find("SplineEditor");
    ASSERT_TRUE(found != nullptr && found->IsKindOf(TSplineEditor::GetClassId()));
    auto* editor = static_cast<TSplineEditor*>(found);
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    ASSERT_EQ(editor->GetItem(), moth);
    const auto timedAsTheEditorTimes = [&] {
        SplinePath timed = editor->GetPath();
        RecomputeSplineTiming(timed, editor->GetMeasureStep());
        bool same = timed.mMaxTime < kSplineInfiniteTime && moth->GetSplineDuration() == timed.mMaxTime &&
                    moth->GetAnchors().size() == timed.mBasePoints.size();
        for (size_t i = 0; same && i < timed.mBasePoints.size(); ++i)
            same = moth->GetAnchors()[i].mTime == timed.mBasePoints[i].mTime &&
                   moth->GetAnchors()[i].mSpeed == timed.mBasePoints[i].mSpeed;
        return same;
    };
    // Flying on: a second of frames takes it a second along, and within 3 s it is over the square.
    const auto fliesOn = [&] {
        const float before = moth->GetSplineTime();
        bool seen = false;
        for (int i = 0; i < 150; ++i) {
            Frame();
            seen = seen || (moth->GetX() > 0.0f && moth->GetX() < 1024.0f && moth->GetY() > 0.0f && moth->GetY() < 768.0f);
        }
        return moth->GetSplineTime() > before + 2.9f && seen;
    };
    // The shipped path, as the moth flies it, is what the editor computes.
    EXPECT_LT(editor->GetPath().mMaxTime, kSplineInfiniteTime);
    EXPECT_NEAR(moth->GetSplineDuration(), editor->GetPath().mMaxTime, 1e-4f);

    TypeInConsole("SetFocus('SplineEditor')");
    PressKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_TRUE(editor->IsActiveEditor());
    // One click on the third point selects it and retimes the path: the moth flies on.
    const SplineBasePoint third = editor->GetPath().mBasePoints.at(2);
    PressAt(third.mX, third.mY);
    EXPECT_EQ(editor->GetSelectedIndex(), 2);
    EXPECT_TRUE(timedAsTheEditorTimes()) << "a click left the moth a path without end";
    EXPECT_TRUE(fliesOn()) << "the moth stopped after a click on its path";
    // A point dragged away: the path is timed anew for its new shape.
    Drag(TPoint(third.mX, third.mY), TPoint(third.mX + 40, third.mY - 60));
    EXPECT_EQ(editor->GetPath().mBasePoints.at(2).mX, third.mX + 40);
    EXPECT_TRUE(timedAsTheEditorTimes()) << "the dragged path keeps its old timing";
    EXPECT_TRUE(fliesOn()) << "the moth stopped after a drag on its path";
    PressKey(SDL_SCANCODE_E, SDLK_e);
    EXPECT_FALSE(Shown("SplineEditor"));
}

// The well close-up once its winch is solved holds nothing more to do: the hint points at the way
// back to the square, and it flies there on the screen from the button.
TEST_F(WalkthroughTest, TheHintInTheSolvedWellPointsAtTheWayBack)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    PressAt(440, 490);
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";
    TGameWheels* winch = AsGameWheels(Find("Winch"));
    TGameItem* gear = AsGameItem(Find("it_wheel2"));
    ASSERT_TRUE(winch != nullptr && gear != nullptr);
    const TRect loose = gear->GetGlobalRect();
    Drag(TPoint((loose.left + loose.right) / 2, (loose.top + loose.bottom) / 2), winch->GetTarget(2));
    ASSERT_TRUE(winch->IsDone()) << "the winch is not solved";
    for (int i = 0; i < 40; ++i)
        Frame();

    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();
    ASSERT_TRUE(UntilTheHintRecharges());
    Click(Find("hint_button"));
    EXPECT_EQ(LuaString("HintTarget"), "wellcloseup_back");
    ASSERT_NE(hint.GetState(), THintAnimation::kIdle) << "no hint flies";
    const TRect back = Find("wellcloseup_back")->GetGlobalRect();
    EXPECT_FLOAT_EQ(hint.GetTarget().x, static_cast<float>(back.left + back.right) * 0.5f);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, static_cast<float>(back.top + back.bottom) * 0.5f);
    // Every frame of the flight in lies on the screen (it circles its target, then flies away).
    int frames = 0;
    while (hint.GetState() == THintAnimation::kFlyingIn && frames++ < 300) {
        const TVec2 at = hint.GetPosition();
        ASSERT_TRUE(at.x >= 0.0f && at.x < 1024.0f && at.y >= 0.0f && at.y < 768.0f)
            << "the hint flies off the screen at frame " << frames << ": " << at.x << ", " << at.y;
        Frame();
    }
    EXPECT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 300)) << "the hint stays";
}

// The window's close in play asks "Leave Wispvale?" over the same veil as the pause: the HUD along
// the foot of the screen darkens behind the question as it does behind the pause.
TEST_F(WalkthroughTest, TheHudDarkensBehindTheLeaveQuestionAsBehindThePause)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    PushMotion(600, 300);
    Frame();
    // Points on the HUD's buttons and their labels, and the bar at the top-left.
    const TPoint hud[] = {CentreOf("guide_button"), CentreOf("snapshot_button"), CentreOf("hint_button"),
                          CentreOf("menu_button"), TPoint(40, 100)};
    const auto hudPixels = [&] {
        std::vector<uint32_t> pixels;
        for (const TPoint& at : hud)
            pixels.push_back(BackBufferPixel(at.x, at.y));
        return pixels;
    };
    const std::vector<uint32_t> open = hudPixels();

    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 50)) << "no pause";
    Frame();
    const std::vector<uint32_t> paused = hudPixels();
    Click(Find("pause_resume"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 50));

    Send(WM_CLOSE);
    ASSERT_TRUE(FramesUntil([&] { return Find("quit_no") != nullptr; }, 50)) << "the close asks nothing";
    Frame();
    for (size_t i = 0; i < std::size(hud); ++i) {
        SCOPED_TRACE(testing::Message() << hud[i].x << ", " << hud[i].y);
        EXPECT_NE(open[i], paused[i]) << "the pause does not darken the HUD";
        EXPECT_TRUE(ShowsColour(hud[i].x, hud[i].y, paused[i], 6)) << "not darkened as behind the pause";
    }
    Click(Find("quit_no"));
    EXPECT_TRUE(FramesUntil([&] { return Find("quit_no") == nullptr; }, 50));
}

// A chest left open: after the search the chest's board is open with a quarter put home and its
// skip live. "Up to the square" takes the board, its lid and its skip windows with the cellar: the
// square shows without them. Down again, the search is still done (nothing listed, what was found
// still gone) and the chest opens again as it was left, the quarter still home and the skip live.
TEST_F(WalkthroughTest, AChestLeftOpenGoesWithTheCellarAndComesBackAsItWasLeft)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    const auto putHome = [&](const char* name) {
        TGameItem* piece = AsGameItem(Find(name));
        const TPoint off(piece->GetRect().left - piece->GetBasePosition().x,
                         piece->GetRect().top - piece->GetBasePosition().y);
        const TPoint from = CentreOf(name);
        Drag(from, TPoint(from.x - off.x, from.y - off.y));
        return piece->GetState() == 0;
    };
    // The cellar's items in sight, as the player leaves them.
    const auto inSight = [&] {
        std::string names;
        for (const char* name : {"bottle", "candle", "horseshoe", "spoon", "book", "cup", "bell", "coin", "ring"}) {
            const TWindow* item = cellar->FindByName(name);
            if (item != nullptr && item->HasFlags(TWindow::kFlagVisible))
                names += std::string(names.empty() ? "" : " ") + name;
        }
        return names;
    };
    ASSERT_TRUE(putHome("emblem_1"));
    ASSERT_TRUE(UntilTheChestsSkipIsLive());
    const std::string left = inSight();

    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    for (int i = 0; i < 30; ++i)
        Frame();
    for (const char* chest : {"ChestLock", "chestlid", "skip_ChestLock", "skip_dis_ChestLock", "skip_prog_ChestLock"})
        EXPECT_FALSE(Shown(chest)) << chest << " stays over the square";
    EXPECT_FALSE(ShowsPicture("images/chapter/chest/lid.png", TPoint(312, 234))) << "the lid is drawn over the square";
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));

    Click(Find("cellardoor"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar") && cellar->IsPrepared(); }, 50)) << "the door leads nowhere";
    EXPECT_EQ(cellar->GetFoundCount(), TISpyWindow::kFinishedCount) << "the finished search restarted";
    EXPECT_EQ(cellar->GetListCount(), 0);
    for (int32_t slot = 0; slot < TISpyWindow::kMaxListed; ++slot) {
        ASSERT_NE(cellar->GetHudText(slot), nullptr);
        EXPECT_STREQ(cellar->GetHudText(slot)->GetText().CStr(), "") << slot;
    }
    EXPECT_EQ(inSight(), left);
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Shown("ChestLock") && board->GetAlpha() >= 1.0f; }, 100))
        << "the chest did not open again";
    EXPECT_TRUE(Shown("chestlid"));
    TGameItem* placed = AsGameItem(Find("emblem_1"));
    EXPECT_EQ(placed->GetState(), 0u) << "the quarter put home came loose";
    EXPECT_EQ(TPoint(placed->GetRect().left, placed->GetRect().top), placed->GetBasePosition());
    EXPECT_FALSE(board->IsDone());
    // Its skip, live when the player left, is live again, and ends the chest.
    EXPECT_TRUE(FramesUntil([&] { return Find("skip_ChestLock")->IsActive() && !Shown("skip_dis_ChestLock"); }, 10))
        << "the skip's disabled look stands over the live skip";
    Click(Find("skip_ChestLock"));
    EXPECT_TRUE(board->IsDone());
    EXPECT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
}

// A game saved and left at the open chest (the pause's "Save and return to menu"): Continue shows
// the cellar as it was left, its search done and the chest open with its quarter home, and the
// chest plays on to the end card.
TEST_F(WalkthroughTest, AGameSavedAtTheOpenChestContinuesAtTheChestAsItWasLeft)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    const auto putHome = [&](const char* name) {
        TGameItem* piece = AsGameItem(Find(name));
        const TPoint off(piece->GetRect().left - piece->GetBasePosition().x,
                         piece->GetRect().top - piece->GetBasePosition().y);
        const TPoint from = CentreOf(name);
        Drag(from, TPoint(from.x - off.x, from.y - off.y));
        return piece->GetState() == 0;
    };
    ASSERT_TRUE(putHome("emblem_2"));
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    ASSERT_TRUE(ContinueTheGame());
    TISpyWindowBW* cellar = nullptr;
    ASSERT_TRUE(FramesUntil([&] {
        cellar = AsISpyWindowBW(Find("Cellar"));
        return cellar != nullptr && Shown("Cellar") && cellar->IsPrepared();
    }, 100)) << "Continue is not in the cellar";
    EXPECT_EQ(cellar->GetFoundCount(), TISpyWindow::kFinishedCount) << "the finished search restarted";
    EXPECT_EQ(cellar->GetListCount(), 0);
    for (const char* name : {"bottle", "candle", "horseshoe", "spoon", "book", "cup", "bell"}) {
        const TWindow* item = cellar->FindByName(name);
        EXPECT_TRUE(item == nullptr || !item->HasFlags(TWindow::kFlagVisible)) << name << " is back in the cellar";
    }
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Shown("ChestLock") && board->GetAlpha() >= 1.0f; }, 100))
        << "Continue shows no chest";
    EXPECT_TRUE(Shown("chestlid"));
    EXPECT_EQ(AsGameItem(Find("emblem_2"))->GetState(), 0u) << "the quarter put home came loose";
    EXPECT_FALSE(Shown("endcard"));

    for (const char* name : {"emblem_1", "emblem_3", "emblem_4"})
        ASSERT_TRUE(putHome(name)) << name;
    EXPECT_TRUE(board->IsDone());
    EXPECT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
}

// A chest quarter dragged off the board, from about (380, 300) to (200, 250), where the board
// would clip it away: it comes back to where it was taken, drawn there, and is taken again and put
// home.
TEST_F(WalkthroughTest, AChestQuarterDroppedOffTheBoardComesBackWithinReach)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    ASSERT_TRUE(SearchTheCellar());
    TGameItem* piece = AsGameItem(Find("emblem_3"));
    ASSERT_NE(piece, nullptr);
    const TRect taken = piece->GetGlobalRect();
    ASSERT_TRUE(taken.left <= 380 && 380 < taken.right && taken.top <= 300 && 300 < taken.bottom);

    Drag(TPoint(380, 300), TPoint(200, 250));
    EXPECT_EQ(piece->GetGlobalRect(), taken) << "the quarter stays off the board";
    EXPECT_TRUE(piece->HasState(itOnlyDrag));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(ShowsPicture("images/chapter/chest/emblem_3.png", TPoint(taken.left, taken.top)));

    const TPoint from = CentreOf("emblem_3");
    const TPoint off(piece->GetRect().left - piece->GetBasePosition().x,
                     piece->GetRect().top - piece->GetBasePosition().y);
    Drag(from, TPoint(from.x - off.x, from.y - off.y));
    EXPECT_EQ(piece->GetState(), 0u) << "the quarter taken again does not go home";
}
