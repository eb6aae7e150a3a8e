// Helpers of the application-shell tests: an application started headless on a fake screen
// with the user's folders in a temporary home, game hooks that record the events they receive,
// a clock the test moves by hand, and a sound manager that records what the shell asks of it.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "core/app/tapplication.h"
#include "core/foundation/tinputevent.h"
#include "core/media/tsoundmanager.h"
#include "tests/support/filesupport.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32.h"

namespace WispTest {

// An event as the game's hook saw it.
struct TSeenEvent {
    int32_t mKind;
    int32_t mCode;
    int32_t mX;
    int32_t mY;
    int32_t mModifiers;
    bool operator==(const TSeenEvent& other) const = default;
};
std::ostream& operator<<(std::ostream& out, const TSeenEvent& event);
// The events the game's hook received, oldest first.
std::vector<TSeenEvent>& SeenEvents();

// Records its updates and pause requests.
class TRecordingSound : public LF50::TSoundManager {
public:
    void Update() override { ++mUpdates; }
    void SetPaused(bool paused) override { mPauses.push_back(paused); }

    int mUpdates = 0;
    std::vector<bool> mPauses;
};

// What the test's game does when the engine starts it.
struct TGameScript {
    bool mApplyDisplay = true;  // SetDeviceSize as the game's display settings do
    int32_t mWidth = 1024;      // the device size it gives
    int32_t mHeight = 768;
    bool mFullScreen = false;
    bool mLetterbox = false;
    bool mResult = true;        // the start entry's answer
    bool mTellStartDisplay = true; // the start display hook answers the display before the view
};

class TApplicationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and initialises the application; the game runs script.
    bool Start(const TGameScript& script = TGameScript(), const char* commandLine = "");
    // Shuts the application down and deletes it (TearDown does it when the test did not).
    void Stop();
    // The fake screen (before Start): the screen and the desktop's work area.
    static void SetScreen(int width, int height, int workWidth, int workHeight);

    // The fake clock of the frame time.
    static void SetNow(DWORD now);
    static void Advance(DWORD milliseconds);

    // The events the game's hook received, and forgetting them.
    static std::vector<TSeenEvent>& Events() { return SeenEvents(); }
    static void ClearEvents() { SeenEvents().clear(); }
    // The answer of the game's event hook.
    static void SetEventAnswer(bool answer);
    // Puts a recording sound manager in place of the engine core's.
    TRecordingSound* InstallRecordingSound();

    // SDL events at the main window, as the desktop delivers them (taken by the next Pump).
    void PushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, Uint16 mod = KMOD_NUM);
    void PushText(const char* utf8);
    void PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1);
    void PushMotion(int x, int y);
    void PushWindowEvent(Uint8 windowEvent);

    // Messages straight into the main window's procedure; like Pump, after a held frame.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Runs the Windows message loop until the queue is empty; true when WM_QUIT came. While a
    // switch holds the old frame on screen, the input waits first until the loader has loaded
    // the new content and then for the frame that draws it, as a player acts on what is shown
    // (mWaitOutHolds false: it does not).
    bool Pump();
    bool mWaitOutHolds = true;
    // Fills the back buffer with a colour, and reads one of its pixels (0 when it cannot).
    void FillBackBuffer(D3DCOLOR colour);
    D3DCOLOR BackBufferPixel(int x, int y);
    // A w x h block of the back buffer from (x, y), row by row, through one copy of the frame
    // (a pixel outside the buffer reads 0).
    static std::vector<D3DCOLOR> BackBufferPixels(int x, int y, int w, int h);
    D3DCOLOR BackBufferCentre();

    LF50::TApplication* mApp = nullptr;
    WispTest::TTempTree mHome;

private:
    std::vector<std::pair<std::string, std::string>> mSavedEnvironment;
};

} // namespace WispTest
