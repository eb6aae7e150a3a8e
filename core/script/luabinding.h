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
#include "core/foundation/tvector.h"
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
// Arguments are converted by position, left to right, without type checks: float, int and
// unsigned int (a number or a string Lua converts, else 0; the integers truncated toward zero,
// saturating, unsigned keeping the low 32 bits of a 64-bit integer), TString (LuaToString),
// bool (Lua truth), TLuaTable* (a handle on the value, of whatever type, that the script
// deletes at its next resume or run after the call; the engine function must not delete it nor
// keep it longer) and const TVec3& (always Lua argument 2: its fields x, y and z as numbers, 0
// when absent or not numeric). A missing argument reads as nil.
// Results are pushed as a number (float, int, unsigned int), a string (TString), a boolean, a
// message userdata (TMessage*: Lua owns the message), a point table (TPoint) or a vector table
// (TVec3); none pushes nothing. The conversions run before the call. The one Lua error the
// binding raises is the indexing error of a vector argument that cannot be indexed: the
// trampoline reads that argument first, under a protected call, and raises the error before
// anything is constructed.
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
class TLuaArgument<unsigned int> {
public:
    TLuaArgument(lua_State* L, int n) : mValue(LuaToUnsigned(L, n)) {}
    unsigned int Get() const { return mValue; }

private:
    unsigned int mValue;
};

// The vector argument that the trampoline of the running call read (no Lua runs between the
// trampoline's hand-over and the argument's construction).
TVec3& LuaPendingVectorArgument();
// Reads x, y and z of Lua argument 2 under a protected call; false leaves Lua's error value on
// top of the stack.
bool LuaReadVectorArgument(lua_State* L, TVec3& vector);

template <>
class TLuaArgument<TVec3> {
public:
    TLuaArgument(lua_State*, int) : mValue(LuaPendingVectorArgument()) {}
    const TVec3& Get() const { return mValue; }

private:
    TVec3 mValue;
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

template <>
struct TLuaResult<TVec3> {
    static int Push(lua_State* L, const TVec3& vector)
    {
        LuaPushVec3(L, vector.x, vector.y, vector.z);
        return 1;
    }
};

// True when one of the argument types is the vector kind.
template <class... A>
inline constexpr bool kLuaHasVectorArgument = (std::is_same_v<std::decay_t<A>, TVec3> || ...);

// The parts of a bound callable's type.
template <class F>
struct TLuaSignature;

template <class R, class... A>
struct TLuaSignature<R (*)(A...)> {
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = std::is_same_v<R (*)(A...), lua_CFunction>;
    static constexpr bool kHasVector = kLuaHasVectorArgument<A...>;
};

template <class C, class R, class... A>
struct TLuaSignature<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = std::is_same_v<R, int> && std::is_same_v<std::tuple<A...>, std::tuple<lua_State*>>;
    static constexpr bool kHasVector = kLuaHasVectorArgument<A...>;
};

template <class C, class R, class... A>
struct TLuaSignature<R (C::*)(A...) const> {
    using Class = const C;
    using Result = R;
    using Arguments = std::tuple<A...>;
    static constexpr bool kRaw = std::is_same_v<R, int> && std::is_same_v<std::tuple<A...>, std::tuple<lua_State*>>;
    static constexpr bool kHasVector = kLuaHasVectorArgument<A...>;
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
    // Raised from this frame while it owns nothing: Lua's error unwinds by longjmp.
    if constexpr (Record::Signature::kHasVector) {
        TVec3 vector;
        if (!LuaReadVectorArgument(L, vector))
            return lua_error(L);
        LuaPendingVectorArgument() = vector;
    }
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
