// The developer tools' state until the tools are built.
#include "game/tools/toolservices.h"

#include "game/core/notbuilt.h"

void ResetDebugToolFlags()
{
    LogNotBuiltOnce("ResetDebugToolFlags", "no debug window");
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
