// The captured-log Lua test state.
#include "tests/support/bindingsupport.h"

#include "platform/win32/win32_debugoutput.h"

namespace WispTest {

void TCapturedLogTest::SetUp()
{
    TLuaStateTest::SetUp();
    SetDebugOutputSink([this](const char16_t* text) {
        std::string line;
        for (; *text != 0; ++text)
            line.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
        // Strips the whole run of trailing line ends, so "a\r\n" is stored as "a" and a bare "\n"
        // as an empty entry.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        mLog.push_back(line);
    });
}

void TCapturedLogTest::TearDown()
{
    TLuaStateTest::TearDown();
    // The sink captures this, so it must go before the fixture does.
    SetDebugOutputSink({});
}

void TCapturedLogTest::Collect()
{
    lua_gc(L, LUA_GCCOLLECT, 0);
}

} // namespace WispTest
