// The game controller's side of the scene windows and dialogs: showing and hiding them with their
// content, the skip of a scene's mini-game, the scene-switch trigger map and the scene names.
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/foundation/tlog.h"
#include "game/core/notbuilt.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

constexpr float kItemShowSeconds = 0.25f;

TWindow* FindScreenWindow(const TString& name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    return screen != nullptr ? screen->FindByName(name) : nullptr;
}

} // namespace

void TGame::ShowWindow(TString name, bool show)
{
    TWindow* window = FindScreenWindow(name);
    if (window == nullptr)
        return;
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
                dialog->UnloadImages();
            }
        }
        return;
    }
    if (TGameItem* item = AsGameItem(window)) {
        item->FadeTo(show ? 1.0f : 0.0f, kItemShowSeconds);
        LogLine(TString::Format(
            "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is deprecated. Item name: %s", name));
        return;
    }
    window->ModifyFlags(kFlagVisible, show);
}

void TGame::LoadScene(TWindow* scene)
{
    if (scene == nullptr)
        return;
    if (mSavedScenes.count(scene->GetName()) != 0)
        LogNotBuiltOnce("TGame::LoadScene", "saved scene states are not applied");
    if (TImageWindow* image = AsImageWindow(scene))
        image->ApplyItemStates();
}

void TGame::SaveSceneAndCommon(TWindow* scene)
{
    if (scene != nullptr)
        LogNotBuiltOnce("TGame::SaveSceneAndCommon", "scene states are not saved");
}

void TGame::SkipGame(TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindScreenWindow(name)))
        scene->SkipGame();
}

bool TGame::GetSwitchScenesTriggerAvailibility(TString scene, TString trigger)
{
    const TImageWindow* window = AsImageWindow(FindScreenWindow(scene));
    return window != nullptr && window->GetLayerFlag(trigger);
}

void TGame::SetSwitchScenesTriggerAvailibility(TString scene, TString trigger, bool available)
{
    if (TImageWindow* window = AsImageWindow(FindScreenWindow(scene)))
        window->SetLayerFlag(trigger, available);
}

void TGame::AddSwitchScenesTriggerAvailibility(TString scene, TString trigger, bool available)
{
    if (TImageWindow* window = AsImageWindow(FindScreenWindow(scene)))
        window->AddLayerFlag(trigger, available);
}

void TGame::DisableRenderScene(TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindScreenWindow(name)))
        scene->SetRenderScene(false);
}

TString TGame::GetScenesNames()
{
    return TImageWindow::CollectSceneNames(FindScreenWindow("MainGameScene"));
}

void TGame::ShowSkipButton(TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindScreenWindow(name))) {
        scene->SetSkipHeldByScript(true);
        scene->ShowSkipButtons();
    }
}

void TGame::HideSkipButton(TString name)
{
    if (TImageWindow* scene = AsImageWindow(FindScreenWindow(name))) {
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
    if (TImageWindow* scene = AsImageWindow(FindScreenWindow(name))) {
        scene->SetSkipHeldByScript(!on);
        scene->EnableSkipButton(on);
    }
}
