// The developer tools' process-wide flags and the hook of their trace.
#include "game/base/toolservices.h"

bool gDebugEditMode = false;
bool gDebugShowText = false;
bool gDeveloperNudge = false;

void ResetDebugToolFlags()
{
    gDebugEditMode = false;
    gDebugShowText = false;
}

namespace {

bool gToolEditMode = false;
TDebugTraceHook gDebugTraceHook = nullptr;

} // namespace

bool IsEditMode()
{
    return gToolEditMode;
}

void SetEditMode(bool on)
{
    gToolEditMode = on;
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
