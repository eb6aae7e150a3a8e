// The saver's game window: its task, developer keys, ShowWindow, pause and asset map.
#include "ScreenSaver/savergame.h"

#include "ScreenSaver/saverluarows.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tkeycodes.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/media/tgamestate.h"
#include "core/media/tsound.h"
#include "core/script/tscript.h"
#include "game/base/gamecontext.h"
#include "game/base/toggleactivewindow.h"
#include "game/base/toolservices.h"
#include "game/base/windowlookup.h"
#include "game/core/gamescenes.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tscene3d.h"
#include "game/rows/tgamerows.h"
#include "game/scene/sceneanis.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr int8_t kKeyGraveAccent = '`';
constexpr int32_t kModifierCtrl = 2;
constexpr int32_t kModifierAlt = 4;

// Developer keys act only where the console would: with the setting cheatmode on.
bool SaverCheatsEnabled()
{
    return GetConfigValue(SettingKeys::kCheatMode, "0").ToInt() != 0;
}

// Switches the sparkles of scene items and the emitters of a subtree, children first.
class ShowSceneItemsSpider : public TWindowSpider {
public:
    explicit ShowSceneItemsSpider(bool active) : mActive(active) { }
    bool Visit(TWindow* window) override
    {
        window->WalkChildren(*this);
        if (TGameItem* item = AsGameItem(window)) {
            if (TFxSprite* sparkles = item->GetSparkleEffect())
                sparkles->SetActive(mActive);
        } else if (TFxEmitter* emitter = AsFxEmitter(window)) {
            if (mActive)
                emitter->Enable();
            else
                emitter->Disable();
        }
        return true;
    }

private:
    bool mActive;
};

} // namespace

bool TGameThread::Animate()
{
    mDelta = mTimer.GetElapsed();
    if (!gGameActive) {
        GetGame()->SetFrameDelta(0.0f);
        return true;
    }
    // Every action once, whatever its class (the scenes' lists step with the game window).
    GetGlobalAnis().Process(mDelta);
    GetGame()->CallGameProcess(mDelta);
    UpdateMasterVolumeFade(mDelta);
    TWindowManager::RequestRedraw();
    return true;
}

TSaverGame::TSaverGame()
{
    SetConfigValue("vsync", "1");
    // What the controller asks for it keeps: the map loads a name it does not hold yet.
    mAssetMap.SetAutoLoad(true);
}

TWindow* TSaverGame::Create()
{
    return new TSaverGame();
}

void TSaverGame::Init(TWindowStyle& style)
{
    ::TGame::Init(style);
    // The saver's save keys carry no edition.
    SetRunCE(false);
}

void TSaverGame::LoadScene(TWindow* scene)
{
    Saver::LoadScene(*this, scene);
}

void TSaverGame::SaveSceneAndCommon(TWindow* scene)
{
    mProgress.SaveSceneAndCommon(*this, scene);
}

void TSaverGame::SaveScene(TWindow* scene)
{
    Saver::SaveScene(*this, scene);
}

void TSaverGame::SaveCommon()
{
    mProgress.SaveCommon(*this);
}

bool TSaverGame::LoadCommon()
{
    mReadProgress = true;
    return mProgress.LoadCommon(*this);
}

bool TSaverGame::SaveGameProgress()
{
    return mProgress.SaveGameProgress(*this);
}

void TSaverGame::ResetGameProgress()
{
    mProgress.ResetGameProgress(*this);
}

std::span<const TGameLuaRow> TSaverGame::GetLuaRowRevisions() const
{
    return SaverLuaRowRevisions();
}

void TSaverGame::AppearItem(TString path, float seconds)
{
    TWindow* scope = ResolveItemScope(path);
    // The two records ShowItem (name, true) writes, where the game keeps one appear record.
    if (TImageWindow* scene = AsImageWindow(scope);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kShown, 0, true) &&
        scene->RecordItemState(path, TItemStateRecord::kState, static_cast<int32_t>(itHidden), false))
        return;
    FadeNamedWindows(scope != nullptr ? scope : this, path, seconds, 0.0f, 1);
}

// Keys (modifiers: shift 1, ctrl 2, alt 4), developer keys only with cheat mode:
//   Esc                 -> true
//   "C"                 -> the first 3D scene with an active parent takes the focus and
//                          toggles its editor; true
//   "E"                 -> the window "SplineEditor" toggles; true
//   grave + alt / ctrl  -> edit mode / debug text toggled; true
//   "H"                 -> Cheat_UnlockHint(), the scene's skip made available; then the arrows
//   Space, "S"          -> Cheat_SkipLevel(), the scene's skip pressed; then the arrows
//   arrows              -> in edit mode the captured item moves one pixel; false
bool TSaverGame::OnKeyDown(int8_t key, int32_t modifiers)
{
    if (key == kKeyEscape)
        return true;
    if (!SaverCheatsEnabled())
        return false;
    switch (key) {
    case 'C':
        ToggleSceneEditor();
        return true;
    case 'E':
        ToggleSplineEditor();
        return true;
    case kKeyGraveAccent:
        if (modifiers == kModifierAlt) {
            SetEditMode(!IsEditMode());
            return true;
        }
        if (modifiers == kModifierCtrl) {
            gDebugShowText = !gDebugShowText;
            return true;
        }
        break;
    case 'H':
        RunCheat("Cheat_UnlockHint()", false);
        break;
    case kKeySpace:
    case 'S':
        RunCheat("Cheat_SkipLevel();", true);
        break;
    default:
        break;
    }
    MoveCapturedItem(key);
    return false;
}

void TSaverGame::ToggleSceneEditor()
{
    Enum3DScenesSpider scenes;
    WalkChildren(scenes);
    for (int32_t i = 0; i < scenes.GetCount(); ++i) {
        TScene3D* scene = scenes.Get(i);
        if (scene->GetParent() == nullptr || !scene->GetParent()->IsActive())
            continue;
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->SetFocus(scene);
        scene->ToggleEditor();
        return;
    }
}

void TSaverGame::ToggleSplineEditor()
{
    if (auto* editor = dynamic_cast<TToggleActiveWindow*>(FindByName("SplineEditor")))
        editor->ToggleActive();
}

void TSaverGame::RunCheat(const char* text, bool press)
{
    if (TScript* script = GetScript())
        script->DoLuaString(text);
    if (TImageWindow* scene = AsImageWindow(GetActiveScene())) {
        if (press)
            scene->PressSkip();
        else
            scene->CompleteSkip();
    }
}

void TSaverGame::MoveCapturedItem(int8_t key)
{
    TWindow* captured = GetCapturedItem();
    if (!IsEditMode() || captured == nullptr)
        return;
    int32_t dx = 0;
    int32_t dy = 0;
    switch (key) {
    case kKeyUp:
        dy = -1;
        break;
    case kKeyDown:
        dy = 1;
        break;
    case kKeyLeft:
        dx = -1;
        break;
    case kKeyRight:
        dx = 1;
        break;
    default:
        return;
    }
    if (TGameItem* item = AsGameItem(captured))
        item->MoveBy(dx, dy);
    else
        captured->SetPosition(captured->GetRect().left + dx, captured->GetRect().top + dy);
}

bool TSaverGame::OnChar(const TString& character)
{
    if (character != "`" || !SaverCheatsEnabled())
        return false;
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->RunScriptWithParent(this, "DoModal('scripts/base/debug/console.lua')");
    return true;
}

void TSaverGame::SetGamePause(bool pause)
{
    if (pause) {
        ::TGame::SetGamePause(true);
        return;
    }
    TGameState* state = TGameState::Get();
    if (!gGameActive || (state != nullptr && state->GetState("kPause") == "1"))
        return;
    ::TGame::SetGamePause(false);
}

void TSaverGame::ShowWindow(const TString& name, bool show, const TString& luaText)
{
    TWindow* window = FindOnScreen(name);
    if (window == nullptr)
        return;
    if (!show) {
        if (TModalWindow* modal = GetModal())
            modal->SetFocusWindow(this);
    }
    gSparkleCountdown = kSparkleDelaySeconds;
    TImageWindow* image = AsImageWindow(window);
    TISpyWindow* ispy = AsISpyWindow(window);
    bool opensStraight = false;
    // A scene with content of its own (its picture and items, which LoadImages builds).
    if (image != nullptr && !image->GetChildrenDescription().IsEmpty()) {
        if (show) {
            // The run's first scene, when the run resumes (its progress holds saved scenes),
            // shows at once: a fade would show the game window's own picture through it.
            opensStraight = !mSceneShown && !GetProgressFields().mSavedScenes.empty();
            mSceneShown = true;
            image->LoadImages();
            mSceneSaves->LoadScene(*this, image);
            ResetTimer();
        } else {
            mSceneSaves->SaveSceneAndCommon(*this, image);
            ResetTimer();
            image->UnloadImages();
        }
    } else if (ispy != nullptr) {
        if (show) {
            ispy->PrepareScene();
            mSceneSaves->LoadScene(*this, ispy);
        } else {
            mSceneSaves->SaveSceneAndCommon(*this, ispy);
            ispy->ClearItems();
        }
        ResetTimer();
    }
    if (show)
        SetTip(TString(), GetTipColor());
    ShowSceneItemsSpider sparkles(show);
    sparkles.Visit(window);
    if (name == "GameInfo")
        HideHintFx();
    if (opensStraight) {
        image->FadeTo(1.0f, 0.0f);
    } else if (image != nullptr || AsGameJoinPieces(window) != nullptr) {
        AsBaseDialog(window)->ShowDialog(show);
    } else if (AsGameItem(window) != nullptr || AsGameItemEx(window) != nullptr) {
        if (show)
            AppearItem(name, kItemShowSeconds);
        else
            DisappearItem(name, kItemShowSeconds);
    } else if (ispy != nullptr) {
        ispy->SetVisible(show);
    } else {
        window->ModifyFlags(TWindow::kFlagVisible, show);
    }
    if (!luaText.IsEmpty()) {
        if (TScript* script = GetScript())
            script->DoLuaString(luaText);
    }
}

void TSaverGame::PurgeResources()
{
    mAssetMap.Clear();
}

void TSaverGame::ReleaseResources()
{
    ::RowReleaseResources(*this);
    mAssetMap.Clear();
}

std::shared_ptr<TSound> TSaverGame::GetControllerSound(const TString& name)
{
    return mAssetMap.GetSound(name);
}

// The rows bound by the saver's table: only its game window registers them.
void RowShowWindow(::TGame& game, TString name, bool show, TString luaText)
{
    static_cast<TSaverGame&>(game).ShowWindow(name, show, luaText);
}

void RowPurgeResources(::TGame& game)
{
    static_cast<TSaverGame&>(game).PurgeResources();
}

void RowReleaseResources(::TGame& game)
{
    static_cast<TSaverGame&>(game).ReleaseResources();
}

} // namespace Saver
