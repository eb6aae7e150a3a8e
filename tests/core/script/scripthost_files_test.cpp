// Script files through the file layer: dofile, loadfile and require by logical name, the "#"
// line, chunk names, precompiled chunks only from asset files, no native modules, and waits
// inside dofile.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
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

} // namespace
