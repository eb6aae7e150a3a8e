// RunScriptFile and compiled script code: lower-cased names, the silent missing file, the
// messages of compile and run failures, and chunks compiled once per name in the asset cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/script/tscriptcode.h"
#include "tests/support/scripthostsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Adds an asset manager to the script file fixture, so compiled code has a cache to go into. Each
// test gets its own fixture object and so starts with an empty manager.
class ScriptFileTest : public TScriptFilesTest {
protected:
    void SetUp() override
    {
        TScriptFilesTest::SetUp();
        // The makers are what let the manager turn a .lua name into a TScriptCode, which the last
        // test checks through LoadAsset.
        InstallEngineAssetMakers();
    }

    // CompileScriptCode is handed no manager, yet FindAsset on this one returns the code it
    // compiled, so both work on the same cache.
    TAssetManager mAssets;
};

TEST_F(ScriptFileTest, RunsTheLowerCasedFileAndKeepsTheStack)
{
    Write("assets/scripts/start.lua", "started = (started or 0) + 1 return 'ignored'");
    // Mixed case and a backslash must all lead to the one file on disk. The counter reaching 3
    // shows that each call really ran the script.
    for (const char* name : {"scripts/start.lua", "Scripts/START.Lua", "SCRIPTS\\START.LUA"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(mScript->RunScriptFile(name));
        // The script returns a string, so an empty stack shows that RunScriptFile drops results it
        // has no use for.
        EXPECT_EQ(lua_gettop(Root()), 0);
    }
    EXPECT_EQ(Eval("return started"), "3");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ScriptFileTest, AMissingFileOrEmptyNameIsFalseWithoutAMessage)
{
    EXPECT_FALSE(mScript->RunScriptFile("scripts/missing.lua"));
    EXPECT_FALSE(mScript->RunScriptFile(""));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(lua_gettop(Root()), 0);
}

TEST_F(ScriptFileTest, CompileAndRunFailuresAreLogged)
{
    Write("assets/scripts/broken.lua", "x = = 1");
    Write("assets/scripts/fails.lua", "\nerror('boom')");
    EXPECT_FALSE(mScript->RunScriptFile("scripts/broken.lua"));
    // Lines() hands over the messages and forgets them: the next comparison lists the two new ones
    // without this one.
    EXPECT_EQ(Lines(), std::vector<std::string>{"Lua error: scripts/broken.lua:1: unexpected symbol near '='"});
    EXPECT_EQ(lua_gettop(Root()), 0);

    EXPECT_FALSE(mScript->RunScriptFile("scripts/fails.lua"));
    // Compiled code keeps no line numbers.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Lua error: boom",
                                                 "Failed to run script scripts/fails.lua: 2"}));
    // A run failure leaves one nil behind, unlike a compile failure, which leaves nothing. It is
    // cleared here so that the last stack check starts from zero.
    ASSERT_EQ(lua_gettop(Root()), 1);
    EXPECT_TRUE(lua_isnil(Root(), 1));
    lua_settop(Root(), 0);

    // A script that replaced _ALERT by something that fails cannot break the report.
    Eval("_ALERT = function() error('no') end");
    EXPECT_FALSE(mScript->RunScriptFile("scripts/broken.lua"));
    EXPECT_EQ(lua_gettop(Root()), 0);
}

TEST_F(ScriptFileTest, AFileReturningAFunctionStartsTheCoroutine)
{
    Write("assets/scripts/screen.lua", "return function() coroutine.yield() shown = true end");
    EXPECT_TRUE(mScript->RunScriptFile("scripts/screen.lua"));
    // The returned function has already started and stands at its yield, so shown is still unset.
    // Pass() resumes it to its end.
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_EQ(lua_gettop(Root()), 0);
    Pass();
    EXPECT_EQ(Eval("return shown"), "true");
}

TEST_F(ScriptFileTest, CodeIsCompiledOncePerNameWhileItIsHeld)
{
    Write("assets/scripts/value.lua", "return 'first'");
    // Holding this pointer is what keeps the cache entry alive for the rest of the test.
    const std::shared_ptr<TScriptCode> held = CompileScriptCode("scripts/value.lua", "");
    ASSERT_TRUE(held);
    EXPECT_STREQ(held->GetClassName(), "TScriptCode");
    EXPECT_TRUE(held->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(held->GetLoadState(), kAssetLoaded);
    EXPECT_FALSE(held->Process());
    // The size counts the compiled bytes, not the length of the source text.
    EXPECT_EQ(held->GetSize(), static_cast<int32_t>(held->GetCode()->size()));

    // Options after "?" name the same file and the same cache entry.
    EXPECT_EQ(CompileScriptCode("scripts/value.lua?option", ""), held);
    EXPECT_EQ(mAssets.FindAsset("scripts/value.lua"), held);

    Write("assets/scripts/value.lua", "return 'second'");
    // The file on disk now says 'second', but the held bytes were compiled before that and still
    // return 'first'.
    ASSERT_EQ(luaL_loadbuffer(Root(), held->GetCode()->data(), held->GetCode()->size(), "value"), 0);
    lua_call(Root(), 0, 1);
    EXPECT_STREQ(lua_tostring(Root(), -1), "first");
    lua_pop(Root(), 1);
    // Asking again while the code is held gives the same buffer, so an edited file goes unnoticed
    // until the last holder lets go.
    EXPECT_EQ(CompileScriptCode("scripts/value.lua", "")->GetCode(), held->GetCode());
}

// Nested functions with locals, upvalues and constants of every kind.
const char kNestedScript[] = R"(
local secretlocal = {n = 1.5, s = "text", t = true, f = false}
local function outer(secretparam)
  local secretinner = secretparam * 2
  return function() return secretinner + secretlocal.n end
end
result = outer(3)()
return function() return nil .. secretlocal end
)";

TEST_F(ScriptFileTest, CompiledCodeRunsLikeItsSourceWithoutDebugInformation)
{
    Write("assets/scripts/nested.lua", kNestedScript);
    const std::shared_ptr<TScriptCode> code = CompileScriptCode("scripts/nested.lua", "");
    ASSERT_TRUE(code);
    // A reference into the asset, so code has to stay alive as long as bytes is used.
    const std::string& bytes = *code->GetCode();
    // Names of locals, parameters and upvalues and the chunk name are debug data. Finding one in
    // the bytes would mean that it was not stripped.
    for (const char* name : {"secretlocal", "secretparam", "secretinner", "nested.lua"})
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;

    lua_State* L = Root();
    ASSERT_EQ(luaL_loadbuffer(L, bytes.data(), bytes.size(), "nested"), 0);
    // The one result, the function returned by the chunk, stays on the stack and is called further
    // down, so Eval in between must leave the stack as it found it.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    // outer(3) makes secretinner 6, and adding n, 1.5, gives 7.5.
    EXPECT_EQ(Eval("return result"), "7.5");
    // A run-time error of the code names no line.
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "?:0: attempt to concatenate a nil value");
    lua_pop(L, 1);
}

TEST_F(ScriptFileTest, ARecompileFollowsTheFileOnceNothingHoldsTheCode)
{
    Write("assets/scripts/value.lua", "return 'first'");
    // The returned pointer is a temporary that dies with this statement. With no holder left, the
    // next call has to compile the file anew.
    EXPECT_TRUE(CompileScriptCode("scripts/value.lua", ""));
    Write("assets/scripts/value.lua", "return 'second'");
    const std::shared_ptr<TScriptCode> code = CompileScriptCode("scripts/value.lua", "");
    ASSERT_TRUE(code);
    ASSERT_EQ(luaL_loadbuffer(Root(), code->GetCode()->data(), code->GetCode()->size(), "value"), 0);
    lua_call(Root(), 0, 1);
    EXPECT_STREQ(lua_tostring(Root(), -1), "second");
    lua_pop(Root(), 1);
}

TEST_F(ScriptFileTest, ACompileFailureGivesTheMessageAndNoCode)
{
    Write("assets/scripts/broken.lua", "return +");
    TString error;
    // The message goes to the caller's string and not to the log, which is why Lines() is empty at
    // the end.
    EXPECT_FALSE(CompileScriptCode("scripts/broken.lua", "", &error));
    EXPECT_EQ(error, TString("scripts/broken.lua:1: unexpected symbol near '+'"));
    EXPECT_FALSE(CompileScriptCode("scripts/missing.lua", "", &error));
    EXPECT_EQ(error, TString("cannot open scripts/missing.lua"));
    EXPECT_FALSE(CompileScriptCode("", "", &error));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ScriptFileTest, TheAssetManagerMakesScriptCodeForLuaFiles)
{
    Write("assets/scripts/made.lua", "return 1");
    const std::shared_ptr<TAsset> asset = mAssets.LoadAsset("scripts/made.lua", false, true);
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->IsKindOf(TScriptCode::ClassId()));
    // Same object, so loading through the manager and compiling by name share one cache entry
    // whichever comes first.
    EXPECT_EQ(CompileScriptCode("scripts/made.lua", ""), asset);
}

} // namespace
