// A script host in a task list, with the log captured, a stopped clock and engine functions
// that wait, call back into the host or hold a C++ object across a wait.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/ttasklist.h"
#include "core/script/tscript.h"

namespace WispTest {

// Instances of the object that HoldWait keeps alive across its wait.
extern int gHostHeldAlive;

// Registers on L:
//   EngineWait(x)        yields "waiting " .. x from C and returns what the resume passes
//   HoldWait()           keeps a C++ object in its frame while it yields
//   HostCall(f, ...)     engine code calling f through the host's RunFunction, one result
//   HostString(text)     engine code running text through the host's DoLuaString
//   IsSuspendedNow()     the host's IsSuspended, seen from inside a call
void RegisterHostTestFunctions(lua_State* L);

class TScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The task step of the update pass (phase 0) over the host's task list.
    void Pass() { mTasks.Run(0); }
    bool Scheduled() { return mScript->IsReady(0); }
    // Takes the script out of the task list and deletes it.
    void DeleteScript();

    // Loads chunk on the innermost state and runs it through RunFunction.
    int Run(const std::string& chunk, int nresults = 1);
    // Runs chunk on the root state directly and answers its first result through tostring
    // ("error: ..." on failure); the host is not involved.
    std::string Eval(const std::string& chunk);

    // The log lines written since SetUp (or the last Lines call), without their line ends.
    std::vector<std::string> Lines();

    lua_State* Root() { return mRoot; }
    int32_t mNow = 1000;
    LF50::TScript* mScript = nullptr;  // owned by mTasks

private:
    LF50::TTaskList mTasks;
    lua_State* mRoot = nullptr;
    std::vector<std::u16string> mLog;
};

// The host over a program folder of its own: a fresh temporary folder that is the current
// folder for the test, with an empty file index; files go below it with Write.
class TScriptFilesTest : public TScriptHostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to the program-folder path relative (folders made as needed).
    void Write(const std::string& relative, const std::string& bytes) const;
    // The bytes of string.dump of the Lua function expression.
    std::string Dump(const std::string& function);

    std::filesystem::path mFolder;

private:
    std::filesystem::path mPrevious;
};

} // namespace WispTest
