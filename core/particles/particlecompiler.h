// Turns a Lua expression tree into a postfix list of particle functions: the parameters of a
// command node first (through the Lua function CompileParameters), then the command.
#pragma once

#include <map>

#include "core/foundation/tstring.h"
#include "core/particles/particlefunction.h"

struct lua_State;

namespace LF50 {

class TScript;

class TParticleCompiler {
public:
    // Compiles in the script's state. Knows no command until factories are added.
    explicit TParticleCompiler(TScript& script) : mScript(script) { }

    // Adds or replaces the factory of a command name.
    void SetFactory(const TString& name, TParticleFactory factory) { mFactories[name] = factory; }
    // A new instance of the named function; null, with the script's alert, for an unknown name.
    std::shared_ptr<TParticleFunction> CreateFunction(const TString& name);

    // Compiles the value at index onto the end of the pending stream and answers the size of
    // its value (0 when it compiled to nothing), or -1 for a constant table of no usable size.
    int Compile(lua_State* L, int index);

    // Defines the Lua function CompileParam (one tree; answers its size or nothing) over this
    // compiler, which must outlive the state's use of it.
    void BindCompileParam(lua_State* L);

    TParticleStream& Pending() { return mPending; }
    // Moves the pending operations to the end of the stream.
    void MovePendingTo(TParticleStream& stream);

private:
    int CompileTable(lua_State* L, int index);
    int CompileCommand(lua_State* L, int index, const TString& name, bool selfParameters);
    void AppendFailure();
    static int LuaCompileParam(lua_State* L);

    TScript& mScript;
    std::map<TString, TParticleFactory> mFactories;
    TParticleStream mPending;
};

} // namespace LF50
