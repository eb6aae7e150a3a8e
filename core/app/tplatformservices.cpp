// The platform's accessors, the display set-up and the services reached through it.
#include "core/app/tplatform.h"

#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/app/tplatformimpl.h"
#include "core/gui/tfpsoverlaytext.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttextdrawspec.h"
#include "core/gui/twindowmanager.h"
#include "core/render/trenderer.h"

namespace LF50 {

namespace {

// Answers engine-wide questions from the platform state, mostly with a neutral value while there
// is none. The TPlatform methods go through mState and the free functions through
// GetPlatformState(), so the latter need a published state but no TPlatform. The platform task
// list and SetDeviceSize have no neutral answer and require a state. gWallClock, null by default,
// replaces std::time for GetTime and so for GetLocalTime. SetDeviceSize works in a fixed order:
// renderer, loader, root screen, device mode, then renderer options, clipping and text.
TPlatform::TWallClock gWallClock = nullptr;

} // namespace

TWindowManager* TPlatform::GetWindowManager() const
{
    return mState != nullptr ? mState->GetWindowManager() : nullptr;
}

TAssetManager* TPlatform::GetAssetManager() const
{
    return mState != nullptr ? mState->GetAssetManager() : nullptr;
}

TStringTable* TPlatform::GetStringTables() const
{
    return mState != nullptr ? mState->GetStringTable() : nullptr;
}

TTaskList& TPlatform::GetTaskList()
{
    // Returns a reference, so there is no empty answer: mState must be set, as for AddTask and
    // RemoveTask.
    return mState->GetTaskList();
}

void TPlatform::AddTask(TTask* task)
{
    mState->GetTaskList().Add(task);
}

bool TPlatform::RemoveTask(TTask* task)
{
    return mState->GetTaskList().Remove(task);
}

void TPlatform::AddDeviceResetTask(TTask* task)
{
    // This list lives in TPlatform and not in the state; TPlatformImpl::OnDeviceReset runs it
    // after the assets are restored.
    mDeviceResetTasks.Add(task);
}

bool TPlatform::RemoveDeviceResetTask(TTask* task)
{
    return mDeviceResetTasks.Remove(task);
}

float TPlatform::GetFrameDelta() const
{
    return mState != nullptr ? mState->GetFrameDelta() : 0.0f;
}

int32_t TPlatform::GetInputMode() const
{
    return mState != nullptr ? mState->GetInputMode() : 0;
}

int32_t TPlatform::GetDeviceType() const
{
    return mState != nullptr ? mState->GetDeviceType() : 0;
}

bool TPlatform::GetDeviceVariant() const
{
    return mState != nullptr && mState->GetDeviceVariant();
}

void TPlatform::GetDeviceSize(int32_t& width, int32_t& height) const
{
    // Cleared first, so that without a state the caller reads 0 x 0 and not what its variables
    // held before.
    width = 0;
    height = 0;
    if (mState != nullptr)
        mState->GetDeviceSize(width, height);
}

void TPlatform::GetDisplaySize(int32_t& width, int32_t& height, bool* fullScreen) const
{
    width = 0;
    height = 0;
    if (fullScreen != nullptr)
        *fullScreen = false;
    if (mState != nullptr)
        mState->GetDisplaySize(width, height, fullScreen);
}

bool TPlatform::IsFullScreen() const
{
    return mState != nullptr && mState->IsFullScreen();
}

bool TPlatform::IsLetterbox() const
{
    return mState != nullptr && mState->IsLetterbox();
}

void TPlatform::GetViewSize(int32_t& width, int32_t& height) const
{
    width = 0;
    height = 0;
    if (mState != nullptr)
        mState->GetViewSize(width, height);
}

TString TPlatform::GetLocale() const
{
    return mState != nullptr ? mState->GetLocale() : TString();
}

std::time_t TPlatform::GetTime()
{
    return gWallClock != nullptr ? gWallClock() : std::time(nullptr);
}

void TPlatform::SetWallClock(TWallClock clock)
{
    gWallClock = clock;
}

std::tm TPlatform::GetLocalTime()
{
    const std::time_t now = GetTime();
    std::tm local{};
    // Writes into the local struct instead of the shared buffer that std::localtime returns.
    localtime_r(&now, &local);
    return local;
}

bool TPlatform::HasRenderer()
{
    return TRenderer::Existing() != nullptr;
}

void TPlatform::SetDeviceSize(int32_t width, int32_t height, bool fullScreen, bool letterbox)
{
    // Uses the design size for the window too, so a windowed view has nothing to scale.
    SetDeviceSize(width, height, fullScreen, letterbox, width, height);
}

void TPlatform::SetDeviceSize(int32_t width, int32_t height, bool fullScreen, bool letterbox, int32_t windowWidth,
                              int32_t windowHeight)
{
    TRenderer* renderer = TRenderer::Instance();
    if (TLoader* loader = TLoader::Instance())
        loader->SetDisplayChanged();
    TWindowManager* windowManager = GetWindowManager();
    // Only a missing root screen is made; one already set keeps its own size.
    if (windowManager != nullptr && windowManager->GetScreen() == nullptr) {
        windowManager->SetScreen(new TScreen());
        windowManager->GetScreen()->SetSize(width, height);
    }
    // The window size goes into this call alone. The options and clip rectangle below use the
    // design size, so 1024 x 768 in a 1920 x 1080 window still clips to (0, 0, 1024, 768).
    mState->SetDeviceMode(width, height, fullScreen, letterbox, windowWidth, windowHeight);
    renderer->SetOption("initcache", "1");
    renderer->SetOption("width", TString::Format("%d", width));
    renderer->SetOption("height", TString::Format("%d", height));
    renderer->ResetClipStack(TRect(0, 0, width, height));
    TTextDrawSpec::CreateIfMissing();
    // Device type 0 (Windows) gives 16 here.
    InstallFpsOverlayText(GetDeviceType() < 3 ? 16 : 30);
}

int32_t GetTimer()
{
    // The engine's time base, which the platform state counts from its start: the script's timed
    // waits are scheduled on it, so a wait and the time the script reads never drift apart.
    return GetPlatformState() != nullptr ? GetElapsedTime() : 0;
}

float RandFloat()
{
    TPlatformImpl* platform = GetPlatformState();
    // Draws from the one generator shared with RandRange, so an added call shifts the values that
    // later callers get.
    return platform != nullptr ? MtRandomFloat(platform->GetRandom()) : 0.0f;
}

int32_t RandRange(int32_t low, int32_t high)
{
    TPlatformImpl* platform = GetPlatformState();
    // Without a state the low bound comes back: RandRange(5, 10) gives 5, still within the range.
    return platform != nullptr ? MtRandomRange(platform->GetRandom(), low, high) : low;
}

TString GetClipboardText()
{
    const TPlatformImpl* platform = GetPlatformState();
    return platform != nullptr ? platform->GetClipboardText() : TString();
}

bool StringToClipboard(const TString& text)
{
    TPlatformImpl* platform = GetPlatformState();
    return platform != nullptr && platform->SetClipboardText(text);
}

bool ShellOpen(const TString& target)
{
    TPlatformImpl* platform = GetPlatformState();
    return platform != nullptr && platform->ShellOpen(target);
}

bool InstallScreenSaver(const TString& logicalName)
{
    const TString location = ResolvePath(logicalName, false);
    // A name that resolves to nothing fails here, before the state is asked, so no empty path gets
    // registered.
    if (location.IsEmpty())
        return false;
    TPlatformImpl* platform = GetPlatformState();
    return platform != nullptr && platform->InstallScreenSaver(location);
}

} // namespace LF50
