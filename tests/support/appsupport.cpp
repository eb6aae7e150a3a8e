// Helpers of the application-shell tests.
#include "tests/support/appsupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <thread>

#include "core/app/tenginecore.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatform.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tdx9view.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "platform/win32/win32_sdlwindow.h"
#include "platform/win32/win32_testing.h"

using namespace LF50;

namespace WispTest {

namespace {

// Runs the whole application under test control, with fake clocks, a fake screen and game hooks
// that read the globals here. The hooks and time sources are plain functions without a context
// argument, so the fixture and the hooks share their state through these globals. Set-up installs
// the fakes, Start copies the test's script and creates the application, and input is then pushed
// as SDL events for Pump to deliver or sent straight to the window. What was drawn is read back
// from the Direct3D back buffer. The globals outlive a test, so they are put back around each one.
DWORD gNow = 1000;
bool gEventAnswer = true;
TGameScript gScript;
RECT gScreen{0, 0, 1920, 1080};
RECT gWorkArea{0, 0, 1920, 1040};

DWORD FakeNow()
{
    return gNow;
}

// The wall clock goes with the frame clock from a fixed moment, so that whatever the program
// seeds from it (the game's generator) is the same at every run.
std::time_t FakeWallClock()
{
    constexpr std::time_t kFirstMoment = 1700000000;
    // Whole seconds only: at the initial 1000 ms this gives 1700000001, and it stays there until
    // the frame clock reaches 2000.
    return kFirstMoment + gNow / 1000;
}

bool TestGameMain(const char*)
{
    if (gScript.mApplyDisplay && TPlatform::Instance() != nullptr)
        TPlatform::Instance()->SetDeviceSize(gScript.mWidth, gScript.mHeight, gScript.mFullScreen, gScript.mLetterbox);
    return gScript.mResult;
}

bool TestStartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox)
{
    // A false answer leaves the four outputs untouched.
    if (!gScript.mApplyDisplay || !gScript.mTellStartDisplay)
        return false;
    width = gScript.mWidth;
    height = gScript.mHeight;
    fullScreen = gScript.mFullScreen;
    letterbox = gScript.mLetterbox;
    return true;
}

bool TestOnSystemEvent(TInputEvent& event)
{
    // The event is recorded before the answer is given, so refused events are seen too.
    SeenEvents().push_back({event.mKind, event.mCode, event.mX, event.mY, event.mModifiers});
    return gEventAnswer;
}

} // namespace

std::vector<TSeenEvent>& SeenEvents();

std::ostream& operator<<(std::ostream& out, const TSeenEvent& event)
{
    return out << "{kind " << event.mKind << ", code " << event.mCode << ", at " << event.mX << "," << event.mY
               << ", modifiers " << event.mModifiers << "}";
}

void TApplicationTest::SetUp()
{
    // The user's folders go to a temporary home, never to the real one.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(name);
        // The one-byte marker stands for a variable that was not set, which keeps it apart from
        // one set to an empty string; TearDown unsets the first and restores the second.
        mSavedEnvironment.emplace_back(name, value ? value : std::string("\x01"));
    }
    ::setenv("HOME", mHome.Path("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", mHome.Path("data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", mHome.Path("state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", mHome.Path("config").c_str(), 1);
    // The settings store is a singleton shared by the tests of the process, so it is cleared here
    // as well as in TearDown.
    TSettingsStore::Instance().Clear();
    ReleaseAllKeysForTesting();
    // Under WISP_D3D9_CHECK_WHOLE_FRAME=1 a frame whose kept bands differ from the whole frame
    // fails the test that presented it.
    WispD3D9SetWholeFrameFault([](void*, const char* message) { ADD_FAILURE() << message; }, nullptr);
    Events().clear();
    gEventAnswer = true;
    gNow = 1000;
    // The fakes go in before Start creates the application, so its start-up already runs on the
    // test's time.
    TApplication::SetTimeSource(FakeNow);
    TPlatform::SetWallClock(FakeWallClock);
    SetGameHooks(TGameHooks{TestGameMain, TestOnSystemEvent, nullptr, TestStartDisplay});
}

void TApplicationTest::TearDown()
{
    // The application goes first, while the hooks, clocks and screen it uses are still in place.
    Stop();
    WispD3D9SetWholeFrameFault(nullptr, nullptr);
    SetGameHooks(TGameHooks{});
    TApplication::SetTimeSource(nullptr);
    TPlatform::SetWallClock(nullptr);
    OverrideScreenForTesting(nullptr, nullptr);
    // SetScreen changes globals, so the default screen is put back for the next test.
    gScreen = RECT{0, 0, 1920, 1080};
    gWorkArea = RECT{0, 0, 1920, 1040};
    WispTest::ResetFileLayer();
    TSettingsStore::Instance().Clear();
    for (const auto& [name, value] : mSavedEnvironment) {
        if (value == "\x01")
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

bool TApplicationTest::Start(const TGameScript& script, const char* commandLine)
{
    // The script must be in place before Init, because the game hooks read their answers from this
    // copy.
    gScript = script;
    // The addresses of the globals are handed over, so these must be objects that outlive the
    // application.
    OverrideScreenForTesting(&gScreen, &gWorkArea);
    mApp = TApplication::GetOrCreate(nullptr, commandLine);
    return mApp->Init();
}

void TApplicationTest::Stop()
{
    // TearDown calls this in any case; a test that never started the application, or has already
    // stopped it, ends here.
    if (mApp == nullptr)
        return;
    mApp->Shutdown();
    TApplication::Destroy();
    mApp = nullptr;
    // The quit message that destroying the window posted is not for the next application.
    Pump();
}

void TApplicationTest::SetScreen(int width, int height, int workWidth, int workHeight)
{
    gScreen = RECT{0, 0, width, height};
    gWorkArea = RECT{0, 0, workWidth, workHeight};
}

void TApplicationTest::SetNow(DWORD now)
{
    gNow = now;
}

void TApplicationTest::Advance(DWORD milliseconds)
{
    // The clock is an unsigned 32-bit count and wraps: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
    gNow += milliseconds;
}

std::vector<TSeenEvent>& SeenEvents()
{
    // Created at the first call, so it exists whichever caller comes first.
    static std::vector<TSeenEvent> events;
    return events;
}

void TApplicationTest::SetEventAnswer(bool answer)
{
    gEventAnswer = answer;
}

TRecordingSound* TApplicationTest::InstallRecordingSound()
{
    // The cast is unchecked and relies on Install handing back the object it was just given.
    return static_cast<TRecordingSound*>(TSoundManager::Install(std::make_unique<TRecordingSound>()));
}

namespace {

void Push(SDL_Event& event)
{
    // SDL answers 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // an error. The assertion returns from this helper only; the test itself goes on, marked as
    // failed.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

} // namespace

void TApplicationTest::PushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, Uint16 mod)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The event is addressed to the main window by its SDL id, so the application must have been
    // started; the other Push methods need the same.
    event.key.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    Push(event);
}

void TApplicationTest::PushText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
    // Text longer than the event's fixed array is cut off, with the terminator kept.
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    Push(event);
}

void TApplicationTest::PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL carries the click count in the event itself, so a double click is a press with 2 here.
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void TApplicationTest::PushMotion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void TApplicationTest::PushWindowEvent(Uint8 windowEvent)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
    event.window.event = windowEvent;
    Push(event);
}

namespace {

// Until the loader has loaded what a held switch waits for (a generous bound of real time).
void WaitOutHeldFrame()
{
    TWindowManager* manager = TWindowManager::Instance();
    const TLoader* loader = TLoader::Instance();
    // Before the window manager or the loader exists there is nothing to wait for.
    if (manager == nullptr || loader == nullptr)
        return;
    // At most 2000 sleeps of 5 ms, about ten seconds; after that it returns even if the frame is
    // still held, and reports nothing.
    for (int i = 0; i < 2000 && manager->IsHoldingFrame(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

LRESULT TApplicationTest::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (mWaitOutHolds) {
        WaitOutHeldFrame();
        // Input sent straight to the window has no queue to wait in: the frame that shows the new
        // content is drawn first, as it is before a player can type at it.
        if (TWindowManager* manager = TWindowManager::Instance(); manager != nullptr && manager->IsHoldingInput())
            mApp->Tick();
    }
    // SendMessageW runs the window procedure before it returns, so the result is the procedure's
    // own and messages already queued are not handled first.
    return SendMessageW(mApp->GetWindow(), message, wParam, lParam);
}

bool TApplicationTest::Pump()
{
    if (mWaitOutHolds) {
        WaitOutHeldFrame();
        // The new content is not drawn yet: the frame that shows it comes before the input, as a
        // player sees the scene before the pointer acts on it.
        if (TWindowManager* manager = TWindowManager::Instance(); manager != nullptr && manager->IsHoldingInput())
            mApp->Tick();
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message has been removed by now, so the next Pump does not see it again;
        // messages still queued behind it stay there.
        if (message.message == WM_QUIT)
            return true;
        // Translation comes before dispatch because it is what makes character messages out of key
        // messages.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return false;
}

void TApplicationTest::FillBackBuffer(D3DCOLOR colour)
{
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    ASSERT_NE(device, nullptr);
    // With no rectangles the whole target is cleared; the depth and stencil values are ignored, as
    // only the target flag is given.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
}

D3DCOLOR TApplicationTest::BackBufferPixel(int x, int y)
{
    // A 1 x 1 block has one element even when the read fails, so front() is valid and gives 0.
    return BackBufferPixels(x, y, 1, 1).front();
}

std::vector<D3DCOLOR> TApplicationTest::BackBufferPixels(int x, int y, int w, int h)
{
    // Negative sizes are raised to 0 before the cast, since -1 as a size_t would ask for a huge
    // vector. The zero fill is the answer for pixels that cannot be read.
    std::vector<D3DCOLOR> pixels(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0);
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    IDirect3DSurface9* target = nullptr;
    if (pixels.empty() || device == nullptr ||
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target) != D3D_OK)
        return pixels;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // Render targets are read through a system-memory copy.
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked{};
    // Each step runs only if the one before it succeeded. The copy has the target's own size
    // because GetRenderTargetData needs the two surfaces to match.
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                            nullptr) == D3D_OK &&
        device->GetRenderTargetData(target, copy) == D3D_OK &&
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        for (int row = 0; row < h; ++row) {
            const int sy = y + row;
            if (sy < 0 || static_cast<UINT>(sy) >= desc.Height)
                continue;
            // Pitch is in bytes and may exceed the width times four, so the offset is added to a
            // byte pointer before the cast to pixels.
            const auto* line = reinterpret_cast<const D3DCOLOR*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                 static_cast<size_t>(sy) * locked.Pitch);
            for (int column = 0; column < w; ++column) {
                const int sx = x + column;
                if (sx >= 0 && static_cast<UINT>(sx) < desc.Width)
                    pixels[static_cast<size_t>(row) * w + column] = line[sx];
            }
        }
        copy->UnlockRect();
    }
    // The copy may exist although a later step failed, so its release does not depend on the read
    // having worked.
    if (copy)
        copy->Release();
    // GetBackBuffer added a reference, which has to be given back on this path.
    target->Release();
    return pixels;
}

D3DCOLOR TApplicationTest::BackBufferCentre()
{
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    IDirect3DSurface9* target = nullptr;
    if (device == nullptr || device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target) != D3D_OK)
        return 0;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // Only the size was needed; the pixel read below fetches the buffer again for itself.
    target->Release();
    // Halves round down: 1024 x 768 reads the pixel at (512, 384).
    return BackBufferPixel(static_cast<int>(desc.Width / 2), static_cast<int>(desc.Height / 2));
}

} // namespace WispTest
