// Render-target switching on the device.
#include "core/render/tdx9rendertarget.h"

#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

// Redirects drawing from the back buffer into level 0 of a texture and back again. A successful
// Begin holds references on the texture's surface and on the previously bound target, opens a
// scene and records the texture's size. End closes that scene, rebinds the saved surface and drops
// both references. A non-null mTarget marks a target as active, and the size getters and both
// switching methods decide by it.
TDx9RenderTarget::~TDx9RenderTarget()
{
    End();
}

int32_t TDx9RenderTarget::GetWidth() const
{
    int32_t width = mWidth, height = mHeight;
    if (!IsActive()) {
        // With no view to ask, the answer stays 0.
        width = 0;
        if (const TDx9View* view = TDx9View::Existing())
            view->GetSize(width, height);
    }
    return width;
}

int32_t TDx9RenderTarget::GetHeight() const
{
    int32_t width = mWidth, height = mHeight;
    if (!IsActive()) {
        height = 0;
        if (const TDx9View* view = TDx9View::Existing())
            view->GetSize(width, height);
    }
    return height;
}

void TDx9RenderTarget::ReleaseSurfaces()
{
    if (mTarget != nullptr)
        mTarget->Release();
    if (mSavedBackBuffer != nullptr)
        mSavedBackBuffer->Release();
    mTarget = nullptr;
    mSavedBackBuffer = nullptr;
}

bool TDx9RenderTarget::Begin(const std::shared_ptr<TTexture>& texture)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (IsActive() || texture == nullptr || device == nullptr)
        return false;
    auto* data = dynamic_cast<TDx9TextureData*>(texture->GetTextureData());
    if (data == nullptr || data->GetTexture() == nullptr)
        return false;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(data->GetTexture()->GetSurfaceLevel(0, &target)))
        return false;
    // Stored before the device is switched, so that ReleaseSurfaces can drop this reference on
    // both failure paths below.
    mTarget = target;
    if (FAILED(device->GetRenderTarget(0, &mSavedBackBuffer)))
        mSavedBackBuffer = nullptr;
    if (FAILED(device->SetRenderTarget(0, mTarget))) {
        ReleaseSurfaces();
        return false;
    }
    if (FAILED(device->BeginScene())) {
        device->SetRenderTarget(0, mSavedBackBuffer);
        ReleaseSurfaces();
        return false;
    }
    mWidth = data->GetWidth();
    mHeight = data->GetHeight();
    return true;
}

void TDx9RenderTarget::End()
{
    if (!IsActive())
        return;
    if (IDirect3DDevice9* device = TDx9View::CurrentDevice()) {
        device->EndScene();
        device->SetRenderTarget(0, mSavedBackBuffer);
    }
    // Runs even when the device is gone, so the references are dropped and IsActive is already
    // false when the view is told.
    ReleaseSurfaces();
    mWidth = 0;
    mHeight = 0;
    if (TDx9View* view = TDx9View::Existing())
        view->OnRenderTargetEnded();
}

} // namespace LF50
