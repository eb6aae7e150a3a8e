// The saving rows of the game's Lua API: they work on the save buffer of the save or load in
// progress, which only the scripts' save hooks see.
#include "game/rows/saverows.h"

#include "core/foundation/tlog.h"
#include "core/script/tscript.h"
#include "game/base/windowlookup.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace {

// Lets save hooks write and read window blocks and register Lua globals. The game's serialize
// state guards this work: writing and registering need the saving state, reading a block needs the
// loading state, and the window rows also need a save buffer. Registered globals gather in
// gLuaVariablesString, while RowLoadVariables restores from the captured records. The remaining
// progress rows hand over to the game.
constexpr int kSavingState = 1;
constexpr int kLoadingState = 2;

// Null when the game has no script; callers then skip their Lua work.
lua_State* GameLuaState(TGame& game)
{
    TScript* script = game.GetScript();
    return script != nullptr ? script->GetLuaState() : nullptr;
}

void RegisterVariable(TGame& game, TSerializeKind kind, const TString& name)
{
    // A call outside a save is dropped without a log line, unlike in the window rows, so no entry
    // gets into the string at other times.
    if (game.GetSerializeState() != kSavingState)
        return;
    // Entries are appended in the order of the calls, and a name registered twice is written
    // twice.
    if (lua_State* L = GameLuaState(game))
        gLuaVariablesString += MakeSerializeEntry(L, kind, name);
}

} // namespace

void RowSerializeWindow(TGame& game, TString name)
{
    // The buffer is dereferenced below, so it must exist; the state check also keeps a block from
    // being written into a buffer that is being loaded.
    if (gSaveBuffer == nullptr || game.GetSerializeState() != kSavingState) {
        LogLine(TString::Format("[TGame::SerializeWindow] No save in progress: \"%s\" not written.", name));
        return;
    }
    SerializeWindowTree(*gSaveBuffer, FindOnScreen(name), true);
}

void RowDeserializeWindow(TGame& game, TString name)
{
    if (gSaveBuffer == nullptr || game.GetSerializeState() != kLoadingState) {
        LogLine(TString::Format("[TGame::DeserializeWindow] No load in progress: \"%s\" not read.", name));
        return;
    }
    TBuffer& buffer = *gSaveBuffer;
    // A block refused earlier in this load has marked the buffer, so later calls stop here and
    // leave their windows as they are.
    if (buffer.HasError())
        return;
    // The buffer is kept marked: the hook's later blocks are not read.
    if (!DeserializeWindowTree(buffer, &game, FindOnScreen(name), true))
        buffer.MarkError();
}

void RowSerializeBool(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kBool, name);
}

void RowSerializeNumber(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kNumber, name);
}

void RowSerializeString(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kString, name);
}

void RowSerializeBoolTable(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kBoolTable, name);
}

void RowSerializeNumberTable(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kNumberTable, name);
}

void RowSerializeStringTable(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kStringTable, name);
}

void RowSerializeVectorTable(TGame& game, TString name)
{
    RegisterVariable(game, TSerializeKind::kVectorTable, name);
}

void RowLoadVariables(TGame& game)
{
    if (lua_State* L = GameLuaState(game))
        RestoreLuaVariables(L, gCapturedLuaVariables);
    // Cleared even when there is no Lua state, so the records of one load cannot be restored a
    // second time by a later call.
    gCapturedLuaVariables.clear();
}

void RowDumpVars(TGame& game)
{
    if (lua_State* L = GameLuaState(game))
        DumpLuaVariables(L);
}

void RowSaveCommon(TGame& game)
{
    game.SaveCommon();
}

bool RowSaveGameProgress(TGame& game)
{
    return game.SaveGameProgress();
}

int32_t RowGetSaveRefusal(TGame&)
{
    const TSettings* settings = TSettings::Instance();
    // Without settings the answer is 0, the same number as when no refusal is under way.
    return settings != nullptr ? static_cast<int32_t>(settings->GetSaveRefusal()) : 0;
}

void RowSaveGameProgressAtFrameEnd(TGame& game)
{
    game.SaveGameProgressAtFrameEnd();
}

bool RowLoadGameProgress(TGame& game)
{
    return game.LoadCommon();
}

void RowResetGameProgress(TGame& game)
{
    game.ResetGameProgress();
}

bool RowIsSceneSaved(TGame& game, TString name)
{
    return game.IsSceneSaved(name);
}
