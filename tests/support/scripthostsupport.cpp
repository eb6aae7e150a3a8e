// The script host fixture and its engine functions.
#include "tests/support/scripthostsupport.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tstring.h"
#include "core/script/luacoroutine.h"
#include "platform/win32/win32_debugoutput.h"
#include "tests/support/filesupport.h"

using namespace LF50;

namespace WispTest {

// THeld raises this when built and lowers it when destroyed, so a test can read whether the object
// in HoldWait's frame is still alive or its destructor has run.
int gHostHeldAlive = 0;

namespace {

struct THeld {
    THeld() { ++gHostHeldAlive; }
    ~THeld() { --gHostHeldAlive; }
};

// The text is built on L's own stack and handed on as the one yielded value: EngineWait("door")
// yields "waiting door", and a missing argument yields "waiting " with nothing after it.
int EngineWait(lua_State* L)
{
    lua_pushfstring(L, "waiting %s", luaL_optstring(L, 1, ""));
    return LuaYieldCoroutine(L, 1);
}

int HoldWait(lua_State* L)
{
    THeld held;
    return LuaYieldCoroutine(L, 0);
}

// Expects the function at index 1 and its arguments above it. It returns two values to the script:
// the call's result, then RunFunction's status.
int HostCall(lua_State* L)
{
    TScript* script = TScript::FromState(L);
    lua_State* inner = script->GetLuaState();
    const int nargs = lua_gettop(L) - 1;
    // The host may be running another state than the one that called, so function and arguments
    // move there first and the result moves back afterwards.
    if (inner != L)
        lua_xmove(L, inner, nargs + 1);
    // The height of the inner stack below the function. With a function and two arguments alone on
    // the stack, the top is 3, nargs is 2 and base is 0; a top still at base after the run means
    // no result came back, and nil takes its place.
    const int base = lua_gettop(inner) - nargs - 1;
    const int status = script->RunFunction(nargs, 1);
    // A call handed over, or a function that became a coroutine, leaves no result.
    if (lua_gettop(inner) <= base)
        lua_pushnil(inner);
    if (inner != L)
        lua_xmove(inner, L, 1);
    lua_pushinteger(L, status);
    return 2;
}

int HostString(lua_State* L)
{
    TScript::FromState(L)->DoLuaString(luaL_checkstring(L, 1));
    return 0;
}

int IsSuspendedNow(lua_State* L)
{
    lua_pushboolean(L, TScript::FromState(L)->IsSuspended());
    return 1;
}

} // namespace

void RegisterHostTestFunctions(lua_State* L)
{
    lua_register(L, "EngineWait", EngineWait);
    lua_register(L, "HoldWait", HoldWait);
    lua_register(L, "HostCall", HostCall);
    lua_register(L, "HostString", HostString);
    lua_register(L, "IsSuspendedNow", IsSuspendedNow);
}

// Clock and log sink go in before the host is built, so whatever it times or logs while being
// constructed already reaches mNow and mLog.
void TScriptHostTest::SetUp()
{
    SetElapsedTimeSource([this] { return mNow; });
    SetDebugOutputSink([this](const char16_t* text) { mLog.emplace_back(text); });
    mScript = new TScript();
    mTasks.Add(mScript);
    mRoot = mScript->GetLuaState();
    RegisterHostTestFunctions(mRoot);
}

// The list goes first, taking the script it owns with it, while the sink can still collect what
// that logs. Both callbacks capture this fixture, so they must be dropped before it is destroyed.
void TScriptHostTest::TearDown()
{
    mTasks.Clear();
    SetDebugOutputSink({});
    SetElapsedTimeSource({});
}

// Removal comes before the delete so the list holds no dangling pointer, which TearDown's Clear
// would otherwise meet.
void TScriptHostTest::DeleteScript()
{
    mTasks.Remove(mScript);
    delete mScript;
    mScript = nullptr;
}

// A chunk that does not compile fails the test, has its message popped and answers -1; otherwise
// the answer is RunFunction's status.
int TScriptHostTest::Run(const std::string& chunk, int nresults)
{
    lua_State* L = mScript->GetLuaState();
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return -1;
    }
    return mScript->RunFunction(0, nresults);
}

std::string TScriptHostTest::Eval(const std::string& chunk)
{
    const int top = lua_gettop(mRoot);
    std::string result;
    if (luaL_loadstring(mRoot, chunk.c_str()) != 0 || lua_pcall(mRoot, 0, 1, 0) != 0) {
        result = std::string("error: ") + (lua_isstring(mRoot, -1) ? lua_tostring(mRoot, -1) : "?");
    } else {
        lua_getglobal(mRoot, "tostring");
        // Puts tostring below the chunk's value, the order lua_call needs. A chunk without a
        // result has been padded to nil by lua_pcall, so it answers "nil"; "return 1 + 1" answers
        // "2".
        lua_insert(mRoot, -2);
        lua_call(mRoot, 1, 1);
        result = lua_tostring(mRoot, -1);
    }
    // Restores the stack whichever branch ran; the text was copied into result before its Lua
    // string is popped.
    lua_settop(mRoot, top);
    return result;
}

// Strips one line end per entry, so "a\r\n" becomes "a", and empties the log, so the next call
// sees just what was written since.
std::vector<std::string> TScriptHostTest::Lines()
{
    std::vector<std::string> lines;
    for (const std::u16string& wide : mLog) {
        std::string line = WideToString(wide.c_str()).CStr();
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            line.resize(line.size() - 2);
        lines.push_back(line);
    }
    mLog.clear();
    return lines;
}

void TScriptFilesTest::SetUp()
{
    // Lower-case names only: script names are lower-cased before they reach the disk.
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, the counter keeps tests
    // within one process apart.
    mFolder = std::filesystem::temp_directory_path() /
              ("wisp_scripts_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(mFolder);
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(mFolder);
    ResetFileLayer();
    TScriptHostTest::SetUp();
}

// Undoes SetUp in reverse: the host goes while its folder still exists, and the current folder is
// left before it is removed. The error_code overloads keep a failed cleanup from throwing.
void TScriptFilesTest::TearDown()
{
    TScriptHostTest::TearDown();
    ResetFileLayer();
    std::error_code error;
    std::filesystem::current_path(mPrevious, error);
    std::filesystem::remove_all(mFolder, error);
}

void TScriptFilesTest::Write(const std::string& relative, const std::string& bytes) const
{
    const std::filesystem::path path = mFolder / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps bytes such as those from Dump unchanged, and the temporary stream closes
    // at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string TScriptFilesTest::Dump(const std::string& function)
{
    const std::string chunk = "return string.dump(" + function + ")";
    if (luaL_dostring(Root(), chunk.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(Root(), -1);
        lua_pop(Root(), 1);
        return std::string();
    }
    size_t size = 0;
    // The length must come from Lua, since bytecode contains zero bytes that would cut a C string
    // short. The bytes are copied before the pop lets Lua collect them.
    const char* bytes = lua_tolstring(Root(), -1, &size);
    std::string dump(bytes, size);
    lua_pop(Root(), 1);
    return dump;
}

} // namespace WispTest
