// The Direct3D 9 view: device creation, frames, presentation, resizing and device reset.
#include "core/render/tdx9view.h"

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tloaderhooks.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/ttexturedata.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "platform/d3d9/d3d9_options.h"
#include "platform/win32/win32_timer.h"

namespace LF50 {

namespace {

// A lost device is polled at this interval until it can be reset.
constexpr DWORD kResetPollMs = 10;

// Looks the view up with Existing rather than Instance, so a starting loader thread never creates
// one. Without a view the answer is true.
bool LoaderThreadStart()
{
    TDx9View* view = TDx9View::Existing();
    return view == nullptr || view->OnLoaderThreadStart();
}

void LoaderThreadEnd()
{
    if (TDx9View* view = TDx9View::Existing())
        view->OnLoaderThreadEnd();
}

// Compares the device's first back buffer with the given size. A missing device or a failed query
// counts as a different size, which sends SetSize on to ResetDevice.
bool BackBufferIs(IDirect3DDevice9* device, int32_t width, int32_t height)
{
    IDirect3DSurface9* backBuffer = nullptr;
    if (device == nullptr || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return false;
    D3DSURFACE_DESC desc{};
    const bool same = SUCCEEDED(backBuffer->GetDesc(&desc)) && desc.Width == static_cast<UINT>(width) &&
                      desc.Height == static_cast<UINT>(height);
    // GetBackBuffer added a reference. It has to go before a Reset, which fails while a back
    // buffer is still referenced.
    backBuffer->Release();
    return same;
}

} // namespace

TDx9View* TDx9View::Instance()
{
    // The hooks are installed only by the call that creates the view; later calls just return it.
    if (!Exists()) {
        CreateIfMissing();
        SetLoaderThreadHooks(LoaderThreadStart, LoaderThreadEnd);
    }
    return Existing();
}

TDx9View::TDx9View() = default;

TDx9View::~TDx9View()
{
    // The hooks are removed before the device is released, so they no longer lead to a view that
    // is being torn down.
    SetLoaderThreadHooks(nullptr, nullptr);
    Release();
}

D3DPRESENT_PARAMETERS TDx9View::MakePresentParameters() const
{
    D3DPRESENT_PARAMETERS parameters{};
    // 0 x 0 before a size is set: the device takes the window's client size.
    parameters.BackBufferWidth = static_cast<UINT>(mWidth);
    parameters.BackBufferHeight = static_cast<UINT>(mHeight);
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    // Discard leaves the back buffer's contents undefined after a present, so a frame cannot build
    // on the pixels of the one before.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = mWindow;
    // Full screen is a borderless window of desktop size.
    parameters.Windowed = TRUE;
    // The device makes its own depth-stencil surface, and makes it again on each Reset, so this
    // class holds no pointer to one.
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    // Presenting does not wait for the vertical retrace.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

bool TDx9View::Init()
{
    // Either pointer blocks a second run. That includes an earlier attempt in which Direct3D was
    // created but the device was not: Release has to clear mDirect3D before Init can try again.
    if (mDirect3D != nullptr || mDevice != nullptr) {
        LogLine("[TDx9View::Init] Initializing D3D that already initialized!");
        return false;
    }
    mDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (mDirect3D == nullptr) {
        LogLine("[TDx9View::Init] Unable to create Direct3D!");
        return false;
    }
    // Zeroed first, so that a failed caps query leaves the bit clear and selects software vertex
    // processing.
    D3DCAPS9 caps{};
    mDirect3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    const DWORD vertexProcessing = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0
                                       ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                       : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    const int threads = GetConfigValue(SettingKeys::kRenderThreads, TString()).ToInt();
    // A setting of zero or below is passed on as 0, which keeps a negative number from turning
    // into a huge unsigned one.
    WispD3D9SetDrawThreads(threads > 0 ? static_cast<unsigned>(threads) : 0u);
    D3DPRESENT_PARAMETERS parameters = MakePresentParameters();
    if (FAILED(mDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow,
                                       vertexProcessing | D3DCREATE_MULTITHREADED, &parameters, &mDevice))) {
        mDevice = nullptr;
        LogLine("[TDx9View::Init] Unable to create Direct3D device!");
        return false;
    }
    LogVertexProcessing();
    return true;
}

// Writes no log line itself: it returns "hardware" or "software" from the same capability bit that
// Init tests. Without a Direct3D object the zeroed caps give "software".
TString TDx9View::LogVertexProcessing()
{
    D3DCAPS9 caps{};
    if (mDirect3D != nullptr)
        mDirect3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    return (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 ? "hardware" : "software";
}

TTextureData* TDx9View::CreateTextureData()
{
    return new TDx9TextureData();
}

// Clears the back buffer to opaque black. If the device is not ready, ResetDevice first blocks
// until a reset succeeds; should the device be lost again right after that, the frame goes without
// its clear.
void TDx9View::BeginFrame()
{
    if (mDevice == nullptr)
        return;
    if (FAILED(mDevice->TestCooperativeLevel())) {
        ResetDevice();
        if (FAILED(mDevice->TestCooperativeLevel()))
            return;
    }
    // Clear is limited by both the scissor rectangle and the viewport, so the test is switched off
    // and the viewport widened to the full size. Afterwards the old viewport returns, while the
    // scissor test is left on whatever it was before.
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    D3DVIEWPORT9 saved{};
    mDevice->GetViewport(&saved);
    D3DVIEWPORT9 whole{0, 0, static_cast<DWORD>(mWidth), static_cast<DWORD>(mHeight), 0.0f, 1.0f};
    mDevice->SetViewport(&whole);
    // Only the colour target is cleared; the depth and stencil values passed here have no effect.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    mDevice->SetViewport(&saved);
    mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
}

void TDx9View::Present()
{
    if (mDevice == nullptr)
        return;
    if (FAILED(mDevice->Present(nullptr, nullptr, nullptr, nullptr)))
        ResetDevice();
}

void TDx9View::SetSize(int32_t width, int32_t height)
{
    if (width == mWidth && height == mHeight)
        return;
    // The size is stored first because ResetDevice builds its parameters from it. Before Init
    // there is no device to reset, and the stored size is simply used when the device is created.
    TRenderView::SetSize(width, height);
    // The device made before the first size took the window's; where that is already the size,
    // a reset would only make the same surfaces a second time.
    if (!BackBufferIs(mDevice, width, height))
        ResetDevice();
}

// The device goes before the Direct3D object that made it. Nulling both pointers makes a repeated
// call harmless, as when the destructor follows an explicit Release, and lets Init run again.
void TDx9View::Release()
{
    if (mDevice != nullptr) {
        mDevice->Release();
        mDevice = nullptr;
    }
    if (mDirect3D != nullptr) {
        mDirect3D->Release();
        mDirect3D = nullptr;
    }
}

void TDx9View::ResetDevice()
{
    if (mDevice == nullptr)
        return;
    SuspendForReset();
    // Reset can fail even after the poll allowed it, for example when the device is lost again, so
    // each failure goes back to polling. Only a successful Reset ends the loop, and the calling
    // thread is blocked until then.
    for (;;) {
        HRESULT state = mDevice->TestCooperativeLevel();
        // Lost for now: wait until the device may be reset, sleeping between polls.
        while (state != D3D_OK && state != D3DERR_DEVICENOTRESET) {
            Sleep(kResetPollMs);
            state = mDevice->TestCooperativeLevel();
        }
        // Built anew for every attempt, because Reset may write to the structure it is given.
        D3DPRESENT_PARAMETERS parameters = MakePresentParameters();
        if (SUCCEEDED(mDevice->Reset(&parameters)))
            break;
        Sleep(kResetPollMs);
    }
    ResumeAfterReset();
}

void TDx9View::SuspendForReset()
{
    // The loader lock is taken before any asset lets go of its device data, so no load step
    // runs on a device that is being reset.
    if (TLoader* loader = TLoader::Instance(); loader != nullptr && loader->IsRunning())
        mLoaderSuspended = loader->Suspend();
    // Reset fails while resources in the default pool still exist, so the assets' device data has
    // to go before it.
    if (TAssetManager* assets = GetAssetManager())
        assets->ReleaseAllResources();
    if (mResetHooks.mLost != nullptr)
        mResetHooks.mLost();
}

void TDx9View::ResumeAfterReset()
{
    if (mLoaderSuspended) {
        mLoaderSuspended = false;
        if (TLoader* loader = TLoader::Instance())
            loader->Resume();
    }
    // A true answer means the hook has brought the assets back. A missing hook or a false answer
    // leaves that to the asset manager below.
    const bool restored = mResetHooks.mReset != nullptr && mResetHooks.mReset();
    TAssetManager* assets = restored ? nullptr : GetAssetManager();
    if (assets != nullptr)
        assets->RestoreAllResources();
    // Reset returns the device's states to their defaults, so the display handler is told once the
    // device works again.
    if (TDx9DisplayHandler* handler = GetDisplayHandler())
        handler->ResetDeviceState();
}

} // namespace LF50
