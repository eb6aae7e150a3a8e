// Debugger output to standard error, converted from UTF-16 to UTF-8.
#include "platform/win32/win32_debugoutput.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/win32_text.h"

namespace {

// Sends debug text to a replaceable sink, or as UTF-8 to standard error when none is set; one lock
// covers both the sink and the writing.
std::mutex gSinkLock;
std::function<void(const char16_t*)> gSink;

} // namespace

void OutputDebugStringW(const char16_t* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> guard(gSinkLock);
    // The sink runs with gSinkLock held, so it must not call either function here.
    if (gSink) {
        gSink(text);
        return;
    }
    const std::string utf8 = Utf16ToUtf8(std::u16string_view(text, WideLength(text)));
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

void SetDebugOutputSink(std::function<void(const char16_t*)> sink)
{
    std::lock_guard<std::mutex> guard(gSinkLock);
    gSink = std::move(sink);
}
