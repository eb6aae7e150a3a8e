// The saver's identity, start entry and event hook.
#include "ScreenSaver/saverstartup.h"

#include <cstring>
#include <vector>

#include "ScreenSaver/saverdisplay.h"
#include "ScreenSaver/savergame.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "ScreenSaver/screensavermode.h"
#include "core/app/tapplication.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tconfigfile.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "game/app/gameidentity.h"
#include "game/app/gamemain.h"
#include "game/app/rungameapplication.h"
#include "game/base/tgametimer.h"
#include "game/core/tgame.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr const char* kPublisher = "Ashgrove";
constexpr const char* kGameName = "ScreenSaver";

void StepSaverDisplay(TGameMainContext&)
{
    ApplyDisplaySettings(*::TSettings::Create());
}

void StepSaverLua(TGameMainContext& context)
{
    RegisterScreenSaverLua(context.mScript, GetScreenSaverState());
}

void StepSaverWindowTypes(TGameMainContext&)
{
    if (TWindowManager* manager = TWindowManager::Instance())
        RegisterSaverWindowTypes(*manager);
}

// The game's steps with the saver's display in place of the player's stored one, the saver's
// window types over the game's and the Lua view of the mode after the achievements.
std::vector<TGameMainStep> SaverSteps()
{
    std::vector<TGameMainStep> steps;
    for (const TGameMainStep& step : GameMainSteps()) {
        if (std::strcmp(step.mName, kGameMainStepDisplay) == 0) {
            steps.push_back({"saverdisplay", &StepSaverDisplay});
            continue;
        }
        steps.push_back(step);
        if (std::strcmp(step.mName, kGameMainStepAchievements) == 0)
            steps.push_back({"saverlua", &StepSaverLua});
        if (std::strcmp(step.mName, kGameMainStepWindowTypes) == 0)
            steps.push_back({"saverwindowtypes", &StepSaverWindowTypes});
    }
    return steps;
}

// Activation as the saver has it: every game timer follows it; with a game and its sound
// controller, the scripts hear of it even when they define no Common_PauseGame (the error is
// logged by the script host).
void OnActiveChanged(bool active)
{
    PauseAllGameTimers(!active);
    if (gGame == nullptr || !TSoundContoller::Exists())
        return;
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    if (!active) {
        if (script != nullptr)
            script->DoLuaString("Common_PauseGame(true)");
        if (gGameClock)
            gGameClock->Pause();
        gGame->SetFrameDelta(0.0f);
        gGameActive = false;
        return;
    }
    gGameActive = true;
    // An open pause dialog keeps the game standing until it closes.
    if (!IsGameHeldByPause())
        gGame->SetGamePause(false);
    if (script != nullptr)
        script->DoLuaString("Common_PauseGame(false)");
}

// The full-screen saver ends at the user's first sign, without the quit question that keeps the
// configuration run's progress: it keeps the show's here, once its window is gone. A show that
// has not read its stored progress yet has none of its own to keep.
void ShutdownSaver()
{
    auto* game = dynamic_cast<Saver::TSaverGame*>(gGame);
    if (GetScreenSaverMode(GetScreenSaverState()) == kScreenSaverModeScreenSaver && game != nullptr &&
        game->HasReadProgress())
        game->SaveGameProgress();
    ShutdownGameSingletons();
}

// The saver's filter over every event, before the game's handling sees it.
bool SaverInputFilter(TInputEvent& event)
{
    return ScreenSaverInputFilter(event, GetScreenSaverState());
}

} // namespace

void SetGameIdentitySettings()
{
    // Its own publisher and name keep its log, preferences and saves apart from the game's.
    const TIdentityValue values[] = {
        {SettingKeys::kPublisher, kPublisher},
        {SettingKeys::kGameName, kGameName},
        {SettingKeys::kFullscreenHotkeyDisabled, "1"},
    };
    WriteIdentitySettings(values);
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int)
{
    LoadConfigFile();
    SetGameIdentitySettings();
    return RunGameApplication(commandLine, instance, SaverHooks());
}

bool GameMain(const char* commandLine)
{
    if (!ParseScreenSaverMode(GetScreenSaverState(), TString(commandLine != nullptr ? commandLine : "")))
        return false;
    const std::vector<TGameMainStep> steps = SaverSteps();
    return RunGameMainSteps(steps, commandLine);
}

bool OnSystemEvent(TInputEvent& event)
{
    return HandleSystemEvent(event, TSystemEventPolicy{&SaverInputFilter, &OnActiveChanged});
}

bool StartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox)
{
    const TApplication* application = TApplication::Instance();
    TScreenSaverState scratch;
    if (application == nullptr || !ParseScreenSaverMode(scratch, application->GetCommandLine(), false))
        return false;
    const TScreenSaverDisplay display = ReadScreenSaverDisplay(scratch.mMode, false);
    width = display.mWidth;
    height = display.mHeight;
    fullScreen = display.mFullScreen;
    letterbox = display.mLetterbox;
    return true;
}

TGameHooks SaverHooks()
{
    return TGameHooks{&GameMain, &OnSystemEvent, &ShutdownSaver, &StartDisplay};
}

} // namespace Saver
