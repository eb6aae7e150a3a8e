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

#include "core/render/trenderview.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

class TDx9View : public TRenderView {
public:
    // The singleton, made on first call with size 0 x 0 and no device.
    static TDx9View* Instance();
    // The singleton, null when none exists (never makes one).
    static TDx9View* Existing();
    // Deletes the singleton and clears it.
    static void Destroy();

    ~TDx9View() override;

    bool Init() override;
    TTextureData* CreateTextureData() override;
    void Present() override;
    void OnRenderTargetEnded() override {}
    void BeginFrame() override;
    // Resets the device when the size changed; the same size does nothing.
    void SetSize(int32_t width, int32_t height) override;
    bool OnLoaderThreadStart() override { return true; }
    void OnLoaderThreadEnd() override {}
    void Release() override;
    TString LogVertexProcessing() override;

    // The device, null before Init.
    IDirect3DDevice9* GetDevice() const { return mDevice; }

private:
    TDx9View();

    D3DPRESENT_PARAMETERS MakePresentParameters() const;
    // Waits until the device can be reset and resets it with the current size, keeping the
    // loader out and the assets released meanwhile.
    void ResetDevice();
    void SuspendForReset();
    void ResumeAfterReset();

    IDirect3D9* mDirect3D = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
    bool mLoaderSuspended = false; // this view holds the loader lock
};

} // namespace LF50
