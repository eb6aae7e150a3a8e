// Debugger output to standard error, converted from UTF-16 to UTF-8.
#include "platform/win32/win32_debugoutput.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex gSinkLock;
std::function<void(const char16_t*)> gSink;

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string ToUtf8(const char16_t* text)
{
    std::string out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t cp = *p;
        if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = U'?'; // a lone surrogate half
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace

void OutputDebugStringW(const char16_t* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> guard(gSinkLock);
    if (gSink) {
        gSink(text);
        return;
    }
    const std::string utf8 = ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

void SetDebugOutputSink(std::function<void(const char16_t*)> sink)
{
    std::lock_guard<std::mutex> guard(gSinkLock);
    gSink = std::move(sink);
}
