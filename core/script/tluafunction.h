// TLuaFunction: a handle on a Lua function that engine code calls through the script host.
#pragma once

#include "core/script/tluaobjectwrapper.h"

namespace LF50 {

class TLuaFunction : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
    TLuaFunction(const TLuaFunction& other) = default;

    // Calls the function with the nargs values the caller has pushed on the handle's state.
    // With a script host behind the state the call goes through TScript::RunFunction on the
    // script's innermost state: errors are logged there, a returned function may become the
    // script's coroutine, and a call made while that coroutine is suspended is deferred.
    // Without one it is a protected call with `_ALERT` as error handler.
    // Afterwards the handle's state holds exactly nresults values: the results, or nil for each
    // one when the call failed or did not run at once. With nresults LUA_MULTRET it holds all
    // results of a call that ran, none otherwise. When the value is not a function nothing runs
    // and the arguments stay where they are. Answers the Lua status of the call (0 also for a
    // deferred call), or -1 when the value is not a function.
    int Call(int nargs, int nresults) const;
};

} // namespace LF50
