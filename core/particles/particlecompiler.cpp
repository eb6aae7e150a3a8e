/*
 * Compiles Lua values into the pending stream, operands before the operation that consumes them.
 * Compile sends numbers and record members straight to the stream and tables through CompileTable,
 * which either pushes a constant or hands over to CompileCommand. That calls the Lua function
 * CompileParameters first and appends the command afterwards, so operations added through
 * CompileParam during the call come before it. The sizes passed back up let a command work out its
 * own result size.
 */
#include "core/particles/particlecompiler.h"

#include <vector>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/particles/particlemember.h"
#include "core/script/luaquote.h"
#include "core/script/tscript.h"

namespace LF50 {
namespace {

template <int N>
void AppendPush(TParticleStream& stream, const float* values)
{
    stream.push_back({std::make_shared<FPush<N>>(values), 0});
}

} // namespace

std::shared_ptr<TParticleFunction> TParticleCompiler::CreateFunction(const TString& name)
{
    const auto found = mFactories.find(name);
    if (found != mFactories.end()) {
        return found->second();
    }
    lua_State* L = mScript.GetLuaState();
    // Restoring this height drops whatever the alert leaves, so callers can go on using their
    // stack positions.
    const int top = lua_gettop(L);
    // The name is data: it reaches Lua as a quoted literal.
    mScript.DoLuaString(TString::Format("_ALERT(%s);", QuoteForLua(TString("Type not found: ") + name).c_str()));
    lua_settop(L, top);
    return nullptr;
}

int TParticleCompiler::Compile(lua_State* L, int index)
{
    // A negative index is made absolute, since later pushes would shift its meaning: -1 on a stack
    // of three becomes 3.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (lua_type(L, index) == LUA_TTABLE) {
        return CompileTable(L, index);
    }
    // lua_isnumber also accepts a string that converts to a number, so such a string becomes a
    // constant too.
    if (lua_isnumber(L, index)) {
        const auto value = static_cast<float>(lua_tonumber(L, index));
        AppendPush<1>(mPending, &value);
        return 1;
    }
    TParticleMember member;
    if (ReadParticleMember(L, index, member)) {
        mPending.push_back({std::make_shared<FGetParticleParam>(member.base, uint8_t(member.size)), 0});
        return uint8_t(member.size);
    }
    return 0;
}

int TParticleCompiler::CompileTable(lua_State* L, int index)
{
    const auto n = static_cast<int>(lua_objlen(L, index));
    bool numeric = true;
    float values[4] = {};
    for (int i = 1; i <= n && numeric; ++i) {
        lua_rawgeti(L, index, i);
        numeric = lua_isnumber(L, -1) != 0;
        if (numeric && i <= 4) {
            values[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        }
        lua_pop(L, 1);
    }
    lua_pushliteral(L, "cmd");
    lua_rawget(L, index);
    const bool hasCmd = !lua_isnil(L, -1);
    const TString name = lua_isstring(L, -1) ? TString(lua_tostring(L, -1)) : TString();
    lua_pop(L, 1);
    // A cmd field of whatever type outranks the numbers. Without one, {1, 2, 3} becomes a single
    // push of size 3, while an empty table or five numbers append nothing and answer -1.
    if (!hasCmd && numeric) {
        switch (n) {
        case 1:
            AppendPush<1>(mPending, values);
            return 1;
        case 2:
            AppendPush<2>(mPending, values);
            return 2;
        case 3:
            AppendPush<3>(mPending, values);
            return 3;
        case 4:
            AppendPush<4>(mPending, values);
            return 4;
        default:
            return -1;
        }
    }
    // With no usable command name the table itself serves as the parameter list of fVec, which
    // joins mixed constants and expressions into one value.
    if (name.IsEmpty()) {
        return CompileCommand(L, index, "fVec", true);
    }
    return CompileCommand(L, index, name, false);
}

int TParticleCompiler::CompileCommand(lua_State* L, int index, const TString& name, bool selfParameters)
{
    if (selfParameters) {
        lua_pushvalue(L, index);
    } else {
        lua_pushliteral(L, "params");
        lua_rawget(L, index);
    }
    const int type = lua_type(L, -1);
    // Measured now, because the call below consumes the parameters and leaves its own result in
    // their place.
    const int count = (type == LUA_TTABLE || type == LUA_TSTRING) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    lua_getglobal(L, "CompileParameters");
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        LogLine(TString::Format("[TLuaParticleSystem::CompileParam] the parameters of %s: %s", name,
                                TString(lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)")));
        lua_pop(L, 1);
        AppendFailure();
        return 0;
    }
    // Sizes start at zero, so a result that is not a table counts as having no values and
    // parameter 1 is reported.
    std::vector<uint8_t> sizes(static_cast<size_t>(count));
    int empty = 0;
    for (int i = 0; i < count; ++i) {
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, i + 1);
            const double size = lua_tonumber(L, -1);
            sizes[i] = (size >= 0.0 && size < 4294967296.0) ? static_cast<uint8_t>(static_cast<uint32_t>(size)) : 0;
            lua_pop(L, 1);
        }
        if (sizes[i] == 0 && empty == 0) {
            empty = i + 1;
        }
    }
    lua_pop(L, 1);
    // Looked up before the empty parameter is reported, so an unknown command still raises its
    // alert.
    std::shared_ptr<TParticleFunction> function = CreateFunction(name);
    if (!function) {
        AppendFailure();
        return 0;
    }
    // A parameter without a value would shift every argument after it on the stack.
    if (empty != 0) {
        LogLine(TString::Format("[TLuaParticleSystem::CompileParam] parameter %d of %s has no value", empty, name));
        AppendFailure();
        return 0;
    }
    const uint8_t size = function->ResultSize(static_cast<uint8_t>(count), sizes.data());
    mPending.push_back({function, static_cast<uint8_t>(count)});
    return size;
}

void TParticleCompiler::AppendFailure()
{
    // Takes no arguments: whatever its parameters left on the stack, it stops the stream.
    mPending.push_back({std::make_shared<FCompileFailure>(), 0});
}

void TParticleCompiler::BindCompileParam(lua_State* L)
{
    // The static callback has no object of its own and recovers the compiler from this upvalue.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &TParticleCompiler::LuaCompileParam, 1);
    lua_setglobal(L, "CompileParam");
}

int TParticleCompiler::LuaCompileParam(lua_State* L)
{
    auto* compiler = static_cast<TParticleCompiler*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int size = compiler->Compile(L, 1);
    // A negative size gives Lua no result at all, whereas zero is returned as a number.
    if (size < 0) {
        return 0;
    }
    lua_pushinteger(L, size);
    return 1;
}

void TParticleCompiler::MovePendingTo(TParticleStream& stream)
{
    stream.insert(stream.end(), mPending.begin(), mPending.end());
    mPending.clear();
}

} // namespace LF50
