// TLuaMessageWrapper: copies the record of a Lua message object and holds the object.
#include "core/script/tluamessagewrapper.h"

namespace LF50 {

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : TMessage(kGeneric, TString(), nullptr), mLuaObject(L)
{
    lua_State* state = mLuaObject.GetState();
    mLuaObject.Push();
    if (const TMessage* source = LuaToMessage(state, -1)) {
        SetType(source->GetType());
        SetName(source->GetName());
        SetTarget(source->GetTarget());
    }
    lua_pop(state, 1);
}

LF50_DEFINE_CLASS_ID(TLuaMessageWrapper)
LF50_DEFINE_DERIVED_CLASS(TLuaMessageWrapper, TMessage)

} // namespace LF50
