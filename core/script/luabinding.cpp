// The binding layer's exception report and its vector argument reader.
#include "core/script/luabinding.h"

#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

// Protected part of LuaReadVectorArgument: (value, vector pointer).
int LuaBindingReadVectorFields(lua_State* L)
{
    auto* vector = static_cast<TVec3*>(lua_touserdata(L, 2));
    float* fields[] = {&vector->x, &vector->y, &vector->z};
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // Can run an __index metamethod or raise an error, which is why this function is entered
        // through lua_pcall.
        lua_getfield(L, 1, names[i]);
        *fields[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return 0;
}

} // namespace

TVec3& LuaPendingVectorArgument()
{
    // One per thread: LuaClosureTrampoline writes it just before the call and TLuaArgument<TVec3>
    // copies it out.
    thread_local TVec3 vector;
    return vector;
}

bool LuaReadVectorArgument(lua_State* L, TVec3& vector)
{
    vector = TVec3();
    // Room for the three pushes below: the function and its two arguments.
    lua_checkstack(L, 3);
    lua_pushcfunction(L, &LuaBindingReadVectorFields);
    lua_pushvalue(L, 2);
    lua_pushlightuserdata(L, &vector);
    // No results are asked for because the fields are written through the pointer; on failure the
    // error value stays on the stack for the trampoline's lua_error.
    return lua_pcall(L, 2, 0, 0) == 0;
}

void LogBindingException(const char* what)
{
    LogLine(TString::Format("[LuaClosureTrampoline] A bound engine function ended with an exception: %s",
                            what != nullptr ? what : "not a std::exception"));
}

} // namespace LF50
