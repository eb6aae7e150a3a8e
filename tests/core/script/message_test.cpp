// Messages: the record and its type protocol, the message userdata with its metatable, its
// collection, and Lua message objects kept by TLuaMessageWrapper.
#include <gtest/gtest.h>

#include <memory>

#include "core/script/luabinding.h"
#include "core/script/tluamessagewrapper.h"
#include "tests/support/bindingsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

int gMessagesAlive = 0;

// A message that counts its instances, so that the tests see the collector delete it.
class TCountedMessage : public TMessage {
public:
    TCountedMessage(int32_t type, const TString& name) : TMessage(type, name, nullptr) { ++gMessagesAlive; }
    ~TCountedMessage() override { --gMessagesAlive; }
};

TMessage* CreateNamedMessage(int type, TString name)
{
    return new TCountedMessage(type, name);
}

// The engine side of posting: the wrapper of the last posted message.
std::unique_ptr<TLuaMessageWrapper> gPosted;

int PostMessage(lua_State* L)
{
    lua_settop(L, 1);
    gPosted = std::make_unique<TLuaMessageWrapper>(L);
    return 0;
}

class MessageTest : public TCapturedLogTest {
protected:
    void SetUp() override
    {
        TCapturedLogTest::SetUp();
        gMessagesAlive = 0;
        PushLuaClosure(L, &CreateNamedMessage);
        lua_setglobal(L, "CreateNamedMessage");
        PushLuaClosure(L, &PostMessage);
        lua_setglobal(L, "PostMessage");
    }
    void TearDown() override
    {
        gPosted.reset();
        TCapturedLogTest::TearDown();
        EXPECT_EQ(gMessagesAlive, 0);
    }

    // Delivers the posted message back to the script as the global `delivered`.
    void Deliver()
    {
        gPosted->GetLuaObject().Push(L);
        lua_setglobal(L, "delivered");
        gPosted.reset();
    }
};

TEST_F(MessageTest, TypeProtocol)
{
    std::unique_ptr<TMessage> plain(TMessage::Create());
    EXPECT_EQ(plain->GetType(), TMessage::kGeneric);
    EXPECT_TRUE(plain->GetName().IsEmpty());
    EXPECT_EQ(plain->GetTarget(), nullptr);
    EXPECT_STREQ(plain->GetClassName(), "TMessage");
    EXPECT_EQ(TMessage::ClassId(), MakeClassId(&TMessage::Create));
    EXPECT_TRUE(plain->IsKindOf(TMessage::ClassId()));
    EXPECT_FALSE(plain->IsKindOf(TLuaMessageWrapper::ClassId()));

    lua_pushnil(L);
    TLuaMessageWrapper wrapper(L);
    EXPECT_STREQ(wrapper.GetClassName(), "TLuaMessageWrapper");
    EXPECT_TRUE(wrapper.IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_TRUE(wrapper.IsKindOf(TMessage::ClassId()));
}

TEST_F(MessageTest, APushedMessageReadsTypeAndNameAndIsCollected)
{
    RegisterMessageMetatable(L);
    PushMessage(L, new TCountedMessage(TMessage::kButtonPress, "ok"));
    lua_setglobal(L, "m");
    EXPECT_EQ(gMessagesAlive, 1);
    EXPECT_EQ(Eval("return type(m), m.type, m.name, m.target, m[1]"), "userdata 3 ok nil nil");
    EXPECT_EQ(Eval("m = nil"), "");
    Collect();
    EXPECT_EQ(gMessagesAlive, 0);
}

TEST_F(MessageTest, AMessagePushedBeforeItsMetatableIsRegisteredIsStillCollected)
{
    luaL_getmetatable(L, kMessageMetatableName);
    ASSERT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(Eval("local m = CreateNamedMessage(1000, 'early') return m.type, m.name"), "1000 early");
    Collect();
    EXPECT_EQ(gMessagesAlive, 0);
    // Registering afterwards keeps the same table.
    luaL_getmetatable(L, kMessageMetatableName);
    RegisterMessageMetatable(L);
    luaL_getmetatable(L, kMessageMetatableName);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
}

TEST_F(MessageTest, CallingTheMetamethodsByHandCannotDeleteTwiceOrReadOtherValues)
{
    EXPECT_EQ(Eval("local m = CreateNamedMessage(4, 'key') local meta = getmetatable(m) "
                   "meta.__gc(m) meta.__gc(m) meta.__gc({}) meta.__gc(newproxy(true)) "
                   "return m.type, meta.__index(_SCRIPT, 'type'), meta.__index(newproxy(), 'name')"),
              "nil nil nil");
    EXPECT_EQ(gMessagesAlive, 0);
    Collect();
    EXPECT_EQ(gMessagesAlive, 0);
}

TEST_F(MessageTest, APostedMessageComesBackAsTheSameObject)
{
    EXPECT_EQ(Eval("sent = CreateNamedMessage(1000, 'hello') PostMessage(sent) sent = nil "
                   "collectgarbage()"),
              "");
    ASSERT_NE(gPosted, nullptr);
    EXPECT_EQ(gPosted->GetType(), 1000);
    EXPECT_STREQ(gPosted->GetName().CStr(), "hello");
    EXPECT_EQ(gMessagesAlive, 1);  // the wrapper keeps the Lua object through collections

    EXPECT_EQ(Eval("keep = CreateNamedMessage(5, 'again') PostMessage(keep)"), "");
    Deliver();
    EXPECT_EQ(Eval("return rawequal(delivered, keep), delivered.name"), "true again");

    // Once the wrapper and the script let go, the collector deletes the message.
    EXPECT_EQ(Eval("delivered = nil keep = nil"), "");
    Collect();
    EXPECT_EQ(gMessagesAlive, 0);
}

TEST_F(MessageTest, AWrapperOfAnythingElseIsAnEmptyMessage)
{
    for (const char* value : {"nil", "42", "'text'", "{type = 3, name = 'fake'}", "newproxy()", "_G"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(Eval(std::string("PostMessage(") + value + ")"), "");
        ASSERT_NE(gPosted, nullptr);
        EXPECT_EQ(gPosted->GetType(), TMessage::kGeneric);
        EXPECT_TRUE(gPosted->GetName().IsEmpty());
        EXPECT_EQ(gPosted->GetTarget(), nullptr);
    }
    // A light userdata is no message either, whatever it points at.
    TCountedMessage message(TMessage::kQuitNow, "not a userdata");
    lua_pushlightuserdata(L, &message);
    TLuaMessageWrapper wrapper(L);
    EXPECT_EQ(wrapper.GetType(), TMessage::kGeneric);
}

} // namespace
