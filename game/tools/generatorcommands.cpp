// The content generators' Lua commands.
#include "game/tools/generatorcommands.h"

#include <exception>
#include <string_view>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "game/core/tgame.h"
#include "game/rows/gameglobals.h"
#include "game/scene/scenesspider.h"
#include "game/scene/timagewindow.h"
#include "game/tools/contentcopies.h"
#include "game/tools/generatoroutput.h"
#include "game/tools/hinttablegenerator.h"
#include "game/tools/itemstrings.h"
#include "game/tools/sceneshierarchy.h"

using namespace LF50;

namespace {

// Makes the content generators callable from Lua and runs their work. PushGeneratorCommand looks a
// name up in a fixed table and pushes the matching C function, which reads its arguments and calls
// the generator behind it. The Run functions here first ask whether the command is allowed, then
// settle the output path or settings, and start the work under GuardCommand. That wrapper turns
// standard exceptions into log lines, because a C++ exception must not travel through Lua's C
// frames.
constexpr const char* kDefaultDisabledUsesPath = "assets/scripts/levels/level1/disabled_uses_table.lua";
constexpr const char* kDefaultISpyStringsPath = "assets/items_ispy.xml";

// Runs a command's work; a failure of the standard library ends the command with a log line and
// never reaches Lua.
template <class Work>
void GuardCommand(const char* command, Work&& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        LogLine(TString::Format("[%s] %s", command, error.what()));
    }
}

// The text argument at index; empty when absent or not text.
std::string TextArgument(lua_State* L, int index)
{
    size_t length = 0;
    const int type = lua_type(L, index);
    // Only strings and numbers are converted; nil, tables and missing arguments give an empty
    // text, which the commands take as a request for the default path. The length is passed along
    // so that a NUL inside the text does not cut it.
    const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tolstring(L, index, &length) : nullptr;
    return text != nullptr ? std::string(text, length) : std::string();
}

// The Lua functions read their arguments without raising, own nothing, and return nothing.
int LuaGenerateScenesTable(lua_State*)
{
    RunGenerateScenesTable();
    return 0;
}

int LuaGenerateHintTable(lua_State* L)
{
    // Lua's truth rules apply: a missing argument, nil or false means false, but the number 0
    // means true.
    RunGenerateHintTable(lua_toboolean(L, 1) != 0);
    return 0;
}

int LuaGenerateDisabledUsesTable(lua_State* L)
{
    // The guard here covers building the argument string and checking the path, which happen
    // outside the guard in RunGenerateDisabledUsesTable. A failure in the generator itself is
    // caught by that inner guard first.
    GuardCommand("GenerateDisabledUsesTable", [L] { RunGenerateDisabledUsesTable(TextArgument(L, 1)); });
    return 0;
}

int LuaGenerateISpyStrings(lua_State* L)
{
    // The flag comes first and the path second, so a script that wants another path must pass the
    // flag as well.
    GuardCommand("GenerateISpyStrings", [L] { RunGenerateISpyStrings(lua_toboolean(L, 1) != 0, TextArgument(L, 2)); });
    return 0;
}

int LuaCreateStrings(lua_State*)
{
    GuardCommand("CreateStrings", [] { CreateStringsWorkbooks(); });
    return 0;
}

int LuaUpdateStrings(lua_State*)
{
    GuardCommand("UpdateStrings", [] { RunUpdateStrings(); });
    return 0;
}

int LuaCreateImages(lua_State*)
{
    GuardCommand("CreateImages", [] { RunCreateImages(); });
    return 0;
}

int LuaCreateTexts(lua_State*)
{
    GuardCommand("CreateTexts", [] { RunCreateTexts(); });
    return 0;
}

int LuaCreateLists(lua_State*)
{
    RunCreateLists();
    return 0;
}

} // namespace

bool PushGeneratorCommand(lua_State* L, const char* name)
{
    struct TCommand {
        std::string_view mName;
        lua_CFunction mFunction;
    };
    static constexpr TCommand kCommands[] = {
        {"GenerateScenesTable", &LuaGenerateScenesTable},
        {"GenerateHintTable", &LuaGenerateHintTable},
        {"GenerateDisabledUsesTable", &LuaGenerateDisabledUsesTable},
        {"CreateLists", &LuaCreateLists},
        {"GenerateISpyStrings", &LuaGenerateISpyStrings},
        {"CreateStrings", &LuaCreateStrings},
        {"UpdateStrings", &LuaUpdateStrings},
        {"CreateImages", &LuaCreateImages},
        {"CreateTexts", &LuaCreateTexts},
    };
    for (const TCommand& command : kCommands) {
        // Compares text, not addresses, and is case-sensitive. The name must not be null, since
        // its length is measured here.
        if (command.mName == name) {
            // One value goes onto the Lua stack on a match and none otherwise; the answer tells
            // the caller which, so the two must stay in step.
            lua_pushcfunction(L, command.mFunction);
            return true;
        }
    }
    return false;
}

void RunGenerateScenesTable()
{
    if (!IsGeneratorAllowed("GenerateScenesTable"))
        return;
    GuardCommand("GenerateScenesTable", [] { ScenesHierarchyGenerator().Generate(); });
}

void RunGenerateHintTable(bool ce)
{
    if (!IsGeneratorAllowed("GenerateHintTable"))
        return;
    GuardCommand("GenerateHintTable", [ce] {
        TGeneratorSettings settings;
        settings.mCe = ce;
        // The flag picks the file as well as the setting: true writes "hint_items_CE.lua" and
        // false "hint_items_SE.lua", so neither table replaces the other.
        THintTableGenerator::GenerateHintTable(settings,
                                               std::string("assets/scripts/hud/hint_items_") + (ce ? "CE" : "SE") + ".lua");
    });
}

void RunGenerateDisabledUsesTable(const std::string& path)
{
    if (!IsGeneratorAllowed("GenerateDisabledUsesTable"))
        return;
    // An empty path stands for the default, and the default goes through the same check as a path
    // from a script. An empty answer means the path was refused, and the command ends before any
    // generator runs.
    const std::string output =
        CheckGeneratorOutputPath("GenerateDisabledUsesTable", path.empty() ? kDefaultDisabledUsesPath : path);
    if (output.empty())
        return;
    GuardCommand("GenerateDisabledUsesTable", [&] {
        TGeneratorSettings settings;
        // This table has no flag argument in Lua; it is generated with the setting off.
        settings.mCe = false;
        THintTableGenerator::GenerateDisabledUsesTable(settings, output);
    });
}

void RunGenerateISpyStrings(bool ce, const std::string& path)
{
    if (!IsGeneratorAllowed("GenerateISpyStrings"))
        return;
    // Same path rule as for the disabled uses table: empty takes the default, and an empty answer
    // from the check stops the command.
    const std::string output = CheckGeneratorOutputPath("GenerateISpyStrings", path.empty() ? kDefaultISpyStringsPath : path);
    if (output.empty())
        return;
    GuardCommand("GenerateISpyStrings", [&] {
        TGeneratorSettings settings;
        settings.mCe = ce;
        THintTableGenerator::GenerateISpyStrings(settings, output);
    });
}

void RunCreateLists()
{
    if (!IsGeneratorAllowed("CreateLists"))
        return;
    // The scenes are found by walking the game window's children, so without that window there is
    // nothing to load.
    TGame* game = GetGame();
    if (game == nullptr) {
        LogLine("[CreateLists] No game window: no scene is loaded.");
        return;
    }
    GuardCommand("CreateLists", [game] {
        ScenesSpider spider(
            [](TWindow* window) {
                TImageWindow* scene = AsImageWindow(window);
                // Windows that are no image window give null and are passed over. Of the rest,
                // only those with an image set and content not yet loaded are loaded, so scenes
                // already in use are left as they are.
                if (scene != nullptr && scene->GetImage().IsSet() && !scene->IsContentLoaded())
                    scene->LoadImages();
            },
            true);
        game->WalkChildren(spider);
    });
}

void InstallGeneratorCommands()
{
    // Needs no Lua state: it hands over the lookup function alone, and a command is pushed when
    // that function is called with its name.
    SetToolGlobalPusher(&PushGeneratorCommand);
}
