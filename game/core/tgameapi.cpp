// The game window's Init and the registration of the game's Lua functions.
#include <map>

#include "core/foundation/tclock.h"
#include "core/foundation/tlog.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/core/guidebook.h"
#include "game/core/item3drows.h"
#include "game/core/notbuilt.h"
#include "game/core/tgamebinding.h"
#include "game/core/saverows.h"
#include "game/core/tgamerows.h"
#include "game/core/utilityrows.h"
#include "game/minigames/quadcalls.h"
#include "game/ui/gameuiservices.h"
#include "game/ui/tfxsprite.h"

using namespace LF50;

namespace {

// The live game windows by the serial of their Init.
std::map<uint64_t, TGame*>& BoundGames()
{
    static std::map<uint64_t, TGame*> games;
    return games;
}

uint64_t gLastBindingSerial = 0;

template <auto Method>
void BindMethod(lua_State* L, uint64_t serial, const char* name)
{
    PushGameClosure(L, Method, serial, name);
}

// A row bound to a plain function: it acts on no game window, so it holds no serial.
template <lua_CFunction Function>
void BindFunction(lua_State* L, uint64_t, const char*)
{
    lua_pushcfunction(L, Function);
}

// Audio_KillSounds(): every sound stopped and a fresh sound controller.
int LuaAudioKillSounds(lua_State*)
{
    TSoundContoller::KillSounds();
    return 0;
}

// Audio_IsDeviceAvailable() -> boolean
int LuaAudioIsDeviceAvailable(lua_State* L)
{
    lua_pushboolean(L, TSoundContoller::IsDeviceAvailable());
    return 1;
}

// The placeholder's native function: upvalue 1 is the function's name.
int NotBuiltGameFunction(lua_State* L)
{
    LogNotBuiltOnce("TGame", TString::Format("Lua function \"%s\"", lua_tostring(L, lua_upvalueindex(1))));
    return 0;
}

// (name, value): _G[name] = value as an ordinary assignment, so that a __newindex of the
// globals table sees it; protected, since a metamethod may raise.
int AssignGlobal(lua_State* L)
{
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

constexpr TGameLuaRow kGameLuaRows[] = {
    {"LockItemDrop", &BindMethod<&TGame::LockItemDrop>},
    {"GetScreenShot", &BindGameRow<&RowGetScreenShot>}, // (string) -> none
    {"GetEnlargeToHint", nullptr}, // () -> string
    {"SetActionAvailable", nullptr}, // (string) -> none
    {"SetActionUnavailable", nullptr}, // (string) -> none
    {"GetActionAvailable", nullptr}, // (string) -> boolean
    {"AddActionAvailable", nullptr}, // (string, boolean) -> none
    {"AddSwitchScenesTriggerAvailibility", &BindMethod<&TGame::AddSwitchScenesTriggerAvailibility>},
    {"SetSwitchScenesTriggerAvailibility", &BindMethod<&TGame::SetSwitchScenesTriggerAvailibility>},
    {"GetSwitchScenesTriggerAvailibility", &BindMethod<&TGame::GetSwitchScenesTriggerAvailibility>},
    {"SetActionApplied", nullptr}, // () -> none
    {"LoadTables", nullptr}, // () -> none
    {"IsItemCountMax", nullptr}, // (string) -> boolean
    {"EnableWindow", &BindGameRow<&RowEnableWindow>}, // (string, boolean) -> none
    {"CalculatePassedTime", &BindMethod<&TGame::CalculatePassedTime>},
    {"DebugOutPassedTime", &BindMethod<&TGame::DebugOutPassedTime>},
    {"GetItemParentName", &BindMethod<&TGame::GetItemParentName>},
    {"GetItemParentNameWithSuffix", &BindMethod<&TGame::GetItemParentNameWithSuffix>},
    {"SaveBeforeSwitchingScenes", &BindMethod<&TGame::SaveBeforeSwitchingScenes>},
    {"SaveCommon", nullptr}, // () -> none
    {"ClearDelayedCommands", nullptr}, // () -> none
    {"LoadGuideContentsIntoTable", &BindGameRow<&RowLoadGuideContentsIntoTable>}, // (string) -> string
    {"LoadChapterPageIntoTables", &BindGameRow<&RowLoadChapterPageIntoTables>}, // (string, string, int, int) -> string
    {"GetChapterPagesCount", &BindGameRow<&RowGetChapterPagesCount>}, // (int) -> number (int)
    {"GetChaptersCount", &BindGameRow<&RowGetChaptersCount>}, // () -> number (int)
    {"CopyPFile", &BindGameRow<&RowCopyPFile>}, // (string, string) -> none
    {"MoveFlashLightTo", nullptr}, // (float, float, boolean) -> none
    {"SetItemState", &BindMethod<&TGame::SetItemState>},
    {"ResetItemState", &BindMethod<&TGame::ResetItemState>},
    {"ResetTimer", &BindMethod<&TGame::ResetTimer>},
    {"UpdateSparklesDelay", nullptr}, // () -> none
    {"SetItemAlpha", nullptr}, // (string, float) -> none
    {"SetItemColor", nullptr}, // (string, float, float, float) -> none
    {"GetItemAlpha", nullptr}, // (string) -> number (float)
    {"SetItemShift", nullptr}, // (string, float, float) -> none
    {"SetItemPos", nullptr}, // (string, float, float) -> none
    {"SetItemScale", nullptr}, // (string, float) -> none
    {"SetItemScaleXY", nullptr}, // (string, float, float) -> none
    {"GetItemScale", nullptr}, // (string) -> number (float)
    {"SetItemZoom", nullptr}, // (string, float) -> none
    {"SetItemPosDelta", nullptr}, // (string, float, float) -> none
    {"SetItemCenter", nullptr}, // (string, float, float) -> none
    {"SetItemAngle", nullptr}, // (string, float) -> none
    {"GetItemAngle", nullptr}, // (string) -> number (float)
    {"GetItemPos", nullptr}, // (string, int) -> number (float)
    {"GetItemPosPoint", nullptr}, // (string, table) -> none
    {"GetItemSize", nullptr}, // (string, int) -> number (int)
    {"GetItemSizePoint", nullptr}, // (string, table) -> none
    {"GetItemCenter", nullptr}, // (string, int) -> number (float)
    {"GetItemCenterPoint", nullptr}, // (string, table) -> none
    {"MoveItemOrigin", nullptr}, // (string, float, float) -> none
    {"SetItemOrigin", nullptr}, // (string, float, float) -> none
    {"SetItemImage", nullptr}, // (string, string) -> none
    {"SetItemImageFullPath", nullptr}, // (string, string) -> none
    {"SetItemImagePath", nullptr}, // (string, string) -> none
    {"GetItemImagePath", nullptr}, // (string) -> string
    {"GetItemImageName", nullptr}, // (string) -> string
    {"IsItemsOverlap", &BindMethod<&TGame::IsItemsOverlap>},
    {"UpdateMouseListener", &BindGameRow<&RowUpdateMouseListener>}, // (string) -> none
    {"UpdateMouseChildListener", &BindGameRow<&RowUpdateMouseChildListener>}, // (string, string) -> none
    {"UpdateMouseListenerPos", &BindMethod<&TGame::UpdateMouseListenerPos>},
    {"EnableChildWindow", &BindGameRow<&RowEnableChildWindow>}, // (string, string, boolean) -> none
    {"SetItemAnimation", &BindMethod<&TGame::SetItemAnimation>},
    {"SetTextColor", &BindGameRow<&RowSetTextColor>}, // (string, float, float, float, float) -> none
    {"SetTextLabel", &BindGameRow<&RowSetTextLabel>}, // (string, string) -> none
    {"SetTextScale", &BindGameRow<&RowSetTextScale>}, // (string, float) -> none
    {"SetButtonLabel", &BindGameRow<&RowSetButtonLabel>}, // (string, string) -> none
    {"SetButtonEnabled", &BindGameRow<&RowSetButtonEnabled>}, // (string, boolean) -> none
    {"SetButtonOn", &BindGameRow<&RowSetButtonOn>}, // (string, boolean) -> none
    {"SetWindowDepth", &BindGameRow<&RowSetWindowDepth>}, // (string, string) -> none
    {"SetForeDepth", &BindGameRow<&RowSetForeDepth>}, // (string) -> none
    {"SetWindowParent", &BindGameRow<&RowSetWindowParent>}, // (string, string) -> none
    {"SetWindowPosition", nullptr}, // (string, float, float) -> none
    {"SetWindowRect", &BindGameRow<&RowSetWindowRect>}, // (string, float, float, float, float) -> none
    {"ShowCursor", nullptr}, // () -> none
    {"HideCursor", nullptr}, // () -> none
    {"ChangeCursor", nullptr}, // (string, int, int) -> none
    {"ChangeCursorTipShift", nullptr}, // (int, int) -> none
    {"GetWindowParent", &BindGameRow<&RowGetWindowParent>}, // (string) -> string
    {"SetCursor", nullptr}, // (int) -> boolean
    {"IsItemState", &BindMethod<&TGame::IsItemState>},
    {"IsItemEnabled", &BindMethod<&TGame::IsItemEnabled>},
    {"GetWindowCenter", &BindGameRow<&RowGetWindowCenter>}, // (string, int) -> number (float)
    {"GetWindowSize", &BindGameRow<&RowGetWindowSize>}, // (string, int) -> number (float)
    {"GetSkyAlpha", &BindMethod<&TGame::GetSkyAlpha>}, // (string) -> number (float)
    {"GetItemCount", nullptr}, // (string) -> number (int)
    {"SetItemCount", nullptr}, // (string, int) -> boolean
    {"GetItemMaxCount", nullptr}, // (string) -> number (int)
    {"SetItemMaxCount", nullptr}, // (string, int) -> boolean
    {"GetItemCountableName", nullptr}, // (string) -> string
    {"GetItemHudImage", nullptr}, // (string) -> string
    {"GetItemHudImagePath", nullptr}, // (string) -> string
    {"GetCapturedItem", nullptr}, // () -> string
    {"GetISpyHint", nullptr}, // (string, int) -> number (float)
    {"GetCursorPos", nullptr}, // (int) -> number (float)
    {"GetCursorPosPoint", nullptr}, // (table) -> none
    {"GetItemString", nullptr}, // (string, string) -> string
    {"GetItemText", nullptr}, // (string) -> string
    {"SerializeVectorTable", nullptr}, // (string) -> none
    {"SerializeStringTable", nullptr}, // (string) -> none
    {"SerializeNumberTable", nullptr}, // (string) -> none
    {"SerializeBoolTable", nullptr}, // (string) -> none
    {"SerializeNumber", nullptr}, // (string) -> none
    {"SerializeString", nullptr}, // (string) -> none
    {"SerializeBool", nullptr}, // (string) -> none
    {"SerializeWindow", &BindGameRow<&RowSerializeWindow>}, // (string) -> none
    {"DeserializeWindow", &BindGameRow<&RowDeserializeWindow>}, // (string) -> none
    {"SaveGameProgress", nullptr}, // () -> none
    {"LoadGameProgress", nullptr}, // () -> boolean
    {"ResetGameProgress", nullptr}, // () -> none
    {"IsSceneSaved", &BindMethod<&TGame::IsSceneSaved>},
    {"LoadVariables", nullptr}, // () -> none
    {"CaptureScreenMouse", &BindMethod<&TGame::CaptureScreenMouse>},
    {"ProcessMovingToInventoryItems", &BindMethod<&TGame::ProcessMovingToInventoryItems>},
    {"PutItemToInventory", nullptr}, // (string) -> boolean
    {"ThrowItemToInventory", nullptr}, // (string) -> boolean
    {"GetGameProgress", &BindGameRow<&RowGetGameProgress>}, // (string) -> number (float)
    {"GetLoadingProgress", &BindGameRow<&RowGetLoadingProgress>}, // () -> number (float)
    {"EndDrag", nullptr}, // () -> none
    {"ShowWindow", &BindMethod<&TGame::ShowWindow>},
    {"SkipGame", &BindMethod<&TGame::SkipGame>},
    {"EnableSkipButton", &BindMethod<&TGame::EnableSkipButton>},
    {"EnableGameInfoButton", &BindGameRow<&RowEnableGameInfoButton>}, // (string, boolean) -> none
    {"RemoveSkipButton", &BindMethod<&TGame::RemoveSkipButton>},
    {"ShowSkipButton", &BindMethod<&TGame::ShowSkipButton>},
    {"HideSkipButton", &BindMethod<&TGame::HideSkipButton>},
    {"IsSkipButtonShown", &BindGameRow<&RowIsSkipButtonShown>}, // (string) -> boolean
    {"HideGameInfoButton", &BindGameRow<&RowHideGameInfoButton>}, // (string) -> none
    {"ShowGameInfoButton", &BindGameRow<&RowShowGameInfoButton>}, // (string) -> none
    {"OnGameActivate", &BindMethod<&TGame::OnGameActivate>},
    {"Ispy_IsItemInList", nullptr}, // (string, string) -> boolean
    {"ISpy_GetHintItem", nullptr}, // (string, table) -> boolean
    {"ScrollMapping", &BindGameRow<&RowScrollMapping>}, // (string, float, float) -> none
    {"ShowItem", &BindMethod<&TGame::ShowItem>},
    {"AppearItem", &BindMethod<&TGame::AppearItem>},
    {"DisappearItem", &BindMethod<&TGame::DisappearItem>},
    {"MorphAlpha", &BindMethod<&TGame::MorphAlpha>},
    {"DoApplyItem", nullptr}, // (string) -> none
    {"GetItemUseCount", nullptr}, // (string) -> number (int)
    {"SetItemUseCount", nullptr}, // (string, int) -> none
    {"ItemExists", &BindMethod<&TGame::ItemExists>},
    {"IsItemShown", &BindMethod<&TGame::IsItemShown>},
    {"IsItemHidden", &BindMethod<&TGame::IsItemHidden>},
    {"DelayedCommand", nullptr}, // (float, string) -> none
    {"RemoveDelayedCommand", nullptr}, // (string) -> boolean
    {"SceneDelayedCommand", nullptr}, // (float, string) -> none
    {"RemoveSceneDelayedCommand", nullptr}, // (string) -> boolean
    {"IsMiniGameDone", nullptr}, // (string) -> boolean
    {"StartAction", nullptr}, // (string) -> boolean
    {"StartGlobalAction", nullptr}, // (string) -> boolean
    {"StopAction", nullptr}, // (string) -> boolean
    {"StopGlobalAction", nullptr}, // (string) -> boolean
    {"SkipSection", nullptr}, // (string) -> boolean
    {"StartAni", nullptr}, // (table) -> boolean
    {"StopAni", nullptr}, // (table) -> boolean
    {"RemoveAni", nullptr}, // (table) -> boolean
    {"IsAniActive", nullptr}, // (table) -> boolean
    {"StopAniTransform", nullptr}, // (string) -> none
    {"IsItemAniTransform", nullptr}, // (string) -> boolean
    {"StartAniFunction", nullptr}, // (string, string) -> boolean
    {"StopAniFunction", nullptr}, // (string) -> boolean
    {"StartAniMove", nullptr}, // (string, float, float, float) -> boolean
    {"StartAniMoveTo", nullptr}, // (string, float, float, float) -> none
    {"StartAniAccMove", nullptr}, // (string, float, float, float, float) -> boolean
    {"StartAniAccMoveTo", nullptr}, // (string, float, float, float, float) -> none
    {"StartAniShake", nullptr}, // (string, float, float, float) -> boolean
    {"StartAniRotate", nullptr}, // (string, float, float) -> boolean
    {"StartAniAccRotate", nullptr}, // (string, float, float) -> boolean
    {"StartAniZoom", nullptr}, // (string, float, float) -> boolean
    {"StartAniZoomAcc", nullptr}, // (string, float, float, float) -> boolean
    {"StartAniSize", nullptr}, // (string, float, float) -> boolean
    {"StartAniItemFound", nullptr}, // (string, float) -> boolean
    {"StartAniAlpha", nullptr}, // (string, float, float) -> none
    {"StartAniColor", nullptr}, // (string, table, float) -> none
    {"StartAniQuake", nullptr}, // (string, float, float, float) -> boolean
    {"StartAniQuakeMove", nullptr}, // (string, float, float, float, float, float, float) -> none
    {"StartAniPathMove", nullptr}, // (string, table) -> boolean
    {"ThrowItemTo", nullptr}, // (string, float, float, float) -> none
    {"InitISpy", nullptr}, // (string, string) -> none
    {"RestartISpy", nullptr}, // (string) -> none
    {"IsISpyContoursInHud", nullptr}, // (string) -> boolean
    {"IncreaseFlashLightAmbient", nullptr}, // (float) -> none
    {"MorphItemTexture", &BindMethod<&TGame::MorphItemTexture>},
    {"PlayVoiceOver", &BindGameRow<&RowPlayVoiceOver>}, // (string) -> none
    {"StopVoiceOver", &BindGameRow<&RowStopVoiceOver>}, // (string) -> none
    {"PlaySound", &BindGameRow<&RowPlaySound>}, // (string, boolean) -> none
    {"PlaySoundFaded", &BindGameRow<&RowPlaySoundFaded>}, // (string, boolean, float) -> none
    {"StopSound", &BindGameRow<&RowStopSound>}, // (string) -> none
    {"StopSoundFaded", &BindGameRow<&RowStopSoundFaded>}, // (string, float) -> none
    {"GetSoundLength", &BindGameRow<&RowGetSoundLength>}, // (string) -> number (float)
    {"PlayMusic", &BindGameRow<&RowPlayMusic>}, // (string) -> boolean
    {"StopMusic", &BindGameRow<&RowStopMusic>}, // (string) -> none
    {"PlaySceneAmbient", &BindGameRow<&RowPlaySceneAmbient>}, // (string, float) -> boolean
    {"AddSceneAmbient", &BindGameRow<&RowAddSceneAmbient>}, // (string, float, float) -> boolean
    {"AddSceneAmbientEx", &BindGameRow<&RowAddSceneAmbientEx>}, // (string, float, float, unsigned, float) -> boolean
    {"SetSceneAmbientVolume", &BindGameRow<&RowSetSceneAmbientVolume>}, // (string, float) -> none
    {"RemoveSceneAmbient", &BindGameRow<&RowRemoveSceneAmbient>}, // (string, float) -> none
    {"RemoveSceneChildren", &BindMethod<&TGame::RemoveSceneChildren>},
    {"AddSceneMusic", &BindGameRow<&RowAddSceneMusic>}, // (string) -> none
    {"PlayRandomSound", &BindGameRow<&RowPlayRandomSound>}, // (string, int) -> none
    {"Audio_MorphVolume", &BindGameRow<&RowAudioMorphVolume>}, // (float, float) -> none
    {"Audio_KillSounds", &BindFunction<&LuaAudioKillSounds>},
    {"Audio_IsDeviceAvailable", &BindFunction<&LuaAudioIsDeviceAvailable>},
    {"SetGamePause", &BindMethod<&TGame::SetGamePause>},
    {"PressButton", &BindGameRow<&RowPressButton>}, // (string) -> none
    {"ExecuteItemOnLocate", nullptr}, // (string, string) -> none
    {"ReleaseResources", &BindGameRow<&RowReleaseResources>}, // () -> none
    {"PurgeResources", &BindMethod<&TGame::PurgeResources>},
    {"LockMouseClick", &BindMethod<&TGame::LockMouseClick>},
    {"ForceLockMouseClick", &BindMethod<&TGame::ForceLockMouseClick>},
    {"UnlockMouseClick", &BindMethod<&TGame::UnlockMouseClick>},
    {"ForceUnlockMouseClick", &BindMethod<&TGame::ForceUnlockMouseClick>},
    {"LockGameQuit", &BindMethod<&TGame::LockGameQuit>},
    {"UnlockGameQuit", &BindMethod<&TGame::UnlockGameQuit>},
    {"IsQuitLocked", &BindMethod<&TGame::IsQuitLocked>},
    {"Start3DAnimation", &BindGameRow<&RowStart3DAnimation>}, // (string, string, int) -> none
    {"DumpVars", nullptr}, // () -> none
    {"SetItemHudFactor", nullptr}, // (string, float) -> none
    {"StartAniQuad", &BindFunction<&LuaStartAniQuad>},
    {"SetQuadImage", &BindFunction<&LuaSetQuadImage>},
    {"RenderItemToQuad", &BindFunction<&LuaRenderItemToQuad>},
    {"SetSkyAnim", &BindMethod<&TGame::SetSkyAnim>}, // (string, boolean) -> none
    {"StartItemAnimation", &BindMethod<&TGame::StartItemAnimation>},
    {"StartItemAnimationName", &BindMethod<&TGame::StartItemAnimationName>},
    {"StopItemAnimation", &BindMethod<&TGame::StopItemAnimation>},
    {"SetItemCurrentFrame", &BindMethod<&TGame::SetItemCurrentFrame>},
    {"GetItemCurrentFrame", &BindMethod<&TGame::GetItemCurrentFrame>},
    {"StartAniZoomFrom", nullptr}, // (string, float, float, float) -> boolean
    {"StartAniZoomFromAcc", nullptr}, // (string, float, float, float, float) -> boolean
    {"GetItemAnimationImagePath", nullptr}, // (string) -> string
    {"ThrowItemToEx", nullptr}, // (string, float, float, float, float, int, int) -> none
    {"BeginMoveCenterToEx", nullptr}, // (string, float, float, float, boolean, boolean) -> none
    {"MoveAbilityFx", nullptr}, // (string, float, float, float) -> none
    {"IsMouseClickLocked", &BindMethod<&TGame::IsMouseClickLocked>},
    {"SetItemSpline", &BindMethod<&TGame::SetItemSpline>},
    {"GetScenesNames", &BindMethod<&TGame::GetScenesNames>},
    {"RunDebugSwitch", &BindMethod<&TGame::RunDebugSwitch>},
    {"GetSliderValue", &BindGameRow<&RowGetSliderValue>}, // (string) -> number (float)
    {"SetSliderValue", &BindGameRow<&RowSetSliderValue>}, // (string, float) -> none
    {"AnimateFxOpaque", nullptr}, // (string, float) -> none
    {"SetItemMaxSize", nullptr}, // (string, int, int, int, int, boolean) -> none
    {"SetWindowVisible", &BindGameRow<&RowSetWindowVisible>}, // (string, boolean) -> none
    {"SetTextEditClearInit", &BindGameRow<&RowSetTextEditClearInit>}, // (string, boolean) -> none
    {"ToGlobalItem", nullptr}, // (string) -> none
    {"SetItemSkew", nullptr}, // (string, float, float) -> none
    {"SetItemZoomXY", nullptr}, // (string, float, float) -> none
    {"StartSplineMove", &BindMethod<&TGame::StartSplineMove>},
    {"GetSplineMaxTime", &BindMethod<&TGame::GetSplineMaxTime>},
    {"GetItemSplineState", &BindMethod<&TGame::GetItemSplineState>},
    {"GetHudWidth", &BindGameRow<&RowGetHudWidth>}, // (string) -> number (float)
    {"GetHudHeight", &BindGameRow<&RowGetHudHeight>}, // (string) -> number (float)
    {"SetProgress", &BindGameRow<&RowSetProgress>}, // (string, float) -> none
    {"DisableRenderScene", &BindMethod<&TGame::DisableRenderScene>},
    {"LoadGameSceneChildren", &BindMethod<&TGame::LoadGameSceneChildren>},
    {"RemoveGameSceneChildren", &BindMethod<&TGame::RemoveGameSceneChildren>},
    {"SetItemHFlip", nullptr}, // (string, boolean) -> none
    {"SetItemVFlip", nullptr}, // (string, boolean) -> none
    {"CellGrid_Reset", &BindMethod<&TGame::CellGridReset>},
    {"CellGrid_SetCellColorRGB", &BindMethod<&TGame::CellGridSetCellColorRGB>},
    {"CellGrid_SetCellAlpha", &BindMethod<&TGame::CellGridSetCellAlpha>},
    {"Video_Play", &BindGameRow<&RowVideoPlay>}, // (string, string, boolean) -> none
    {"Video_SetLoop", &BindGameRow<&RowVideoSetLoop>}, // (string, boolean) -> none
    {"MoveHintFx", nullptr}, // (float, float, float, float) -> none
    {"HideHintFx", nullptr}, // () -> none
    {"Hint_SetFxCount", nullptr}, // (unsigned) -> none
    {"Hint_MoveFx", nullptr}, // (unsigned, float, float, float, float) -> none
    {"GameItem3D_SetRotationAxis", &BindGameRow<&RowItem3DSetRotationAxis>}, // (string, vector, float) -> none
    {"GameItem3D_SetRotationX", &BindGameRow<&RowItem3DSetRotationX>}, // (string, float) -> none
    {"GameItem3D_SetRotationY", &BindGameRow<&RowItem3DSetRotationY>}, // (string, float) -> none
    {"GameItem3D_SetRotationZ", &BindGameRow<&RowItem3DSetRotationZ>}, // (string, float) -> none
    {"GameItem3D_RotateAxis", &BindGameRow<&RowItem3DRotateAxis>}, // (string, vector, float) -> none
    {"GameItem3D_RotateX", &BindGameRow<&RowItem3DRotateX>}, // (string, float) -> none
    {"GameItem3D_RotateY", &BindGameRow<&RowItem3DRotateY>}, // (string, float) -> none
    {"GameItem3D_RotateZ", &BindGameRow<&RowItem3DRotateZ>}, // (string, float) -> none
    {"GameItem3D_SetModelPosition", &BindGameRow<&RowItem3DSetModelPosition>}, // (string, table) -> none
    {"GameItem3D_GetModelPosition", &BindGameRow<&RowItem3DGetModelPosition>}, // (string) -> vector
    {"GameItem3D_GetScale", &BindGameRow<&RowItem3DGetScale>}, // (string) -> vector
    {"GameItem3D_SetScale", &BindGameRow<&RowItem3DSetScale>}, // (string, float) -> none
    {"GameItem3D_SetScaleVector", &BindGameRow<&RowItem3DSetScaleVector>}, // (string, vector) -> none
};

} // namespace

void LogGameFunctionGone(const char* name)
{
    LogLineOnce(TString::Format("[TGame] The game window is gone: Lua function \"%s\" does nothing.", name));
}

void PushNotBuiltFunction(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_pushcclosure(L, &NotBuiltGameFunction, 1);
}

std::span<const TGameLuaRow> GameLuaRows()
{
    return kGameLuaRows;
}

TGame* TGame::FindBoundGame(uint64_t serial)
{
    const auto found = BoundGames().find(serial);
    return found != BoundGames().end() ? found->second : nullptr;
}

void TGame::ForgetBinding()
{
    BoundGames().erase(mBindingSerial);
}

void TGame::Init(TWindowStyle& style)
{
    mGameThread = new TGameThread(this);
    mGameThread->SetPeriod(kGameTaskPeriod);
    if (TWindowManager* manager = TWindowManager::Instance(); manager != nullptr && manager->GetLinks().mTaskList) {
        mGameTaskList = manager->GetLinks().mTaskList;
        mGameTaskList->Add(mGameThread);
    }
    gGameClock = TClock::Create();
    TWindowAnim* animation = GetAnimation();
    if (animation != nullptr)
        animation->SetClock(gGameClock);
    if (gGameActive)
        gGameClock->Resume();
    if (TBaseAniTask* fxTask = GetFxSpriteAnimTask())
        fxTask->SetClock(gGameClock);
    if (animation != nullptr)
        animation->SetPeriod(kGameTaskPeriod);
    if (TModalWindow* modal = GetModal())
        modal->SetFocusWindow(this);
    TWindow::Init(style);
    SetName("GameField");
    // The GUI library names the window from its description once Init returns: the
    // description takes the game window's name too.
    if (TLuaTable* description = style.GetDescription(); description != nullptr && description->GetType() == LUA_TTABLE)
        description->SetString("name", "GameField");
    mRunCE = style.GetBool("runCE", mRunCE);
    mOnClickText = style.GetString("OnClick", TString());
    if (const TString image = style.GetString("image", TString()); !image.IsEmpty())
        mBackgroundImage = TTexture::Get(image);
    if (mScript != nullptr) {
        mScript->SetGlobalNumber("kParentGameScene", kParentGameScene);
        mScript->SetGlobalNumber("kActiveGameScene", kActiveGameScene);
        mScript->SetGlobalNumber("kMainGameScene", kMainGameScene);
        mScript->SetGlobalNumber("kGlobal", kGlobal);
    }
    RegisterLuaFunctions();
}

void TGame::RegisterLuaFunctions()
{
    if (mScript == nullptr)
        return;
    ForgetBinding();
    mBindingSerial = ++gLastBindingSerial;
    BoundGames()[mBindingSerial] = this;
    for (const TGameLuaRow& row : kGameLuaRows) {
        lua_State* L = mScript->GetLuaState();
        lua_checkstack(L, 4);
        lua_pushcfunction(L, &AssignGlobal);
        lua_pushstring(L, row.mName);
        if (row.mBind != nullptr)
            row.mBind(L, mBindingSerial, row.mName);
        else
            PushNotBuiltFunction(L, row.mName);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            LogLine(TString::Format("[TGame::Init] The Lua function \"%s\" was not registered: %s", row.mName,
                                    lua_tostring(L, -1)));
            lua_pop(L, 1);
        }
    }
}
