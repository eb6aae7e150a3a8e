// The application's life: creation, initialisation, the message pump and frame tick,
// activation, and the shutdown.
#include "core/app/tapplication.h"

#include <cstring>

#include "core/app/tenginecore.h"
#include "core/app/tgamehooks.h"
#include "core/app/tinputhandler.h"
#include "core/app/tmainloop.h"
#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/app/tshellpolicy.h"
#include "core/app/tstartuptrace.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tinputevent.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/ttextinputhelper.h"
#include "core/media/trvnlib.h"
#include "core/media/tsoundmanager.h"
#include "core/render/tdx9view.h"
#include "core/script/luaclosewatch.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_signals.h"

namespace LF50 {

namespace {

TApplication* gApplication = nullptr;
TApplication::TTimeSource gTimeSource = nullptr;

// The platform's close cause is the close request's code as it stands.
static_assert(kWindowDestroyedCloseSignal == kCloseWindowDestroyed);

// What asked for the close: "SIGTERM" and the like, the number for a signal without a name.
TString CloseCauseName(int signalNumber)
{
    if (signalNumber == kWindowDestroyedCloseSignal)
        return "another program destroying the window";
    if (const char* name = sigabbrev_np(signalNumber))
        return TString::Format("SIG%s", name);
    return TString::Format("signal %d", signalNumber);
}

DWORD Now()
{
    return gTimeSource != nullptr ? gTimeSource() : timeGetTime();
}

// The platform state's part of a device reset: sound pauses while the device is lost and the
// state brings the assets back afterwards.
void OnDeviceLost()
{
    TPlatformImpl* platform = GetPlatformState();
    if (platform != nullptr && platform->IsActive())
        platform->OnDeviceLost();
}

bool OnDeviceReset()
{
    TPlatformImpl* platform = GetPlatformState();
    if (platform == nullptr)
        return false;
    platform->OnDeviceReset();
    return true;
}

} // namespace

TApplication* TApplication::GetOrCreate(HINSTANCE instance, const char* commandLine)
{
    if (gApplication == nullptr)
        gApplication = new TApplication(instance, commandLine);
    return gApplication;
}

TApplication* TApplication::Instance()
{
    return gApplication;
}

void TApplication::Destroy()
{
    delete gApplication;
    gApplication = nullptr;
}

void TApplication::SetTimeSource(TTimeSource source)
{
    gTimeSource = source;
}

TApplication::TApplication(HINSTANCE instance, const char* commandLine)
    : mInstance(instance), mCommandLine(commandLine != nullptr ? commandLine : "")
{
}

TApplication::~TApplication()
{
    mMainLoop.reset();
    mInputHandler.reset();
    mEngineCore.reset();
}

bool TApplication::RegisterWindowClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = &TApplication::WndProc;
    windowClass.hInstance = mInstance;
    windowClass.hIcon = LoadIconW(mInstance, MAKEINTRESOURCEW(99));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kMainWindowClassName;
    mClassRegistered = RegisterClassExW(&windowClass) != 0;
    return mClassRegistered;
}

bool TApplication::CreateMainWindow()
{
    const std::u16string title = GetConfigValue(SettingKeys::kWindowTitle, TString()).ToWide();
    // Hidden until a display mode is applied.
    mWindow = CreateWindowExW(0, kMainWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              0, 0, kDesignWidth, kDesignHeight, nullptr, nullptr, mInstance, nullptr);
    return mWindow != nullptr;
}

bool TApplication::Init()
{
    TraceStartupStep("timer period");
    timeBeginPeriod(1);
    // From the start: the start-up runs content scripts too.
    StartLuaCloseWatch();
    TraceStartupStep("main window");
    if (!RegisterWindowClass() || !CreateMainWindow())
        return false;
    TraceStartupStep("view");
    TDx9View* view = TDx9View::Instance();
    view->SetWindow(mWindow);
    view->SetResetHooks({&OnDeviceLost, &OnDeviceReset});
    // The view takes the size of the display the game starts in, so that the device makes its
    // surfaces once instead of at the window's size and again when the game applies its mode.
    TDisplayMode startMode{kDesignWidth, kDesignHeight, false, false};
    if (CallStartDisplay(startMode.mWidth, startMode.mHeight, startMode.mFullScreen, startMode.mLetterbox)) {
        int32_t width = 0;
        int32_t height = 0;
        RECT frame{};
        FitDisplayMode(startMode, width, height, frame);
        view->SetSize(width, height);
    }
    if (!view->Init())
        return false;
    TraceStartupStep("input");
    mInputHandler = std::make_unique<TInputHandler>(mWindow);
    mEngineCore = std::make_unique<TEngineCore>();
    mEngineCore->Create();
    TTextInputHelper::Instance();
    TraceStartupStep("game start");
    if (mEngineCore->GetPlatformState() != nullptr)
        mEngineCore->GetPlatformState()->StartGame();
    TraceStartupStep("main loop");
    mMainLoop = std::make_unique<TFastMainLoop>();
    mLastFrameTime = Now();
    mMainLoop->Start();
    TraceStartupStep("publisher services");
    TRVNLib::Instance();
    return true;
}

void TApplication::Run()
{
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (mMainLoop)
            mMainLoop->Idle();
    }
}

void TApplication::UpdateFrameTime()
{
    const DWORD now = Now();
    // Unsigned difference: a timer wrap still gives the right small interval.
    float delta = static_cast<float>(now - mLastFrameTime) / 1000.0f;
    if (delta >= 1.0f)
        delta = 1.0f;
    mFrameDelta = delta;
    mLastFrameTime = now;
}

void TApplication::Tick()
{
    UpdateFrameTime();
    if (mSoundTick == 1) {
        if (TSoundManager* sound = TSoundManager::Instance())
            sound->Update();
        mSoundTick = 0;
    } else {
        ++mSoundTick;
    }
    TPlatformImpl* platform = mEngineCore ? mEngineCore->GetPlatformState() : nullptr;
    if (platform == nullptr)
        return;
    if (platform->IsActive())
        platform->Update(mFrameDelta);
    // Read again: the update may have deactivated the application.
    if (platform->IsActive())
        platform->Draw();
}

void TApplication::Activate()
{
    if (mStateFlags != kStateActive)
        return;
    Resume();
}

void TApplication::Resume()
{
    if (mEngineCore && mEngineCore->GetPlatformState())
        mEngineCore->GetPlatformState()->SetActive(true);
    if (mMainLoop) {
        mLastFrameTime = Now();
        mMainLoop->Start();
    }
}

void TApplication::Deactivate()
{
    if (mMainLoop)
        mMainLoop->Stop();
    if (mEngineCore && mEngineCore->GetPlatformState())
        mEngineCore->GetPlatformState()->SetActive(false);
    if (mDisplayMode.mFullScreen)
        Minimise();
}

void TApplication::Minimise()
{
    if (mWindow != nullptr)
        ShowWindow(mWindow, SW_MINIMIZE);
}

void TApplication::OnCloseRequest()
{
    // Pending until served: a script run by the request itself must not hold it for good.
    NoteCloseRequested();
    // The signal's number goes with the event: the game ends without asking its scripts.
    const int signalNumber = TakeDeliveredCloseSignal();
    if (signalNumber != 0)
        LogLine(TString::Format("[TApplication::OnCloseRequest] Close requested by %s.", CloseCauseName(signalNumber).CStr()));
    SendEvent(kEventCloseRequest, signalNumber);
    // Served: the scripts of the shutdown or of the game that stays open run unhindered.
    ClearPendingClose();
    LuaCloseWatchStep(MonotonicMilliseconds());
}

void TApplication::EndProgram()
{
    if (mWindow != nullptr)
        SendMessageW(mWindow, WM_DESTROY, 0, 0);
}

void TApplication::SendEvent(int32_t kind, int32_t code)
{
    TInputEvent event(kind, code);
    if (mEngineCore && mEngineCore->GetPlatformState())
        mEngineCore->GetPlatformState()->SendEvent(event);
    else if (!CallOnSystemEvent(event))
        EndProgram();
}

void TApplication::Shutdown()
{
    if (mMainLoop)
        mMainLoop->Stop();
    // The window goes first. Without the input handler the hiding's deactivation takes the
    // default path: no game event, no minimising that would show the window again.
    mInputHandler.reset();
    if (mWindow != nullptr)
        ShowWindow(mWindow, SW_HIDE);
    TRVNLib::Destroy();
    TTextInputHelper::Destroy();
    if (mEngineCore && mEngineCore->GetPlatform() != nullptr)
        CallShutdownGameSingletons();
    if (mEngineCore)
        mEngineCore->Destroy();
    TDx9View::Destroy();
    StopLuaCloseWatch();
    timeEndPeriod(1);
    if (mWindow != nullptr) {
        DestroyWindow(mWindow);
        mWindow = nullptr;
    }
    // The class goes with its window, so a later application of this process can register it.
    if (mClassRegistered) {
        UnregisterClassW(kMainWindowClassName, mInstance);
        mClassRegistered = false;
    }
}

} // namespace LF50
