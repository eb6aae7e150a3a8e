// Binding of engine functions to Lua: one template family of native closures whose single
// upvalue is a record naming the engine function and, for a method, its object.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/script/luaconvert.h"
#include "core/script/luascriptlink.h"
#include "core/script/tluatable.h"
#include "core/script/tmessage.h"
#include "platform/win32/win32_fiberunwind.h"

// Forms of a binding:
// - method: {object, member function}; the binding neither owns nor references the object,
//   which must outlive the Lua state;
// - function: {free function};
// - raw: a function or member function taking the lua_State and answering its result count
//   (functions that read a variable argument list or yield); a plain lua_CFunction is this.
//
// Arguments are converted by position, left to right, without type checks: float and int (a
// number or a string Lua converts, else 0; int truncated toward zero), TString (LuaToString),
// bool (Lua truth) and TLuaTable* (a handle on the value, of whatever type, that the script
// deletes at its next resume or run after the call; the engine function must not delete it nor
// keep it longer). A missing argument reads as nil.
// Results are pushed as a number (float, int, unsigned int), a string (TString), a boolean, a
// message userdata (TMessage*: Lua owns the message) or a point table (TPoint); none pushes
// nothing. The binding raises no Lua error of its own; the conversions run before the call.
//
// Registration idiom: PushLuaClosure on the registering script's innermost state, then
// lua_setfield(L, LUA_GLOBALSINDEX, "Name").
namespace LF50 {

template <class T>
inline constexpr bool kLuaUnconvertible = false;

// One converted argument, made from Lua argument n; Get hands it to the engine function.
template <class T>
class TLuaArgument {
    static_assert(kLuaUnconvertible<T>, "no Lua conversion for this argument type");
};

template <>
class TLuaArgument<float> {
public:
    TLuaArgument(lua_State* L, int n) : mValue(LuaToFloat(L, n)) {}
    float Get() const { return mValue; }

private:
    float mValue;
};

template <>
class TLuaArgument<int> {
public:
    TLuaArgument(lua_State* L, int n) : mValue(LuaToInt(L, n)) {}
    int Get() const { return mValue; }

private:
    int mValue;
};

template <>
class TLuaArgument<bool> {
public:
    TLuaArgument(lua_State* L, int n) : mValue(lua_toboolean(L, n) != 0) {}
    bool Get() const { return mValue; }

private:
    bool mValue;
};

template <>
class TLuaArgument<TString> {
public:
    TLuaArgument(lua_State* L, int n) : mValue(LuaToString(L, n)) {}
    TString&& Get() { return std::move(mValue); }

private:
    TString mValue;
};

// The handle lives through the whole call, whatever Lua the engine function runs meanwhile,
// and is then handed to the state's script, which deletes it at its next resume or run
// (deleted at once on a state without a script host).
template <>
class TLuaArgument<TLuaTable*> {
public:
    TLuaArgument(lua_State* L, int n) : mTable(TLuaTable::FromStack(L, n)) {}
    TLuaArgument(TLuaArgument&&) = default;
    ~TLuaArgument()
    {
        if (mTable != nullptr && ScheduleScriptOwnedDelete(mTable.get()))
            mTable.release();
    }
    TLuaTable* Get() const { return mTable.get(); }

private:
    std::unique_ptr<TLuaTable> mTable;
};

// Pushes one result and answers the count.
template <class T>
struct TLuaResult {
    static_assert(kLuaUnconvertible<T>, "no Lua conversion for this result type");
};

template <>
struct TLuaResult<float> {
    static int Push(lua_State* L, float value)
    {
        LuaPushNumber(L, value);
        return 1;
    }
};

template <>
struct TLuaResult<int> {
    static int Push(lua_State* L, int value)
    {
        LuaPushNumber(L, value);
        return 1;
    }
};

template <>
struct TLuaResult<unsigned int> {
    static int Push(lua_State* L, unsigned int value)
    {
        LuaPushUnsigned(L, value);
        return 1;
    }
};

template <>
struct TLuaResult<bool> {
    static int Push(lua_State* L, bool value)
    {
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    }
};

template <>
struct TLuaResult<TString> {
    static int Push(lua_State* L, TString value)
    {
        LuaPushString(L, std::move(value));
        return 1;
    }
};

template <>
struct TLuaResult<TMessage*> {
    static int Push(lua_State* L, TMessage* message)
    {
        PushMessage(L, message);
        return 1;
    }
};

template <>
struct TLuaResult<TPoint> {
    static int Push(lua_State* L, const TPoint& point)
    {
        LuaPushPoint(L, point.x, point.y);
        return 1;
    }
};

// The parts of a bound callable's type.
template <class F>
struct TLuaSignature;

template <class R, class... A>
struct TLuaSignature<R (*)(A...)> {
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = std::is_same_v<R (*)(A...), lua_CFunction>;
};

template <class C, class R, class... A>
struct TLuaSignature<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = std::is_same_v<R, int> && std::is_same_v<std::tuple<A...>, std::tuple<lua_State*>>;
};

template <class C, class R, class... A>
struct TLuaSignature<R (C::*)(A...) const> {
    using Class = const C;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = std::is_same_v<R, int> && std::is_same_v<std::tuple<A...>, std::tuple<lua_State*>>;
};

// Converts the Lua arguments left to right, calls, pushes the result; answers the count.
template <class R, class... A, class Call, std::size_t... I>
int LuaCallDispatcher(lua_State* L, std::tuple<A...>*, Call&& call, std::index_sequence<I...>)
{
    // Braced initialisation evaluates the conversions in order.
    std::tuple<TLuaArgument<std::decay_t<A>>...> arguments{
        TLuaArgument<std::decay_t<A>>(L, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
        call(std::get<I>(arguments).Get()...);
        return 0;
    } else {
        return TLuaResult<std::decay_t<R>>::Push(L, call(std::get<I>(arguments).Get()...));
    }
}

template <class Signature, class Call>
int LuaDispatch(lua_State* L, Call&& call)
{
    using Arguments = typename Signature::Arguments;
    return LuaCallDispatcher<typename Signature::Result>(
        L, static_cast<Arguments*>(nullptr), std::forward<Call>(call),
        std::make_index_sequence<std::tuple_size_v<Arguments>>());
}

// Records. A closure's upvalue is a full userdata holding one, or a light userdata pointing at
// one with static lifetime.
template <class M>
struct TLuaMethodRecord {
    using Signature = TLuaSignature<M>;
    typename Signature::Class* mObject;
    M mMethod;

    int Invoke(lua_State* L) const
    {
        if constexpr (Signature::kRaw)
            return (mObject->*mMethod)(L);
        else
            return LuaDispatch<Signature>(L, [this](auto&&... a) -> decltype(auto) {
                return (mObject->*mMethod)(std::forward<decltype(a)>(a)...);
            });
    }
};

template <class F>
struct TLuaFunctionRecord {
    using Signature = TLuaSignature<F>;
    F mFunction;

    int Invoke(lua_State* L) const
    {
        if constexpr (Signature::kRaw)
            return mFunction(L);
        else
            return LuaDispatch<Signature>(L, [this](auto&&... a) -> decltype(auto) {
                return mFunction(std::forward<decltype(a)>(a)...);
            });
    }
};

// Logs a C++ exception that left a bound engine function (what is null for one that is not a
// std::exception).
void LogBindingException(const char* what);

// The native function of every closure of one record type. A C++ exception never unwinds
// through Lua's C frames: it is logged and the call gives no results.
template <class Record>
int LuaClosureTrampoline(lua_State* L)
{
    const auto* record = static_cast<const Record*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (record == nullptr)
        return 0;
    const int base = lua_gettop(L);
    try {
        return record->Invoke(L);
    } catch (const TFiberUnwind&) {
        throw; // a parked coroutine's stack is being unwound: let it go on
    } catch (const std::exception& error) {
        LogBindingException(error.what());
    } catch (...) {
        LogBindingException(nullptr);
    }
    lua_settop(L, base);
    return 0;
}

// Pushes a closure calling method on object (method and raw method forms).
template <class C, class M>
    requires std::is_member_function_pointer_v<M>
void PushLuaClosure(lua_State* L, C* object, M method)
{
    using Record = TLuaMethodRecord<M>;
    static_assert(std::is_trivially_copyable_v<Record>);
    new (lua_newuserdata(L, sizeof(Record))) Record{object, method};
    lua_pushcclosure(L, &LuaClosureTrampoline<Record>, 1);
}

// Pushes a closure calling a free function (function and raw function forms).
template <class R, class... A>
void PushLuaClosure(lua_State* L, R (*function)(A...))
{
    using Record = TLuaFunctionRecord<R (*)(A...)>;
    static_assert(std::is_trivially_copyable_v<Record>);
    new (lua_newuserdata(L, sizeof(Record))) Record{function};
    lua_pushcclosure(L, &LuaClosureTrampoline<Record>, 1);
}

} // namespace LF50
