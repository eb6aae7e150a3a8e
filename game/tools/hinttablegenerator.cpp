// The hint table and the disabled-use table of a level.
#include "game/tools/hinttablegenerator.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/script/tscript.h"
#include "game/core/luavariables.h"
#include "game/scene/tgameitem.h"
#include "game/tools/generatorlua.h"
#include "game/tools/generatoroutput.h"
#include "game/tools/levelscripts.h"

using namespace LF50;

namespace {

// Looks for plain text anywhere in the state, not for whole words. One state may hold several of
// these words, so callers combine several tests on it.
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

// The format must take exactly two strings, in the order first, second.
void LogFormatted(const char* format, const std::string& first, const std::string& second)
{
    LogLine(TString::Format(format, TString::FromView(first), TString::FromView(second)));
}

// The first value of t[index] as text when t[index] is a table; the stack is kept.
bool FirstValueOfEntry(lua_State* L, int table, int index, std::string& text)
{
    // The table index must count from the bottom of the stack, since this push would shift one
    // counted from the top. For an entry {"hall:it_key", 1} the text is "hall:it_key"; an entry
    // that is missing or is no table gives false.
    lua_rawgeti(L, table, index);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 1);
        found = RawLuaText(L, -1, text);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

// A scene's enlarges, each once, in the order first met.
std::vector<std::string> UniqueEnlarges(const SceneInfo& info)
{
    // The set answers whether a name was met, the vector keeps the order. The order matters to
    // TUseItemStates, where an earlier view's state wins over a later one's.
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& enlarge : info.mEnlarges) {
        if (seen.insert(enlarge).second)
            unique.push_back(enlarge);
    }
    return unique;
}

// The item states a use may name per scene: the scene's own, then those of its enlarges in order
// (the first state of a name wins). Built once per scene a command asks for, so each use is one
// look-up however many views a scene opens; an enlarge missing from the map is logged once. A
// close met while a scene's views are merged stops it: Find answers null from then on.
class TUseItemStates {
public:
    explicit TUseItemStates(const TScenesMap& scenes) : mScenes(scenes) { }

    // The state of item in scene or one of its enlarges; null when nowhere.
    const std::string* Find(const std::string& scene, const std::string& item)
    {
        // Once stopped, a merge may have left a partial entry in the cache. The check here and the
        // one after the merge keep an item missing from that entry from being taken for one that
        // is nowhere.
        if (mStopped)
            return nullptr;
        auto entry = mMerged.find(scene);
        if (entry == mMerged.end())
            entry = mMerged.emplace(scene, Merge(scene)).first;
        if (mStopped)
            return nullptr;
        const auto found = entry->second.find(item);
        return found != entry->second.end() ? found->second : nullptr;
    }

    // Whether a close stopped a merge.
    bool IsStopped() const { return mStopped; }

private:
    // The scene must be in the map, as at() throws otherwise; CollectDisabledUses checks this
    // before it asks.
    std::map<std::string, const std::string*> Merge(const std::string& scene)
    {
        const SceneInfo& info = mScenes.at(scene);
        std::map<std::string, const std::string*> merged;
        // emplace leaves an existing name alone, so adding the scene's own items first is what
        // gives them precedence over those of its enlarges.
        for (const auto& [name, state] : info.mItems)
            merged.emplace(name, &state);
        for (const std::string& enlarge : UniqueEnlarges(info)) {
            if (IsGeneratorStopped("GenerateDisabledUsesTable")) {
                mStopped = true;
                break;
            }
            const auto entry = mScenes.find(enlarge);
            if (entry == mScenes.end()) {
                LogFormatted("[GenerateDisabledUsesTable] Scene '%s' has enlarge '%s', but does not have it items!",
                             scene, enlarge);
                continue;
            }
            for (const auto& [name, state] : entry->second.mItems)
                merged.emplace(name, &state);
        }
        return merged;
    }

    // The merged maps point at state strings inside this map, so it must outlive the object and
    // keep its entries unchanged meanwhile.
    const TScenesMap& mScenes;
    std::map<std::string, std::map<std::string, const std::string*>> mMerged;
    bool mStopped = false;
};

// The uses of UseTable on top of L's stack sorted into the disabled set; false when the program
// began to close meanwhile.
bool CollectDisabledUses(lua_State* L, const TScenesMap& scenes, const TSceneItemSets& hierarchy,
                         TSceneItemSets& disabled)
{
    // UseTable stays on the stack throughout; the caller pops it after either result.
    TUseItemStates states(scenes);
    const int table = lua_gettop(L);
    const int count = static_cast<int>(lua_objlen(L, table));
    for (int i = 1; i <= count; ++i) {
        if (IsGeneratorStopped("GenerateDisabledUsesTable"))
            return false;
        std::string use;
        if (!FirstValueOfEntry(L, table, i, use))
            continue;
        TString item = TString::FromView(use);
        TString scope;
        if (!SplitItemPath(item, scope))
            continue;
        // For the use "hall:it_key", the scope is the scene "hall" and the item is the name
        // "it_key".
        const std::string scene = scope.CStr();
        const std::string name = item.CStr();
        // Uses of a scene that neither edition yielded are passed over without a log line. The
        // check also meets the precondition of the merge.
        if (scenes.find(scene) == scenes.end())
            continue;
        const std::string* state = states.Find(scene, name);
        // Must come before the null test: after a close, Find also answers null, and the item
        // would be logged as missing.
        if (states.IsStopped())
            return false;
        if (state == nullptr) {
            LogFormatted("[GenerateDisabledUsesTable] GameItem '%s:%s' is exists in UseTable, but not exists in game "
                         "scripts!",
                         scene, name);
            continue;
        }
        if (state->empty())
            LogFormatted("[GenerateDisabledUsesTable] GameItem '%s:%s' is exists in UseTable, but have zero state...",
                         scene, name);
        // An item stays out of the table here only with both "itAvailable" and "itTrigger" and
        // without "itDisabled". A state of "itAvailable" alone is therefore listed, and so is an
        // empty state, after its log line above.
        if (HasStateWord(*state, "itDisabled") || !HasStateWord(*state, "itAvailable") ||
            !HasStateWord(*state, "itTrigger")) {
            disabled[scene].insert(name);
            continue;
        }
        // Only a usable trigger gets this far. It is listed all the same when the hierarchy names
        // it under the same scene. The set keeps one entry however many uses name the item.
        const auto led = hierarchy.find(scene);
        if (led != hierarchy.end() && led->second.count(name) != 0) {
            LogFormatted("[GenerateDisabledUsesTable] GameItem '%s:%s' is exists in UseTable and in ScenesHierarchy "
                         "table...",
                         scene, name);
            disabled[scene].insert(name);
        }
    }
    return true;
}

} // namespace

// The whole table is built in memory and written last, so a return on the way, for a close or an
// unreadable level, leaves the previous file untouched.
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
        // Scenes of other kinds get no entry of their own; their items come in through the game
        // scenes that list them as enlarges.
        if (scene.mKind != SceneInfo::kGameScene)
            continue;
        if (IsGeneratorStopped("GenerateHintTable"))
            return;
        std::vector<std::string> hints;
        for (const auto& [item, state] : scene.mItems) {
            if (IsHintItem(state))
                hints.push_back(item);
        }
        for (const std::string& enlarge : UniqueEnlarges(scene)) {
            // A scene may open many views, each with a line when it has no items of its own.
            if (IsGeneratorStopped("GenerateHintTable"))
                return;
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
        // Each scene becomes a pair of its name and its item list. Scene "hall" with the hint item
        // "it_key" gives, apart from white space, {"hall",{"it_key",},},. Lua allows the comma
        // after the last entry, so the last one needs no special case.
        text += "\t{\"" + Escaped(name) + "\",\n\t\t{\n";
        for (const std::string& item : hints)
            text += "\t\t\t\"" + Escaped(item) + "\",\n";
        text += "\t\t},\n\t},\n";
    }
    text += "};";
    WriteGeneratedFile("GenerateHintTable", outputPath, text);
}

// Adds to sets without clearing it, so calls for several scripts give the union of their items.
// The names are copied out before the host and its Lua state go away.
bool GetScenesHierarchy(const std::string& scriptPath, TSceneItemSets& sets)
{
    TScript host;
    if (!RunFreshScript(host.GetOwnLuaState(), scriptPath)) {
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
        // lua_next needs the key on the stack unchanged. RawLuaText meets that: it formats a
        // number into its own buffer, where lua_tolstring would turn the key itself into a string
        // and upset the walk. The key 3 is read as "3".
        if (RawLuaText(L, -2, scene) && lua_istable(L, -1)) {
            const int list = lua_gettop(L);
            const int count = static_cast<int>(lua_objlen(L, list));
            std::set<std::string>& items = sets[scene];
            for (int i = 1; i <= count; ++i) {
                std::string item;
                if (FirstValueOfEntry(L, list, i, item))
                    items.insert(item);
            }
        }
        // Drops the value only; the key stays for the next lua_next, which pops it.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return true;
}

// The use table is read first and stays on the host's stack until the uses are collected, so the
// host must live that long.
void THintTableGenerator::GenerateDisabledUsesTable(const TGeneratorSettings& settings, const std::string& outputPath)
{
    TScript host;
    if (!RunFreshScript(host.GetOwnLuaState(), settings.mFolder + "use.lua")) {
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
    // The results are not looked at: a script that cannot be read adds no items, and its log line
    // comes from GetScenesHierarchy.
    TSceneItemSets hierarchy;
    GetScenesHierarchy("assets/scripts/hud/hint_table_SE.lua", hierarchy);
    GetScenesHierarchy("assets/scripts/hud/hint_table_CE.lua", hierarchy);
    TGeneratorSettings editions = settings;
    editions.mCe = false;
    TScenesMap scenes;
    // This first edition is required, and failing to read it ends the command. The second read
    // below is optional: its failure is logged and the work goes on with the scenes gathered so
    // far.
    if (!GetScenesMap(editions, scenes)) {
        lua_pop(L, 1);
        return;
    }
    editions.mCe = true;
    if (!GetScenesMap(editions, scenes))
        LogLine("[GenerateDisabledUsesTable] Unable to get scenes map for CE version!");
    TSceneItemSets disabled;
    const bool collected = CollectDisabledUses(L, scenes, hierarchy, disabled);
    lua_pop(L, 1);
    // A partly collected set is dropped and not written, so a close leaves the previous table in
    // place.
    if (!collected)
        return;

    std::string text = "---------------- Generated by command GenerateDisabledUsesTable() ----------------\n"
                       "\n"
                       "DisabledUsesTable = \n"
                       "{\n"
                       "\t-- \"SceneName:item\",\n";
    // Both containers are sorted by bytes, so the same input gives the same file. Item "it_key" of
    // scene "hall" becomes the line "hall:it_key", and a blank line precedes each scene's group.
    for (const auto& [scene, items] : disabled) {
        text += "\n";
        for (const std::string& item : items)
            text += "\t\"" + Escaped(scene + ":" + item) + "\",\n";
    }
    text += "};";
    WriteGeneratedFile("GenerateDisabledUsesTable", outputPath, text);
}
