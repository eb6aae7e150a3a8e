// TPlatform: the engine's central object. Its construction is the engine start-up and its
// destruction the engine shutdown, both in a fixed order on which the rest of the engine
// relies. Every subsystem reaches the window manager, the asset manager, the string tables,
// the task lists and the platform services through the one instance. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/foundation/ttasklist.h"

namespace LF50 {

class TAssetManager;
class TPlatformImpl;
class TStringTable;
class TTask;
class TWindowManager;

class TPlatform {
public:
    // The engine start-up; the platform owns its state until the shutdown deletes it.
    explicit TPlatform(std::unique_ptr<TPlatformImpl> state);
    // The engine shutdown: deletes the window manager, the game state, the renderer, the sound manager, the
    // string table, the asset manager and the platform state; empties the settings and the
    // file index.
    ~TPlatform();
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // The published platform, null before the start-up publishes it and after the shutdown
    // clears it.
    static TPlatform* Instance();

    TPlatformImpl* GetState() const { return mState.get(); }
    TWindowManager* GetWindowManager() const;
    TAssetManager* GetAssetManager() const;
    TStringTable* GetStringTables() const;
    // The platform task list (run by the window manager in every update and draw pass).
    TTaskList& GetTaskList();
    void AddTask(TTask* task);
    bool RemoveTask(TTask* task);
    // The tasks run once after every device reset, never in an ordinary frame.
    void AddDeviceResetTask(TTask* task);
    bool RemoveDeviceResetTask(TTask* task);
    TTaskList& GetDeviceResetTasks() { return mDeviceResetTasks; }
    // Seconds of the last active frame.
    float GetFrameDelta() const;
    int32_t GetInputMode() const;
    // The platform state's display answers (neutral ones while there is no state): device type
    // and variant, the design layout (1024 x 768), the same with the full-screen byte, the
    // application's display-mode bytes and the view's back-buffer size.
    int32_t GetDeviceType() const;
    bool GetDeviceVariant() const;
    void GetDeviceSize(int32_t& width, int32_t& height) const;
    void GetDisplaySize(int32_t& width, int32_t& height, bool* fullScreen = nullptr) const;
    bool IsFullScreen() const;
    bool IsLetterbox() const;
    void GetViewSize(int32_t& width, int32_t& height) const;
    // The language ("en").
    TString GetLocale() const;
    // The wall clock, in seconds and as local time: std::time unless replaced (null restores it).
    static std::time_t GetTime();
    static std::tm GetLocalTime();
    using TWallClock = std::time_t (*)();
    static void SetWallClock(TWallClock clock);
    // True once the renderer exists.
    static bool HasRenderer();

    // The display set-up, called once by the game's display settings: renderer, root screen,
    // display mode, renderer options, clip rectangle, text draw-spec. width x height becomes the
    // design size of the whole run (layout, input, the Lua kDeviceWidth and kDeviceHeight);
    // both at least 1.
    void SetDeviceSize(int32_t width, int32_t height, bool fullScreen, bool letterbox);
    // The same with a window of another size (windowed; a full-screen window has the screen's):
    // the view scales the design size into it, letterboxed when asked, and input is mapped back.
    void SetDeviceSize(int32_t width, int32_t height, bool fullScreen, bool letterbox, int32_t windowWidth,
                       int32_t windowHeight);

private:
    void Startup();
    void Shutdown();
    // Applies "-url=" and "--stringtest" of the command line.
    void ReadCommandLine();
    void LoadStringTables();

    std::unique_ptr<TPlatformImpl> mState;
    TTaskList mDeviceResetTasks;
};

// Platform services, through the platform state (neutral answers while there is none).
// Milliseconds on the engine's time base (counted from the platform state's start).
int32_t GetTimer();
// From the platform state's generator: [0, 1) and low..high.
float RandFloat();
int32_t RandRange(int32_t low, int32_t high);
TString GetClipboardText();
bool StringToClipboard(const TString& text);
// False when nothing could open the target (see TPlatformImpl::ShellOpen).
bool ShellOpen(const TString& target);
// Resolves the logical name (the file need not exist) and registers it as the screen saver.
bool InstallScreenSaver(const TString& logicalName);

} // namespace LF50
