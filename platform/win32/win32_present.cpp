// Frame hand-over to windows. There are no windows yet, so no frame can be shown.
#include "platform/win32/win32_present.h"

BOOL PresentPixelsToWindow(HWND, const void*, int, int, int)
{
    return FALSE;
}
