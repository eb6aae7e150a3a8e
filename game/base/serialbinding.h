// Lua closures bound to an object that may be destroyed while the Lua state lives. A closure
// holds the serial its object was bound under and its Lua name, never the object: each call looks
// the object up afresh, and once it is gone the binding says so and the call gives its gone answer.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

#include <lua.hpp>

// Binding names the object and its two policies:
//   using Object = ...;
//   static Object* Find(uint64_t serial);  the live object bound under serial, else null
//   static void Gone(const char* name);    the log line of a call made after the object went
template <class Binding>
struct TSerialBound {
    uint64_t mSerial;
    // The function's Lua name, a string of static storage.
    const char* mName;

    // The live object, or null once Binding::Gone has said that it is gone.
    typename Binding::Object* Get() const
    {
        typename Binding::Object* object = Binding::Find(mSerial);
        if (object == nullptr)
            Binding::Gone(mName);
        return object;
    }
};

// Pushes function as a closure whose upvalue 1 binds it to the object of serial under name.
template <class Binding>
void PushSerialClosure(lua_State* L, lua_CFunction function, uint64_t serial, const char* name)
{
    using Record = TSerialBound<Binding>;
    static_assert(std::is_trivially_copyable_v<Record>);
    new (lua_newuserdata(L, sizeof(Record))) Record{serial, name};
    lua_pushcclosure(L, function, 1);
}

// The object a closure of PushSerialClosure is bound to, called from inside it; null when gone.
template <class Binding>
typename Binding::Object* SerialBoundObject(lua_State* L)
{
    const auto* record = static_cast<const TSerialBound<Binding>*>(lua_touserdata(L, lua_upvalueindex(1)));
    return record != nullptr ? record->Get() : nullptr;
}

// One Lua function of an object's set: its global name (static storage) and its body.
struct TSerialRow {
    const char* mName;
    lua_CFunction mFunction;
};

// Sets every row as a global closure bound to the object of serial.
template <class Binding>
void RegisterSerialClosures(lua_State* L, std::span<const TSerialRow> rows, uint64_t serial)
{
    for (const TSerialRow& row : rows) {
        PushSerialClosure<Binding>(L, row.mFunction, serial, row.mName);
        lua_setglobal(L, row.mName);
    }
}
