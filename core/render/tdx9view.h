// TDx9View: the Direct3D 9 view, the engine's only view. A process-wide singleton made during
// application initialisation right after the main window and deleted at the very end of the
// shutdown. The renderer, the display handler and the render targets reach the device through
// it. Main thread only; the device itself is made for multithreaded use, so the loader thread
// fills textures on it.
//
// A device reset keeps the loader thread out for its whole length: the view suspends the loader
// (holding the loader lock) before anything is released and resumes it after the assets'
// device data is back.
#pragma once

#include "core/foundation/tsingleton.h"
#include "core/render/trenderview.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

// The application's part of a device reset, installed by the application shell. Lost runs after
// the assets let go of their device data; reset brings them back and answers false when there
// is nothing to do it, and the view then restores the assets itself.
struct TDeviceResetHooks {
    void (*mLost)() = nullptr;
    bool (*mReset)() = nullptr;
};

class TDx9View : public TRenderView, public TSingleton<TDx9View> {
public:
    // The singleton, made on first call with size 0 x 0 and no device; it installs the loader
    // thread's hooks, which its destructor removes.
    static TDx9View* Instance();

    ~TDx9View() override;

    bool Init() override;
    TTextureData* CreateTextureData() override;
    void Present() override;
    void OnRenderTargetEnded() override { }
    void BeginFrame() override;
    // Resets the device when the size changed and its back buffer has another size; the same
    // size does nothing.
    void SetSize(int32_t width, int32_t height) override;
    bool OnLoaderThreadStart() override { return true; }
    void OnLoaderThreadEnd() override { }
    void Release() override;
    TString LogVertexProcessing() override;

    // The device, null before Init.
    IDirect3DDevice9* GetDevice() const { return mDevice; }
    // The view's device, null while there is no view or no device.
    static IDirect3DDevice9* CurrentDevice()
    {
        const TDx9View* view = Existing();
        return view != nullptr ? view->GetDevice() : nullptr;
    }
    // Puts a device made elsewhere in place of the view's own and takes over its reference;
    // tests wrap the device to record the calls the renderer sends.
    void AdoptDevice(IDirect3DDevice9* device)
    {
        if (mDevice != nullptr)
            mDevice->Release();
        mDevice = device;
    }
    // The window the device presents into (the application's main window), set before Init.
    void SetWindow(HWND window) { mWindow = window; }
    void SetResetHooks(const TDeviceResetHooks& hooks) { mResetHooks = hooks; }

private:
    friend class TSingleton<TDx9View>;
    TDx9View();

    D3DPRESENT_PARAMETERS MakePresentParameters() const;
    // Waits until the device can be reset and resets it with the current size, keeping the
    // loader out and the assets released meanwhile.
    void ResetDevice();
    void SuspendForReset();
    void ResumeAfterReset();

    HWND mWindow = nullptr;
    TDeviceResetHooks mResetHooks;
    IDirect3D9* mDirect3D = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
    bool mLoaderSuspended = false; // this view holds the loader lock
};

} // namespace LF50
