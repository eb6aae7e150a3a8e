// The saver's revision of the game window's Lua function table.
#include "ScreenSaver/saverluarows.h"

#include "game/rows/tgamebinding.h"
#include "game/rows/tgamerows.h"

namespace Saver {

namespace {

// A null bind leaves the game's row of that name out.
constexpr TGameLuaRow kSaverLuaRows[] = {
    // Actions are not started from description tables in the saver.
    {"StartAni", nullptr},
    {"StopAni", nullptr},
    {"RemoveAni", nullptr},
    {"IsAniActive", nullptr},
    {"kParentGameScene", nullptr},
    {"kActiveGameScene", nullptr},
    {"kMainGameScene", nullptr},
    {"kGlobal", nullptr},
    // The saver has no 3D item window.
    {"GameItem3D_SetRotationAxis", nullptr},
    {"GameItem3D_SetRotationX", nullptr},
    {"GameItem3D_SetRotationY", nullptr},
    {"GameItem3D_SetRotationZ", nullptr},
    {"GameItem3D_RotateAxis", nullptr},
    {"GameItem3D_RotateX", nullptr},
    {"GameItem3D_RotateY", nullptr},
    {"GameItem3D_RotateZ", nullptr},
    {"GameItem3D_SetModelPosition", nullptr},
    {"GameItem3D_GetModelPosition", nullptr},
    {"GameItem3D_GetScale", nullptr},
    {"GameItem3D_SetScale", nullptr},
    {"GameItem3D_SetScaleVector", nullptr},
    // Rebound to the saver's own.
    {"ShowWindow", &BindGameRow<&RowShowWindow>}, // (string, boolean, string) -> none
    {"PurgeResources", &BindGameRow<&RowPurgeResources>}, // () -> none
    {"ReleaseResources", &BindGameRow<&RowReleaseResources>}, // () -> none
    {"PlaySound", &BindGameRow<&RowPlaySound>}, // (string, boolean) -> none
    {"PlaySoundFaded", &BindGameRow<&RowPlaySoundFaded>}, // (string, boolean, float) -> none
    {"StopSound", &BindGameRow<&RowStopSound>}, // (string) -> none
    {"StopSoundFaded", &BindGameRow<&RowStopSoundFaded>}, // (string, float) -> none
    {"PlayRandomSound", &BindGameRow<&RowPlayRandomSound>}, // (string, int) -> none
    {"PlayVoiceOver", &BindGameRow<&RowPlayVoiceOver>}, // (string) -> none
    {"StopVoiceOver", &BindGameRow<&RowStopVoiceOver>}, // (string) -> none
    {"StartAniZoom", &BindGameRow<&RowStartAniZoom>}, // (string, float, float) -> boolean
    {"StartAniZoomAcc", &BindGameRow<&RowStartAniZoomAcc>}, // (string, float, float, float) -> boolean
    {"StartAniFunction", &BindGameRow<&RowStartAniFunction>}, // (string, string) -> boolean
    {"StartAniAlpha", &BindGameRow<&RowStartAniAlpha>}, // (string, float, float) -> none
    {"Start3DAnimation", &BindGameRow<&RowStart3DAnimation>}, // (string, string, int) -> none
    {"SetItemAngle", &BindGameRow<&RowSetItemAngle>}, // (string, float) -> none
    {"SetItemAnimation", &BindGameRow<&RowSetItemAnimation>}, // (string, string, unsigned, boolean) -> none
    {"RestartISpy", &BindGameRow<&RowRestartISpy>}, // (string) -> none
    // Saves and loads in the saver's own storage (SaveCommon, SaveGameProgress and
    // ResetGameProgress keep the game's rows: the saver's window answers them).
    {"LoadGameProgress", &BindGameRow<&RowLoadGameProgress>}, // () -> boolean
    {"SerializeString", &BindGameRow<&RowSerializeString>}, // (string) -> none
    {"SerializeWindow", &BindGameRow<&RowSerializeWindow>}, // (string) -> none
    {"DeserializeWindow", &BindGameRow<&RowDeserializeWindow>}, // (string) -> none
    // The saver's own.
    {"GetItemUnionName", &BindGameRow<&RowGetItemUnionName>}, // (string) -> string
    {"GetNextAvailableItem", &BindGameRow<&RowGetNextAvailableItem>}, // (string, boolean) -> number (int)
    {"ApplyGameScenesProgress", &BindGameRow<&RowApplyGameScenesProgress>}, // () -> none
    {"DoOnLoadActiveGameScene", &BindGameRow<&RowDoOnLoadActiveGameScene>}, // () -> none
};

} // namespace

std::span<const TGameLuaRow> SaverLuaRowRevisions()
{
    return kSaverLuaRows;
}

} // namespace Saver
