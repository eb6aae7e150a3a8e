// Test support for the window stand-in: a window whose procedure records every message, SDL events
// pushed at it under the dummy video driver, and a pump that runs the Windows message loop.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/win32_sdlwindow.h"
#include "platform/win32/win32_testing.h"

namespace WispTest {

struct TRecordedMessage {
    HWND mWindow;
    UINT mMessage;
    WPARAM mWParam;
    LPARAM mLParam;
    SHORT mShiftState; // GetKeyState(VK_SHIFT) while the message was handled
};

// The messages a test's windows received, oldest first.
std::vector<TRecordedMessage>& RecordedMessages();
// Messages of one kind, in order.
std::vector<TRecordedMessage> RecordedOf(UINT message);
std::vector<UINT> RecordedKinds();

// Runs PeekMessageW / TranslateMessage / DispatchMessageW until the queue is empty; answers the
// WM_QUIT exit code when WM_QUIT came (then stops), else -1.
int PumpMessages();

// Registers the recording class (once) and makes windows of it.
HWND CreateRecordingWindow(DWORD style = WS_OVERLAPPEDWINDOW, int width = 640, int height = 480);

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Uint32 SdlId() const;
    void PushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, Uint16 mod = KMOD_NUM, bool repeat = false);
    // A press and release of a key, pumped.
    void TapKey(SDL_Scancode scancode, SDL_Keycode key, Uint16 mod = KMOD_NUM);
    void PushText(const char* utf8);
    void PushMotion(int x, int y);
    void PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1);
    void PushWheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL);
    void PushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0);

    HWND mWindow = nullptr;
};

} // namespace WispTest
