// Client-area query. No windows exist yet, so no window has a client area to report.
#include "platform/win32/win32_client_rect.h"

BOOL GetClientRect(HWND, RECT*)
{
    return FALSE;
}
