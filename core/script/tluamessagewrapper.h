// TLuaMessageWrapper: a message made from a Lua message object, keeping that object alive.
#pragma once

#include "core/script/tluaobjectwrapper.h"
#include "core/script/tmessage.h"

namespace LF50 {

// The handle part of TLuaMessageWrapper.
class TLuaMessage : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

// A message posted from Lua: the engine queues it like any TMessage, and the Lua object it was
// made from stays alive until the wrapper is deleted, so that the script receives that very
// object back.
class TLuaMessageWrapper : public TMessage {
public:
    // Takes the value on top of L (popped). When it is a message userdata, type, name and
    // target are copied from its message; any other value leaves type 0, the empty name and no
    // target.
    explicit TLuaMessageWrapper(lua_State* L);

    LF50_CLASS_PROTOCOL

    // The Lua object the message was made from (pushed instead of a new userdata on delivery).
    const TLuaMessage& GetLuaObject() const { return mLuaObject; }

private:
    TLuaMessage mLuaObject;
};

} // namespace LF50
