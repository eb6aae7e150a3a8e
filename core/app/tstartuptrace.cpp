// The start-up trace hook.
#include "core/app/tstartuptrace.h"

namespace LF50 {

namespace {

TStartupTraceHook gHook = nullptr;

} // namespace

void SetStartupTraceHook(TStartupTraceHook hook)
{
    gHook = hook;
}

void TraceStartupStep(const char* step)
{
    if (gHook != nullptr)
        gHook(step);
}

} // namespace LF50
