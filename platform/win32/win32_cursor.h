// The mouse cursor: the show counter and the standard system cursor shapes, over SDL2.
#pragma once

#include "platform/win32/win32_types.h"

// Standard cursors for LoadCursorW with a null instance.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_HELP MAKEINTRESOURCEW(32651)

// Adds 1 (show) or subtracts 1 (hide) from the display counter, which starts at 0, and answers
// the new value; the cursor is visible while the counter is 0 or more.
int ShowCursor(BOOL show);

// One of the standard cursors above (instance null); null for anything else
// (ERROR_RESOURCE_NAME_NOT_FOUND). The handle stays valid for the whole run. Where the desktop
// has no such shape (the help cursor), the arrow is shown.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Makes the cursor current and answers the previous one; null hides the cursor image.
// The arrow is current at start-up.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
