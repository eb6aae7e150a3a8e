// The screen and the desktop work area, from the first display (or the test screen of
// win32_testing.h).
#pragma once

#include "platform/win32/win32_types.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;
constexpr UINT SPI_GETWORKAREA = 0x0030;

// SM_CXSCREEN, SM_CYSCREEN: the size of the first display; 0 for other indices or without display.
int GetSystemMetrics(int index);
// SPI_GETWORKAREA fills a RECT with the first display's usable area. SPI_SETSCREENSAVEACTIVE
// answers FALSE (ERROR_NOT_SUPPORTED): the desktop's screen saver is not ours to switch.
BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni);
