// TMessage and its Lua form: the message userdata with the metatable "cvMessageMetatable".
#include "core/script/tmessage.h"

#include <cstring>
#include <utility>

namespace LF50 {

namespace {

// The message slot of the message userdata at index: a full userdata of pointer size whose
// metatable is the registered one; null for any other value.
TMessage** MessageSlot(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(TMessage*))
        return nullptr;
    lua_checkstack(L, 2);
    if (lua_getmetatable(L, index) == 0)
        return nullptr;
    luaL_getmetatable(L, kMessageMetatableName);
    const bool isMessage = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isMessage ? static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

int MessageIndex(lua_State* L)
{
    TMessage* message = LuaToMessage(L, 1);
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (message == nullptr || key == nullptr)
        lua_pushnil(L);
    else if (std::strcmp(key, "type") == 0)
        lua_pushnumber(L, message->GetType());
    else if (std::strcmp(key, "name") == 0)
        lua_pushlstring(L, message->GetName().CStr(), static_cast<size_t>(message->GetName().ByteLength()));
    else
        lua_pushnil(L);
    return 1;
}

// Clears the slot, so that a second call (a script may call the metamethod itself) deletes
// nothing.
int MessageCollect(lua_State* L)
{
    if (TMessage** slot = MessageSlot(L, 1)) {
        TMessage* message = std::exchange(*slot, nullptr);
        delete message;
    }
    return 0;
}

} // namespace

TMessage::TMessage(int32_t type, TString name, TWindow* target)
    : mType(type), mName(std::move(name)), mTarget(target)
{
}

TMessage* TMessage::Create()
{
    return new TMessage(kGeneric, TString(), nullptr);
}

ClassId TMessage::ClassId()
{
    return MakeClassId(&TMessage::Create);
}

LF50_DEFINE_ROOT_CLASS(TMessage)

void RegisterMessageMetatable(lua_State* L)
{
    lua_checkstack(L, 2);
    luaL_newmetatable(L, kMessageMetatableName);
    lua_pushcfunction(L, MessageIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, MessageCollect);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

void PushMessage(lua_State* L, TMessage* message)
{
    lua_checkstack(L, 2);
    if (message == nullptr) {
        lua_pushnil(L);
        return;
    }
    *static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*))) = message;
    luaL_getmetatable(L, kMessageMetatableName);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        RegisterMessageMetatable(L);
        luaL_getmetatable(L, kMessageMetatableName);
    }
    lua_setmetatable(L, -2);
}

TMessage* LuaToMessage(lua_State* L, int index)
{
    TMessage** slot = MessageSlot(L, index);
    return slot != nullptr ? *slot : nullptr;
}

} // namespace LF50
