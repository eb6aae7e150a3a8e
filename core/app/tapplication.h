// TApplication: the engine's Windows shell. It registers the window class, creates the main
// window, the Direct3D 9 view, the input handler and the engine core, starts the game, runs the
// message pump with one engine frame per idle turn, and shuts everything down in a fixed order.
// It owns the display mode (window size, full screen, letterbox). Main thread only.
//
// The game's program drives it: GetOrCreate, Init, Run (only when Init succeeded), Shutdown
// in every case, then Destroy.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"
#include "platform/win32/win32_types.h"

namespace LF50 {

class TEngineCore;
class TInputHandler;
class TMainLoop;

// The class name of the main window.
constexpr const char16_t* kMainWindowClassName = u"AshgroveSDKWinClass";

// The window's mode. Width and height are the client size of a windowed window (a full-screen one
// has the screen's); the view scales the device size into it.
struct TDisplayMode {
    int32_t mWidth = 1;
    int32_t mHeight = 1;
    bool mFullScreen = true;
    bool mLetterbox = true;
};

// Bits of the application's state flags, set and cleared by the window procedure.
enum TApplicationStateFlags : int32_t {
    kStateActive = 1,
    kStateMinimised = 2,
    kStateSuspended = 4,   // by the power system
    kStateMovingOrSizing = 8,
};

class TApplication {
public:
    // Creates the singleton on the first call; later calls answer it unchanged.
    static TApplication* GetOrCreate(HINSTANCE instance, const char* commandLine);
    // The singleton, null before creation and after Destroy.
    static TApplication* Instance();
    // Deletes the singleton and clears it.
    static void Destroy();

    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Window, view, input, engine core, the game's start entry, the main loop and the
    // publisher services, in this order. False leaves what was made for Shutdown.
    bool Init();
    // Pumps messages, one frame per idle turn, until the quit message.
    void Run();
    // Stops the loop, hides the window (the user's screen comes back before the engine's
    // shutdown, which may wait for the loader thread) and deletes everything Init made, in the
    // reverse order that the engine relies on. Skips what does not exist. From the hiding on no
    // window message reaches the game.
    void Shutdown();

    // One frame: frame time, sound every second tick, update and draw while active.
    void Tick();

    // Applies a display mode (always true). The first application only sets the mode; later
    // ones send event 13 (when full screen changed) and event 11 to the game.
    bool SetWindowMode(const TDisplayMode& mode);
    // True when the mode afterwards has the requested value.
    bool SetFullScreen(bool on);
    bool SetLetterbox(bool on);

    // Called by the window procedure. Activate acts only when the state flags say exactly
    // "active"; Resume always acts: platform active, frame clock restarted, main loop running.
    void Activate();
    void Resume();
    void Deactivate();
    void ReapplyDisplayMode();
    void OnCloseRequest();
    void Minimise();
    static LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Ends the program: WM_DESTROY to the main window, whose procedure posts the quit message.
    void EndProgram();

    // Accessors.
    HWND GetWindow() const { return mWindow; }
    const TDisplayMode& GetDisplayMode() const { return mDisplayMode; }
    // True once the first display mode was applied.
    bool IsModeApplied() const { return mModeApplied; }
    bool IsFullScreen() const { return mDisplayMode.mFullScreen; }
    bool IsLetterbox() const { return mDisplayMode.mLetterbox; }
    // False where the desktop cannot hold the window of the mode's size, so that a window is
    // shown full screen instead.
    bool CanShowWindowed() const;
    const TString& GetCommandLine() const { return mCommandLine; }
    TInputHandler* GetInputHandler() const { return mInputHandler.get(); }
    TMainLoop* GetMainLoop() const { return mMainLoop.get(); }
    int32_t GetStateFlags() const { return mStateFlags; }
    float GetFrameDelta() const { return mFrameDelta; }

    // The clock of the frame time; timeGetTime unless replaced (null restores it).
    using TTimeSource = DWORD (*)();
    static void SetTimeSource(TTimeSource source);

private:
    TApplication(HINSTANCE instance, const char* commandLine);

    // The mode as it can be shown (a window too large for the work area becomes full screen),
    // its view size and the window's frame for it.
    TDisplayMode FitDisplayMode(const TDisplayMode& requested, int32_t& width, int32_t& height, RECT& frame) const;
    bool RegisterWindowClass();
    bool CreateMainWindow();
    void UpdateFrameTime();
    // Hands a shell event to the game; a false answer ends the program.
    void SendEvent(int32_t kind, int32_t code);
    // The window procedure's handling once the input handler exists.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<TMainLoop> mMainLoop;
    std::unique_ptr<TEngineCore> mEngineCore;
    std::unique_ptr<TInputHandler> mInputHandler;
    DWORD mLastFrameTime = 0;
    float mFrameDelta = 0.0f;
    TDisplayMode mDisplayMode;
    bool mModeApplied = false;
    HINSTANCE mInstance = nullptr;
    HWND mWindow = nullptr;
    TString mCommandLine;
    int32_t mStateFlags = 0;
    // Sound is updated on every second tick: 0, 1, 0, 1... updating on 1.
    int32_t mSoundTick = 0;
    bool mClassRegistered = false;
};

} // namespace LF50
