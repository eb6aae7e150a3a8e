// Test support for the log: the lines the engine logs while a capture lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace WispTest {

// Collects the log lines (from the debugger output, without their line ends) while it lives.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // The lines that contain text.
    std::vector<std::string> Matching(const std::string& text) const;
    // True when some line contains text.
    bool Contains(const std::string& text) const;

private:
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
};

} // namespace WispTest
