// Script files through the file layer: dofile, loadfile and require by logical name, the "#"
// line, chunk names, precompiled chunks only from asset files, no native modules, waits
// inside dofile, and files compiled ahead.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/script/luacompiledahead.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using ScriptFilesTest = TScriptFilesTest;

TEST_F(ScriptFilesTest, DofileAndLoadfileReadAssetScriptsByLogicalName)
{
    Write("assets/scripts/sum.lua", "local a, b = ... return (a or 1) + (b or 2)");
    Write("assets/scripts/exec.lua", "#!/usr/bin/lua\n\nerror('second line')");
    Write("assets/scripts/broken.lua", "return +");

    EXPECT_EQ(Eval("return dofile('scripts/sum.lua')"), "3");
    EXPECT_EQ(Eval("return dofile('Scripts\\\\SUM.lua')"), "3");
    EXPECT_EQ(Eval("return loadfile('scripts/sum.lua')(10, 20)"), "30");
    EXPECT_EQ(Eval("return select(2, pcall(dofile, 'scripts/exec.lua'))"), "scripts/exec.lua:3: second line");
    EXPECT_EQ(Eval("return select(2, loadfile('scripts/broken.lua'))"), "scripts/broken.lua:1: unexpected symbol near '+'");
    EXPECT_EQ(Eval("return select(2, loadfile('scripts/missing.lua'))"), "cannot open scripts/missing.lua");
    EXPECT_EQ(Eval("return select(2, pcall(dofile, 'scripts/missing.lua'))"), "cannot open scripts/missing.lua");
}

TEST_F(ScriptFilesTest, ScriptsInMemoryFilesLoadThroughTheFileLayer)
{
    static const char kScript[] = "return 'from memory'";
    RegisterMemoryFile("scripts/inmemory.lua", kScript, sizeof kScript - 1);
    EXPECT_EQ(Eval("return dofile('scripts/inmemory.lua')"), "from memory");
}

TEST_F(ScriptFilesTest, RequireSearchesThePackagePathThroughTheFileLayer)
{
    Write("assets/scripts/tools/helper.lua", "loads = (loads or 0) + 1 return {name = ...}");
    Write("assets/scripts/bad.lua", "return +");

    EXPECT_EQ(Eval("return require('tools.helper').name"), "tools.helper");
    EXPECT_EQ(Eval("require('tools.helper') return loads"), "1");

    mScript->SetPackagePath("lib/?.lua;scripts/?.lua");
    const std::string missing = Eval("return select(2, pcall(require, 'nothing'))");
    EXPECT_NE(missing.find("\n\tno file 'lib/nothing.lua'\n\tno file 'scripts/nothing.lua'"), std::string::npos)
        << missing;
    EXPECT_EQ(Eval("return select(2, pcall(require, 'bad'))"),
              "error loading module 'bad' from file 'scripts/bad.lua':\n\tscripts/bad.lua:1: unexpected symbol near '+'");
}

// A shared object that is surely on disk: the Lua library the engine runs on, or failing that
// the C library.
std::string SharedObjectOnDisk()
{
    Dl_info info{};
    for (const void* symbol : {reinterpret_cast<const void*>(&lua_pushnil), reinterpret_cast<const void*>(&std::printf)}) {
        if (dladdr(symbol, &info) != 0 && info.dli_fname != nullptr && std::strstr(info.dli_fname, ".so") != nullptr)
            return info.dli_fname;
    }
    return std::string();
}

TEST_F(ScriptFilesTest, NoScriptLoadsNativeCode)
{
    const std::string library = SharedObjectOnDisk();
    ASSERT_FALSE(library.empty());
    // Checked on the first state and again after a coroutine state reopened the libraries.
    for (const bool afterCoroutine : {false, true}) {
        SCOPED_TRACE(afterCoroutine ? "after a coroutine" : "first state");
        if (afterCoroutine) {
            ASSERT_EQ(Run("return function() coroutine.yield() end"), 0);
        }
        EXPECT_EQ(Eval("return type(package.loadlib) .. ' ' .. type(package.cpath) .. ' ' .. #package.loaders"),
                  "nil nil 2");
        EXPECT_EQ(Eval("return tostring(pcall(package.loadlib, '" + library + "', '*'))"), "false");
        // With a C path naming the library, require would open it to look for the module.
        const std::string message =
            Eval("package.cpath = '" + library + "' return select(2, pcall(require, 'native'))");
        EXPECT_EQ(message.find(library), std::string::npos) << message;
        EXPECT_NE(message.find("module 'native' not found"), std::string::npos) << message;
    }
    Write("assets/scripts/plain.lua", "return 'lua files still load'");
    EXPECT_EQ(Eval("package.path = 'scripts/?.lua' return require('plain')"), "lua files still load");
}

TEST_F(ScriptFilesTest, PrecompiledChunksLoadOnlyFromAssetFiles)
{
    const std::string dump = Dump("function(x) return 'compiled ' .. tostring(x) end");
    Write("assets/scripts/compiled.lua", dump);
    Write("assets/scripts/execcompiled.lua", "#!/usr/bin/lua\n" + dump);
    Write("user/compiled.lua", dump);
    Write("program/compiled.lua", dump);
    SetFileFolders((mFolder / "user").string().c_str(), "", "", "", "");

    EXPECT_EQ(Eval("return dofile('scripts/compiled.lua')"), "compiled nil");
    EXPECT_EQ(Eval("return loadfile('scripts/execcompiled.lua')(1)"), "compiled 1");
    EXPECT_EQ(Eval("return select(2, loadfile('user:compiled.lua'))"),
              "cannot load user:compiled.lua: precompiled chunks are not accepted here");
    EXPECT_EQ(Eval("return select(2, loadfile('::program/compiled.lua'))"),
              "cannot load ::program/compiled.lua: precompiled chunks are not accepted here");

    Write("user/text.lua", "return 'text from the user folder'");
    EXPECT_EQ(Eval("return dofile('user:text.lua')"), "text from the user folder");
}

TEST_F(ScriptFilesTest, ACoroutineWaitsFromInsideDofile)
{
    Write("assets/scripts/waits.lua", "stage = 'before' EngineWait() coroutine.yield() stage = 'after' return 'done'");
    ASSERT_EQ(Run("return function() result = dofile('scripts/waits.lua') end"), 0);
    EXPECT_EQ(Eval("return stage"), "before");
    EXPECT_TRUE(mScript->IsSuspended());
    Pass();
    EXPECT_TRUE(mScript->IsSuspended());
    Pass();
    EXPECT_EQ(Eval("return stage .. ' ' .. result"), "after done");
    EXPECT_FALSE(Scheduled());
}

// A file compiled ahead runs from the kept function once, with the same chunk name and line
// numbers as a fresh load; a file changed since is compiled again from its new text; a file that
// does not compile is not kept and reports its error as a plain load does.
TEST_F(ScriptFilesTest, AFileCompiledAheadIsTakenOnceAndOnlyWhileItsTextIsTheSame)
{
    struct TCase {
        const char* mText;
        const char* mChangedTo;  // written after the compile, or null
        const char* mRun;        // the chunk that loads the file
        bool mCompiles;
        const char* mAnswer;
    };
    const TCase cases[] = {
        {"n = (n or 0) + 1 return 'ran ' .. n", nullptr, "return dofile('scripts/ahead.lua')", true, "ran 1"},
        {"return ...", nullptr, "return loadfile('scripts/ahead.lua')('argument')", true, "argument"},
        {"#!/usr/bin/lua\n\nerror('third line')", nullptr, "return select(2, pcall(dofile, 'scripts/ahead.lua'))",
         true, "scripts/ahead.lua:3: third line"},
        {"return 'old'", "return 'new'", "return dofile('scripts/ahead.lua')", true, "new"},
        {"return 'old'", "return +", "return select(2, loadfile('scripts/ahead.lua'))", true,
         "scripts/ahead.lua:1: unexpected symbol near '+'"},
        {"return +", nullptr, "return select(2, loadfile('scripts/ahead.lua'))", false,
         "scripts/ahead.lua:1: unexpected symbol near '+'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mText);
        Eval("n = nil");
        Write("assets/scripts/ahead.lua", c.mText);
        EXPECT_EQ(Eval("return CompileAhead('scripts/ahead.lua')"), c.mCompiles ? "true" : "false");
        EXPECT_EQ(LuaIsCompiledAhead(Root(), "scripts/ahead.lua"), c.mCompiles);
        if (c.mChangedTo != nullptr)
            Write("assets/scripts/ahead.lua", c.mChangedTo);
        EXPECT_EQ(Eval(c.mRun), c.mAnswer);
        EXPECT_FALSE(LuaIsCompiledAhead(Root(), "scripts/ahead.lua")) << "kept after the load";
    }
    // Taken once: the next load compiles the file again.
    Write("assets/scripts/ahead.lua", "n = (n or 0) + 1 return 'ran ' .. n");
    Eval("n = nil");
    EXPECT_EQ(Eval("CompileAhead('scripts/ahead.lua') dofile('scripts/ahead.lua') return dofile('scripts/ahead.lua')"),
              "ran 2");
    EXPECT_EQ(Eval("return CompileAhead('scripts/missing.lua')"), "false");
}

// A script file the host runs takes the function compiled ahead for it, as the other loads do,
// and only while the file holds the text it was compiled from.
TEST_F(ScriptFilesTest, TheHostsScriptFileRunTakesTheFileCompiledAhead)
{
    struct TCase {
        const char* mChangedTo; // written after the compile, or null
        const char* mAnswer;
    };
    const TCase cases[] = {{nullptr, "ahead"}, {"ran = 'changed'", "changed"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mChangedTo != nullptr ? c.mChangedTo : "unchanged");
        Write("assets/scripts/run.lua", "ran = 'ahead'");
        ASSERT_EQ(Eval("return CompileAhead('scripts/run.lua')"), "true");
        if (c.mChangedTo != nullptr)
            Write("assets/scripts/run.lua", c.mChangedTo);
        ASSERT_TRUE(mScript->RunScriptFile("scripts/run.lua"));
        EXPECT_FALSE(LuaIsCompiledAhead(Root(), "scripts/run.lua")) << "kept after the run";
        EXPECT_EQ(Eval("return ran"), c.mAnswer);
    }
}

// What was compiled ahead and never ran goes when it is let go; a chunk taken from the keep
// runs in the globals of the thread that loads it, as a fresh load does.
TEST_F(ScriptFilesTest, FilesCompiledAheadAreLetGoAndRunInTheLoadersGlobals)
{
    Write("assets/scripts/first.lua", "return 1");
    Write("assets/scripts/global.lua", "return marker");
    EXPECT_EQ(Eval("return tostring(CompileAhead('scripts/first.lua')) .. tostring(CompileAhead('scripts/global.lua'))"),
              "truetrue");
    Eval("DropCompiledAhead()");
    EXPECT_FALSE(LuaIsCompiledAhead(Root(), "scripts/first.lua"));
    EXPECT_FALSE(LuaIsCompiledAhead(Root(), "scripts/global.lua"));

    // Compiled on the root, whose marker is "root"; loaded by a thread with globals of its own.
    Eval("marker = 'root' CompileAhead('scripts/global.lua')");
    lua_State* L = Root();
    const int top = lua_gettop(L);
    lua_State* thread = lua_newthread(L);
    lua_newtable(L);
    lua_getglobal(L, "dofile");
    lua_setfield(L, -2, "dofile");
    lua_pushliteral(L, "own");
    lua_setfield(L, -2, "marker");
    lua_setfenv(L, -2);
    lua_getglobal(thread, "dofile");
    lua_pushliteral(thread, "scripts/global.lua");
    ASSERT_EQ(lua_pcall(thread, 1, 1, 0), 0) << lua_tostring(thread, -1);
    EXPECT_STREQ(lua_tostring(thread, -1), "own");
    EXPECT_FALSE(LuaIsCompiledAhead(L, "scripts/global.lua"));
    lua_settop(L, top);
}

} // namespace
