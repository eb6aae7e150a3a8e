// The box2d Lua table: the definition helpers, box2d.world's field objects, and the body and
// fixture objects tied to Box2D objects through wrappers that disarm their userdata when they go.
// Lua positions and velocities are pixels, body angles degrees, angular values radians, gravity
// m/s². Main thread only, like the Lua states.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaObjectWrapper;
} // namespace LF50

class b2Body;
class b2Fixture;

inline constexpr const char* kBox2dFieldMeta = "box2d";
inline constexpr const char* kBox2dBodyMeta = "box2d.b2body";
inline constexpr const char* kBox2dFixtureMeta = "box2d.b2fixture";
inline constexpr const char* kBox2dFieldIndex = "box2d.field.index";
inline constexpr const char* kBox2dBodyIndex = "box2d.b2body.index";
// The registry's handle on the box2d.world proxy, which scripts cannot replace.
inline constexpr const char* kBox2dWorldKey = "box2d.world";

// Registers the read-only global box2d (with box2d.world) and the three object metatables on
// the window script's state; the stack is left as it was. Nothing without a window script.
void RegisterBox2dLua();
// The same on a given state.
void RegisterBox2dLua(lua_State* L);

// The engine object held by the userdata of argument 1 (or by its table's "__object") when it
// carries the metatable of that name and is armed; otherwise raises a Lua error. Call it first,
// from a frame that owns nothing: the error longjmps. A running closure whose first upvalue is a
// table (the binding's methods) has that table taken as the metatable.
void* GetObjectFromLuaArg(lua_State* L, const char* metatableName);

// Sets the pointer held by the userdata on top to null and removes its metatable; pops it.
void DisarmTopUserData(lua_State* L);

namespace b2Lua {

// The Lua object of a body or fixture: a userdata holding this wrapper, kept alive by a
// registry reference. Destroying the wrapper disarms the userdata.
template <class T>
class Tb2AbstractLuaWrapper {
public:
    Tb2AbstractLuaWrapper(lua_State* L, T* object, const char* metatableName);
    virtual ~Tb2AbstractLuaWrapper();
    Tb2AbstractLuaWrapper(const Tb2AbstractLuaWrapper&) = delete;
    Tb2AbstractLuaWrapper& operator=(const Tb2AbstractLuaWrapper&) = delete;

    // The name in the object's user data; empty without one.
    virtual LF50::TString GetName() const;
    // The id in the object's user data; 0 without one.
    virtual int GetId() const;
    T* GetObject() const { return mObject; }
    // Pushes the userdata on L (a state of the wrapper's universe).
    void Push(lua_State* L) const;
    lua_State* GetState() const;

protected:
    T* mObject;
    std::unique_ptr<LF50::TLuaObjectWrapper> mLuaObject;
};

// A body's object: its own table {fixtures = read-only table} in registry["box2d.b2body.index"].
class Tb2bodyLuaWrapper : public Tb2AbstractLuaWrapper<b2Body> {
public:
    // A scale not above 0 (or not finite) is taken as 1.
    Tb2bodyLuaWrapper(lua_State* L, b2Body* body, float scale);
    ~Tb2bodyLuaWrapper() override;

    float GetScale() const { return mScale; }
    float GetInverseScale() const { return mInverseScale; }
    // Stores the fixture object under its name, or its id when the name is empty.
    void AddFixture(const LF50::TString& name, int id, const Tb2AbstractLuaWrapper<b2Fixture>& fixture);

private:
    float mScale = 1.0f;
    float mInverseScale = 1.0f;
    std::unique_ptr<LF50::TLuaObjectWrapper> mFixturesTable;
};

class Tb2fixtureLuaWrapper : public Tb2AbstractLuaWrapper<b2Fixture> {
public:
    Tb2fixtureLuaWrapper(lua_State* L, b2Fixture* fixture);
};

template <>
LF50::TString Tb2AbstractLuaWrapper<b2Body>::GetName() const;
template <>
int Tb2AbstractLuaWrapper<b2Body>::GetId() const;
template <>
LF50::TString Tb2AbstractLuaWrapper<b2Fixture>::GetName() const;
template <>
int Tb2AbstractLuaWrapper<b2Fixture>::GetId() const;

extern template class Tb2AbstractLuaWrapper<b2Body>;
extern template class Tb2AbstractLuaWrapper<b2Fixture>;

} // namespace b2Lua
