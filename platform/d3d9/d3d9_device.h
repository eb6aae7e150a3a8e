// TSoftDevice: the software Direct3D 9 device. It owns the back buffer and the automatic
// depth buffer, keeps the fixed-function states, draws through the software rasterizer and
// hands finished frames to the window layer.
//
// Thread safety: every method takes the device's one lock (TSoftCore::mLock), so the loader
// thread may create, lock and fill textures while the main thread draws.
#pragma once

#include <array>
#include <memory>

#include "platform/d3d9/d3d9_framerecord.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_resource.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "platform/d3d9/raster_draw.h"

namespace D3D9Soft {

class TSoftSurface;
class TSoftTexture;
class TSurfaceWrite;

// Whether WISP_D3D9_CHECK_WHOLE_FRAME=1 asks devices for the whole-frame check (read once).
bool WholeFrameCheckFromEnvironment();

class TSoftDevice final : public IDirect3DDevice9 {
public:
    // Validates the parameters, makes the device with its buffers and fills in the sizes
    // taken from the window. D3DERR_INVALIDCALL for parameters the device cannot honour.
    static HRESULT Create(HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice9** device);
    // The device of a core with one reference added; D3DERR_INVALIDCALL once it is gone.
    static HRESULT GetDeviceOf(const std::shared_ptr<TSoftCore>& core, IDirect3DDevice9** device);

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                          const POINT* destPoint) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;

    HRESULT WispDrawRunsUP(const void* vertices, UINT vertexCount, UINT stride, const WispD3D9DrawRun* runs,
                           UINT runCount) override;

    // The test hooks' entries (see d3d9_testhooks.h).
    void ForceLost(unsigned lostAnswers);
    void SetDrawThreads(unsigned threads);
    void UseReferencePath(bool on);
    void ShareDrawsOfAnyWork(bool on);
    unsigned SwapChainsMade();
    void SetPresentWatch(WispD3D9PresentWatch watch, void* context);
    void RedrawChangedRowsOnly(bool on);
    unsigned RowsDrawnAtLastPresent();
    void CheckWholeFrame(bool on);

    // A surface is about to be read outside drawing (a lock, a copy): what the frame recorded is
    // drawn first where it is drawn into the surface. Expects the core lock.
    void BeforeReadLocked(TSoftSurface& surface);
    // The only writable access to a surface's pixels (a lock, a copy, a clear, a draw into a
    // target other than the recorded back buffer): what the frame recorded is drawn first where it
    // draws into the surface or samples it, and the surface gets a new stamp. Expects the core lock.
    TSurfaceWrite WriteLocked(TSoftSurface& surface);
    // The back buffer as the frame record draws into it, while recording and at its replay.
    TSurfaceWrite RecordWriteLocked();

private:
    TSoftDevice(std::shared_ptr<TSoftCore> core, HWND focusWindow);
    ~TSoftDevice() override = default;

    // The calls below expect the core lock to be held.
    HRESULT CreateSwapChainLocked(const D3DPRESENT_PARAMETERS& parameters);
    void ReleaseBindingsLocked();
    // threads: 0 from the hardware, 1 the calling thread alone, n the caller and n - 1 workers.
    void MakePoolLocked(unsigned threads);
    void SetDefaultStatesLocked();
    void SetRenderTargetLocked(TSoftSurface* surface);
    RECT TargetRect() const;
    void BuildDrawSetupLocked(bool pretransformed, TDrawSetup& setup);
    // Pixels a draw may touch under a viewport and scissor rectangle (the scissor only while
    // its test is on).
    RECT ClipRectLocked(const D3DVIEWPORT9& viewport, const RECT& scissor) const;
    // Applies a whole-buffer depth clear that no draw has needed yet: its first `rows` rows now,
    // the rest as draws first use them.
    void FlushDepthClearLocked(int rows);
    HRESULT DrawLocked(uint32_t type, uint32_t primitiveCount, const void* vertices, UINT stride, uint32_t first,
                       uint32_t vertexCount, const uint16_t* indices16, const uint32_t* indices32);
    // Whether the first of mRuns (processed into mBatch) sets every pixel of the target without
    // reading it: a frame's background over its clear.
    bool FirstRunReplacesTargetLocked(const TDrawSetup& setup) const;
    // Draws runs in groups: consecutive runs large enough to share among the workers go together.
    void DrawRunsInGroupsLocked(const TDrawSetup& setup, TDrawRun* runs, UINT runCount, const TVertexBatch& batch);

    // The back buffer's frame record (d3d9_device_frame.cpp). Draws and clears of the back buffer
    // are recorded while RecordingLocked; Present draws the bands whose list changed.
    // Whether frames are recorded at all: the switch is on and the swap discards.
    bool RecordsFramesLocked() const;
    bool RecordingLocked() const;
    // The render target that a draw or clear writes: the recorded back buffer while recording,
    // else the target made ready by WriteLocked (and depth, which the record does not hold, made
    // ready when the call touches it).
    TSurfaceWrite TargetWriteLocked(bool recording, bool touchesDepth);
    TFrameCommand& NextCommandLocked();
    // The next command, a draw or a batch of runs, with the setup, processed vertices and texture
    // that both kinds keep.
    TFrameCommand& NextDrawCommandLocked(TFrameCommand::TKind kind, const TDrawSetup& setup, int top, int bottom,
                                         uint32_t vertexCount, TSoftSurface* texture);
    TBandHashes& BandsLocked();
    // The recorded clear of every pixel that the next draw may leave out, or null.
    TFrameCommand* ClearBelowLocked();
    // A recorded draw over rows top .. bottom - 1 that may test or write depth.
    void NoteDepthUseLocked(const TDrawSetup& setup, int top, int bottom);
    // A colour clear; depth is cleared at once.
    void RecordClearLocked(const RECT& rect, D3DCOLOR colour, bool everyPixel);
    // A depth clear made while recording, cleared at once: it goes into the bands' hashes, since
    // the depth it leaves decides the pixels of later draws.
    void RecordDepthClearLocked(const RECT& rect, float z);
    // Before the depth buffer changes outside the record (the depth the last frame's kept rows
    // wait for is drawn first).
    void BeforeDepthChangeLocked();
    // The depth that the draws of the rows the last Present kept would have written: drawn now
    // when needed, else let go (all of it is about to be cleared).
    void DrawKeptDepthLocked(bool needed);
    void RecordDrawLocked(const TDrawSetup& setup, uint32_t type, uint32_t primitiveCount, uint32_t first,
                          uint32_t vertexCount, const uint16_t* indices16, const uint32_t* indices32);
    void RecordRunsLocked(const TDrawSetup& setup, UINT runCount, uint32_t vertexCount);
    // Draws every recorded command at every row now; the rest of the frame is drawn whole.
    void FlushRecordLocked();
    // At Present: draws the changed bands and keeps the frame's hashes for the next.
    void FinishFrameLocked();
    // Forgets the record and the last frame's hashes (a Reset, the device's end).
    void DropRecordLocked();
    void ReleaseCommandsLocked();
    // Draws the recorded commands in rows top .. bottom - 1 into the back buffer, or into pixels
    // (the back buffer's pitch) and depth (the depth buffer's) when given.
    void ReplayLocked(int top, int bottom, uint32_t* pixels = nullptr, float* depth = nullptr);
    // The whole-frame check (d3d9_device_check.cpp): keeps the back buffer (and depth) as the
    // bands' drawing finds it, then draws the whole record over the copy and compares.
    void KeepFrameForCheckLocked();
    void CheckWholeFrameLocked();

    std::shared_ptr<TSoftCore> mCore;
    ULONG mRefs = 1;
    HWND mFocusWindow;
    D3DPRESENT_PARAMETERS mParameters{};

    // Bound resources (device bindings, see TSoftResource).
    TSoftSurface* mBackBuffer = nullptr;
    TSoftSurface* mDepthBuffer = nullptr;
    TSoftSurface* mRenderTarget = nullptr;
    TSoftTexture* mTexture = nullptr;

    bool mInScene = false;
    bool mLost = false;
    unsigned mLostAnswers = 0;
    unsigned mSwapChainsMade = 0;

    std::array<DWORD, 256> mRenderStates{};
    std::array<DWORD, 8> mStageStates{};
    std::array<DWORD, 8> mSamplerStates{};
    D3DMATRIX mWorld{}, mView{}, mProjection{};
    D3DVIEWPORT9 mViewport{};
    RECT mScissor{};
    DWORD mFvf = 0;

    // A clear of the whole depth buffer waits for the first draw that tests depth: 2D frames
    // clear depth every frame and most never use it.
    bool mDepthClearPending = false;
    float mPendingDepth = 1.0f;

    TVertexBatch mBatch;
    std::vector<TDrawRun> mRuns;
    // Workers for large draws; drawing holds the core lock while they run.
    std::unique_ptr<TRasterPool> mPool;
    bool mReferencePath = false;
    bool mShareAnyWork = false;
    WispD3D9PresentWatch mPresentWatch = nullptr;
    void* mPresentWatchContext = nullptr;

    // The frame record: commands (kept from frame to frame), the hash of each band of rows in
    // this frame and in the last one drawn.
    bool mRecordFrames = true;
    std::vector<TFrameCommand> mCommands;
    size_t mCommandCount = 0;
    TBandHashes mBandHashes;
    std::vector<uint64_t> mLastBandHashes;
    bool mLastBandsValid = false; // the back buffer holds what mLastBandHashes describe
    bool mSkipBands = true;       // false once part of this frame was drawn early
    bool mFrameTainted = false;   // the back buffer was written outside drawing this frame
    bool mDepthClearedThisFrame = false; // while recording, the whole depth buffer was cleared
    int mRecordedDepthTests = 0;         // recorded draws that test depth
    std::vector<uint8_t> mBandWritesDepth; // per band of this frame: a recorded draw writes depth there
    // The last frame's commands while the depth of rows it kept waits for them (ranges: first row,
    // row past the last), the pixels their drawing goes into, and the next frame's ranges.
    std::vector<TFrameCommand> mKeptDepthCommands;
    size_t mKeptDepthCount = 0;
    std::vector<int> mKeptDepthRows;
    std::vector<int> mKeptDepthRowsNext;
    std::vector<uint32_t> mKeptDepthPixels;
    std::vector<TDrawRun> mReplayRuns;
    // What the frame changed for Present: every row, or these ranges (first row, row past the last).
    bool mPresentAll = true;
    std::vector<int> mPresentRows;
    HWND mLastPresentWindow = nullptr; // the window that got the last frame whole or in part
    unsigned mRowsDrawn = 0;           // by the last FinishFrameLocked
    unsigned mFramesFinished = 0;      // by FinishFrameLocked, for the check's log
    // The whole-frame check: on, and its scratch copies of the back buffer and the depth buffer.
    bool mCheckWholeFrame = false;
    std::vector<uint32_t> mCheckPixels;
    std::vector<float> mCheckDepth;
};

} // namespace D3D9Soft
