// The developer tools' process-wide flags.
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

} // namespace

bool IsEditMode()
{
    return gToolEditMode;
}

void SetEditMode(bool on)
{
    gToolEditMode = on;
}
