// The scene rows: windows shown and hidden, scene content, trigger flags and skip windows.
#include "game/rows/scenerows.h"

#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tscript.h"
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

TWindow* FindScreenWindow(const TString& name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    return screen != nullptr ? screen->FindByName(name) : nullptr;
}

} // namespace

void RowShowWindow(TGame& game, TString name, bool show)
{
    TWindow* window = game.FindByName(name);
    if (window == nullptr)
        return;
    if (!show) {
        if (TModalWindow* modal = game.GetModal())
            modal->SetFocusWindow(&game);
    }
    gSparkleCountdown = kSparkleDelaySeconds;
    if (show)
        game.ClearTip();
    if (name != "GameInfo")
        game.HideHintFx();
    if (TBaseDialog* dialog = AsBaseDialog(window)) {
        const bool hasContent = !dialog->GetChildrenDescription().IsEmpty();
        if (show) {
            const bool wasShown = dialog->HasFlags(TWindow::kFlagVisible);
            if (hasContent) {
                // The frame on screen stays while the scene's pictures load; its fade waits.
                if (TWindowManager* manager = TWindowManager::Instance())
                    manager->HoldFrameWhileLoading(TWindowManager::kSwitchHoldMs);
                dialog->LoadImages();
                game.LoadScene(dialog);
                game.GetGameTimer().Restart();
            }
            // A dialog hidden with a fade was saved still shown and fading out: laid over a hidden
            // dialog, that record would make this showing none (its "OnShow" never runs).
            if (!wasShown) {
                dialog->StopFade();
                dialog->ModifyFlags(TWindow::kFlagVisible, false);
            }
            dialog->RunOnLoaded();
            dialog->ShowDialog(true);
        } else {
            dialog->ShowDialog(false);
            if (hasContent) {
                game.SaveSceneAndCommon(dialog);
                game.GetGameTimer().Restart();
                dialog->UnloadImages();
            }
        }
        return;
    }
    if (TISpyWindow* ispy = AsISpyWindow(window)) {
        if (show) {
            // A search scene's pictures load as a scene's do: behind the frame on screen.
            if (!ispy->IsPrepared()) {
                if (TWindowManager* manager = TWindowManager::Instance())
                    manager->HoldFrameWhileLoading(TWindowManager::kSwitchHoldMs);
            }
            ispy->PrepareScene();
            game.LoadScene(ispy);
            game.GetGameTimer().Restart();
            ispy->RunOnLoaded();
            ispy->SetVisible(true);
        } else {
            game.SaveSceneAndCommon(ispy);
            game.GetGameTimer().Restart();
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
    window->ModifyFlags(TWindow::kFlagVisible, show);
}

void RowSaveBeforeSwitchingScenes(TGame& game, TString name)
{
    TWindow* scene = game.FindByName(name);
    if (scene == nullptr)
        return;
    game.DetachAnimation();
    game.SaveSceneAndCommon(scene);
    // On the game clock, as Init set it up: the modal's clock would run the frame and the
    // pausable anis while the game is paused.
    if (TWindowAnim* animation = game.GetAnimation()) {
        if (gGameClock)
            animation->SetClock(gGameClock);
        animation->Start(TGame::kGameTaskPeriod);
    }
}

void RowLoadGameSceneChildren(TGame& game, TString name)
{
    if (name.IsEmpty())
        return;
    if (TImageWindow* scene = AsImageWindow(game.FindByName(name)))
        scene->LoadImages();
}

void RowRemoveGameSceneChildren(TGame& game, TString name)
{
    if (name.IsEmpty())
        return;
    if (TImageWindow* scene = AsImageWindow(game.FindByName(name)))
        scene->UnloadImages();
}

void RowRemoveSceneChildren(TGame&, TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindScreenWindow(name)))
        scene->UnloadImages();
}

bool RowGetSwitchScenesTriggerAvailibility(TGame& game, TString scene, TString trigger)
{
    const TImageWindow* window = AsImageWindow(game.FindByName(scene));
    return window != nullptr && window->GetLayerFlag(trigger);
}

void RowSetSwitchScenesTriggerAvailibility(TGame& game, TString scene, TString trigger, bool available)
{
    game.SetImageWindowTrigger(game.FindByName(scene), trigger, available);
}

void RowAddSwitchScenesTriggerAvailibility(TGame& game, TString scene, TString trigger, bool available)
{
    if (TImageWindow* window = AsImageWindow(game.FindByName(scene)))
        window->AddLayerFlag(trigger, available);
}

void RowDisableRenderScene(TGame& game, TString name)
{
    if (TImageWindow* scene = AsImageWindow(game.FindByName(name)))
        scene->SetRenderScene(false);
}

TString RowGetScenesNames(TGame&)
{
    // Without a main scene there are no scene names.
    TWindow* main = GetMainGameScene();
    return main != nullptr ? TImageWindow::CollectSceneNames(main) : TString();
}

// The skip functions reach every game dialog: a mini-game board shows its skip windows through
// them as a scene does.
void RowShowSkipButton(TGame& game, TString name)
{
    if (TBaseDialog* scene = AsBaseDialog(game.FindByName(name))) {
        scene->SetSkipHeldByScript(true);
        scene->ShowSkipButtons();
    }
}

void RowHideSkipButton(TGame& game, TString name)
{
    if (TBaseDialog* scene = AsBaseDialog(game.FindByName(name))) {
        scene->SetSkipHeldByScript(true);
        scene->HideSkipButtons();
    }
}

void RowRemoveSkipButton(TGame& game, TString name)
{
    RowHideSkipButton(game, name);
}

void RowEnableSkipButton(TGame& game, TString name, bool on)
{
    if (TBaseDialog* scene = AsBaseDialog(game.FindByName(name))) {
        scene->SetSkipHeldByScript(!on);
        scene->EnableSkipButton(on);
    }
}
