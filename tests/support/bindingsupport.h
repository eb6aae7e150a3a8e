// A Lua test state (see luasupport.h) whose log lines are captured for the test.
#pragma once

#include <string>
#include <vector>

#include "tests/support/luasupport.h"

namespace WispTest {

class TCapturedLogTest : public TLuaStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The lines logged so far, without their line ends; cleared by ClearLog.
    const std::vector<std::string>& Log() const { return mLog; }
    void ClearLog() { mLog.clear(); }

    // Runs a full garbage collection of L.
    void Collect();

private:
    std::vector<std::string> mLog;
};

} // namespace WispTest
