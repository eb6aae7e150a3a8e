// Shared harness of the renderer tests.
#include "tests/support/rendersupport.h"

#include <cstring>

#include "core/render/tdisplaygeometry.h"
#include "core/render/tdx9view.h"
#include "tests/support/devicesupport.h"

using namespace LF50;

namespace WispTest {

namespace {

// Shared by all harnesses: the display geometry source is a plain function without an argument, so
// it can only reach the current geometry through a file-level variable.
TDisplayGeometry gGeometry;

TDisplayGeometry HarnessGeometry()
{
    return gGeometry;
}

} // namespace

// A negative a matches calls with any first argument; otherwise a is compared as a DWORD, so 0 is
// a real value to look for.
int TRecordingDevice::Count(const std::string& name, long a) const
{
    int count = 0;
    for (const TCall& call : mCalls)
        count += call.mName == name && (a < 0 || call.mA == static_cast<DWORD>(a)) ? 1 : 0;
    return count;
}

std::vector<TRecordingDevice::TCall> TRecordingDevice::Of(const std::string& name) const
{
    std::vector<TCall> found;
    for (const TCall& call : mCalls)
        if (call.mName == name)
            found.push_back(call);
    return found;
}

// The wrapper counts its own references, starting at 1, and holds a single one on the inner
// device. That one is given back only when the count reaches 0, before the delete, because mInner
// is gone afterwards.
ULONG TRecordingDevice::Release()
{
    if (--mRefs > 0)
        return mRefs;
    mInner->Release();
    delete this;
    return 0;
}

// The viewport is copied before the call is forwarded, so v must not be null and the call is
// recorded even if the inner device refuses it.
HRESULT TRecordingDevice::SetViewport(const D3DVIEWPORT9* v)
{
    TCall call{"SetViewport"};
    call.mViewport = *v;
    mCalls.push_back(call);
    return mInner->SetViewport(v);
}

HRESULT TRecordingDevice::SetScissorRect(const RECT* r)
{
    TCall call{"SetScissorRect"};
    call.mRect = *r;
    mCalls.push_back(call);
    return mInner->SetScissorRect(r);
}

HRESULT TRecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE t, UINT mi, UINT nv, UINT n, const void* i,
                                                 D3DFORMAT f, const void* v, UINT s)
{
    Record("DrawIndexedPrimitiveUP", t, n);
    const auto* indices = static_cast<const uint16_t*>(i);
    // Takes three 16-bit indices per primitive, whatever t and f say, so callers must draw
    // triangle lists with 16-bit indices: 2 triangles copy 6. Each draw replaces the indices of
    // the one before.
    mLastIndices.assign(indices, indices + n * 3);
    return mInner->DrawIndexedPrimitiveUP(t, mi, nv, n, i, f, v, s);
}

TTestTexture::TTestTexture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels, bool renderTarget)
{
    mData.SetFlags(renderTarget ? TTextureData::kRenderTarget : 0);
    SetLoadState(kAssetLoaded);
    // An early return still leaves the texture marked as loaded; Created() tells whether a device
    // texture exists.
    if (!mData.Create(w, h, false) || renderTarget || pixels.empty())
        return;
    D3DLOCKED_RECT locked{};
    if (mData.GetTexture()->LockRect(0, &locked, nullptr, 0) != D3D_OK)
        return;
    // Rows are copied one by one because the locked pitch may be wider than w * 4 bytes. With w =
    // 3, row 2 is 12 bytes read from pixel 6 on, so pixels must hold w * h values.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    pixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    mData.GetTexture()->UnlockRect(0);
}

TTestAtlasEntry::TTestAtlasEntry(std::shared_ptr<TTestTexture> page, float u, float v, float w, float h)
    : mPage(std::move(page)), mRect{u, v, w, h}
{
    SetLoadState(kAssetLoaded);
}

bool TTestAtlasEntry::GetSubRect(float rect[4], bool* rotated)
{
    std::memcpy(rect, mRect, sizeof(mRect));
    if (rotated != nullptr)
        *rotated = false;
    return true;
}

TRenderHarness::TRenderHarness(int32_t w, int32_t h, bool record) : mWidth(w), mHeight(h)
{
    gGeometry = {w, h, 0, 0};
    SetDisplayGeometrySource(&HarnessGeometry);
    TDx9View* view = TDx9View::Instance();
    view->SetSize(w, h);
    view->Init();
    if (record) {
        IDirect3DDevice9* inner = view->GetDevice();
        // The recorder releases the inner device when it goes, so it needs a reference of its own.
        inner->AddRef();
        mRecorder = new TRecordingDevice(inner);
        view->AdoptDevice(mRecorder);
    }
    // Fetched after the recorder is in place, so that the setup below already runs against the
    // wrapped device.
    TRenderer* renderer = TRenderer::Instance();
    renderer->SetOption("initcache", "1");
    renderer->SetOption("width", TString::Format("%d", w));
    renderer->SetOption("height", TString::Format("%d", h));
    renderer->SetViewport(TRect(0, 0, w, h));
    renderer->SetClipRect(TRect(0, 0, w, h));
}

TRenderHarness::~TRenderHarness()
{
    // Torn down in reverse order: the renderer goes before the view whose device it uses, and the
    // geometry source last.
    TRenderer::Destroy();
    TDx9View::Destroy();
    SetDisplayGeometrySource(nullptr);
}

void TRenderHarness::SetGeometry(const TDisplayGeometry& geometry)
{
    gGeometry = geometry;
}

IDirect3DDevice9* TRenderHarness::Device() const
{
    return TDx9View::CurrentDevice();
}

std::vector<uint32_t> TRenderHarness::ReadTarget() const
{
    IDirect3DDevice9* device = Device();
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    std::vector<uint32_t> pixels;
    if (device->GetRenderTarget(0, &target) != D3D_OK)
        return pixels;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // The target is copied to a system memory surface of the same size, which can be read. If any
    // step fails the result is empty, and Pixel then throws from at().
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                            nullptr) == D3D_OK &&
        device->GetRenderTargetData(target, copy) == D3D_OK)
        pixels = ReadSurface(copy);
    if (copy != nullptr)
        copy->Release();
    // GetRenderTarget added a reference, which has to be given back on this path.
    target->Release();
    return pixels;
}

std::vector<TVertex2d> Quad2d(float x0, float y0, float x1, float y1, uint32_t colour)
{
    const TColor32 c(colour);
    // Corners go round from (x0, y0) as a fan needs: Quad2d(2, 3, 10, 7, c) gives (2, 3), (10, 3),
    // (10, 7), (2, 7).
    return {{x0, y0, 0.1f, c, 0, 0}, {x1, y0, 0.1f, c, 1, 0}, {x1, y1, 0.1f, c, 1, 1}, {x0, y1, 0.1f, c, 0, 1}};
}

} // namespace WispTest
