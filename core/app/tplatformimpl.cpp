// The platform state: construction, the game and frame hooks, activation and device reset.
#include "core/app/tplatformimpl.h"

#include <AL/alc.h>

#include <string>
#include <vector>

#include "core/app/tapplication.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloader.h"
#include "core/foundation/telapsedtime.h"
#include "core/app/tgamehooks.h"
#include "core/app/tinputhandler.h"
#include "core/app/tplatform.h"
#include "core/app/tshellpolicy.h"
#include "core/foundation/tpath.h"
#include "core/foundation/trootfolders.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tstringtable.h"
#include "core/media/tsoundmanager.h"
#include "core/render/tdisplaygeometry.h"
#include "core/render/tdx9view.h"
#include "core/foundation/tlog.h"
#include "platform/win32/win32.h"

namespace LF50 {

namespace {

// Publishes one live platform state and drives the game from it. The constructor stores gState and
// installs the time, geometry and window-manager hooks that call back into this object; the
// destructor removes the time and geometry sources. Activation, device loss and frames enter
// through SetActive, OnDeviceLost, OnDeviceReset, Update and Draw and pass on to the sound, asset
// and window managers. The game's own hooks answer with a bool, and a false answer leads to
// EndProgram.
TPlatformImpl* gState = nullptr;

void EndProgram()
{
    if (TApplication* application = TApplication::Instance())
        application->EndProgram();
}

void PauseSound()
{
    if (TSoundManager* sound = TSoundManager::Instance()) {
        sound->SetPaused(true);
        if (ALCcontext* context = sound->GetContext())
            alcSuspendContext(context);
    }
}

void ResumeSound()
{
    // The reverse order of PauseSound: the context processes again before the manager is unpaused,
    // so sound does not resume into a context still suspended.
    if (TSoundManager* sound = TSoundManager::Instance()) {
        if (ALCcontext* context = sound->GetContext())
            alcProcessContext(context);
        sound->SetPaused(false);
    }
}

TDisplayGeometry CurrentDisplayGeometry()
{
    TDisplayGeometry geometry;
    if (gState != nullptr) {
        gState->GetDesignSize(geometry.mDesignWidth, geometry.mDesignHeight);
        gState->GetLetterboxOffset(geometry.mOffsetX, geometry.mOffsetY);
    }
    return geometry;
}

} // namespace

TPlatformImpl* GetPlatformState()
{
    return gState;
}

TWindowManager* GetWindowManager()
{
    return gState != nullptr ? gState->GetWindowManager() : nullptr;
}

TPlatformImpl::TPlatformImpl(std::unique_ptr<TWindowManager> windowManager, std::unique_ptr<TAssetManager> assetManager,
                             std::unique_ptr<TStringTable> stringTable)
    : mFontRegistry(std::make_unique<TFontRegistry>()), mWindowManager(std::move(windowManager)),
      mAssetManager(std::move(assetManager)), mStringTable(std::move(stringTable))
{
    // Seeded from a fixed key and not from the clock, so the random sequence repeats from run to
    // run until something reseeds the generator.
    mRandom.SeedByArray(kMtRandomEngineKey.data(), kMtRandomEngineKey.size());
    FindFolders();
    ReadVersionInfo();
    mLanguage = "en";
    if (const TApplication* application = TApplication::Instance())
        mCommandLine = application->GetCommandLine();
    mStartTime = timeGetTime();
    gState = this;
    SetPlatformStateExists(true);
    // The engine's time base (tasks, clocks) counts from the platform's start.
    SetElapsedTimeSource([this] { return GetElapsedTime(); });
    // The renderer places the design area on the back buffer by the visible design size and
    // the letterbox offset.
    SetDisplayGeometrySource(&CurrentDisplayGeometry);
    if (mWindowManager != nullptr) {
        // The links capture this and test its members when called, so they notice a change such as
        // a released asset manager. They may hold the pointer because the window manager is owned
        // by this object.
        TWindowManagerLinks links;
        links.mTaskList = &mTaskList;
        links.mQuit = [this] { Quit(); };
        // The LF50:: prefix is needed: inside this class the bare name would find the member
        // ShellOpen, which needs an object the lambda does not capture.
        links.mShellOpen = [](const TString& target) { return LF50::ShellOpen(target); };
        links.mClipboardText = [] { return LF50::GetClipboardText(); };
        links.mEnsureLoader = [this] {
            if (mAssetManager != nullptr && TLoader::Instance() == nullptr)
                mAssetManager->GetLoader();
        };
        links.mFrameDelta = [this] { return mFrameDelta; };
        links.mStringTables = [] {
            const TPlatform* platform = TPlatform::Instance();
            return platform != nullptr ? platform->GetStringTables() : nullptr;
        };
        mWindowManager->SetLinks(std::move(links));
    }
}

TPlatformImpl::~TPlatformImpl()
{
    CloseLogFile();
    // The time source holds a pointer to this object, so it must go first. Members are destroyed
    // after this body, so a window manager still held here is deleted when no state is published
    // any more.
    SetElapsedTimeSource(nullptr);
    SetDisplayGeometrySource(nullptr);
    SetPlatformStateExists(false);
    // Another state may have been published since, and its pointer must survive.
    if (gState == this)
        gState = nullptr;
}

void TPlatformImpl::ReleaseWindowManager()
{
    // reset() nulls the pointer before it deletes the object, so code run from the window
    // manager's destructor already gets null from GetWindowManager(). Update and Draw skip it
    // afterwards.
    mWindowManager.reset();
}

void TPlatformImpl::ReleaseStringTable()
{
    mStringTable.reset();
}

void TPlatformImpl::ReleaseAssetManager()
{
    mAssetManager.reset();
}

void TPlatformImpl::FindFolders()
{
    const TFileFolders folders = FindRootFolders();
    mUserFolder = folders.mUser;
    mCommonFolder = folders.mCommon;
    mDesktopFolder = folders.mDesktop;
    mTempFolder = folders.mTemp;
    mDocumentsFolder = folders.mDocuments;
}

void TPlatformImpl::ReadVersionInfo()
{
    mProductVersion = ReadProgramVersionValue(u"ProductVersion");
    mProductName = ReadProgramVersionValue(u"ProductName");
}

TString ReadProgramVersionValue(const char16_t* name)
{
    WCHAR program[261] = {};
    if (GetModuleFileNameW(nullptr, program, 261) == 0)
        return TString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &handle);
    if (size == 0)
        return TString();
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(program, handle, size, block.data()))
        return TString();
    // Looks in the 040904b0 table (US English, Unicode) alone, so a version block that has just
    // other languages gives an empty text.
    const std::u16string path = std::u16string(u"\\StringFileInfo\\040904b0\\") + name;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr || length == 0)
        return TString();
    // value points into block, so it is converted before the vector is freed on return.
    return WideToString(static_cast<const char16_t*>(value));
}

bool TPlatformImpl::StartGame()
{
    const bool started = CallGameMain(mCommandLine.CStr());
    if (!started)
        EndProgram();
    return started;
}

void TPlatformImpl::SendEvent(TInputEvent& event)
{
    if (!CallOnSystemEvent(event))
        EndProgram();
}

void TPlatformImpl::SetActive(bool active)
{
    if (active == mActive)
        return;
    // Stored before the event goes out, so a game hook that asks IsActive() gets the new state.
    // mActive starts false: a first SetActive(false) does nothing, while a first SetActive(true)
    // sends the event and resumes sound.
    mActive = active;
    TInputEvent event(kEventActiveChanged, active ? 1 : 0);
    SendEvent(event);
    if (active)
        ResumeSound();
    else
        PauseSound();
}

void TPlatformImpl::OnDeviceReset()
{
    if (mAssetManager != nullptr)
        mAssetManager->RestoreAllResources();
    if (TPlatform* platform = TPlatform::Instance())
        platform->GetDeviceResetTasks().Run(0);
    // A device reset while the application is inactive leaves sound paused; SetActive(true)
    // resumes it later.
    if (mActive && GetDisplayPolicy().PausesSoundForDeviceReset())
        ResumeSound();
}

void TPlatformImpl::OnDeviceLost()
{
    if (GetDisplayPolicy().PausesSoundForDeviceReset())
        PauseSound();
}

void TPlatformImpl::Update(float delta)
{
    // Stored first, because the window manager can read it back through the mFrameDelta link
    // during its update.
    mFrameDelta = delta;
    if (mWindowManager != nullptr)
        mWindowManager->Update();
}

void TPlatformImpl::Draw()
{
    TDx9View* view = TDx9View::Existing();
    // The manager clears the frame itself: a frame held over a switch must keep the last one.
    if (mWindowManager != nullptr)
        mWindowManager->DrawFrame(view);
    else if (view != nullptr)
        view->BeginFrame();
}

int32_t TPlatformImpl::GetElapsedTime() const
{
    // Unsigned subtraction stays right when timeGetTime wraps: start 0xFFFFFF00 and now 0x00000100
    // give 0x200, which is 512 ms.
    return static_cast<int32_t>(timeGetTime() - mStartTime);
}

void TPlatformImpl::Sleep(uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}

void TPlatformImpl::ShortSleep()
{
    ::Sleep(5);
}

void TPlatformImpl::SetCursorVisible(bool visible)
{
    if (const TApplication* application = TApplication::Instance()) {
        if (TInputHandler* input = application->GetInputHandler())
            input->SetCursorVisible(visible);
    }
}

void TPlatformImpl::Quit()
{
    EndProgram();
}

void TPlatformImpl::BringToFront()
{
    if (const TApplication* application = TApplication::Instance(); application && application->GetWindow())
        SetForegroundWindow(application->GetWindow());
}

void TPlatformImpl::ResetLanguage()
{
    mLanguage = "en";
}

} // namespace LF50
