// Direct3D 9 texture device data.
#include "core/render/ttexturedata.h"

#include "core/render/tdx9view.h"

namespace LF50 {

TDx9TextureData::~TDx9TextureData()
{
    ReleaseTexture();
}

void TDx9TextureData::ReleaseTexture()
{
    if (mTexture != nullptr) {
        mTexture->Release();
        mTexture = nullptr;
    }
}

bool TDx9TextureData::Create(int32_t width, int32_t height)
{
    ReleaseTexture();
    mWidth = mSurfaceWidth = width;
    mHeight = mSurfaceHeight = height;
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr || width <= 0 || height <= 0)
        return false;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (IsRenderTarget()) {
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    } else if ((mFlags & kDynamic) != 0) {
        usage = D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    if (FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, usage, D3DFMT_A8R8G8B8,
                                     pool, &mTexture, nullptr))) {
        mTexture = nullptr;
        return false;
    }
    return true;
}

} // namespace LF50
