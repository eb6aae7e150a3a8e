// The game's global Lua functions, registered by the start-up before any game window exists.
#include "game/rows/gameglobals.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tfile.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/windowas.h"
#include "core/render/trenderer.h"
#include "core/script/luabinding.h"
#include "core/script/tstringtable.h"
#include "game/base/windowlookup.h"
#include "game/core/gamemessages.h"
#include "game/core/luavariables.h"
#include "game/rows/guidebook.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

// Supplies the plain functions that scripts call without a game window, and the file helpers
// behind some of them. RegisterGameGlobalFunctions walks one table of names and pushers, and each
// pusher leaves a Lua value that is stored as a global of the window script. Typed functions go
// through the binding, raw ones read the Lua stack themselves, and the tool functions come from a
// pusher installed through SetToolGlobalPusher. That pusher has to be set, and the window script
// has to exist, before registration runs. Copies read the source whole and reach the destination
// by a rename.
TWindow* GlobalsScreen()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetScreen() : nullptr;
}

TStringTable* GlobalsStringTables()
{
    // The link is a callable that may be unset, so it is tested before it is called; callers still
    // have to test the table it returns.
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr && manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
}

bool IsCollectorsEdition()
{
    return true;
}

bool IsSurvey()
{
    return false;
}

void ToggleFps()
{
    if (TRenderer* renderer = TRenderer::Instance())
        renderer->ToggleFpsOverlay();
}

// True while a game window lives: the chapter is in play and has progress to keep.
bool IsGameRunning()
{
    return gGame != nullptr;
}

TString GetTopModalName()
{
    TWindowManager* manager = TWindowManager::Instance();
    TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    return top != nullptr ? top->GetName() : TString();
}

void LuaSendGameMessage(TString message)
{
    SendGameMessage(message);
}

bool IsWindowEnabled(TString path)
{
    // The screen serves as the root only when the path yields no scope window. A window that is
    // not found reads as not enabled.
    TWindow* root = ResolveItemScope(path);
    if (root == nullptr)
        root = GlobalsScreen();
    TWindow* window = root != nullptr ? root->FindByName(path) : nullptr;
    return window != nullptr && window->IsActive();
}

void Execute(TString file)
{
    // Without a window script the file is silently not run.
    if (TScript* script = WindowScript())
        script->RunScriptFile(file);
}

void ExecuteString(TString text)
{
    if (TScript* script = WindowScript())
        script->DoLuaString(text);
}

void LoadStringTable(TString file)
{
    if (TStringTable* tables = GlobalsStringTables())
        tables->LoadFile(file);
}

void LuaSetWelcomeName()
{
    SetWelcomeName();
}

bool LuaCopyFile(TString destination, TString source)
{
    return CopyGameFile(destination, source);
}

bool LuaCopyFolder(TString destination, TString source)
{
    return CopyGameFolder(destination, source);
}

bool InstallScreenSaver(TString file)
{
    // No Linux desktop reads the registry stand-in: a true would report an installation that
    // did not happen.
    LogLine(TString::Format("[InstallScreenSaver] The screen saver \"%s\" is not installed: the desktop has no "
                            "screen-saver setting to take it.",
                            file));
    return false;
}

// trace(message): the calling chunk's short source and line, then the message.
int LuaTrace(lua_State* L)
{
    // A number is accepted too, since Lua converts it to text; nil or a table gives null here and
    // leads to the line without a message.
    const char* message = lua_tostring(L, 1);
    lua_Debug caller{};
    // Level 0 is trace itself, so level 1 is the function that called it. "S" fills short_src and
    // "l" fills currentline; if either step fails, the line shows "?" and 0.
    const bool known = lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "Sl", &caller) != 0;
    const char* source = known ? caller.short_src : "?";
    const int line = known ? caller.currentline : 0;
    if (message != nullptr && message[0] != '\0')
        LogLine(TString::Format("TRACEPOINT: \"%s[line: %d]\" - %s", source, line, message));
    else
        LogLine(TString::Format("TRACEPOINT: \"%s[line: %d]\"", source, line));
    // The count of Lua results: trace returns nothing to the script.
    return 0;
}

// FillExclusionVariables(): the names of the boolean, number and string globals, once per run.
int LuaFillExclusionVariables(lua_State* L)
{
    FillExcludedVariables(L);
    return 0;
}

// Taking the function as a template argument gives each instance the one plain signature that
// TGlobalRow::mPush needs, while the binding still sees the function's own parameter types.
template <auto Function>
void PushGlobal(lua_State* L, const char*)
{
    PushLuaClosure(L, Function);
}

// For functions that read their arguments from the Lua stack and return their result count, so no
// binding is put around them.
template <lua_CFunction Function>
void PushRawGlobal(lua_State* L, const char*)
{
    lua_pushcfunction(L, Function);
}

// Read only while the globals are being registered; a pusher installed later does not replace the
// nils already stored.
TToolGlobalPusher gToolGlobalPusher = nullptr;

// A developer tool's function from the floor above; nil (no such global) when that floor is not in
// the program or has no such name.
void PushToolGlobal(lua_State* L, const char* name)
{
    // A pusher that answers false must leave the stack as it was: the nil goes on top, and the
    // caller takes off just one value.
    if (gToolGlobalPusher == nullptr || !gToolGlobalPusher(L, name))
        lua_pushnil(L);
}

// One global: the name scripts use and the function that pushes its value. mPush has to leave
// exactly one value on the stack, because the registration loop stores and pops one.
struct TGlobalRow {
    const char* mName;
    void (*mPush)(lua_State* L, const char* name);
};

// The name is also what the flavour is asked about and what a tool pusher looks up, so renaming a
// row affects both as well as the scripts.
constexpr TGlobalRow kGlobalRows[] = {
    {"IsCollectorsEdition", &PushGlobal<&IsCollectorsEdition>},
    {"IsSurvey", &PushGlobal<&IsSurvey>},
    {"ToggleFps", &PushGlobal<&ToggleFps>},
    {"GetTopModalName", &PushGlobal<&GetTopModalName>},
    {"IsGameRunning", &PushGlobal<&IsGameRunning>},
    {"SendGameMessage", &PushGlobal<&LuaSendGameMessage>},
    {"IsWindowEnabled", &PushGlobal<&IsWindowEnabled>},
    {"execute", &PushGlobal<&Execute>},
    {"ExecuteString", &PushGlobal<&ExecuteString>},
    {"LoadStringTable", &PushGlobal<&LoadStringTable>},
    {"UpdateStrings", &PushToolGlobal},
    {"CreateStrings", &PushToolGlobal},
    {"CreateImages", &PushToolGlobal},
    {"CreateTexts", &PushToolGlobal},
    {"CreateLists", &PushToolGlobal},
    {"SetWelcomeName", &PushGlobal<&LuaSetWelcomeName>},
    {"trace", &PushRawGlobal<&LuaTrace>},
    {"GenerateHintTable", &PushToolGlobal},
    {"GenerateScenesTable", &PushToolGlobal},
    {"GenerateDisabledUsesTable", &PushToolGlobal},
    {"GenerateISpyStrings", &PushToolGlobal},
    {"CopyFile", &PushGlobal<&LuaCopyFile>},
    {"CopyFolder", &PushGlobal<&LuaCopyFolder>},
    {"FillExclusionVariables", &PushRawGlobal<&LuaFillExclusionVariables>},
    {"LoadGuideIntoTable", &PushRawGlobal<&LuaLoadGuideIntoTable>},
    {"InstallScreenSaver", &PushGlobal<&InstallScreenSaver>},
};

// Whether text ends in ".xml": exactly, or in any letter case.
bool EndsWithXml(std::string_view text, bool exact)
{
    // Without this test the unsigned size minus 4 would wrap for a shorter text and substr would
    // throw.
    if (text.size() < 4)
        return false;
    const std::string_view end = text.substr(text.size() - 4);
    if (exact)
        return end == ".xml";
    std::string lower(end);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == ".xml";
}

// The temporary name beside a copy's destination.
std::filesystem::path PartialCopyPath(const std::filesystem::path& destination)
{
    // The suffix goes after the whole name, so "a.xml" becomes "a.xml.part". Staying in the same
    // folder keeps the later rename within one file system.
    std::filesystem::path partial = destination;
    partial += ".part";
    return partial;
}

} // namespace

void SetToolGlobalPusher(TToolGlobalPusher pusher)
{
    gToolGlobalPusher = pusher;
}

void RegisterGameGlobalFunctions()
{
    TScript* script = WindowScript();
    // Nothing here tries again later, so the window script has to exist before this call.
    if (script == nullptr) {
        LogLine("[RegisterGameGlobalFunctions] No window script: the game's global functions are not registered.");
        return;
    }
    lua_State* L = script->GetLuaState();
    for (const TGlobalRow& row : kGlobalRows) {
        // A function the flavour leaves out gets no global from this loop.
        if (TFlavour::Current().LeavesOutLuaFunction(row.mName))
            continue;
        lua_checkstack(L, 2);
        row.mPush(L, row.mName);
        // Takes the pushed value off again, so the stack is level for the next row. Storing nil is
        // how a tool function stays absent.
        lua_setfield(L, LUA_GLOBALSINDEX, row.mName);
    }
}

void LoadAllStringTables()
{
    // The names are gathered first and loaded afterwards, so loading cannot disturb the walk
    // through the index.
    std::vector<TString> files;
    TString name;
    while (FileIndexNext("strings/", name, true)) {
        // The index lower-cases its names: the case rule is read on the file's own name.
        TString location;
        if (!FileIndexLookup(name, location))
            location = name;
        // The index name has to end in ".xml". The file's own name then rules out other spellings:
        // "a.xml" is taken and "a.XML" is not, while a location with some other ending does not
        // count against the file.
        if (EndsWithXml(name.View(), false) && (!EndsWithXml(location.View(), false) || EndsWithXml(location.View(), true)))
            files.push_back(name);
    }
    for (const TString& file : files)
        LoadStringTable(file);
}

bool CopyGameFile(const TString& destination, const TString& source)
{
    std::unique_ptr<TFile> input = OpenFileNew(source, kFileRead);
    if (!input)
        return false;
    // The whole source is read before the destination is touched, so a missing or short source
    // leaves an existing destination as it was.
    const int32_t size = FileDataSize(input.get());
    std::vector<char> block(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0 && FileDataRead(input.get(), block.data(), size) != size)
        return false;
    // The source is closed before anything is written, so no read handle is still open on it if
    // both names lead to the same file.
    FileDataDelete(input);
    // The resolver refuses names that escape their root folder.
    const TString location = ResolvePath(destination, false);
    if (location.IsEmpty())
        return false;
    const std::filesystem::path target(location.CStr());
    const std::filesystem::path partial = PartialCopyPath(target);
    std::error_code error;
    // The error is not tested here: if the folder could not be made, the fopen below fails and the
    // copy answers false.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    FILE* output = std::fopen(partial.c_str(), "wb");
    if (output == nullptr)
        return false;
    // An empty source has no buffer to hand to fwrite.
    const bool written = block.empty() || std::fwrite(block.data(), 1, block.size(), output) == block.size();
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here even
    // though fwrite counted every byte.
    const bool closed = std::fclose(output) == 0;
    if (!written || !closed) {
        std::filesystem::remove(partial, error);
        return false;
    }
    // The finished file takes the destination's name in one step, so a failed write never leaves a
    // half-written file under that name.
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

bool CopyGameFolder(const TString& destination, const TString& source)
{
    std::vector<TString> files;
    TString name;
    // The list is complete before the first copy, so files written by the copying cannot join the
    // walk.
    while (FileIndexNext(source, name, true))
        files.push_back(name);
    const size_t prefix = source.View().size();
    // A folder without indexed files counts as a failure.
    bool copiedAll = !files.empty();
    for (const TString& file : files) {
        // Cuts the source prefix and keeps the rest, subfolders included: source "a/", file
        // "a/b/c.xml" and destination "d/" give "d/b/c.xml". No separator is added, so both
        // folders should end in a slash, or neither.
        const TString rest = TString::FromView(file.View().substr(prefix));
        // A failed file does not stop the loop; the others are still copied and the answer becomes
        // false.
        if (!CopyGameFile(destination + rest, file))
            copiedAll = false;
    }
    return copiedAll;
}
