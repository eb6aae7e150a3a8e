// The log capture.
#include "tests/support/logsupport.h"

#include "core/foundation/tstring.h"
#include "platform/win32/win32_debugoutput.h"

namespace WispTest {

TLogCapture::TLogCapture()
{
    SetDebugOutputSink([this](const char16_t* text) {
        std::string line = LF50::WideToString(text).CStr();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::lock_guard<std::mutex> guard(mLock);
        mLines.push_back(line);
    });
}

TLogCapture::~TLogCapture()
{
    SetDebugOutputSink({});
}

std::vector<std::string> TLogCapture::Lines() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLines;
}

std::vector<std::string> TLogCapture::Matching(const std::string& text) const
{
    std::vector<std::string> found;
    for (const std::string& line : Lines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

bool TLogCapture::Contains(const std::string& text) const
{
    return !Matching(text).empty();
}

} // namespace WispTest
