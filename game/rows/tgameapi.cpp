// The game window's Init and the registration of the game's Lua functions.
#include <cstring>
#include <map>
#include <vector>

#include "core/foundation/tclock.h"
#include "core/foundation/tlog.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "core/script/luaenginefunctions.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/rows/actionrows.h"
#include "game/rows/anirows.h"
#include "game/rows/bridgerows.h"
#include "game/rows/carryrows.h"
#include "game/rows/cellgridrows.h"
#include "game/rows/controlrows.h"
#include "game/rows/cursorrows.h"
#include "game/rows/fxrows.h"
#include "game/rows/geometryrows.h"
#include "game/rows/guidebook.h"
#include "game/rows/item3drows.h"
#include "game/rows/itemanimrows.h"
#include "game/rows/itemlookuprows.h"
#include "game/base/loglineonce.h"
#include "game/rows/saverows.h"
#include "game/rows/scenerows.h"
#include "game/rows/skyrows.h"
#include "game/rows/tgamebinding.h"
#include "game/rows/tgamerows.h"
#include "game/rows/throwrows.h"
#include "game/rows/userows.h"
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

// A row bound to a plain function: it acts on no game window, so it holds no serial.
template <lua_CFunction Function>
void BindFunction(lua_State* L, uint64_t, const char*)
{
    lua_pushcfunction(L, Function);
}

// A row bound to a number: the action-owner constants.
template <int Value>
void BindNumber(lua_State* L, uint64_t, const char*)
{
    lua_pushnumber(L, Value);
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

// A row whose name the engine bound a function under: upvalue 1 the row's function, 2 the
// engine's, 3 the binding serial. While the row's game window lives the row runs; afterwards the
// engine's function does, so the front end's scripts act the same before and after a game.
int CallRowOrEngine(lua_State* L)
{
    const auto* serial = static_cast<const uint64_t*>(lua_touserdata(L, lua_upvalueindex(3)));
    const bool gameLives = serial != nullptr && TGame::FromBindingSerial(*serial) != nullptr;
    lua_pushvalue(L, lua_upvalueindex(gameLives ? 1 : 2));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

struct TRowRegistration {
    const TGameLuaRow* mRow;
    uint64_t mSerial;
};

// (registration): binds the row and assigns it to its global as an ordinary assignment, so that
// a __newindex of the globals table sees it. Where the engine bound a function of that name, the
// row falls back to that one once its game window is gone; never to what a script put into the
// global. Protected, since a metamethod or an allocation may raise; owns nothing.
int RegisterRow(lua_State* L)
{
    const auto* registration = static_cast<const TRowRegistration*>(lua_touserdata(L, 1));
    const char* name = registration->mRow->mName;
    registration->mRow->mBind(L, registration->mSerial, name); // 2
    PushEngineFunction(L, name); // 3
    if (lua_isfunction(L, 2) && lua_isfunction(L, 3)) {
        new (lua_newuserdata(L, sizeof(uint64_t))) uint64_t(registration->mSerial); // 4
        lua_pushcclosure(L, &CallRowOrEngine, 3); // 2..4 become its upvalues, it takes 2
    }
    lua_settop(L, 2);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    return 0;
}

constexpr TGameLuaRow kGameLuaRows[] = {
    {"LockItemDrop", &BindGameRow<&RowLockItemDrop>}, // (boolean) -> none
    {"GetScreenShot", &BindGameRow<&RowGetScreenShot>}, // (string) -> none
    {"GetEnlargeToHint", &BindGameRow<&RowGetEnlargeToHint>}, // () -> string
    {"SetActionAvailable", &BindGameRow<&RowSetActionAvailable>}, // (string) -> none
    {"SetActionUnavailable", &BindGameRow<&RowSetActionUnavailable>}, // (string) -> none
    {"GetActionAvailable", &BindGameRow<&RowGetActionAvailable>}, // (string) -> boolean
    {"AddActionAvailable", &BindGameRow<&RowAddActionAvailable>}, // (string, boolean) -> none
    {"AddSwitchScenesTriggerAvailibility", &BindGameRow<&RowAddSwitchScenesTriggerAvailibility>}, // (string, string, boolean) -> none
    {"SetSwitchScenesTriggerAvailibility", &BindGameRow<&RowSetSwitchScenesTriggerAvailibility>}, // (string, string, boolean) -> none
    {"GetSwitchScenesTriggerAvailibility", &BindGameRow<&RowGetSwitchScenesTriggerAvailibility>}, // (string, string) -> boolean
    {"SetActionApplied", &BindGameRow<&RowSetActionApplied>}, // () -> none
    {"LoadTables", &BindGameRow<&RowLoadTables>}, // () -> none
    {"IsItemCountMax", &BindGameRow<&RowIsItemCountMax>}, // (string) -> boolean
    {"EnableWindow", &BindGameRow<&RowEnableWindow>}, // (string, boolean) -> none
    {"CalculatePassedTime", &BindGameRow<&RowCalculatePassedTime>}, // () -> number (int)
    {"DebugOutPassedTime", &BindGameRow<&RowDebugOutPassedTime>}, // (string) -> none
    {"GetItemParentName", &BindGameRow<&RowGetItemParentName>}, // (string) -> string
    {"GetItemParentNameWithSuffix", &BindGameRow<&RowGetItemParentNameWithSuffix>}, // (string, string) -> string
    {"SaveBeforeSwitchingScenes", &BindGameRow<&RowSaveBeforeSwitchingScenes>}, // (string) -> none
    {"SaveCommon", &BindGameRow<&RowSaveCommon>}, // () -> none
    {"ClearDelayedCommands", &BindGameRow<&RowClearDelayedCommands>}, // () -> none
    {"LoadGuideContentsIntoTable", &BindGameRow<&RowLoadGuideContentsIntoTable>}, // (string) -> string
    {"LoadChapterPageIntoTables", &BindGameRow<&RowLoadChapterPageIntoTables>}, // (string, string, int, int) -> string
    {"GetChapterPagesCount", &BindGameRow<&RowGetChapterPagesCount>}, // (int) -> number (int)
    {"GetChaptersCount", &BindGameRow<&RowGetChaptersCount>}, // () -> number (int)
    {"CopyPFile", &BindGameRow<&RowCopyPFile>}, // (string, string) -> none
    {"MoveFlashLightTo", &BindGameRow<&RowMoveFlashLightTo>}, // (float, float, boolean) -> none
    {"SetItemState", &BindGameRow<&RowSetItemState>}, // (string, int) -> none
    {"ResetItemState", &BindGameRow<&RowResetItemState>}, // (string, int) -> none
    {"ResetTimer", &BindGameRow<&RowResetTimer>}, // () -> none
    {"UpdateSparklesDelay", &BindGameRow<&RowUpdateSparklesDelay>}, // () -> none
    {"SetItemAlpha", &BindGameRow<&RowSetItemAlpha>}, // (string, float) -> none
    {"SetItemColor", &BindGameRow<&RowSetItemColor>}, // (string, float, float, float) -> none
    {"GetItemAlpha", &BindGameRow<&RowGetItemAlpha>}, // (string) -> number (float)
    {"SetItemShift", &BindGameRow<&RowSetItemShift>}, // (string, float, float) -> none
    {"SetItemPos", &BindGameRow<&RowSetItemPos>}, // (string, float, float) -> none
    {"SetItemScale", &BindGameRow<&RowSetItemScale>}, // (string, float) -> none
    {"SetItemScaleXY", &BindGameRow<&RowSetItemScaleXY>}, // (string, float, float) -> none
    {"GetItemScale", &BindGameRow<&RowGetItemScale>}, // (string) -> number (float)
    {"SetItemZoom", &BindGameRow<&RowSetItemZoom>}, // (string, float) -> none
    {"SetItemPosDelta", &BindGameRow<&RowSetItemPosDelta>}, // (string, float, float) -> none
    {"SetItemCenter", &BindGameRow<&RowSetItemCenter>}, // (string, float, float) -> none
    {"SetItemAngle", &BindGameRow<&RowSetItemAngle>}, // (string, float) -> none
    {"GetItemAngle", &BindGameRow<&RowGetItemAngle>}, // (string) -> number (float)
    {"GetItemPos", &BindGameRow<&RowGetItemPos>}, // (string, int) -> number (float)
    {"GetItemPosPoint", &BindGameRow<&RowGetItemPosPoint>}, // (string, table) -> none
    {"GetItemSize", &BindGameRow<&RowGetItemSize>}, // (string, int) -> number (int)
    {"GetItemSizePoint", &BindGameRow<&RowGetItemSizePoint>}, // (string, table) -> none
    {"GetItemCenter", &BindGameRow<&RowGetItemCenter>}, // (string, int) -> number (float)
    {"GetItemCenterPoint", &BindGameRow<&RowGetItemCenterPoint>}, // (string, table) -> none
    {"MoveItemOrigin", &BindGameRow<&RowMoveItemOrigin>}, // (string, float, float) -> none
    {"SetItemOrigin", &BindGameRow<&RowSetItemOrigin>}, // (string, float, float) -> none
    {"SetItemImage", &BindGameRow<&RowSetItemImage>}, // (string, string) -> none
    {"SetItemImageFullPath", &BindGameRow<&RowSetItemImageFullPath>}, // (string, string) -> none
    {"SetItemImagePath", &BindGameRow<&RowSetItemImagePath>}, // (string, string) -> none
    {"GetItemImagePath", &BindGameRow<&RowGetItemImagePath>}, // (string) -> string
    {"GetItemImageName", &BindGameRow<&RowGetItemImageName>}, // (string) -> string
    {"IsItemsOverlap", &BindGameRow<&RowIsItemsOverlap>}, // (string, string) -> boolean
    {"UpdateMouseListener", &BindGameRow<&RowUpdateMouseListener>}, // (string) -> none
    {"UpdateMouseChildListener", &BindGameRow<&RowUpdateMouseChildListener>}, // (string, string) -> none
    {"UpdateMouseListenerPos", &BindGameRow<&RowUpdateMouseListenerPos>}, // (float, float) -> none
    {"EnableChildWindow", &BindGameRow<&RowEnableChildWindow>}, // (string, string, boolean) -> none
    {"SetItemAnimation", &BindGameRow<&RowSetItemAnimation>}, // (string, string, unsigned, boolean) -> none
    {"SetTextColor", &BindGameRow<&RowSetTextColor>}, // (string, float, float, float, float) -> none
    {"SetTextLabel", &BindGameRow<&RowSetTextLabel>}, // (string, string) -> none
    {"SetTextScale", &BindGameRow<&RowSetTextScale>}, // (string, float) -> none
    {"SetButtonLabel", &BindGameRow<&RowSetButtonLabel>}, // (string, string) -> none
    {"SetButtonEnabled", &BindGameRow<&RowSetButtonEnabled>}, // (string, boolean) -> none
    {"SetButtonOn", &BindGameRow<&RowSetButtonOn>}, // (string, boolean) -> none
    {"SetWindowDepth", &BindGameRow<&RowSetWindowDepth>}, // (string, string) -> none
    {"SetForeDepth", &BindGameRow<&RowSetForeDepth>}, // (string) -> none
    {"SetWindowParent", &BindGameRow<&RowSetWindowParent>}, // (string, string) -> none
    {"SetWindowPosition", &BindGameRow<&RowSetItemPos>}, // (string, float, float) -> none
    {"SetWindowRect", &BindGameRow<&RowSetWindowRect>}, // (string, float, float, float, float) -> none
    {"ShowCursor", &BindGameRow<&RowShowSystemCursor>}, // () -> none
    {"HideCursor", &BindGameRow<&RowHideSystemCursor>}, // () -> none
    {"ChangeCursor", &BindGameRow<&RowChangeCursor>}, // (string, int, int) -> none
    {"ChangeCursorTipShift", &BindGameRow<&RowChangeCursorTipShift>}, // (int, int) -> none
    {"GetWindowParent", &BindGameRow<&RowGetWindowParent>}, // (string) -> string
    {"SetCursor", &BindGameRow<&RowSetCursor>}, // (int) -> boolean
    {"IsItemState", &BindGameRow<&RowIsItemState>}, // (string, int) -> boolean
    {"IsItemEnabled", &BindGameRow<&RowIsItemEnabled>}, // (string) -> boolean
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
    {"GetCapturedItem", &BindGameRow<&RowGetCapturedItemName>}, // () -> string
    {"GetISpyHint", &BindGameRow<&RowGetISpyHint>}, // (string, int) -> number (float)
    {"GetCursorPos", &BindGameRow<&RowGetCursorPos>}, // (int) -> number (float)
    {"GetCursorPosPoint", &BindGameRow<&RowGetCursorPosPoint>}, // (table) -> none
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
    {"SaveGameProgress", &BindGameRow<&RowSaveGameProgress>}, // () -> boolean
    {"GetSaveRefusal", &BindGameRow<&RowGetSaveRefusal>}, // () -> number (int)
    {"SaveGameProgressAtFrameEnd", &BindGameRow<&RowSaveGameProgressAtFrameEnd>}, // () -> none
    {"LoadGameProgress", &BindGameRow<&RowLoadGameProgress>}, // () -> boolean
    {"ResetGameProgress", &BindGameRow<&RowResetGameProgress>}, // () -> none
    {"IsSceneSaved", &BindGameRow<&RowIsSceneSaved>}, // (string) -> boolean
    {"LoadVariables", &BindGameRow<&RowLoadVariables>}, // () -> none
    {"CaptureScreenMouse", &BindGameRow<&RowCaptureScreenMouse>}, // (boolean) -> none
    {"ProcessMovingToInventoryItems", &BindGameRow<&RowProcessMovingToInventoryItems>}, // () -> none
    {"PutItemToInventory", &BindGameRow<&RowPutItemToInventory>}, // (string) -> boolean
    {"ThrowItemToInventory", &BindGameRow<&RowThrowItemToInventory>}, // (string) -> boolean
    {"GetGameProgress", &BindGameRow<&RowGetGameProgress>}, // (string) -> number (float)
    {"GetLoadingProgress", &BindGameRow<&RowGetLoadingProgress>}, // () -> number (float)
    {"EndDrag", &BindGameRow<&RowEndDrag>}, // () -> none
    {"ShowWindow", &BindGameRow<&RowShowWindow>}, // (string, boolean) -> none
    {"SkipGame", &BindGameRow<&RowSkipGame>}, // (string) -> none
    {"EnableSkipButton", &BindGameRow<&RowEnableSkipButton>}, // (string, boolean) -> none
    {"EnableGameInfoButton", &BindGameRow<&RowEnableGameInfoButton>}, // (string, boolean) -> none
    {"RemoveSkipButton", &BindGameRow<&RowRemoveSkipButton>}, // (string) -> none
    {"ShowSkipButton", &BindGameRow<&RowShowSkipButton>}, // (string) -> none
    {"HideSkipButton", &BindGameRow<&RowHideSkipButton>}, // (string) -> none
    {"IsSkipButtonShown", &BindGameRow<&RowIsSkipButtonShown>}, // (string) -> boolean
    {"HideGameInfoButton", &BindGameRow<&RowHideGameInfoButton>}, // (string) -> none
    {"ShowGameInfoButton", &BindGameRow<&RowShowGameInfoButton>}, // (string) -> none
    {"OnGameActivate", &BindGameRow<&RowOnGameActivate>}, // () -> none
    {"Ispy_IsItemInList", &BindGameRow<&RowIspyIsItemInList>}, // (string, string) -> boolean
    {"ISpy_GetHintItem", &BindGameRow<&RowISpyGetHintItem>}, // (string, table) -> boolean
    {"ScrollMapping", &BindGameRow<&RowScrollMapping>}, // (string, float, float) -> none
    {"ShowItem", &BindGameRow<&RowShowItem>}, // (string, boolean) -> none
    {"AppearItem", &BindGameRow<&RowAppearItem>}, // (string, float) -> none
    {"DisappearItem", &BindGameRow<&RowDisappearItem>}, // (string, float) -> none
    {"MorphAlpha", &BindGameRow<&RowMorphAlpha>}, // (string, float, float) -> none
    {"DoApplyItem", &BindGameRow<&RowDoApplyItem>}, // (string) -> none
    {"GetItemUseCount", &BindGameRow<&RowGetItemUseCount>}, // (string) -> number (int)
    {"SetItemUseCount", &BindGameRow<&RowSetItemUseCount>}, // (string, int) -> none
    {"ItemExists", &BindGameRow<&RowItemExists>}, // (string) -> boolean
    {"IsItemShown", &BindGameRow<&RowIsItemShown>}, // (string) -> boolean
    {"IsItemHidden", &BindGameRow<&RowIsItemHidden>}, // (string) -> boolean
    {"DelayedCommand", &BindGameRow<&RowDelayedCommand>}, // (float, string) -> none
    {"RemoveDelayedCommand", &BindGameRow<&RowRemoveDelayedCommand>}, // (string) -> boolean
    {"SceneDelayedCommand", &BindGameRow<&RowSceneDelayedCommand>}, // (float, string) -> none
    {"RemoveSceneDelayedCommand", &BindGameRow<&RowRemoveSceneDelayedCommand>}, // (string) -> boolean
    {"IsMiniGameDone", &BindGameRow<&RowIsMiniGameDone>}, // (string) -> boolean
    {"StartAction", &BindGameRow<&RowStartAction>}, // (string) -> boolean
    {"StartGlobalAction", &BindGameRow<&RowStartGlobalAction>}, // (string) -> boolean
    {"StopAction", &BindGameRow<&RowStopAction>}, // (string) -> boolean
    {"StopGlobalAction", &BindGameRow<&RowStopGlobalAction>}, // (string) -> boolean
    {"SkipSection", &BindGameRow<&RowSkipSection>}, // (string) -> boolean
    {"StartAni", &BindGameRow<&RowStartAni>}, // (table) -> boolean
    {"StopAni", &BindGameRow<&RowStopAni>}, // (table) -> boolean
    {"RemoveAni", &BindGameRow<&RowRemoveAni>}, // (table) -> boolean
    {"IsAniActive", &BindGameRow<&RowIsAniActive>}, // (table) -> boolean
    {"StopAniTransform", &BindGameRow<&RowStopAniTransform>}, // (string) -> none
    {"IsItemAniTransform", &BindGameRow<&RowIsItemAniTransform>}, // (string) -> boolean
    {"StartAniFunction", &BindGameRow<&RowStartAniFunction>}, // (string, string) -> boolean
    {"StopAniFunction", &BindGameRow<&RowStopAniFunction>}, // (string) -> boolean
    {"StartAniMove", &BindGameRow<&RowStartAniMove>}, // (string, float, float, float) -> boolean
    {"StartAniMoveTo", &BindGameRow<&RowStartAniMoveTo>}, // (string, float, float, float) -> none
    {"StartAniAccMove", &BindGameRow<&RowStartAniAccMove>}, // (string, float, float, float, float) -> boolean
    {"StartAniAccMoveTo", &BindGameRow<&RowStartAniAccMoveTo>}, // (string, float, float, float, float) -> none
    {"StartAniShake", &BindGameRow<&RowStartAniShake>}, // (string, float, float, float) -> boolean
    {"StartAniRotate", &BindGameRow<&RowStartAniRotate>}, // (string, float, float) -> boolean
    {"StartAniAccRotate", &BindGameRow<&RowStartAniAccRotate>}, // (string, float, float) -> boolean
    {"StartAniZoom", &BindGameRow<&RowStartAniZoom>}, // (string, float, float) -> boolean
    {"StartAniZoomAcc", &BindGameRow<&RowStartAniZoomAcc>}, // (string, float, float, float) -> boolean
    {"StartAniSize", &BindGameRow<&RowStartAniSize>}, // (string, float, float) -> boolean
    {"StartAniItemFound", &BindGameRow<&RowStartAniItemFound>}, // (string, float) -> boolean
    {"StartAniAlpha", &BindGameRow<&RowStartAniAlpha>}, // (string, float, float) -> none
    {"StartAniColor", &BindGameRow<&RowStartAniColor>}, // (string, table, float) -> none
    {"StartAniQuake", &BindGameRow<&RowStartAniQuake>}, // (string, float, float, float) -> boolean
    {"StartAniQuakeMove", &BindGameRow<&RowStartAniQuakeMove>}, // (string, float, float, float, float, float, float) -> none
    {"StartAniPathMove", &BindGameRow<&RowStartAniPathMove>}, // (string, table) -> boolean
    {"ThrowItemTo", &BindGameRow<&RowThrowItemTo>}, // (string, float, float, float) -> none
    {"InitISpy", &BindGameRow<&RowInitISpy>}, // (string, string) -> none
    {"RestartISpy", &BindGameRow<&RowRestartISpy>}, // (string) -> none
    {"IsISpyContoursInHud", &BindGameRow<&RowIsISpyContoursInHud>}, // (string) -> boolean
    {"IncreaseFlashLightAmbient", &BindGameRow<&RowIncreaseFlashLightAmbient>}, // (float) -> none
    {"MorphItemTexture", &BindGameRow<&RowMorphItemTexture>}, // (string, float, float) -> none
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
    {"RemoveSceneChildren", &BindGameRow<&RowRemoveSceneChildren>}, // (string) -> none
    {"AddSceneMusic", &BindGameRow<&RowAddSceneMusic>}, // (string) -> none
    {"PlayRandomSound", &BindGameRow<&RowPlayRandomSound>}, // (string, int) -> none
    {"Audio_MorphVolume", &BindGameRow<&RowAudioMorphVolume>}, // (float, float) -> none
    {"Audio_KillSounds", &BindFunction<&LuaAudioKillSounds>},
    {"Audio_IsDeviceAvailable", &BindFunction<&LuaAudioIsDeviceAvailable>},
    {"SetGamePause", &BindGameRow<&RowSetGamePause>}, // (boolean) -> none
    {"PressButton", &BindGameRow<&RowPressButton>}, // (string) -> none
    {"ExecuteItemOnLocate", &BindGameRow<&RowExecuteItemOnLocate>}, // (string, string) -> none
    {"ReleaseResources", &BindGameRow<&RowReleaseResources>}, // () -> none
    {"PurgeResources", &BindGameRow<&RowPurgeResources>}, // () -> none
    {"LockMouseClick", &BindGameRow<&RowLockMouseClick>}, // () -> none
    {"ForceLockMouseClick", &BindGameRow<&RowForceLockMouseClick>}, // () -> none
    {"UnlockMouseClick", &BindGameRow<&RowUnlockMouseClick>}, // () -> none
    {"ForceUnlockMouseClick", &BindGameRow<&RowForceUnlockMouseClick>}, // () -> none
    {"LockGameQuit", &BindGameRow<&RowLockGameQuit>}, // () -> none
    {"UnlockGameQuit", &BindGameRow<&RowUnlockGameQuit>}, // () -> none
    {"IsQuitLocked", &BindGameRow<&RowIsQuitLocked>}, // () -> boolean
    {"Start3DAnimation", &BindGameRow<&RowStart3DAnimation>}, // (string, string, int) -> none
    {"DumpVars", &BindGameRow<&RowDumpVars>}, // () -> none
    {"SetItemHudFactor", &BindGameRow<&RowSetItemHudFactor>}, // (string, float) -> none
    {"StartAniQuad", &BindFunction<&LuaStartAniQuad>},
    {"SetQuadImage", &BindFunction<&LuaSetQuadImage>},
    {"RenderItemToQuad", &BindFunction<&LuaRenderItemToQuad>},
    {"SetSkyAnim", &BindGameRow<&RowSetSkyAnim>}, // (string, boolean) -> none
    {"StartItemAnimation", &BindGameRow<&RowStartItemAnimation>}, // (string) -> none
    {"StartItemAnimationName", &BindGameRow<&RowStartItemAnimationName>}, // (string, string) -> none
    {"StopItemAnimation", &BindGameRow<&RowStopItemAnimation>}, // (string) -> none
    {"SetItemCurrentFrame", &BindGameRow<&RowSetItemCurrentFrame>}, // (string, int) -> none
    {"GetItemCurrentFrame", &BindGameRow<&RowGetItemCurrentFrame>}, // (string) -> number (int)
    {"StartAniZoomFrom", &BindGameRow<&RowStartAniZoomFrom>}, // (string, float, float, float) -> boolean
    {"StartAniZoomFromAcc", &BindGameRow<&RowStartAniZoomFromAcc>}, // (string, float, float, float, float) -> boolean
    {"GetItemAnimationImagePath", &BindGameRow<&RowGetItemAnimationImagePath>}, // (string) -> string
    {"ThrowItemToEx", &BindGameRow<&RowThrowItemToEx>}, // (string, float, float, float, float, int, int) -> none
    {"BeginMoveCenterToEx", &BindGameRow<&RowBeginMoveCenterToEx>}, // (string, float, float, float, boolean, boolean) -> none
    {"MoveAbilityFx", &BindGameRow<&RowMoveAbilityFx>}, // (string, float, float, float) -> none
    {"IsMouseClickLocked", &BindGameRow<&RowIsMouseClickLocked>}, // () -> boolean
    {"SetItemSpline", &BindGameRow<&RowSetItemSpline>}, // (string, string) -> none
    {"GetScenesNames", &BindGameRow<&RowGetScenesNames>}, // () -> string
    {"RunDebugSwitch", &BindGameRow<&RowRunDebugSwitch>}, // () -> none
    {"GetSliderValue", &BindGameRow<&RowGetSliderValue>}, // (string) -> number (float)
    {"SetSliderValue", &BindGameRow<&RowSetSliderValue>}, // (string, float) -> none
    {"AnimateFxOpaque", &BindGameRow<&RowAnimateFxOpaque>}, // (string, float) -> none
    {"SetItemMaxSize", &BindGameRow<&RowSetItemMaxSize>}, // (string, int, int, int, int, boolean) -> none
    {"SetWindowVisible", &BindGameRow<&RowSetWindowVisible>}, // (string, boolean) -> none
    {"SetTextEditClearInit", &BindGameRow<&RowSetTextEditClearInit>}, // (string, boolean) -> none
    {"ToGlobalItem", &BindGameRow<&RowToGlobalItem>}, // (string) -> none
    {"SetItemSkew", &BindGameRow<&RowSetItemSkew>}, // (string, float, float) -> none
    {"SetItemZoomXY", &BindGameRow<&RowSetItemZoomXY>}, // (string, float, float) -> none
    {"StartSplineMove", &BindGameRow<&RowStartSplineMove>}, // (string) -> none
    {"GetSplineMaxTime", &BindGameRow<&RowGetSplineMaxTime>}, // (string) -> number (float)
    {"GetItemSplineState", &BindGameRow<&RowGetItemSplineState>}, // (string, float, table) -> boolean
    {"GetHudWidth", &BindGameRow<&RowGetHudWidth>}, // (string) -> number (float)
    {"GetHudHeight", &BindGameRow<&RowGetHudHeight>}, // (string) -> number (float)
    {"SetProgress", &BindGameRow<&RowSetProgress>}, // (string, float) -> none
    {"DisableRenderScene", &BindGameRow<&RowDisableRenderScene>}, // (string) -> none
    {"LoadGameSceneChildren", &BindGameRow<&RowLoadGameSceneChildren>}, // (string) -> none
    {"RemoveGameSceneChildren", &BindGameRow<&RowRemoveGameSceneChildren>}, // (string) -> none
    {"SetItemHFlip", &BindGameRow<&RowSetItemHFlip>}, // (string, boolean) -> none
    {"SetItemVFlip", &BindGameRow<&RowSetItemVFlip>}, // (string, boolean) -> none
    {"CellGrid_Reset", &BindGameRow<&RowCellGridReset>}, // (string) -> none
    {"CellGrid_SetCellColorRGB", &BindGameRow<&RowCellGridSetCellColorRGB>}, // (string, 2 unsigned, 3 float) -> none
    {"CellGrid_SetCellAlpha", &BindGameRow<&RowCellGridSetCellAlpha>}, // (string, unsigned, unsigned, float) -> none
    {"Video_Play", &BindGameRow<&RowVideoPlay>}, // (string, string, boolean) -> none
    {"Video_SetLoop", &BindGameRow<&RowVideoSetLoop>}, // (string, boolean) -> none
    {"MoveHintFx", &BindGameRow<&RowMoveHintFx>}, // (float, float, float, float) -> none
    {"HideHintFx", &BindGameRow<&RowHideHintFx>}, // () -> none
    {"Hint_SetFxCount", &BindGameRow<&RowHintSetFxCount>}, // (unsigned) -> none
    {"Hint_MoveFx", &BindGameRow<&RowHintMoveFx>}, // (unsigned, float, float, float, float) -> none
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
    {"kParentGameScene", &BindNumber<TGame::kParentGameScene>},
    {"kActiveGameScene", &BindNumber<TGame::kActiveGameScene>},
    {"kMainGameScene", &BindNumber<TGame::kMainGameScene>},
    {"kGlobal", &BindNumber<TGame::kGlobal>},
};

const TGameLuaRow* FindLuaRow(std::span<const TGameLuaRow> rows, const char* name)
{
    for (const TGameLuaRow& row : rows) {
        if (std::strcmp(row.mName, name) == 0)
            return &row;
    }
    return nullptr;
}

} // namespace

void LogGameFunctionGone(const char* name)
{
    LogLineOnce(TString::Format("[TGame] The game window is gone: Lua function \"%s\" does nothing.", name));
}


std::span<const TGameLuaRow> GameLuaRows()
{
    return kGameLuaRows;
}

std::vector<TGameLuaRow> ReviseGameLuaRows(std::span<const TGameLuaRow> rows, std::span<const TGameLuaRow> revision)
{
    std::vector<TGameLuaRow> revised;
    revised.reserve(rows.size() + revision.size());
    for (const TGameLuaRow& row : rows) {
        const TGameLuaRow* replaced = FindLuaRow(revision, row.mName);
        if (replaced == nullptr)
            revised.push_back(row);
        else if (replaced->mBind != nullptr)
            revised.push_back(*replaced);
    }
    for (const TGameLuaRow& row : revision) {
        if (row.mBind != nullptr && FindLuaRow(rows, row.mName) == nullptr)
            revised.push_back(row);
    }
    return revised;
}

std::span<const TGameLuaRow> TGame::GetLuaRowRevisions() const
{
    return {};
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
    mGameThread = CreateGameThread();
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
    RegisterLuaFunctions();
}

void TGame::RegisterLuaFunctions()
{
    if (mScript == nullptr)
        return;
    ForgetBinding();
    mBindingSerial = ++gLastBindingSerial;
    BoundGames()[mBindingSerial] = this;
    for (const TGameLuaRow& row : ReviseGameLuaRows(kGameLuaRows, GetLuaRowRevisions())) {
        lua_State* L = mScript->GetLuaState();
        TRowRegistration registration{&row, mBindingSerial};
        lua_checkstack(L, 2);
        lua_pushcfunction(L, &RegisterRow);
        lua_pushlightuserdata(L, &registration);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            LogLine(TString::Format("[TGame::Init] The Lua function \"%s\" was not registered: %s", row.mName,
                                    lua_tostring(L, -1)));
            lua_pop(L, 1);
        }
    }
}
