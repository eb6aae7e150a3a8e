// The game's start entry, its system-event hook, the play metrics of the start-up and the
// release of the game's singletons.
#include "game/app/gamemain.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/app/tplatform.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tloadingscreen.h"
#include "core/gui/tluaconsole.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tgamestate.h"
#include "core/render/trenderer.h"
#include "core/script/luautils.h"
#include "core/script/tluafunction.h"
#include "core/script/tstringtable.h"
#include "game/app/gamehooks.h"
#include "game/base/windowlookup.h"
#include "game/rows/gameglobals.h"
#include "game/base/gamemath.h"
#include "game/base/loadingscreen.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/minigames/minigameservices.h"
#include "game/minigames/tscene3d.h"
#include "game/minigames/tcellgrid.h"
#include "game/minigames/tfillablegrid.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/tsky.h"
#include "game/minigames/twater.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/itemstatenames.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/base/draw2d.h"
#include "game/ui/tachievements.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "game/ui/tcredits.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tfrontend.h"
#include "game/scene/tflashlight.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tgamefetchwindow.h"
#include "game/ui/tgameitem3d.h"
#include "game/ui/tlayerwindow.h"
#include "game/ui/tlockscreen.h"
#include "game/tools/tdebugwindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/tprogress.h"
#include "game/scene/trolloverwindow.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

constexpr const char* kLoadingScreenScript = "scripts/levels/loadscreen/ingame.lua";
constexpr const char* kMainLoopScript = "scripts/base/mainloop.lua";
constexpr const char* kQuitVerifyScript = "scripts/base/quitverify.lua";

// The window types of the game's floors, the developer tools' last.
constexpr TGameWindowType kGameWindowTypes[] = {
    {"GameWindow", &TGame::Create},
    {"MainMenu", &TMainMenu::Create},
    {"OptionsWindow", &TOptions::Create},
    {"ChoosePlayerWindow", &TChoosePlayer::Create},
    {"CreditsWindow", &TCredits::Create},
    {"RolloverWindow", &TRolloverWindow::Create},
    {"TheoraMovieWindow", &TTheoraMovieWindow::Create},
    {"Scene3D", &TScene3D::Create},
    {"GameItem", &TGameItem::Create},
    {"GameItemEx", &TGameItemEx::Create},
    {"FxEmitter", &TFxEmitter::Create},
    {"GameInventory", &TGameInventory::Create},
    {"GameJoinPieces", &TGameJoinPieces::Create},
    {"GameFetchWindow", &TGameFetchWindow::Create},
    {"GameWheels", &TGameWheels::Create},
    {"ISpyWindow", &TISpyWindow::Create},
    {"ISpyWindowBW", &TISpyWindowBW::Create},
    {"ImageWindow", &TImageWindow::Create},
    {"LayerWindow", &TLayerWindow::Create},
    {"PhysicsField", &TPhysicsField::Create},
    {"Button", &TExButton::Create},
    {"Text", &TExText::Create},
    {"FlashLight", &TFlashLight::Create},
    {"LockScreen", &TLockScreen::Create},
    {"Sky", &TSky::Create},
    {"Water", &TWater::Create},
    {"CellGrid", &TCellGrid::Create},
    {"FillableGrid", &TFillableGrid::Create},
    {"TaskListWindow", &TTaskListWindow::Create},
    {"TaskWindow", &TTaskWindow::Create},
    {"TextEdit", &TCustomTextEdit::Create},
    {"Window3D", &TWindow3D::Create},
    {"Progress", &TProgress::Create},
    {"GameItem3D", &TGameItem3D::Create},
    {"GamePause", &TGamePause::Create},
    {"DebugWindow", &TDebugWindow::Create},
    {"DebugSwitch", &TDebugSwitch::Create},
    {"Window3DEditor", &TWindow3DEditor::Create},
    {"SplineEditor", &TSplineEditor::Create},
};

// The option of ./run.sh --developer, as a word of the command line.
bool HasDeveloperOption(const char* commandLine)
{
    // Split at white space and compared as whole words, so "--developers" does not count. A null
    // command line is treated as an empty one.
    std::istringstream words(commandLine != nullptr ? commandLine : "");
    std::string word;
    while (words >> word) {
        if (word == "--developer")
            return true;
    }
    return false;
}

// The flavour is asked about each name, so a type it leaves out stays unknown to the window
// manager and the one table serves every flavour.
void RegisterGameWindowTypes(TWindowManager& manager)
{
    for (const TGameWindowType& type : kGameWindowTypes) {
        if (!TFlavour::Current().LeavesOutWindowType(type.mName))
            manager.RegisterWindowType(type.mName, type.mCreate);
    }
}

// Does nothing while there is no window manager or its quit link is not set; the link is tested
// because it may be empty.
void QuitProgram()
{
    if (TWindowManager* manager = TWindowManager::Instance(); manager != nullptr && manager->GetLinks().mQuit)
        manager->GetLinks().mQuit();
}

// The handler that HandleSystemEvent uses when the policy names none. The timers, the covered
// windows and the held item are dealt with even when no game is in play; the script's pause
// function and the game clock need both a game and its clock.
void OnActiveChanged(bool active)
{
    // An open pause dialog keeps the game's timers standing until it closes.
    PauseAllGameTimers(!active || IsGameHeldByPause());
    if (active)
        SuspendCoveredWindows();
    // The button held over the game may go up while another window has the pointer: the game
    // would never hear it.
    if (!active && gGame != nullptr)
        gGame->LetGoOfHeldItem();
    if (gGame == nullptr || !gGameClock)
        return;
    TWindowScript* script = WindowScript();
    // Looked up by name on each change. If the scripts do not define the function, callPauseGame
    // does nothing and the clock is still handled.
    std::unique_ptr<TLuaFunction> pauseGame = script != nullptr ? script->GetGlobalFunction("Common_PauseGame") : nullptr;
    const auto callPauseGame = [&](bool paused) {
        if (!pauseGame)
            return;
        lua_pushboolean(pauseGame->GetState(), paused ? 1 : 0);
        pauseGame->Call(1, 0);
    };
    if (!active) {
        // The order is mirrored between the branches: on leaving, the script hears of the pause
        // before the clock stops; on return, the clock is resumed, unless a pause dialog holds it,
        // before the script is told.
        callPauseGame(true);
        gGameClock->Pause();
        // Tested again because the script function just called may have ended the game.
        if (gGame != nullptr)
            gGame->SetFrameDelta(0.0f);
        gGameActive = false;
    } else {
        gGameActive = true;
        if (gGame != nullptr) {
            // The timer starts afresh and the frame delta is set to 0, so that the time spent away
            // does not reach the game as one huge step.
            gGame->GetGameTimer().Restart();
            gGame->SetFrameDelta(0.0f);
        }
        // An open pause dialog keeps the game standing until it closes.
        if (!IsGameHeldByPause())
            gGameClock->Resume();
        // Called even while a pause dialog still holds the clock: the script is told about the
        // window's state, not the clock's.
        callPauseGame(false);
    }
}

// The steps of the start entry, in order.

void StepDeveloperMode(TGameMainContext& context)
{
    // After the start-up's cheat-mode test, which no cheat code passes here (no computer id).
    if (HasDeveloperOption(context.mCommandLine)) {
        SetConfigValue(SettingKeys::kCheatMode, "1");
        LogLine("[GameMain] Developer mode: cheat mode is on for this run.");
    }
}

void StepSoundController(TGameMainContext&)
{
    TSoundContoller::Instance();
}

void StepMathLibrary(TGameMainContext& context)
{
    // There may be no window script; the step then does nothing and the start-up goes on.
    if (context.mScript == nullptr)
        return;
    lua_State* L = context.mScript->GetLuaState();
    // In Lua 5.1 a library opener has to be called through Lua, with the library's name as its
    // argument, and not directly from C. It sets the global table itself, so no result is asked
    // for. lua_call is unprotected: an error here would reach Lua's panic function.
    lua_pushcfunction(L, luaopen_math);
    lua_pushstring(L, LUA_MATHLIBNAME);
    lua_call(L, 1, 0);
}

// Seeded from the program's wall clock, which differs from run to run (and which a program whose
// clocks are moved by hand fixes, so that its play repeats).
void StepRandomSeed(TGameMainContext&)
{
    SeedGameRand(static_cast<uint32_t>(TPlatform::GetTime()));
}

void StepRendererOptions(TGameMainContext&)
{
    // The renderer has to exist before this step runs.
    for (const char* option : {"mac_use_hw_cursors", "new_subtractive", "new_render_blend"})
        TRenderer::Instance()->SetOption(option, "1");
}

void StepWindowTitle(TGameMainContext&)
{
    // Runs long before StepStringTables, so the title's label has to be in a table that is loaded
    // by now. Without a platform or its tables, the setting keeps its earlier value.
    if (TPlatform* platform = TPlatform::Instance(); platform != nullptr && platform->GetStringTables() != nullptr)
        SetConfigValue("windowtitle", platform->GetStringTables()->GetText(TFlavour::Current().GetTitleLabel()));
}

void StepMetrics(TGameMainContext&)
{
    StartMetricsSession();
}

void StepDisplay(TGameMainContext&)
{
    // Creates the settings object that HandleSystemEvent later tells about full-screen changes and
    // ShutdownGameSingletons destroys.
    TSettings::Create()->ApplyDisplaySettings();
}

void StepWindowTypes(TGameMainContext&)
{
    // Must come before the steps that run content scripts, which can create windows of these types
    // only once the names are registered.
    if (TWindowManager* manager = TWindowManager::Instance())
        RegisterGameWindowTypes(*manager);
}

void StepLuaTables(TGameMainContext& context)
{
    if (context.mScript == nullptr)
        return;
    // These write into the script's Lua state, so they too have to be done before the loading
    // screen and main loop scripts run.
    RegisterLuaUtilsMetatables(context.mScript->GetLuaState());
    RegisterItemStateNames(context.mScript->GetLuaState());
    RegisterUpdateItemCenter(context.mScript);
}

void StepEmitters(TGameMainContext& context)
{
    RegisterEmitterFxLua(context.mScript);
}

void StepISpy(TGameMainContext&)
{
    TISpyWindow::RegisterLua();
}

void StepGlobalFunctions(TGameMainContext&)
{
    RegisterGameGlobalFunctions();
}

void StepBox2d(TGameMainContext&)
{
    RegisterBox2dLua();
}

void StepTasks(TGameMainContext&)
{
    TGameTaskManager::Instance();
}

void StepAchievements(TGameMainContext& context)
{
    RegisterAchievementsLua(context.mScript, TAchievementsManager::Instance());
}

void StepReady(TGameMainContext&)
{
    // Said before the first content script runs: a script that never returns still leaves it.
    LogLine("[GameMain] The game's services, Lua functions and window types are in place.");
}

void StepLoadingScreen(TGameMainContext&)
{
    TLoadingScreen::RunScriptFile(GetLoadingScreen(), kLoadingScreenScript);
}

void StepStringTables(TGameMainContext&)
{
    LoadAllStringTables();
}

void StepMainLoop(TGameMainContext& context)
{
    // A main loop that does not run is only logged: the console still opens afterwards and
    // GameMain still returns true.
    if (context.mScript != nullptr && !context.mScript->RunScriptFile(kMainLoopScript))
        LogLine(TString::Format("[GameMain] The script \"%s\" did not run.", kMainLoopScript));
}

void StepConsole(TGameMainContext&)
{
    TLuaConsole::Instance().Open();
}

void StepHooks(TGameMainContext&)
{
    InstallGameHooks();
}

// The order matters. The hooks come first, before any step can need one; the Lua libraries,
// functions and window types come before "loadingscreen" and "mainloop", the steps that run script
// files. A step that prepares something for scripts belongs above "ready".
constexpr TGameMainStep kGameMainSteps[] = {
    {"hooks", &StepHooks},
    {kGameMainStepDeveloperMode, &StepDeveloperMode},
    {"soundcontroller", &StepSoundController},
    {"mathlibrary", &StepMathLibrary},
    {"randomseed", &StepRandomSeed},
    {"rendereroptions", &StepRendererOptions},
    {"windowtitle", &StepWindowTitle},
    {"metrics", &StepMetrics},
    {kGameMainStepDisplay, &StepDisplay},
    {kGameMainStepWindowTypes, &StepWindowTypes},
    {"luatables", &StepLuaTables},
    {"emitters", &StepEmitters},
    {"ispy", &StepISpy},
    {"globalfunctions", &StepGlobalFunctions},
    {"box2d", &StepBox2d},
    {"tasks", &StepTasks},
    {kGameMainStepAchievements, &StepAchievements},
    {"ready", &StepReady},
    {"loadingscreen", &StepLoadingScreen},
    {"stringtables", &StepStringTables},
    {"mainloop", &StepMainLoop},
    {"console", &StepConsole},
};

} // namespace

std::span<const TGameWindowType> GameWindowTypes()
{
    // The array is static, so the span stays valid for the whole run of the program.
    return kGameWindowTypes;
}

bool GameMain(const char* commandLine)
{
    return RunGameMainSteps(kGameMainSteps, commandLine);
}

std::span<const TGameMainStep> GameMainSteps()
{
    return kGameMainSteps;
}

// Runs whatever table it is given, from first to last; GameMain passes the game's own. A step
// returns nothing, so it cannot stop the ones after it, and the result is true in every case.
bool RunGameMainSteps(std::span<const TGameMainStep> steps, const char* commandLine)
{
    TGameMainContext context;
    // Null becomes an empty text, so no step is handed a null command line by this function.
    context.mCommandLine = commandLine != nullptr ? commandLine : "";
    for (const TGameMainStep& step : steps) {
        // The window script as it stands before each step: a step may be the one that made it.
        context.mScript = WindowScript();
        step.mRun(context);
    }
    return true;
}

bool StartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox)
{
    // The window the program opens with; the player profiles then apply the stored display.
    width = kDesignWidth;
    height = kDesignHeight;
    fullScreen = false;
    letterbox = true;
    return true;
}

bool OnSystemEvent(TInputEvent& event)
{
    // An empty policy means no filter and the OnActiveChanged handler above.
    return HandleSystemEvent(event, TSystemEventPolicy{});
}

// Passes an event through a fixed chain: the policy's filter, the game's cursor, the quit
// question, the full-screen notice, the console, the active change and at last the windows. False
// comes back only when the filter turns the event down; nothing has been touched by then.
bool HandleSystemEvent(TInputEvent& event, const TSystemEventPolicy& policy)
{
    if (policy.mFilter != nullptr && !policy.mFilter(event))
        return false;
    if (gGame != nullptr)
        gGame->UpdateCursor(false);
    // The event is not used up here: after VerifyQuit a close request still goes on to the console
    // and the windows.
    if (event.mKind == kEventCloseRequest)
        VerifyQuit(event);
    // A code other than 0 means that full screen is now on.
    if (event.mKind == kEventFullScreenChanged) {
        if (TSettings* profiles = TSettings::Instance())
            profiles->OnFullScreenChanged(event.mCode != 0);
    }
    // An event the console takes ends here, so neither the active-change handler nor the windows
    // see it. The close and full-screen cases stand above this test and are handled even while the
    // console takes events.
    if (TLuaConsole::Instance().HandleKey(event))
        return true;
    // Done before the windows hear of the event, so the timers and the game clock are already
    // stopped or running again when they do.
    if (event.mKind == kEventActiveChanged)
        (policy.mOnActiveChanged != nullptr ? policy.mOnActiveChanged : &OnActiveChanged)(event.mCode != 0);
    if (TWindowManager* windowManager = TWindowManager::Instance())
        windowManager->HandleEvent(event);
    return true;
}

// The scripts decide whether a close request quits; without a script that can ask, the game
// quits rather than trap the player. A signal, or another program destroying the window, asks
// nobody: the progress of a game in play is kept, then the game quits.
void VerifyQuit(const TInputEvent& event)
{
    // 0 is an ordinary close request. Any other code is kCloseWindowDestroyed or the number of a
    // signal, and for those no script is asked.
    if (event.mCode != 0) {
        const TString cause = event.mCode == kCloseWindowDestroyed
                                  ? TString("its window destroyed by another program")
                                  : TString::Format("signal %d", event.mCode);
        LogLine(TString::Format("[OnSystemEvent] Closed by %s: the game quits without asking.", cause.CStr()));
        // Has to come before QuitProgram, while the game is still there to be saved.
        if (gGame != nullptr)
            gGame->SaveGameProgress();
        QuitProgram();
        return;
    }
    TWindowScript* script = WindowScript();
    // If the script ran, nothing more happens here: whether and when to quit is then up to the
    // script.
    if (script == nullptr || !script->RunScriptFile(kQuitVerifyScript)) {
        LogLine(TString::Format("[OnSystemEvent] \"%s\" did not run: the game quits.", kQuitVerifyScript));
        QuitProgram();
    }
}

// Sends a fixed list of entries to the game state and does nothing when there is none.
void StartMetricsSession()
{
    TGameState* state = TGameState::Get();
    if (state == nullptr)
        return;
    // Set before the "add-timer" row below, which refers to this entry by name.
    state->SetState("SessionTime", 1);
    // The order of the rows matters: begin- and end- rows pair up around the rows between them, as
    // with "begin-elapsed(15)" and "end-elapsed(15)". Several rows share the key "add-state", so
    // the list cannot be sorted or turned into a map without losing entries. The version is an
    // empty text if the setting is missing.
    const struct {
        const char* mKey;
        TString mValue;
    } calls[] = {
        {"begin-session", "SessionData"},
        {"add-value", GetConfigValue("version", TString())},
        {"add-timer", "SessionTime"},
        {"add-state", "LastGameHiScore"},
        {"add-state", "HighestSwarmLevel"},
        {"end-session", "SessionData"},
        {"begin-elapsed(15)", "Progress-15"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(15)", "Progress-15"},
        {"begin-elapsed(30)", "Progress-30"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(30)", "Progress-30"},
        {"begin-elapsed(45)", "Progress-45"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(45)", "Progress-45"},
        {"begin-elapsed(59)", "Progress-59"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(59)", "Progress-59"},
    };
    for (const auto& call : calls)
        state->SetState(call.mKey, call.mValue);
}

// To be called while the engine's font layer still stands. Afterwards TSettings::Instance() may
// give null, which HandleSystemEvent allows for.
void ShutdownGameSingletons()
{
    ReleaseLoadingScreen();
    // Sounds are stopped while the settings object still exists; it is destroyed on the next line.
    TSoundContoller::StopAll();
    TSettings::Destroy();
    // Its text graphic holds fonts, which must go before the engine's font layer.
    ShutdownDraw2D();
    // The run is over: a start in the same process counts from the beginning.
    gSparkleCountdown = kFirstSparkleSeconds;
}
