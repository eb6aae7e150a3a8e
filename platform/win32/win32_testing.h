// Test hooks of the window stand-in: a fake screen, so that display-mode logic can be tested
// on any machine and under SDL's dummy driver, and the choice and read-back of presentation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win32/win32_types.h"

// Makes GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN) answer the size of screen and
// SPI_GETWORKAREA answer workArea. While a fake screen is set, windows covering it are sized
// like any other window instead of being switched to the desktop's full-screen mode.
// Null for either argument returns to the real display.
void OverrideScreenForTesting(const RECT* screen, const RECT* workArea);
// Releases every key, in the asynchronous state and in the calling thread's queue state, so that
// a key a test left down does not reach the next test of the same process.
void ReleaseAllKeysForTesting();

// How frames reach a window: a streaming texture of SDL's renderer, or the window's own surface
// where that renderer would rasterise in software anyway.
enum class EPresentPath { kUndecided, kTexture, kSurface };
// Makes windows that have not shown a frame yet take the given path instead of choosing one;
// kUndecided returns to choosing.
void ForcePresentPathForTesting(EPresentPath path);
// The path a window took; kUndecided before its first frame or for no such window.
EPresentPath PresentPathForTesting(HWND window);
// The window's current picture as 0x00RRGGBB words, read back from whichever path shows it.
BOOL ReadWindowPictureForTesting(HWND window, std::vector<uint32_t>& pixels, int& width, int& height);

// Runs hook each time a desktop cursor (a shape, or the blank one of a hidden cursor) is made;
// null removes it.
void SetCursorMadeHookForTesting(std::function<void()> hook);

// Makes the window stand-in read the desktop's mouse buttons (SDL_BUTTON masks) from buttons
// instead of asking the desktop; null asks the desktop again.
void OverrideDesktopButtonsForTesting(std::function<uint32_t()> buttons);

// Plays the desktop's word that another program destroyed the window on the desktop, as X11 gives
// it: the window is let go and the program asked to close.
void LoseDesktopWindowForTesting(HWND window);
