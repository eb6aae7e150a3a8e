// The software device's frame record: the back buffer's clears and draws wait for Present, which
// draws only the bands of rows whose list of commands differs from the last frame's. A scene that
// is mostly still (a backdrop under drifting clouds) then costs its changing rows.
#include <algorithm>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/raster_fastpath.h"
#include "platform/d3d9/raster_fill.h"

namespace D3D9Soft {

namespace {

// Lets go of the textures that the first count commands bound.
void ReleaseCommands(std::vector<TFrameCommand>& commands, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        TFrameCommand& c = commands[i];
        if (c.texture) {
            TSoftSurface* texture = c.texture;
            c.texture = nullptr;
            texture->AddRecordedUse(-1);
            // May delete the texture: the application let it go while the frame still drew it.
            texture->Owner().UnbindLocked();
        }
    }
}

// A frame that records this many commands without a Present draws them and goes on recording.
constexpr size_t kMaxRecordedCommands = 8192;

void CopyBatch(const TVertexBatch& from, uint32_t count, TVertexBatch& to)
{
    to.Resize(count);
    std::copy_n(from.clip.begin(), count, to.clip.begin());
    std::copy_n(from.screen.begin(), count, to.screen.begin());
    std::copy_n(from.outCodes.begin(), count, to.outCodes.begin());
}

void Narrow(TRasterTarget& target, int top, int bottom)
{
    target.clipTop = std::max(target.clipTop, top);
    target.clipBottom = std::min(target.clipBottom, bottom);
}

void NarrowRun(TDrawRun& run, int top, int bottom)
{
    run.clipTop = std::max(run.clipTop, top);
    run.clipBottom = std::min(run.clipBottom, bottom);
}

// Points a recorded draw at the pixels it draws into now, and at other depth of the same layout
// when given (the whole-frame check's).
void RetargetForReplay(TRasterTarget& target, uint32_t* pixels, float* depth)
{
    target.pixels = pixels;
    if (target.depth && depth)
        target.depth = depth;
}

} // namespace

void TSoftDevice::RedrawChangedRowsOnly(bool on)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    FlushRecordLocked();
    mRecordFrames = on;
    mLastBandsValid = false;
}

unsigned TSoftDevice::RowsDrawnAtLastPresent()
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    return mRowsDrawn;
}

bool TSoftDevice::RecordsFramesLocked() const
{
    // Only a frame that swaps by discarding must draw every pixel it shows: a copying swap may
    // build on the last frame's pixels.
    return mRecordFrames && mParameters.SwapEffect == D3DSWAPEFFECT_DISCARD;
}

bool TSoftDevice::RecordingLocked() const
{
    return RecordsFramesLocked() && mRenderTarget != nullptr && mRenderTarget == mBackBuffer;
}

void TSoftDevice::BeforeReadLocked(TSoftSurface& surface)
{
    if (&surface == mBackBuffer)
        FlushRecordLocked();
}

TSurfaceWrite TSoftDevice::WriteLocked(TSoftSurface& surface)
{
    if (&surface == mBackBuffer) {
        FlushRecordLocked();
        if (RecordsFramesLocked())
            mFrameTainted = true;
    } else if (surface.RecordedUses() > 0) {
        DrawKeptDepthLocked(true);
        FlushRecordLocked();
    }
    return TSurfaceWrite(surface);
}

TSurfaceWrite TSoftDevice::RecordWriteLocked()
{
    return TSurfaceWrite(*mBackBuffer);
}

void TSoftDevice::BeforeDepthChangeLocked()
{
    DrawKeptDepthLocked(true);
    // Depth is not recorded: recorded draws that test it must meet it as it was when they were made.
    if (mRecordedDepthTests > 0)
        FlushRecordLocked();
}

TSurfaceWrite TSoftDevice::TargetWriteLocked(bool recording, bool touchesDepth)
{
    if (recording)
        return RecordWriteLocked();
    if (touchesDepth)
        BeforeDepthChangeLocked();
    return WriteLocked(*mRenderTarget);
}

TFrameCommand& TSoftDevice::NextCommandLocked()
{
    if (mCommandCount >= kMaxRecordedCommands)
        FlushRecordLocked();
    // A whole-target clear made while recording was off waits in the pixels.
    if (mCommandCount == 0 && mBackBuffer->HasPendingFill())
        mBackBuffer->Pixels();
    if (mCommandCount == mCommands.size())
        mCommands.emplace_back();
    TFrameCommand& command = mCommands[mCommandCount++];
    command.dropped = false;
    command.texture = nullptr;
    return command;
}

void TSoftDevice::NoteDepthUseLocked(const TDrawSetup& setup, int top, int bottom)
{
    if (!setup.pixel.depthTest)
        return;
    ++mRecordedDepthTests;
    // Depth left from the last frame decides this draw's pixels: a band the list did not change
    // may hold other depth than a frame drawn whole would, so this frame is drawn whole, over the
    // depth that the last frame's kept rows wait for.
    if (!mDepthClearedThisFrame) {
        mSkipBands = false;
        DrawKeptDepthLocked(true);
    }
    if (setup.pixel.depthWrite) {
        BandsLocked();
        const int last = std::min(static_cast<int>(mBandWritesDepth.size()), (bottom + kRecordBandRows - 1) / kRecordBandRows);
        for (int band = std::max(top, 0) / kRecordBandRows; band < last; ++band)
            mBandWritesDepth[static_cast<size_t>(band)] = 1;
    }
}

TBandHashes& TSoftDevice::BandsLocked()
{
    const size_t bands = static_cast<size_t>((mBackBuffer->Height() + kRecordBandRows - 1) / kRecordBandRows);
    if (mBandHashes.bands.size() != bands)
        mBandHashes.bands.assign(bands, 0);
    if (mBandWritesDepth.size() != bands)
        mBandWritesDepth.assign(bands, 0);
    return mBandHashes;
}

void TSoftDevice::RecordDepthClearLocked(const RECT& rect, float z)
{
    if (rect.left < rect.right && rect.top < rect.bottom)
        BandsLocked().Add(HashDepthClear(rect, z), rect.top, rect.bottom);
}

void TSoftDevice::DrawKeptDepthLocked(bool needed)
{
    if (mKeptDepthCount == 0)
        return;
    if (needed) {
        // The last frame's draws go again over the rows it kept, into scratch pixels: only the
        // depth they write is wanted.
        mKeptDepthPixels.resize(static_cast<size_t>(mBackBuffer->Pitch()) * static_cast<size_t>(mBackBuffer->Height()));
        std::swap(mCommands, mKeptDepthCommands);
        std::swap(mCommandCount, mKeptDepthCount);
        for (size_t i = 0; i + 1 < mKeptDepthRows.size(); i += 2)
            ReplayLocked(mKeptDepthRows[i], mKeptDepthRows[i + 1], mKeptDepthPixels.data());
        std::swap(mCommands, mKeptDepthCommands);
        std::swap(mCommandCount, mKeptDepthCount);
    }
    ReleaseCommands(mKeptDepthCommands, mKeptDepthCount);
    mKeptDepthCount = 0;
    mKeptDepthRows.clear();
}

TFrameCommand* TSoftDevice::ClearBelowLocked()
{
    if (mCommandCount == 0)
        return nullptr;
    TFrameCommand& last = mCommands[mCommandCount - 1];
    return last.kind == TFrameCommand::TKind::kClear && last.everyPixel && !last.dropped ? &last : nullptr;
}

TFrameCommand& TSoftDevice::NextDrawCommandLocked(TFrameCommand::TKind kind, const TDrawSetup& setup, int top,
                                                  int bottom, uint32_t vertexCount, TSoftSurface* texture)
{
    TFrameCommand& c = NextCommandLocked();
    c.kind = kind;
    c.top = top;
    c.bottom = bottom;
    c.setup = setup;
    // The replay asks for the back buffer's pixels and chooses the workers.
    c.setup.target.pixels = nullptr;
    c.setup.pool = nullptr;
    c.vertexCount = vertexCount;
    CopyBatch(mBatch, vertexCount, c.batch);
    c.indices16.clear();
    c.indices32.clear();
    c.runs.clear();
    if (texture) {
        texture->Owner().BindLocked();
        texture->AddRecordedUse(1);
        c.texture = texture;
    }
    return c;
}

void TSoftDevice::RecordClearLocked(const RECT& rect, D3DCOLOR colour, bool everyPixel)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    BandsLocked().Add(HashClear(rect, colour), rect.top, rect.bottom);
    TFrameCommand& c = NextCommandLocked();
    c.kind = TFrameCommand::TKind::kClear;
    c.top = rect.top;
    c.bottom = rect.bottom;
    c.rect = rect;
    c.colour = colour;
    c.everyPixel = everyPixel;
}

void TSoftDevice::RecordDrawLocked(const TDrawSetup& setup, uint32_t type, uint32_t primitiveCount, uint32_t first,
                                   uint32_t vertexCount, const uint16_t* indices16, const uint32_t* indices32)
{
    int top = 0, bottom = 0;
    RowsOfVertices(setup.target, mBatch, 0, vertexCount, top, bottom);
    if (top >= bottom)
        return;
    TSoftSurface* texture = setup.pixel.textured ? &mTexture->Level() : nullptr;
    const uint32_t indexCount = indices16 || indices32 ? static_cast<uint32_t>(VerticesForPrimitives(type, primitiveCount)) : 0;
    TBandHashes& bands = BandsLocked();
    bands.Add(HashState(setup, texture ? texture->Stamp() : 0, type), top, bottom);
    bands.AddPrimitives(setup.target, type, primitiveCount, mBatch, indices16, indices32, first, 0);
    // A whole-target clear just before is left out when this draw's first rectangle replaces every
    // pixel: the frame's clear under its opaque background.
    if (TFrameCommand* clear = ClearBelowLocked()) {
        bool opaqueDiffuse = false;
        if (FirstStepCoversTarget(setup, type, primitiveCount, mBatch, indices16, indices32, first, opaqueDiffuse) &&
            ReplacesDestination(setup.pixel, opaqueDiffuse))
            clear->dropped = true;
    }
    NoteDepthUseLocked(setup, top, bottom);
    TFrameCommand& c = NextDrawCommandLocked(TFrameCommand::TKind::kDraw, setup, top, bottom, vertexCount, texture);
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.baseIndex = first;
    c.indices16.assign(indices16, indices16 ? indices16 + indexCount : indices16);
    c.indices32.assign(indices32, indices32 ? indices32 + indexCount : indices32);
}

void TSoftDevice::RecordRunsLocked(const TDrawSetup& setup, UINT runCount, uint32_t vertexCount)
{
    int top = setup.target.height, bottom = 0;
    for (UINT r = 0; r < runCount; ++r) {
        const TDrawRun& run = mRuns[r];
        const TRasterTarget clip = ClippedToRun(setup.target, run);
        if (clip.clipLeft >= clip.clipRight || clip.clipTop >= clip.clipBottom)
            continue;
        int runTop = 0, runBottom = 0;
        RowsOfVertices(clip, mBatch, run.first, 3 * run.primitiveCount, runTop, runBottom);
        if (runTop < runBottom) {
            top = std::min(top, runTop);
            bottom = std::max(bottom, runBottom);
        }
    }
    if (top >= bottom)
        return;
    TSoftSurface* texture = setup.pixel.textured ? &mTexture->Level() : nullptr;
    TBandHashes& bands = BandsLocked();
    bands.Add(HashState(setup, texture ? texture->Stamp() : 0, kTriangleList), top, bottom);
    for (UINT r = 0; r < runCount; ++r) {
        const TDrawRun& run = mRuns[r];
        if (run.clipLeft >= run.clipRight || run.clipTop >= run.clipBottom)
            continue;
        const TRasterTarget clip = ClippedToRun(setup.target, run);
        bands.Add(HashRun(run), run.clipTop, run.clipBottom);
        bands.AddPrimitives(clip, kTriangleList, run.primitiveCount, mBatch, nullptr, nullptr, 0, run.first);
    }
    NoteDepthUseLocked(setup, top, bottom);
    if (TFrameCommand* clear = ClearBelowLocked(); clear && FirstRunReplacesTargetLocked(setup))
        clear->dropped = true;
    TFrameCommand& c = NextDrawCommandLocked(TFrameCommand::TKind::kRuns, setup, top, bottom, vertexCount, texture);
    c.runs.assign(mRuns.begin(), mRuns.begin() + runCount);
}

void TSoftDevice::ReplayLocked(int top, int bottom, uint32_t* pixels, float* depth)
{
    // Through the one writable way to the back buffer's pixels, asked for now: a pointer kept from
    // the recording would write wherever the pixels were then.
    uint32_t* const into = pixels ? pixels : RecordWriteLocked().Pixels();
    for (size_t i = 0; i < mCommandCount; ++i) {
        TFrameCommand& c = mCommands[i];
        const int from = std::max(top, c.top), to = std::min(bottom, c.bottom);
        if (from >= to)
            continue;
        switch (c.kind) {
        case TFrameCommand::TKind::kClear: {
            const LONG y0 = std::max<LONG>(c.rect.top, from), y1 = std::min<LONG>(c.rect.bottom, to);
            if (!c.dropped)
                FillRect(into, static_cast<size_t>(mBackBuffer->Pitch()), c.rect.left, y0, c.rect.right, y1, c.colour);
            break;
        }
        case TFrameCommand::TKind::kDraw: {
            TDrawSetup setup = c.setup;
            Narrow(setup.target, from, to);
            if (setup.target.clipTop >= setup.target.clipBottom)
                break;
            RetargetForReplay(setup.target, into, depth);
            if (setup.pixel.depthTest)
                FlushDepthClearLocked(setup.target.height);
            if (mPool && IsLargeDraw(setup, c.batch, c.vertexCount))
                setup.pool = mPool.get();
            DrawPrimitives(setup, c.type, c.primitiveCount, c.batch, c.indices16.empty() ? nullptr : c.indices16.data(),
                           c.indices32.empty() ? nullptr : c.indices32.data(), c.baseIndex);
            break;
        }
        case TFrameCommand::TKind::kRuns: {
            TDrawSetup setup = c.setup;
            Narrow(setup.target, from, to);
            RetargetForReplay(setup.target, into, depth);
            if (setup.pixel.depthTest)
                FlushDepthClearLocked(setup.target.height);
            mReplayRuns.assign(c.runs.begin(), c.runs.end());
            for (TDrawRun& run : mReplayRuns)
                NarrowRun(run, from, to);
            DrawRunsInGroupsLocked(setup, mReplayRuns.data(), static_cast<UINT>(mReplayRuns.size()), c.batch);
            break;
        }
        }
    }
}

void TSoftDevice::ReleaseCommandsLocked()
{
    const size_t count = mCommandCount;
    mCommandCount = 0;
    mRecordedDepthTests = 0;
    ReleaseCommands(mCommands, count);
}

void TSoftDevice::FlushRecordLocked()
{
    if (mCommandCount == 0)
        return;
    if (mBackBuffer) {
        if (mPool)
            mPool->SetInScene(true);
        ReplayLocked(0, mBackBuffer->Height());
        if (mPool)
            mPool->SetInScene(mInScene);
    }
    ReleaseCommandsLocked();
    mSkipBands = false;
}

void TSoftDevice::FinishFrameLocked()
{
    const int height = mBackBuffer->Height();
    const size_t bands = static_cast<size_t>((height + kRecordBandRows - 1) / kRecordBandRows);
    if (mBandHashes.bands.size() != bands)
        mBandHashes.bands.assign(bands, 0);
    const std::vector<uint64_t>& now = mBandHashes.bands;
    const bool whole = !mLastBandsValid || !mSkipBands || mLastBandHashes.size() != bands;
    mPresentAll = whole || mFrameTainted;
    mPresentRows.clear();
    mRowsDrawn = 0;
    ++mFramesFinished;
    std::vector<int>& keptDepth = mKeptDepthRowsNext;
    keptDepth.clear();
    if (mCommandCount > 0) {
        const bool check = mCheckWholeFrame && !whole;
        if (check)
            KeepFrameForCheckLocked();
        if (mPool)
            mPool->SetInScene(true);
        for (size_t band = 0; band < bands;) {
            if (!whole && now[band] == mLastBandHashes[band]) {
                // A kept band keeps its pixels, not the depth its draws write (the frame's depth
                // clear reached its rows when they were recorded): that depth is drawn when
                // something needs it.
                if (band < mBandWritesDepth.size() && mBandWritesDepth[band]) {
                    const int top = static_cast<int>(band) * kRecordBandRows;
                    if (!keptDepth.empty() && keptDepth.back() == top)
                        keptDepth.back() = std::min(height, top + kRecordBandRows);
                    else
                        keptDepth.insert(keptDepth.end(), {top, std::min(height, top + kRecordBandRows)});
                }
                ++band;
                continue;
            }
            size_t end = band + 1;
            while (end < bands && (whole || now[end] != mLastBandHashes[end]))
                ++end;
            const int top = static_cast<int>(band) * kRecordBandRows;
            const int bottom = std::min(height, static_cast<int>(end) * kRecordBandRows);
            ReplayLocked(top, bottom);
            mRowsDrawn += static_cast<unsigned>(bottom - top);
            mPresentRows.push_back(top);
            mPresentRows.push_back(bottom);
            band = end;
        }
        if (check)
            CheckWholeFrameLocked();
        if (mPool)
            mPool->SetInScene(mInScene);
        if (keptDepth.empty()) {
            ReleaseCommandsLocked();
        } else {
            // The commands wait for the depth of the kept rows to be needed or cleared. None of
            // the last frame's wait still: this frame's depth draws cleared or drew theirs.
            DrawKeptDepthLocked(false);
            std::swap(mCommands, mKeptDepthCommands);
            mKeptDepthCount = mCommandCount;
            mKeptDepthRows.swap(keptDepth);
            mCommandCount = 0;
            mRecordedDepthTests = 0;
        }
    }
    mBandWritesDepth.assign(bands, 0);
    mLastBandHashes.swap(mBandHashes.bands);
    mBandHashes.bands.assign(bands, 0);
    mLastBandsValid = !mFrameTainted;
    mSkipBands = true;
    mFrameTainted = false;
    mDepthClearedThisFrame = false;
}

void TSoftDevice::DropRecordLocked()
{
    ReleaseCommandsLocked();
    DrawKeptDepthLocked(false);
    mBandHashes.bands.clear();
    mLastBandHashes.clear();
    mLastBandsValid = false;
    mSkipBands = true;
    mFrameTainted = false;
    mDepthClearedThisFrame = false;
}

} // namespace D3D9Soft
