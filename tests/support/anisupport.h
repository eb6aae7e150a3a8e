// Animation-action fixtures: a window manager with a window script, plain windows under its
// screen, Lua tables from text, a Lua hook that runs test code from inside a script, and a
// builder of expected little-endian records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/twindowscript.h"
#include "core/script/tluatable.h"
#include "game/base/tbuffer.h"
#include "tests/support/guisupport.h"

namespace WispTest {

class TAniFixture : public TGuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible, enabled 10 x 10 window at (x, y) under parent (the screen when null).
    LF50::TWindow* Plain(const char* name, int32_t x, int32_t y, LF50::TWindow* parent = nullptr);
    void DestroyPlain(LF50::TWindow* window);
    // The value of the Lua expression as a table handle (null when not a table).
    std::unique_ptr<LF50::TLuaTable> Table(const std::string& expression);
    void Run(const std::string& lua);
    double Global(const char* name);
    // What the Lua function TestHook() runs.
    static void SetLuaHook(std::function<void()> hook);

    LF50::TWindowScript* mScript = nullptr;
};

// Expected record bytes, little-endian.
struct TRecordBytes {
    TRecordBytes& Int(int32_t value);
    TRecordBytes& Float(float value);
    TRecordBytes& Byte(uint8_t value);
    TRecordBytes& Str(const std::string& text);
    TRecordBytes& Id(const WindowId& id);
    std::vector<uint8_t> mBytes;
};

} // namespace WispTest
