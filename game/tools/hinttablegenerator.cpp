// The hint table and the disabled-use table of a level.
#include "game/tools/hinttablegenerator.h"

#include <charconv>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/script/tscript.h"
#include "game/core/luavariables.h"
#include "game/scene/tgameitem.h"
#include "game/tools/generatoroutput.h"
#include "game/tools/levelscripts.h"

using namespace LF50;

namespace {

bool HasStateWord(const std::string& state, const char* word)
{
    return state.find(word) != std::string::npos;
}

// An item the hint may point at.
bool IsHintItem(const std::string& state)
{
    return HasStateWord(state, "itAvailable") && !HasStateWord(state, "itTrigger");
}

// A name as the inside of a double-quoted Lua literal.
std::string Escaped(const std::string& name)
{
    return EscapeLuaString(TString::FromView(name)).CStr();
}

void LogFormatted(const char* format, const std::string& first, const std::string& second)
{
    LogLine(TString::Format(format, TString::FromView(first), TString::FromView(second)));
}

// Runs a script file in the host, read fresh (a generated table may have just been rewritten).
// False when it does not open, compile or run.
bool RunFreshScript(TScript& host, const std::string& path)
{
    std::string text;
    if (!ReadGeneratorInput(path, text))
        return false;
    lua_State* L = host.GetOwnLuaState();
    const std::string chunkName = "@" + path;
    const bool ran = luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    if (!ran) {
        LogLine(TString::Format("[%s] %s", TString::FromView(path), lua_isstring(L, -1) ? lua_tostring(L, -1) : "?"));
        lua_pop(L, 1);
    }
    return ran;
}

// The value at index as text when it is a string or a number, without any call that could raise.
bool RawText(lua_State* L, int index, std::string& text)
{
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        text.assign(bytes, length);
        return true;
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, lua_tonumber(L, index));
        text.assign(digits, result.ptr);
        return true;
    }
    return false;
}

// Pushes the global's value, raw (no metamethod can run).
void PushGlobalValueRaw(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// The first value of t[index] as text when t[index] is a table; the stack is kept.
bool FirstValueOfEntry(lua_State* L, int table, int index, std::string& text)
{
    lua_rawgeti(L, table, index);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 1);
        found = RawText(L, -1, text);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

// The state of item in scene, or in one of the scene's enlarges (logging those missing from the
// map); null when nowhere.
const std::string* FindUseItemState(const TScenesMap& scenes, const std::string& scene, const std::string& item)
{
    const SceneInfo& info = scenes.at(scene);
    if (const auto found = info.mItems.find(item); found != info.mItems.end())
        return &found->second;
    for (const std::string& enlarge : info.mEnlarges) {
        const auto entry = scenes.find(enlarge);
        if (entry == scenes.end()) {
            LogFormatted("[GenerateDisabledUsesTable] Scene '%s' has enlarge '%s', but does not have it items!", scene,
                         enlarge);
            continue;
        }
        if (const auto found = entry->second.mItems.find(item); found != entry->second.mItems.end())
            return &found->second;
    }
    return nullptr;
}

// The uses of UseTable on top of L's stack sorted into the disabled set.
void CollectDisabledUses(lua_State* L, const TScenesMap& scenes, const TSceneItemSets& hierarchy,
                         TSceneItemSets& disabled)
{
    const int table = lua_gettop(L);
    const int count = static_cast<int>(lua_objlen(L, table));
    for (int i = 1; i <= count; ++i) {
        std::string use;
        if (!FirstValueOfEntry(L, table, i, use))
            continue;
        TString item = TString::FromView(use);
        TString scope;
        if (!SplitItemPath(item, scope))
            continue;
        const std::string scene = scope.CStr();
        const std::string name = item.CStr();
        if (scenes.find(scene) == scenes.end())
            continue;
        const std::string* state = FindUseItemState(scenes, scene, name);
        if (state == nullptr) {
            LogFormatted("[GenerateDisabledUsesTable] GameItem '%s:%s' is exists in UseTable, but not exists in game "
                         "scripts!",
                         scene, name);
            continue;
        }
        if (state->empty())
            LogFormatted("[GenerateDisabledUsesTable] GameItem '%s:%s' is exists in UseTable, but have zero state...",
                         scene, name);
        if (HasStateWord(*state, "itDisabled") || !HasStateWord(*state, "itAvailable") ||
            !HasStateWord(*state, "itTrigger")) {
            disabled[scene].insert(name);
            continue;
        }
        const auto led = hierarchy.find(scene);
        if (led != hierarchy.end() && led->second.count(name) != 0) {
            LogFormatted("[GenerateDisabledUsesTable] GameItem '%s:%s' is exists in UseTable and in ScenesHierarchy "
                         "table...",
                         scene, name);
            disabled[scene].insert(name);
        }
    }
}

} // namespace

void THintTableGenerator::GenerateHintTable(const TGeneratorSettings& settings, const std::string& outputPath)
{
    TScenesMap scenes;
    if (!GetScenesMap(settings, scenes))
        return;
    std::string text = "---------------- Generated by command GenerateHintTable() ----------------\n"
                       "\n"
                       "ItemsForHint = \n"
                       "{\n";
    for (const auto& [name, scene] : scenes) {
        if (scene.mKind != SceneInfo::kGameScene)
            continue;
        std::vector<std::string> hints;
        for (const auto& [item, state] : scene.mItems) {
            if (IsHintItem(state))
                hints.push_back(item);
        }
        for (const std::string& enlarge : scene.mEnlarges) {
            const auto entry = scenes.find(enlarge);
            if (entry == scenes.end()) {
                LogFormatted("[GenerateHintTable] Scene '%s' has enlarge '%s', but does not have it items!", name, enlarge);
                continue;
            }
            for (const auto& [item, state] : entry->second.mItems) {
                if (IsHintItem(state))
                    hints.push_back(item);
            }
        }
        if (hints.empty())
            continue;
        text += "\t{\"" + Escaped(name) + "\",\n\t\t{\n";
        for (const std::string& item : hints)
            text += "\t\t\t\"" + Escaped(item) + "\",\n";
        text += "\t\t},\n\t},\n";
    }
    text += "};";
    WriteGeneratedFile("GenerateHintTable", outputPath, text);
}

bool GetScenesHierarchy(const std::string& scriptPath, TSceneItemSets& sets)
{
    TScript host;
    if (!RunFreshScript(host, scriptPath)) {
        LogLine(TString::Format("[GetScenesHierarchy] Unable to run script %s", TString::FromView(scriptPath)));
        return false;
    }
    lua_State* L = host.GetOwnLuaState();
    PushGlobalValueRaw(L, "ScenesHierarchy");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        LogLine("[GetScenesHierarchy] Unable to get ScenesHierarchy table!");
        return false;
    }
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        std::string scene;
        if (RawText(L, -2, scene) && lua_istable(L, -1)) {
            const int list = lua_gettop(L);
            const int count = static_cast<int>(lua_objlen(L, list));
            std::set<std::string>& items = sets[scene];
            for (int i = 1; i <= count; ++i) {
                std::string item;
                if (FirstValueOfEntry(L, list, i, item))
                    items.insert(item);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return true;
}

void THintTableGenerator::GenerateDisabledUsesTable(const TGeneratorSettings& settings, const std::string& outputPath)
{
    TScript host;
    if (!RunFreshScript(host, settings.mFolder + "use.lua")) {
        LogLine(TString::Format("[GenerateDisabledUsesTable] Unable to run script %s",
                                TString::FromView(settings.mFolder + "use.lua!")));
        return;
    }
    lua_State* L = host.GetOwnLuaState();
    PushGlobalValueRaw(L, "UseTable");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        LogLine("[GenerateDisabledUsesTable] Unable to get UseTable!");
        return;
    }
    TSceneItemSets hierarchy;
    GetScenesHierarchy("assets/scripts/hud/hint_table_SE.lua", hierarchy);
    GetScenesHierarchy("assets/scripts/hud/hint_table_CE.lua", hierarchy);
    TGeneratorSettings editions = settings;
    editions.mCe = false;
    TScenesMap scenes;
    if (!GetScenesMap(editions, scenes)) {
        lua_pop(L, 1);
        return;
    }
    editions.mCe = true;
    if (!GetScenesMap(editions, scenes))
        LogLine("[GenerateDisabledUsesTable] Unable to get scenes map for CE version!");
    TSceneItemSets disabled;
    CollectDisabledUses(L, scenes, hierarchy, disabled);
    lua_pop(L, 1);

    std::string text = "---------------- Generated by command GenerateDisabledUsesTable() ----------------\n"
                       "\n"
                       "DisabledUsesTable = \n"
                       "{\n"
                       "\t-- \"SceneName:item\",\n";
    for (const auto& [scene, items] : disabled) {
        text += "\n";
        for (const std::string& item : items)
            text += "\t\"" + Escaped(scene + ":" + item) + "\",\n";
    }
    text += "};";
    WriteGeneratedFile("GenerateDisabledUsesTable", outputPath, text);
}
