// Shared harness of the renderer tests: a headless view with a small back buffer and the
// renderer on it, a device wrapper that records the calls the renderer sends, and textures
// made straight on the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/render/tdisplaygeometry.h"
#include "core/render/tproxytexture.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "platform/d3d9/d3d9.h"

namespace WispTest {

// Forwards every call to the wrapped device and records the state changes and draws.
class TRecordingDevice final : public IDirect3DDevice9 {
public:
    struct TCall {
        std::string mName;
        DWORD mA = 0;
        DWORD mB = 0;
        RECT mRect{};
        D3DVIEWPORT9 mViewport{};
    };

    // Takes over one reference of the wrapped device.
    explicit TRecordingDevice(IDirect3DDevice9* inner) : mInner(inner) { }

    IDirect3DDevice9* Inner() const { return mInner; }
    const std::vector<TCall>& Calls() const { return mCalls; }
    void ClearCalls() { mCalls.clear(); }
    // Calls of that name (and first argument, when given).
    int Count(const std::string& name, long a = -1) const;
    std::vector<TCall> Of(const std::string& name) const;

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override { return mInner->TestCooperativeLevel(); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override { return mInner->Reset(p); }
    HRESULT Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r) override
    {
        return mInner->Present(s, d, w, r);
    }
    HRESULT GetBackBuffer(UINT c, UINT b, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** s) override
    {
        return mInner->GetBackBuffer(c, b, t, s);
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture9** t,
                          HANDLE* s) override
    {
        return mInner->CreateTexture(w, h, l, u, f, p, t, s);
    }
    HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, IDirect3DSurface9** s,
                                        HANDLE* sh) override
    {
        return mInner->CreateOffscreenPlainSurface(w, h, f, p, s, sh);
    }
    HRESULT UpdateSurface(IDirect3DSurface9* s, const RECT* r, IDirect3DSurface9* d, const POINT* p) override
    {
        return mInner->UpdateSurface(s, r, d, p);
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* t, IDirect3DSurface9* d) override
    {
        return mInner->GetRenderTargetData(t, d);
    }
    HRESULT SetRenderTarget(DWORD i, IDirect3DSurface9* s) override
    {
        Record("SetRenderTarget", i, s != nullptr);
        return mInner->SetRenderTarget(i, s);
    }
    HRESULT GetRenderTarget(DWORD i, IDirect3DSurface9** s) override { return mInner->GetRenderTarget(i, s); }
    HRESULT BeginScene() override { return mInner->BeginScene(); }
    HRESULT EndScene() override { return mInner->EndScene(); }
    HRESULT Clear(DWORD c, const D3DRECT* r, DWORD f, D3DCOLOR col, float z, DWORD s) override
    {
        Record("Clear", f, col);
        return mInner->Clear(c, r, f, col, z, s);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override
    {
        Record("SetTransform", s);
        return mInner->SetTransform(s, m);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override { return mInner->GetTransform(s, m); }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override;
    HRESULT GetViewport(D3DVIEWPORT9* v) override { return mInner->GetViewport(v); }
    HRESULT SetScissorRect(const RECT* r) override;
    HRESULT GetScissorRect(RECT* r) override { return mInner->GetScissorRect(r); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override
    {
        Record("SetRenderState", s, v);
        return mInner->SetRenderState(s, v);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override { return mInner->GetRenderState(s, v); }
    HRESULT SetTexture(DWORD st, IDirect3DBaseTexture9* t) override
    {
        Record("SetTexture", st, t != nullptr);
        return mInner->SetTexture(st, t);
    }
    HRESULT SetTextureStageState(DWORD st, D3DTEXTURESTAGESTATETYPE t, DWORD v) override
    {
        return mInner->SetTextureStageState(st, t, v);
    }
    HRESULT SetSamplerState(DWORD s, D3DSAMPLERSTATETYPE t, DWORD v) override
    {
        Record("SetSamplerState", t, v);
        return mInner->SetSamplerState(s, t, v);
    }
    HRESULT SetFVF(DWORD f) override { return mInner->SetFVF(f); }
    HRESULT GetFVF(DWORD* f) override { return mInner->GetFVF(f); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE t, UINT n, const void* v, UINT s) override
    {
        Record("DrawPrimitiveUP", t, n);
        return mInner->DrawPrimitiveUP(t, n, v, s);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE t, UINT mi, UINT nv, UINT n, const void* i, D3DFORMAT f,
                                   const void* v, UINT s) override;
    // Recorded with the number of runs and of all their triangles.
    HRESULT WispDrawRunsUP(const void* v, UINT nv, UINT s, const WispD3D9DrawRun* runs, UINT n) override
    {
        UINT triangles = 0;
        for (UINT i = 0; i < n; ++i)
            triangles += runs[i].primitiveCount;
        Record("WispDrawRunsUP", n, triangles);
        return mInner->WispDrawRunsUP(v, nv, s, runs, n);
    }

private:
    void Record(const char* name, DWORD a = 0, DWORD b = 0) { mCalls.push_back({name, a, b, {}, {}}); }

    IDirect3DDevice9* mInner;
    ULONG mRefs = 1;
    std::vector<TCall> mCalls;

public:
    // The indices of the last indexed draw.
    std::vector<uint16_t> mLastIndices;
};

// A texture whose pixels live in a device texture made at once (loaded, no atlas).
class TTestTexture : public LF50::TTexture {
public:
    // A w x h texture holding the pixels (rows top to bottom); renderTarget makes it a render
    // target (its pixels then stay as the device leaves them).
    TTestTexture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels, bool renderTarget = false);

    int32_t GetWidth() override { return mData.GetWidth(); }
    int32_t GetHeight() override { return mData.GetHeight(); }
    bool IsSlowLoad() override { return false; }
    bool IsRenderTarget() override { return mData.IsRenderTarget(); }
    bool GetSubRect(float[4], bool*) override { return false; }
    LF50::TTextureData* GetTextureData() override { return &mData; }
    bool Created() const { return mData.GetTexture() != nullptr; }

private:
    LF50::TDx9TextureData mData;
};

// An atlas entry covering rect (u, v, width, height) of its page.
class TTestAtlasEntry : public LF50::TProxyTexture {
public:
    TTestAtlasEntry(std::shared_ptr<TTestTexture> page, float u, float v, float w, float h);

    int32_t GetWidth() override { return 1; }
    int32_t GetHeight() override { return 1; }
    bool IsSlowLoad() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSubRect(float rect[4], bool* rotated) override;
    LF50::TTextureData* GetTextureData() override { return mPage->GetTextureData(); }
    std::shared_ptr<LF50::TTexture> GetPage() override { return mPage; }

private:
    std::shared_ptr<TTestTexture> mPage;
    float mRect[4];
};

// A view with a w x h back buffer whose design area is the same size, and the renderer on it
// with its cache allocated, the viewport and clip rectangle covering the screen. With
// record, the view's device is wrapped in a TRecordingDevice.
class TRenderHarness {
public:
    TRenderHarness(int32_t w = 64, int32_t h = 48, bool record = false);
    ~TRenderHarness();
    TRenderHarness(const TRenderHarness&) = delete;
    TRenderHarness& operator=(const TRenderHarness&) = delete;

    // Where the design area lies on the back buffer from now on.
    static void SetGeometry(const LF50::TDisplayGeometry& geometry);
    LF50::TRenderer& Renderer() const { return *LF50::TRenderer::Existing(); }
    IDirect3DDevice9* Device() const;
    TRecordingDevice* Recorder() const { return mRecorder; }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }

    // Pixels of the device's current render target.
    std::vector<uint32_t> ReadTarget() const;
    uint32_t Pixel(int x, int y) const { return ReadTarget().at(static_cast<size_t>(y) * mWidth + x); }

private:
    int32_t mWidth;
    int32_t mHeight;
    TRecordingDevice* mRecorder = nullptr;
};

// A coloured quad (4-vertex fan, format 2) from (x0, y0) to (x1, y1), texture 0..1.
std::vector<LF50::TVertex2d> Quad2d(float x0, float y0, float x1, float y1, uint32_t colour);

} // namespace WispTest
