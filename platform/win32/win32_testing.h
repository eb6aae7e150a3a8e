// Test hooks of the window stand-in: a fake screen, so that display-mode logic can be tested
// on any machine and under SDL's dummy driver.
#pragma once

#include "platform/win32/win32_types.h"

// Makes GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN) answer the size of screen and
// SPI_GETWORKAREA answer workArea. While a fake screen is set, windows covering it are sized
// like any other window instead of being switched to the desktop's full-screen mode.
// Null for either argument returns to the real display.
void OverrideScreenForTesting(const RECT* screen, const RECT* workArea);
// Releases every key, in the asynchronous state and in the calling thread's queue state, so that
// a key a test left down does not reach the next test of the same process.
void ReleaseAllKeysForTesting();
