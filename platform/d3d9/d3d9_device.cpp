// The software device's life: creation, reference count, device loss and Reset, scenes and
// presentation to the window.
#include "platform/d3d9/d3d9_device.h"

#include <new>

#include "platform/d3d9/d3d9_limits.h"
#include "platform/d3d9/d3d9_options.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_present.h"

namespace D3D9Soft {

namespace {

// Checks presentation parameters and fills in what the platform fills in: the size of the
// window's client area for a zero size, the back-buffer format and count.
HRESULT ResolveParameters(const D3DPRESENT_PARAMETERS& in, HWND focusWindow, D3DPRESENT_PARAMETERS& out)
{
    // Starting from a copy carries over the fields that are not resolved here, such as the device
    // window and the flags.
    out = in;
    // Full screen is a borderless window of desktop size; exclusive modes do not exist here.
    if (!in.Windowed)
        return D3DERR_INVALIDCALL;
    if (in.BackBufferFormat != D3DFMT_A8R8G8B8 && in.BackBufferFormat != D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    // A count of 0 or 1 passes, and both end up as one back buffer.
    if (in.BackBufferCount > 1 || in.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (in.SwapEffect != D3DSWAPEFFECT_DISCARD && in.SwapEffect != D3DSWAPEFFECT_FLIP &&
        in.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (in.EnableAutoDepthStencil && in.AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    out.BackBufferFormat = D3DFMT_A8R8G8B8;
    out.BackBufferCount = 1;
    // A zero width and a zero height are filled in separately: 0 by 600 in a client area of 800 by
    // 500 becomes 800 by 600. An empty client area, as a minimized window has, fails the call.
    if (in.BackBufferWidth == 0 || in.BackBufferHeight == 0) {
        RECT client{};
        HWND window = in.hDeviceWindow ? in.hDeviceWindow : focusWindow;
        if (!GetClientRect(window, &client) || client.right <= client.left || client.bottom <= client.top)
            return D3DERR_INVALIDCALL;
        if (in.BackBufferWidth == 0)
            out.BackBufferWidth = static_cast<UINT>(client.right - client.left);
        if (in.BackBufferHeight == 0)
            out.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    }
    // The limit is checked after the sizes are filled in, so it also holds for those taken from
    // the window.
    if (out.BackBufferWidth > kMaxSurfaceSize || out.BackBufferHeight > kMaxSurfaceSize)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

} // namespace

// The reference count starts at 1, and that reference belongs to the caller of Create.
TSoftDevice::TSoftDevice(std::shared_ptr<TSoftCore> core, HWND focusWindow)
    : mCore(std::move(core)), mFocusWindow(focusWindow), mCheckWholeFrame(WholeFrameCheckFromEnvironment())
{
}

HRESULT TSoftDevice::Create(HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                            IDirect3DDevice9** device)
{
    if (!parameters || !device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The masked value must equal a single flag, so naming no vertex processing mode fails, and so
    // does naming two at once.
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                              D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS resolved;
    HRESULT hr = ResolveParameters(*parameters, focusWindow, resolved);
    if (FAILED(hr))
        return hr;

    std::shared_ptr<TSoftCore> core;
    try {
        core = std::make_shared<TSoftCore>();
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // The lock is declared after core, so it is released before core lets go of what may be the
    // last reference to the mutex's owner.
    std::lock_guard<std::mutex> hold(core->mLock);
    TSoftDevice* created = new (std::nothrow) TSoftDevice(core, focusWindow);
    if (!created)
        return D3DERR_OUTOFVIDEOMEMORY;
    created->MakePoolLocked(WispD3D9DrawThreads());
    hr = created->CreateSwapChainLocked(resolved);
    if (FAILED(hr)) {
        // The destructor is defaulted and the bindings are plain pointers, so buffers made before
        // the failure must be let go by hand.
        created->ReleaseBindingsLocked();
        delete created;
        return hr;
    }
    // The core learns of the device only once it is complete, so GetDeviceOf cannot hand out a
    // half-made one. The caller's parameters are likewise written only on success.
    core->mDevice = created;
    *parameters = resolved;
    *device = created;
    return D3D_OK;
}

HRESULT TSoftDevice::GetDeviceOf(const std::shared_ptr<TSoftCore>& core, IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(core->mLock);
    *device = core->mDevice;
    // The caller's pointer has already been set, so it is null when this fails.
    if (!core->mDevice)
        return D3DERR_INVALIDCALL;
    ++core->mDevice->mRefs;
    return D3D_OK;
}

ULONG TSoftDevice::AddRef()
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    return ++mRefs;
}

ULONG TSoftDevice::Release()
{
    // The mutex lives in the core, and mCore dies with the device. This local reference keeps the
    // mutex alive until the guard has unlocked it.
    std::shared_ptr<TSoftCore> core = mCore;
    {
        std::lock_guard<std::mutex> hold(core->mLock);
        if (--mRefs > 0)
            return mRefs;
        ReleaseBindingsLocked();
        // Clearing this under the same lock as the last decrement keeps GetDeviceOf from adding a
        // reference to a device that is about to be deleted.
        core->mDevice = nullptr;
    }
    delete this;
    return 0;
}

HRESULT TSoftDevice::CreateSwapChainLocked(const D3DPRESENT_PARAMETERS& parameters)
{
    try {
        D3DSURFACE_DESC desc{};
        desc.Format = D3DFMT_A8R8G8B8;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = D3DUSAGE_RENDERTARGET;
        desc.Pool = D3DPOOL_DEFAULT;
        desc.Width = parameters.BackBufferWidth;
        desc.Height = parameters.BackBufferHeight;
        const bool lockable = (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
        // The device holds its buffers by binding; the application's count starts at 0, so
        // only references handed out by GetBackBuffer or GetRenderTarget block a Reset.
        mBackBuffer = new TSoftSurface(mCore, TSoftSurface::TKind::kBackBuffer, desc, lockable, nullptr);
        // Binding comes before the public reference is dropped, so the surface has a holder
        // throughout.
        mBackBuffer->BindLocked();
        mBackBuffer->ReleasePublicLocked();
        if (parameters.EnableAutoDepthStencil) {
            // The description is reused, so the depth buffer gets the back buffer's size and pool.
            desc.Format = D3DFMT_D24S8;
            desc.Usage = D3DUSAGE_DEPTHSTENCIL;
            mDepthBuffer = new TSoftSurface(mCore, TSoftSurface::TKind::kDepthBuffer, desc, false, nullptr);
            mDepthBuffer->BindLocked();
            mDepthBuffer->ReleasePublicLocked();
        }
    } catch (const std::bad_alloc&) {
        // Whatever was made so far stays bound. Create and Reset both call ReleaseBindingsLocked
        // when this method fails.
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    mParameters = parameters;
    ++mSwapChainsMade;
    // The render target is a binding of its own beside the back buffer's, and
    // ReleaseBindingsLocked undoes the two separately.
    SetRenderTargetLocked(mBackBuffer);
    SetDefaultStatesLocked();
    return D3D_OK;
}

unsigned TSoftDevice::SwapChainsMade()
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    return mSwapChainsMade;
}

void TSoftDevice::ReleaseBindingsLocked()
{
    // The record goes first, since its commands refer to textures that are unbound below. Each
    // pointer is set to null after its release, so Reset can call this a second time after a
    // failure.
    DropRecordLocked();
    if (mTexture)
        mTexture->UnbindLocked();
    mTexture = nullptr;
    if (mRenderTarget)
        mRenderTarget->Owner().UnbindLocked();
    mRenderTarget = nullptr;
    if (mBackBuffer)
        mBackBuffer->UnbindLocked();
    mBackBuffer = nullptr;
    if (mDepthBuffer)
        mDepthBuffer->UnbindLocked();
    mDepthBuffer = nullptr;
    // A waiting clear belonged to the depth buffer just let go and must not reach the next one.
    mDepthClearPending = false;
}

void TSoftDevice::SetDrawThreads(unsigned threads)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    MakePoolLocked(threads);
}

void TSoftDevice::MakePoolLocked(unsigned threads)
{
    // The calling thread draws too, so it is not counted as a worker: 4 threads make 3 workers,
    // and 1 thread makes none and leaves mPool null.
    const int workers = threads == 0 ? TRasterPool::HardwareWorkers() : static_cast<int>(threads) - 1;
    // The old pool is gone before the new one starts, so two sets of workers never run side by
    // side.
    mPool.reset();
    if (workers > 0)
        mPool.reset(new (std::nothrow) TRasterPool(workers));
    // The pool may be replaced in the middle of a scene, so the new one is told the current state.
    if (mPool)
        mPool->SetInScene(mInScene);
}

void TSoftDevice::ShareDrawsOfAnyWork(bool on)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mShareAnyWork = on;
}

void TSoftDevice::SetPresentWatch(WispD3D9PresentWatch watch, void* context)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // The function and its context change together under the lock that Present holds, so a watch
    // is never called with another's context.
    mPresentWatch = watch;
    mPresentWatchContext = context;
}

void TSoftDevice::UseReferencePath(bool on)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mReferencePath = on;
}

void TSoftDevice::ForceLost(unsigned lostAnswers)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // ForceLost(2) makes TestCooperativeLevel answer D3DERR_DEVICELOST twice and then
    // D3DERR_DEVICENOTRESET until a Reset succeeds.
    mLost = true;
    mLostAnswers = lostAnswers;
}

HRESULT TSoftDevice::TestCooperativeLevel()
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    if (!mLost)
        return D3D_OK;
    if (mLostAnswers > 0) {
        --mLostAnswers;
        return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
}

HRESULT TSoftDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // This refusal does not use up an answer. Only TestCooperativeLevel counts them down, so an
    // application that calls Reset without polling it stays here.
    if (mLost && mLostAnswers > 0)
        return D3DERR_DEVICELOST;
    // A Reset that fails leaves the device waiting for another Reset, as on the platform.
    if (!parameters || mCore->mResetBlockers > 0) {
        mLost = true;
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS resolved;
    // The parameters are resolved before anything is released, so a refused set leaves the old
    // buffers in place.
    HRESULT hr = ResolveParameters(*parameters, mFocusWindow, resolved);
    if (FAILED(hr)) {
        mLost = true;
        return hr;
    }
    ReleaseBindingsLocked();
    hr = CreateSwapChainLocked(resolved);
    if (FAILED(hr)) {
        // This lets go of a back buffer that was made before the depth buffer failed. The device
        // is then without buffers until a later Reset succeeds.
        ReleaseBindingsLocked();
        mLost = true;
        mLostAnswers = 0;
        return hr;
    }
    *parameters = resolved;
    mLost = false;
    mLostAnswers = 0;
    // A Reset also ends an open scene, so the application must call BeginScene again, and an
    // EndScene left over from before fails.
    mInScene = false;
    if (mPool)
        mPool->SetInScene(false);
    return D3D_OK;
}

HRESULT TSoftDevice::Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    if (mLost)
        return D3DERR_DEVICELOST;
    if (!mBackBuffer)
        return D3DERR_INVALIDCALL;
    HWND window = destWindowOverride ? destWindowOverride
                                     : (mParameters.hDeviceWindow ? mParameters.hDeviceWindow : mFocusWindow);
    // A frame that was not recorded was drawn as it came and is presented whole.
    const bool recorded = RecordsFramesLocked();
    // Recorded draws reach the back buffer here, so this must come before the watch and the window
    // read its pixels.
    if (recorded)
        FinishFrameLocked();
    else
        mRowsDrawn = 0;
    // The last argument is false only for a recorded frame that changed no row. The watch runs
    // with the core lock held, so it must not call a device method that takes the lock, or it
    // would deadlock.
    if (mPresentWatch)
        mPresentWatch(mPresentWatchContext, mBackBuffer->Pixels(), mBackBuffer->Width(), mBackBuffer->Height(),
                      mBackBuffer->Pitch(), !recorded || mPresentAll || !mPresentRows.empty());
    // Without a window that can show it, the frame stays in the back buffer for readers. A
    // window that showed the last frame gets only the rows this one changed.
    const uint32_t* pixels = mBackBuffer->Pixels();
    // The surface's pitch counts pixels of 4 bytes: 800 pixels make 3200 bytes.
    const int pitchBytes = mBackBuffer->Pitch() * 4;
    BOOL shown = FALSE;
    // The rows are stored in pairs of first row and row past the last, so the four values 0, 32,
    // 64, 96 are two ranges.
    if (recorded && !mPresentAll && window == mLastPresentWindow)
        shown = PresentChangedRowsToWindow(window, pixels, mBackBuffer->Width(), mBackBuffer->Height(), pitchBytes,
                                           mPresentRows.data(), static_cast<int>(mPresentRows.size() / 2));
    else
        shown = PresentPixelsToWindow(window, pixels, mBackBuffer->Width(), mBackBuffer->Height(), pitchBytes);
    // A window that could not show the frame is forgotten, so the next Present sends it
    // everything. The call still succeeds.
    mLastPresentWindow = shown ? window : nullptr;
    return D3D_OK;
}

HRESULT TSoftDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface9** surface)
{
    if (!surface || swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    *surface = mBackBuffer;
    if (!mBackBuffer)
        return D3DERR_INVALIDCALL;
    // This is a reference the application must release, and until then it blocks a Reset.
    mBackBuffer->AddPublicLocked();
    return D3D_OK;
}

HRESULT TSoftDevice::BeginScene()
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // Scenes do not nest: a second BeginScene fails and leaves the open scene as it is.
    if (mInScene)
        return D3DERR_INVALIDCALL;
    mInScene = true;
    // The scene's draws follow each other: workers stay awake between them.
    if (mPool)
        mPool->SetInScene(true);
    return D3D_OK;
}

HRESULT TSoftDevice::EndScene()
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    if (!mInScene)
        return D3DERR_INVALIDCALL;
    mInScene = false;
    // Outside a scene the workers are no longer asked to stay awake for the next draw.
    if (mPool)
        mPool->SetInScene(false);
    return D3D_OK;
}

} // namespace D3D9Soft
