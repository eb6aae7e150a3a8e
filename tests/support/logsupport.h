// Test support for the log: the lines the engine logs while a capture lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace WispTest {

// Collects the log lines (from the debugger output, without their line ends) while it lives.
// Captures nest: every capture alive takes every line, so a fixture's capture keeps collecting
// while a step's own capture lives. Made and ended on one thread, last made first ended.
class TLogCapture {
public:
    // With echo, the lines also go to standard error, where they go without a capture.
    explicit TLogCapture(bool echo = false);
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // The lines that contain text.
    std::vector<std::string> Matching(const std::string& text) const;
    // True when some line contains text.
    bool Contains(const std::string& text) const;

private:
    void Add(const std::string& line);

    const bool mEcho;
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
};

} // namespace WispTest
