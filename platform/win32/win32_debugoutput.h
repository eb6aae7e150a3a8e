// Debugger output: every log line also goes here. On this platform it is standard error.
#pragma once

#include <functional>

// Writes a NUL-terminated UTF-16 text to standard error as UTF-8 (the debugger's channel).
void OutputDebugStringW(const char16_t* text);

// Replaces where debugger output goes (an empty function restores standard error). For tests.
void SetDebugOutputSink(std::function<void(const char16_t*)> sink);
