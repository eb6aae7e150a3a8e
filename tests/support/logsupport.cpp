// The log capture.
#include "tests/support/logsupport.h"

#include <algorithm>
#include <cstdio>

#include "core/foundation/tstring.h"
#include "platform/win32/win32_debugoutput.h"

namespace WispTest {

namespace {

// The live captures; the sink is installed while there is one. The sink runs under the output's
// own lock and takes this one inside it, so the sink is never (un)installed under this lock.
std::mutex gLogCapturesLock;
std::vector<TLogCapture*> gLogCaptures;

} // namespace

TLogCapture::TLogCapture(bool echo) : mEcho(echo)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(gLogCapturesLock);
        first = gLogCaptures.empty();
        gLogCaptures.push_back(this);
    }
    if (!first)
        return;
    SetDebugOutputSink([](const char16_t* text) {
        std::string line = LF50::WideToString(text).CStr();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::lock_guard<std::mutex> guard(gLogCapturesLock);
        for (TLogCapture* capture : gLogCaptures)
            capture->Add(line);
    });
}

TLogCapture::~TLogCapture()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(gLogCapturesLock);
        gLogCaptures.erase(std::remove(gLogCaptures.begin(), gLogCaptures.end(), this), gLogCaptures.end());
        last = gLogCaptures.empty();
    }
    if (last)
        SetDebugOutputSink({});
}

void TLogCapture::Add(const std::string& line)
{
    if (mEcho)
        std::fprintf(stderr, "%s\n", line.c_str());
    std::lock_guard<std::mutex> guard(mLock);
    mLines.push_back(line);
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
