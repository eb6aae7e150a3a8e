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
#include "game/rows/bridgerows.h"
#include "game/rows/carryrows.h"
#include "game/rows/cellgridrows.h"
#include "game/rows/guidebook.h"
#include "game/rows/item3drows.h"
#include "game/base/notbuilt.h"
#include "game/rows/saverows.h"
#include "game/rows/skyrows.h"
#include "game/rows/tgamebinding.h"
#include "game/rows/tgamerows.h"
#include "game/rows/utilityrows.h"
#include "game/rows/quadcalls.h"
#include "game/scene/tfxsprite.h"
#include "game/ui/tsoundcontoller.h"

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
    {"GetEnlargeToHint", &BindMethod<&TGame::GetEnlargeToHint>},
    {"SetActionAvailable", &BindMethod<&TGame::SetActionAvailable>},
    {"SetActionUnavailable", &BindMethod<&TGame::SetActionUnavailable>},
    {"GetActionAvailable", &BindMethod<&TGame::GetActionAvailable>},
    {"AddActionAvailable", &BindMethod<&TGame::AddActionAvailable>},
    {"AddSwitchScenesTriggerAvailibility", &BindMethod<&TGame::AddSwitchScenesTriggerAvailibility>},
    {"SetSwitchScenesTriggerAvailibility", &BindMethod<&TGame::SetSwitchScenesTriggerAvailibility>},
    {"GetSwitchScenesTriggerAvailibility", &BindMethod<&TGame::GetSwitchScenesTriggerAvailibility>},
    {"SetActionApplied", &BindMethod<&TGame::SetActionApplied>},
    {"LoadTables", &BindMethod<&TGame::LoadTables>},
    {"IsItemCountMax", &BindGameRow<&RowIsItemCountMax>}, // (string) -> boolean
    {"EnableWindow", &BindGameRow<&RowEnableWindow>}, // (string, boolean) -> none
    {"CalculatePassedTime", &BindMethod<&TGame::CalculatePassedTime>},
    {"DebugOutPassedTime", &BindMethod<&TGame::DebugOutPassedTime>},
    {"GetItemParentName", &BindMethod<&TGame::GetItemParentName>},
    {"GetItemParentNameWithSuffix", &BindMethod<&TGame::GetItemParentNameWithSuffix>},
    {"SaveBeforeSwitchingScenes", &BindMethod<&TGame::SaveBeforeSwitchingScenes>},
    {"SaveCommon", &BindMethod<&TGame::SaveCommon>}, // () -> none
    {"ClearDelayedCommands", &BindMethod<&TGame::ClearDelayedCommands>},
    {"LoadGuideContentsIntoTable", &BindGameRow<&RowLoadGuideContentsIntoTable>}, // (string) -> string
    {"LoadChapterPageIntoTables", &BindGameRow<&RowLoadChapterPageIntoTables>}, // (string, string, int, int) -> string
    {"GetChapterPagesCount", &BindGameRow<&RowGetChapterPagesCount>}, // (int) -> number (int)
    {"GetChaptersCount", &BindGameRow<&RowGetChaptersCount>}, // () -> number (int)
    {"CopyPFile", &BindGameRow<&RowCopyPFile>}, // (string, string) -> none
    {"MoveFlashLightTo", &BindGameRow<&RowMoveFlashLightTo>}, // (float, float, boolean) -> none
    {"SetItemState", &BindMethod<&TGame::SetItemState>},
    {"ResetItemState", &BindMethod<&TGame::ResetItemState>},
    {"ResetTimer", &BindMethod<&TGame::ResetTimer>},
    {"UpdateSparklesDelay", &BindMethod<&TGame::UpdateSparklesDelay>},
    {"SetItemAlpha", &BindMethod<&TGame::SetItemAlpha>},
    {"SetItemColor", &BindMethod<&TGame::SetItemColor>},
    {"GetItemAlpha", &BindMethod<&TGame::GetItemAlpha>},
    {"SetItemShift", &BindMethod<&TGame::SetItemShift>},
    {"SetItemPos", &BindMethod<&TGame::SetItemPos>},
    {"SetItemScale", &BindMethod<&TGame::SetItemScale>},
    {"SetItemScaleXY", &BindMethod<&TGame::SetItemScaleXY>},
    {"GetItemScale", &BindMethod<&TGame::GetItemScale>},
    {"SetItemZoom", &BindMethod<&TGame::SetItemZoom>},
    {"SetItemPosDelta", &BindMethod<&TGame::SetItemPosDelta>},
    {"SetItemCenter", &BindMethod<&TGame::SetItemCenter>},
    {"SetItemAngle", &BindMethod<&TGame::SetItemAngle>},
    {"GetItemAngle", &BindMethod<&TGame::GetItemAngle>},
    {"GetItemPos", &BindMethod<&TGame::GetItemPos>},
    {"GetItemPosPoint", &BindMethod<&TGame::GetItemPosPoint>},
    {"GetItemSize", &BindMethod<&TGame::GetItemSize>},
    {"GetItemSizePoint", &BindMethod<&TGame::GetItemSizePoint>},
    {"GetItemCenter", &BindMethod<&TGame::GetItemCenter>},
    {"GetItemCenterPoint", &BindMethod<&TGame::GetItemCenterPoint>},
    {"MoveItemOrigin", &BindMethod<&TGame::MoveItemOrigin>},
    {"SetItemOrigin", &BindMethod<&TGame::SetItemOrigin>},
    {"SetItemImage", &BindGameRow<&RowSetItemImage>}, // (string, string) -> none
    {"SetItemImageFullPath", &BindGameRow<&RowSetItemImageFullPath>}, // (string, string) -> none
    {"SetItemImagePath", &BindGameRow<&RowSetItemImagePath>}, // (string, string) -> none
    {"GetItemImagePath", &BindGameRow<&RowGetItemImagePath>}, // (string) -> string
    {"GetItemImageName", &BindGameRow<&RowGetItemImageName>}, // (string) -> string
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
    {"SetWindowPosition", &BindMethod<&TGame::SetItemPos>},
    {"SetWindowRect", &BindGameRow<&RowSetWindowRect>}, // (string, float, float, float, float) -> none
    {"ShowCursor", &BindMethod<&TGame::ShowSystemCursor>},
    {"HideCursor", &BindMethod<&TGame::HideSystemCursor>},
    {"ChangeCursor", &BindMethod<&TGame::ChangeCursor>},
    {"ChangeCursorTipShift", &BindMethod<&TGame::ChangeCursorTipShift>},
    {"GetWindowParent", &BindGameRow<&RowGetWindowParent>}, // (string) -> string
    {"SetCursor", &BindMethod<&TGame::SetCursor>},
    {"IsItemState", &BindMethod<&TGame::IsItemState>},
    {"IsItemEnabled", &BindMethod<&TGame::IsItemEnabled>},
    {"GetWindowCenter", &BindGameRow<&RowGetWindowCenter>}, // (string, int) -> number (float)
    {"GetWindowSize", &BindGameRow<&RowGetWindowSize>}, // (string, int) -> number (float)
    {"GetSkyAlpha", &BindGameRow<&RowGetSkyAlpha>}, // (string) -> number (float)
    {"GetItemCount", &BindGameRow<&RowGetItemCount>}, // (string) -> number (int)
    {"SetItemCount", &BindGameRow<&RowSetItemCount>}, // (string, int) -> boolean
    {"GetItemMaxCount", &BindGameRow<&RowGetItemMaxCount>}, // (string) -> number (int)
    {"SetItemMaxCount", &BindGameRow<&RowSetItemMaxCount>}, // (string, int) -> boolean
    {"GetItemCountableName", &BindGameRow<&RowGetItemCountableName>}, // (string) -> string
    {"GetItemHudImage", &BindGameRow<&RowGetItemHudImage>}, // (string) -> string
    {"GetItemHudImagePath", &BindGameRow<&RowGetItemHudImage>}, // (string) -> string
    {"GetCapturedItem", &BindMethod<&TGame::GetCapturedItemName>},
    {"GetISpyHint", &BindGameRow<&RowGetISpyHint>}, // (string, int) -> number (float)
    {"GetCursorPos", &BindMethod<&TGame::GetCursorPos>},
    {"GetCursorPosPoint", &BindMethod<&TGame::GetCursorPosPoint>},
    {"GetItemString", &BindGameRow<&RowGetItemString>}, // (string, string) -> string
    {"GetItemText", &BindGameRow<&RowGetItemText>}, // (string) -> string
    {"SerializeVectorTable", &BindGameRow<&RowSerializeVectorTable>}, // (string) -> none
    {"SerializeStringTable", &BindGameRow<&RowSerializeStringTable>}, // (string) -> none
    {"SerializeNumberTable", &BindGameRow<&RowSerializeNumberTable>}, // (string) -> none
    {"SerializeBoolTable", &BindGameRow<&RowSerializeBoolTable>}, // (string) -> none
    {"SerializeNumber", &BindGameRow<&RowSerializeNumber>}, // (string) -> none
    {"SerializeString", &BindGameRow<&RowSerializeString>}, // (string) -> none
    {"SerializeBool", &BindGameRow<&RowSerializeBool>}, // (string) -> none
    {"SerializeWindow", &BindGameRow<&RowSerializeWindow>}, // (string) -> none
    {"DeserializeWindow", &BindGameRow<&RowDeserializeWindow>}, // (string) -> none
    {"SaveGameProgress", &BindMethod<&TGame::SaveGameProgress>}, // () -> none
    {"LoadGameProgress", &BindMethod<&TGame::LoadGameProgress>}, // () -> boolean
    {"ResetGameProgress", &BindMethod<&TGame::ResetGameProgress>}, // () -> none
    {"IsSceneSaved", &BindMethod<&TGame::IsSceneSaved>},
    {"LoadVariables", &BindGameRow<&RowLoadVariables>}, // () -> none
    {"CaptureScreenMouse", &BindMethod<&TGame::CaptureScreenMouse>},
    {"ProcessMovingToInventoryItems", &BindMethod<&TGame::ProcessMovingToInventoryItems>},
    {"PutItemToInventory", &BindMethod<&TGame::PutItemToInventory>},
    {"ThrowItemToInventory", &BindMethod<&TGame::ThrowItemToInventory>},
    {"GetGameProgress", &BindGameRow<&RowGetGameProgress>}, // (string) -> number (float)
    {"GetLoadingProgress", &BindGameRow<&RowGetLoadingProgress>}, // () -> number (float)
    {"EndDrag", &BindMethod<&TGame::EndDrag>},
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
    {"Ispy_IsItemInList", &BindGameRow<&RowIspyIsItemInList>}, // (string, string) -> boolean
    {"ISpy_GetHintItem", &BindGameRow<&RowISpyGetHintItem>}, // (string, table) -> boolean
    {"ScrollMapping", &BindGameRow<&RowScrollMapping>}, // (string, float, float) -> none
    {"ShowItem", &BindMethod<&TGame::ShowItem>},
    {"AppearItem", &BindMethod<&TGame::AppearItem>},
    {"DisappearItem", &BindMethod<&TGame::DisappearItem>},
    {"MorphAlpha", &BindMethod<&TGame::MorphAlpha>},
    {"DoApplyItem", &BindMethod<&TGame::DoApplyItem>},
    {"GetItemUseCount", &BindGameRow<&RowGetItemUseCount>}, // (string) -> number (int)
    {"SetItemUseCount", &BindGameRow<&RowSetItemUseCount>}, // (string, int) -> none
    {"ItemExists", &BindMethod<&TGame::ItemExists>},
    {"IsItemShown", &BindMethod<&TGame::IsItemShown>},
    {"IsItemHidden", &BindMethod<&TGame::IsItemHidden>},
    {"DelayedCommand", &BindMethod<&TGame::DelayedCommand>},
    {"RemoveDelayedCommand", &BindMethod<&TGame::RemoveDelayedCommand>},
    {"SceneDelayedCommand", &BindMethod<&TGame::SceneDelayedCommand>},
    {"RemoveSceneDelayedCommand", &BindMethod<&TGame::RemoveSceneDelayedCommand>},
    {"IsMiniGameDone", &BindGameRow<&RowIsMiniGameDone>}, // (string) -> boolean
    {"StartAction", &BindMethod<&TGame::StartAction>},
    {"StartGlobalAction", &BindMethod<&TGame::StartGlobalAction>},
    {"StopAction", &BindMethod<&TGame::StopAction>},
    {"StopGlobalAction", &BindMethod<&TGame::StopGlobalAction>},
    {"SkipSection", &BindMethod<&TGame::SkipSection>},
    {"StartAni", &BindMethod<&TGame::StartAni>},
    {"StopAni", &BindMethod<&TGame::StopAni>},
    {"RemoveAni", &BindMethod<&TGame::RemoveAni>},
    {"IsAniActive", &BindMethod<&TGame::IsAniActive>},
    {"StopAniTransform", &BindMethod<&TGame::StopAniTransform>},
    {"IsItemAniTransform", &BindMethod<&TGame::IsItemAniTransform>},
    {"StartAniFunction", &BindMethod<&TGame::StartAniFunction>},
    {"StopAniFunction", &BindMethod<&TGame::StopAniFunction>},
    {"StartAniMove", &BindMethod<&TGame::StartAniMove>},
    {"StartAniMoveTo", &BindMethod<&TGame::StartAniMoveTo>},
    {"StartAniAccMove", &BindMethod<&TGame::StartAniAccMove>},
    {"StartAniAccMoveTo", &BindMethod<&TGame::StartAniAccMoveTo>},
    {"StartAniShake", &BindMethod<&TGame::StartAniShake>},
    {"StartAniRotate", &BindMethod<&TGame::StartAniRotate>},
    {"StartAniAccRotate", &BindMethod<&TGame::StartAniAccRotate>},
    {"StartAniZoom", &BindMethod<&TGame::StartAniZoom>},
    {"StartAniZoomAcc", &BindMethod<&TGame::StartAniZoomAcc>},
    {"StartAniSize", &BindMethod<&TGame::StartAniSize>},
    {"StartAniItemFound", &BindMethod<&TGame::StartAniItemFound>},
    {"StartAniAlpha", &BindMethod<&TGame::StartAniAlpha>},
    {"StartAniColor", &BindMethod<&TGame::StartAniColor>},
    {"StartAniQuake", &BindMethod<&TGame::StartAniQuake>},
    {"StartAniQuakeMove", &BindMethod<&TGame::StartAniQuakeMove>},
    {"StartAniPathMove", &BindMethod<&TGame::StartAniPathMove>},
    {"ThrowItemTo", &BindMethod<&TGame::ThrowItemTo>},
    {"InitISpy", &BindGameRow<&RowInitISpy>}, // (string, string) -> none
    {"RestartISpy", &BindGameRow<&RowRestartISpy>}, // (string) -> none
    {"IsISpyContoursInHud", &BindGameRow<&RowIsISpyContoursInHud>}, // (string) -> boolean
    {"IncreaseFlashLightAmbient", &BindGameRow<&RowIncreaseFlashLightAmbient>}, // (float) -> none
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
    {"ExecuteItemOnLocate", &BindMethod<&TGame::ExecuteItemOnLocate>},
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
    {"DumpVars", &BindGameRow<&RowDumpVars>}, // () -> none
    {"SetItemHudFactor", &BindMethod<&TGame::SetItemHudFactor>},
    {"StartAniQuad", &BindFunction<&LuaStartAniQuad>},
    {"SetQuadImage", &BindFunction<&LuaSetQuadImage>},
    {"RenderItemToQuad", &BindFunction<&LuaRenderItemToQuad>},
    {"SetSkyAnim", &BindGameRow<&RowSetSkyAnim>}, // (string, boolean) -> none
    {"StartItemAnimation", &BindMethod<&TGame::StartItemAnimation>},
    {"StartItemAnimationName", &BindMethod<&TGame::StartItemAnimationName>},
    {"StopItemAnimation", &BindMethod<&TGame::StopItemAnimation>},
    {"SetItemCurrentFrame", &BindMethod<&TGame::SetItemCurrentFrame>},
    {"GetItemCurrentFrame", &BindMethod<&TGame::GetItemCurrentFrame>},
    {"StartAniZoomFrom", &BindMethod<&TGame::StartAniZoomFrom>},
    {"StartAniZoomFromAcc", &BindMethod<&TGame::StartAniZoomFromAcc>},
    {"GetItemAnimationImagePath", &BindGameRow<&RowGetItemAnimationImagePath>}, // (string) -> string
    {"ThrowItemToEx", &BindMethod<&TGame::ThrowItemToEx>},
    {"BeginMoveCenterToEx", &BindMethod<&TGame::BeginMoveCenterToEx>},
    {"MoveAbilityFx", &BindMethod<&TGame::MoveAbilityFx>},
    {"IsMouseClickLocked", &BindMethod<&TGame::IsMouseClickLocked>},
    {"SetItemSpline", &BindMethod<&TGame::SetItemSpline>},
    {"GetScenesNames", &BindMethod<&TGame::GetScenesNames>},
    {"RunDebugSwitch", &BindMethod<&TGame::RunDebugSwitch>},
    {"GetSliderValue", &BindGameRow<&RowGetSliderValue>}, // (string) -> number (float)
    {"SetSliderValue", &BindGameRow<&RowSetSliderValue>}, // (string, float) -> none
    {"AnimateFxOpaque", &BindMethod<&TGame::AnimateFxOpaque>},
    {"SetItemMaxSize", &BindMethod<&TGame::SetItemMaxSize>},
    {"SetWindowVisible", &BindGameRow<&RowSetWindowVisible>}, // (string, boolean) -> none
    {"SetTextEditClearInit", &BindGameRow<&RowSetTextEditClearInit>}, // (string, boolean) -> none
    {"ToGlobalItem", &BindMethod<&TGame::ToGlobalItem>},
    {"SetItemSkew", &BindMethod<&TGame::SetItemSkew>},
    {"SetItemZoomXY", &BindMethod<&TGame::SetItemZoomXY>},
    {"StartSplineMove", &BindMethod<&TGame::StartSplineMove>},
    {"GetSplineMaxTime", &BindMethod<&TGame::GetSplineMaxTime>},
    {"GetItemSplineState", &BindMethod<&TGame::GetItemSplineState>},
    {"GetHudWidth", &BindGameRow<&RowGetHudWidth>}, // (string) -> number (float)
    {"GetHudHeight", &BindGameRow<&RowGetHudHeight>}, // (string) -> number (float)
    {"SetProgress", &BindGameRow<&RowSetProgress>}, // (string, float) -> none
    {"DisableRenderScene", &BindMethod<&TGame::DisableRenderScene>},
    {"LoadGameSceneChildren", &BindMethod<&TGame::LoadGameSceneChildren>},
    {"RemoveGameSceneChildren", &BindMethod<&TGame::RemoveGameSceneChildren>},
    {"SetItemHFlip", &BindMethod<&TGame::SetItemHFlip>},
    {"SetItemVFlip", &BindMethod<&TGame::SetItemVFlip>},
    {"CellGrid_Reset", &BindGameRow<&RowCellGridReset>}, // (string) -> none
    {"CellGrid_SetCellColorRGB", &BindGameRow<&RowCellGridSetCellColorRGB>}, // (string, 2 unsigned, 3 float) -> none
    {"CellGrid_SetCellAlpha", &BindGameRow<&RowCellGridSetCellAlpha>}, // (string, unsigned, unsigned, float) -> none
    {"Video_Play", &BindGameRow<&RowVideoPlay>}, // (string, string, boolean) -> none
    {"Video_SetLoop", &BindGameRow<&RowVideoSetLoop>}, // (string, boolean) -> none
    {"MoveHintFx", &BindMethod<&TGame::MoveHintFx>},
    {"HideHintFx", &BindMethod<&TGame::HideHintFx>},
    {"Hint_SetFxCount", &BindMethod<&TGame::HintSetFxCount>},
    {"Hint_MoveFx", &BindMethod<&TGame::HintMoveFx>},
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
        row.mBind(L, mBindingSerial, row.mName);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            LogLine(TString::Format("[TGame::Init] The Lua function \"%s\" was not registered: %s", row.mName,
                                    lua_tostring(L, -1)));
            lua_pop(L, 1);
        }
    }
}
