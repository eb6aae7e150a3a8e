// The developer tools' process-wide flags and the hook of their trace.
#include "game/base/toolservices.h"

bool gDebugShowText = false;

namespace {

bool gEditMode = false;
TDebugTraceHook gDebugTraceHook = nullptr;

} // namespace

bool IsEditMode()
{
    return gEditMode;
}

void SetEditMode(bool on)
{
    gEditMode = on;
}

void ResetDebugToolFlags()
{
    gEditMode = false;
    gDebugShowText = false;
}

void SetDebugTraceHook(TDebugTraceHook hook)
{
    gDebugTraceHook = hook;
}

void DebugTrace(const LF50::TString& line)
{
    if (gDebugTraceHook != nullptr)
        gDebugTraceHook(line);
}
