// TPlatformImpl: the platform state of the engine: root folders, product name and version,
// start time, device and design sizes with the letterbox offset, the active flag and frame
// delta, the platform task list and random generator, the window manager, asset manager and
// string table, and the machine services (clipboard, shell, screen saver, window title).
// Made by the engine core before the engine start-up and deleted by the platform shutdown.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tinputevent.h"
#include "core/foundation/tmtrandom.h"
#include "core/foundation/tstring.h"
#include "core/foundation/ttasklist.h"

namespace LF50 {

class TAssetManager;
class TFontRegistry;
class TStringTable;
class TTextureData;
class TWindowManager;

class TPlatformImpl {
public:
    // Takes the three objects. Finds the folders, reads the version block and publishes itself
    // as the platform state.
    TPlatformImpl(std::unique_ptr<TWindowManager> windowManager, std::unique_ptr<TAssetManager> assetManager,
                  std::unique_ptr<TStringTable> stringTable);
    // Closes the log file.
    ~TPlatformImpl();
    TPlatformImpl(const TPlatformImpl&) = delete;
    TPlatformImpl& operator=(const TPlatformImpl&) = delete;

    // Game and frame hooks.
    // Runs the game's start entry with the command line; a false answer ends the program.
    bool StartGame();
    // Hands the event to the game's event hook; a false answer ends the program.
    void SendEvent(TInputEvent& event);
    // Follows the application's activation: sends event 12 and pauses or resumes sound.
    void SetActive(bool active);
    bool IsActive() const { return mActive; }
    // After the view reset its device: assets restore their device data, the device-reset
    // tasks run once, and sound resumes when active (where the display policy paused it).
    void OnDeviceReset();
    // When the device is lost: sound pauses where the display policy says so.
    void OnDeviceLost();
    // The two halves of a frame: window-manager update with the delta, then the drawn frame.
    void Update(float delta);
    void Draw();

    // Display.
    // Keeps width x height as the device size, applies {windowWidth, windowHeight, fullScreen,
    // letterbox} to the application and tells the window script the device size.
    void SetDeviceMode(int32_t width, int32_t height, bool fullScreen, bool letterbox, int32_t windowWidth,
                       int32_t windowHeight);
    // Recomputes the visible design size and the letterbox offset from the display mode and
    // the view's size.
    void UpdateLetterbox();
    // The part of design space the view shows.
    void GetDesignSize(int32_t& width, int32_t& height) const;
    // The design layout: the size the display set-up gave (kDesignWidth x kDesignHeight before).
    void GetDeviceSize(int32_t& width, int32_t& height) const;
    // The device size, and the application's full-screen byte when fullScreen is given.
    void GetDisplaySize(int32_t& width, int32_t& height, bool* fullScreen) const;
    // Where design (0, 0) lies inside the visible design area.
    void GetLetterboxOffset(int32_t& x, int32_t& y) const;
    int32_t GetDeviceType() const { return mDeviceType; }
    bool GetDeviceVariant() const { return mDeviceVariant; }
    bool IsFullScreen() const;
    bool IsLetterbox() const;
    // The view's back-buffer size (0 x 0 while there is no view).
    void GetViewSize(int32_t& width, int32_t& height) const;
    // Forwards to the view.
    TTextureData* CreateTextureData();
    void Present();
    // The view's remaining hooks: the end of a render-target block, and the loader thread's
    // start query (true without a view: the thread may run) and end.
    void OnRenderTargetEnded();
    bool OnLoaderThreadStart();
    void OnLoaderThreadEnd();

    // Services.
    // Milliseconds since this object was made.
    int32_t GetElapsedTime() const;
    void Sleep(uint32_t milliseconds);
    // Sleeps 5 ms.
    void ShortSleep();
    // The game's wish to see the system cursor.
    void SetCursorVisible(bool visible);
    // Ends the program (WM_DESTROY to the main window).
    void Quit();
    void BringToFront();
    TString GetLocale() const { return mLanguage; }
    void ResetLanguage();
    // The clipboard's text (UTF-16 preferred), empty when there is none.
    TString GetClipboardText() const;
    // Puts the text on the clipboard as UTF-16 and as UTF-8 bytes.
    bool SetClipboardText(const TString& text);
    // Opens a document or web address with the desktop, then minimises a full-screen window;
    // false (and a log line, the window left as it is) when nothing could open it.
    bool ShellOpen(const TString& target);
    // Registers the program at path as the user's screen saver.
    bool InstallScreenSaver(const TString& path);
    // The settings store's change hook: "windowtitle" renames the main window.
    void OnSettingChanged(const TString& key, const TString& value);

    // State.
    TWindowManager* GetWindowManager() const { return mWindowManager.get(); }
    TAssetManager* GetAssetManager() const { return mAssetManager.get(); }
    TStringTable* GetStringTable() const { return mStringTable.get(); }
    // The shutdown's release steps, each deleting one object at its place in the order.
    void ReleaseWindowManager();
    void ReleaseStringTable();
    void ReleaseAssetManager();
    TTaskList& GetTaskList() { return mTaskList; }
    MtRandom& GetRandom() { return mRandom; }
    TFontRegistry& GetFontRegistry() { return *mFontRegistry; }
    int32_t GetInputMode() const { return mInputMode; }
    const TString& GetCommandLine() const { return mCommandLine; }
    const TString& GetUserFolder() const { return mUserFolder; }
    const TString& GetCommonFolder() const { return mCommonFolder; }
    const TString& GetDesktopFolder() const { return mDesktopFolder; }
    const TString& GetTempFolder() const { return mTempFolder; }
    const TString& GetDocumentsFolder() const { return mDocumentsFolder; }
    const TString& GetProductName() const { return mProductName; }
    const TString& GetProductVersion() const { return mProductVersion; }
    float GetFrameDelta() const { return mFrameDelta; }
    void SetFrameDelta(float seconds) { mFrameDelta = seconds; }

private:
    void FindFolders();
    void ReadVersionInfo();

    std::unique_ptr<TFontRegistry> mFontRegistry; // first: made first, destroyed last
    TString mCommandLine;
    TString mUserFolder;
    TString mCommonFolder;
    TString mDesktopFolder;
    TString mTempFolder;
    TString mDocumentsFolder;
    MtRandom mRandom;
    TTaskList mTaskList;
    int32_t mInputMode = 0;
    std::unique_ptr<TWindowManager> mWindowManager;
    std::unique_ptr<TAssetManager> mAssetManager;
    std::unique_ptr<TStringTable> mStringTable;
    TString mProductName;
    TString mProductVersion;
    uint32_t mStartTime = 0;
    bool mActive = false;
    int32_t mDeviceType = 0; // Windows
    bool mDeviceVariant = false;
    int32_t mDeviceWidth = kDesignWidth;
    int32_t mDeviceHeight = kDesignHeight;
    int32_t mDesignWidth = kDesignWidth;
    int32_t mDesignHeight = kDesignHeight;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    TString mLanguage;
    float mFrameDelta = 0.0f;
};

// A text of the running program's version block ("ProductName", "ProductVersion"), as UTF-8;
// empty when the block or the value is missing or empty.
TString ReadProgramVersionValue(const char16_t* name);

// The live platform state, null before the engine core makes it and after the shutdown.
TPlatformImpl* GetPlatformState();

// The window manager of the platform state; null before the engine core exists.
TWindowManager* GetWindowManager();

} // namespace LF50
