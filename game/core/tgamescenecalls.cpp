// The game controller's side of the scene windows and dialogs: showing and hiding them with their
// content, the switch between scenes, their content by name, the scene lists' frame pass, the skip
// of a scene's mini-game, the scene-switch trigger map and the scene names.
#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/script/tscript.h"
#include "core/gui/twindowanim.h"
#include "game/base/windowlookup.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

constexpr float kItemShowSeconds = 0.25f;
constexpr float kSparkleDelaySeconds = 15.0f;

} // namespace

void TGame::ShowWindow(TString name, bool show)
{
    TWindow* window = FindByName(name);
    if (window == nullptr)
        return;
    if (!show) {
        if (TModalWindow* modal = GetModal())
            modal->SetFocusWindow(this);
    }
    gSparkleCountdown = kSparkleDelaySeconds;
    if (show)
        ClearTip();
    if (name != "GameInfo")
        HideHintFx();
    if (TBaseDialog* dialog = AsBaseDialog(window)) {
        const bool hasContent = !dialog->GetChildrenDescription().IsEmpty();
        if (show) {
            if (hasContent) {
                dialog->LoadImages();
                LoadScene(dialog);
                mGameTimer.Restart();
            }
            dialog->RunOnLoaded();
            dialog->ShowDialog(true);
        } else {
            dialog->ShowDialog(false);
            if (hasContent) {
                SaveSceneAndCommon(dialog);
                mGameTimer.Restart();
                dialog->UnloadImages();
            }
        }
        return;
    }
    if (TISpyWindow* ispy = AsISpyWindow(window)) {
        if (show) {
            ispy->PrepareScene();
            LoadScene(ispy);
            mGameTimer.Restart();
            ispy->RunOnLoaded();
            ispy->SetVisible(true);
        } else {
            SaveSceneAndCommon(ispy);
            mGameTimer.Restart();
            ispy->ClearItems();
            ispy->SetVisible(false);
        }
        return;
    }
    if (AsGameItem(window) != nullptr || AsGameItemEx(window) != nullptr) {
        // Each item class's fade keeps its own hidden bit in step.
        AsWindowRGBA(window)->FadeTo(show ? 1.0f : 0.0f, kItemShowSeconds);
        LogLine(TString::Format(
            "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is deprecated. Item name: %s", name));
        return;
    }
    window->ModifyFlags(kFlagVisible, show);
}

void TGame::SaveBeforeSwitchingScenes(TString name)
{
    TWindow* scene = FindByName(name);
    if (scene == nullptr)
        return;
    DetachAnimation();
    SaveSceneAndCommon(scene);
    // On the game clock, as Init set it up: the modal's clock would run the frame and the
    // pausable anis while the game is paused.
    if (TWindowAnim* animation = GetAnimation()) {
        if (gGameClock)
            animation->SetClock(gGameClock);
        animation->Start(kGameTaskPeriod);
    }
}

void TGame::LoadGameSceneChildren(TString name)
{
    if (name.IsEmpty())
        return;
    if (TImageWindow* scene = AsImageWindow(FindByName(name)))
        scene->LoadImages();
}

void TGame::RemoveGameSceneChildren(TString name)
{
    if (name.IsEmpty())
        return;
    if (TImageWindow* scene = AsImageWindow(FindByName(name)))
        scene->UnloadImages();
}

void TGame::RemoveSceneChildren(TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindOnScreen(name)))
        scene->UnloadImages();
}

void TGame::ProcessSceneAnis(int pauseClass, float dt)
{
    TAniList* active = GetActiveSceneAniList();
    if (active != nullptr)
        active->Process(dt, pauseClass);
    // The main scene may be the active one: its anis step once per pass.
    TAniList* main = GetMainSceneAniList(this);
    if (main != nullptr && main != active)
        main->Process(dt, pauseClass);
}

bool TGame::SetLuaNumber(const TString& name, double value)
{
    if (mScript == nullptr)
        return false;
    mScript->SetGlobalNumber(name, value);
    return true;
}

void TGame::SetImageWindowTrigger(TWindow* window, const TString& trigger, bool available)
{
    if (TImageWindow* scene = AsImageWindow(window))
        scene->SetLayerFlag(trigger, available);
}

bool TGame::GetSwitchScenesTriggerAvailibility(TString scene, TString trigger)
{
    const TImageWindow* window = AsImageWindow(FindByName(scene));
    return window != nullptr && window->GetLayerFlag(trigger);
}

void TGame::SetSwitchScenesTriggerAvailibility(TString scene, TString trigger, bool available)
{
    SetImageWindowTrigger(FindByName(scene), trigger, available);
}

void TGame::AddSwitchScenesTriggerAvailibility(TString scene, TString trigger, bool available)
{
    if (TImageWindow* window = AsImageWindow(FindByName(scene)))
        window->AddLayerFlag(trigger, available);
}

void TGame::DisableRenderScene(TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindByName(name)))
        scene->SetRenderScene(false);
}

TString TGame::GetScenesNames()
{
    // Without a main scene there are no scene names.
    TWindow* main = GetMainGameScene();
    return main != nullptr ? TImageWindow::CollectSceneNames(main) : TString();
}

// The skip functions reach every game dialog: a mini-game board shows its skip windows through
// them as a scene does.
void TGame::ShowSkipButton(TString name)
{
    if (TBaseDialog* scene = AsBaseDialog(FindByName(name))) {
        scene->SetSkipHeldByScript(true);
        scene->ShowSkipButtons();
    }
}

void TGame::HideSkipButton(TString name)
{
    if (TBaseDialog* scene = AsBaseDialog(FindByName(name))) {
        scene->SetSkipHeldByScript(true);
        scene->HideSkipButtons();
    }
}

void TGame::RemoveSkipButton(TString name)
{
    HideSkipButton(name);
}

void TGame::EnableSkipButton(TString name, bool on)
{
    if (TBaseDialog* scene = AsBaseDialog(FindByName(name))) {
        scene->SetSkipHeldByScript(!on);
        scene->EnableSkipButton(on);
    }
}
