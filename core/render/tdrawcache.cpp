// The draw cache's batching.
#include "core/render/tdrawcache.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/foundation/tlog.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturetracker.h"

namespace LF50 {

// Gathers the triangles of many draws in one buffer and sends them to the Direct3D 9 device in few
// calls. Add and AddIndexed append while format, mode and room allow; what cannot be batched goes
// through DrawNow, which flushes first to keep the drawing order. A plain batch may span several
// geometry states, noted as runs, while an indexed one keeps a single run. Texture coordinates are
// remapped on append but drawn at Flush, so the bound texture must stay the same from the first
// append until then.
TDrawCache::TDrawCache(TDx9RendererImpl& impl) : mImpl(&impl)
{
}

void TDrawCache::InitBuffer()
{
    if (mVertexCapacity >= kVertexBufferBytes)
        return;
    mVertexBuffer.assign(kVertexBufferBytes, 0);
    mVertexCapacity = kVertexBufferBytes;
    // The batch only wraps a pointer into the buffer, so it has to be rebuilt once the buffer has
    // its storage.
    mBatch = TVertexArray(mBatch.GetFormat(), mVertexBuffer.data(), mBatch.GetCount());
    if (mIndexCapacity == 0) {
        mIndexBuffer.assign(kIndexCapacity, 0);
        mIndexCapacity = kIndexCapacity;
        mIndexCount = 0;
    }
    // A format chosen before the buffers existed gets its limit now, not at the next change.
    if (mVertexSize > 0)
        mBatchLimit = std::min(mVertexCapacity / mVertexSize, 65535);
}

bool TDrawCache::Ready()
{
    if (mVertexCapacity > 0)
        return true;
    // The capacity stays 0 until InitBuffer has run; the flag keeps the message to one per cache.
    if (!mDropLogged) {
        mDropLogged = true;
        LogLine("[TDrawCache::Add] Draws are dropped until the renderer option \"initcache\" is set.");
    }
    return false;
}

void TDrawCache::SetState(int32_t format)
{
    if (format == mBatch.GetFormat())
        return;
    // The pending bytes are laid out in the old format, so they must be drawn before the format
    // and vertex size change.
    Flush();
    mBatch = TVertexArray(format, mBatch.GetVertices(), mBatch.GetCount());
    const int32_t size = TVertexArray::GetVertexSize(format);
    if (size > 0) {
        mVertexSize = size;
        // Division drops a partial vertex: 1000 bytes at 24 each hold 41. The cap of 65535 keeps
        // every index of a batch within 16 bits.
        mBatchLimit = std::min(mVertexCapacity / size, 65535);
    }
}

void TDrawCache::RemapTexCoords(uint8_t* bytes, int32_t count, int32_t format) const
{
    const std::shared_ptr<TTexture>& bound = mImpl->GetHandler().GetBoundTexture();
    const int32_t offset = TVertexArray::GetTexCoordOffset(format);
    float rect[4] = {0, 0, 1, 1};
    bool rotated = false;
    // Coordinates stay untouched without a texture, for a format that has none, or when the
    // texture reports no sub-rectangle.
    if (bound == nullptr || offset < 0 || !bound->GetSubRect(rect, &rotated))
        return;
    const int32_t size = TVertexArray::GetVertexSize(format);
    for (int32_t i = 0; i < count; ++i) {
        float uv[2];
        uint8_t* at = bytes + static_cast<size_t>(i) * size + offset;
        // Copied out and back because the position is a raw byte address, not a float object.
        std::memcpy(uv, at, sizeof(uv));
        float u = uv[0];
        float v = uv[1];
        // The image's top left (0, 0) becomes (0, 1), the entry's bottom left, and its top right
        // (1, 0) becomes (0, 0), the entry's top left.
        if (rotated) {
            // The packer turned the entry a quarter counter-clockwise: the image's top row runs up
            // the entry's left column.
            u = uv[1];
            v = 1.0f - uv[0];
        }
        // The rectangle holds origin, then size: with {0.5, 0.25, 0.25, 0.5} the point (1, 0.5)
        // lands on (0.75, 0.5).
        uv[0] = u * rect[2] + rect[0];
        uv[1] = v * rect[3] + rect[1];
        std::memcpy(at, uv, sizeof(uv));
    }
}

void TDrawCache::TouchBoundTexture() const
{
    TTextureTracker::Get().Touch(mImpl->GetHandler().GetBoundTexture());
}

void TDrawCache::NoteRun(int32_t vertexCount)
{
    const TDx9DisplayHandler& handler = mImpl->GetHandler();
    const uint32_t stamp = handler.GetGeometryStamp();
    // An unchanged stamp means the same geometry, so the comparison of matrices is needed only
    // when it moves.
    if (mRuns.empty() || stamp != mRunStamp) {
        mRunStamp = stamp;
        const TDx9DisplayHandler::TDeviceGeometry& g = handler.GetDeviceGeometry();
        // The run starts at the current vertex count, so NoteRun must be called before the
        // vertices are appended.
        WispD3D9DrawRun run{static_cast<UINT>(mVertexCount), 0, g.world, g.view, g.projection, g.viewport, g.scissor};
        // A window that sets what the last one had continues its run.
        const size_t geometryBytes = sizeof(WispD3D9DrawRun) - offsetof(WispD3D9DrawRun, world);
        // The comparison starts at world, leaving out the first vertex and the primitive count,
        // which differ between runs by nature.
        if (mRuns.empty() || std::memcmp(&mRuns.back().world, &run.world, geometryBytes) != 0)
            mRuns.push_back(run);
    }
    // Counted in triangles, so 6 vertices add 2. AddIndexed passes 0, as its triangles are counted
    // from the indices in Flush.
    mRuns.back().primitiveCount += static_cast<UINT>(vertexCount / 3);
}

bool TDrawCache::OnlyRunIsCurrent() const
{
    if (mRuns.size() != 1)
        return false;
    // Equal stamps settle it cheaply; otherwise the values are compared, since the geometry may
    // have been set again to what the run used.
    if (mRunStamp == mImpl->GetHandler().GetGeometryStamp())
        return true;
    const TDx9DisplayHandler::TDeviceGeometry& g = mImpl->GetHandler().GetDeviceGeometry();
    const WispD3D9DrawRun& run = mRuns.front();
    return std::memcmp(&run.world, &g.world, sizeof(g.world)) == 0 &&
           std::memcmp(&run.view, &g.view, sizeof(g.view)) == 0 &&
           std::memcmp(&run.projection, &g.projection, sizeof(g.projection)) == 0 &&
           std::memcmp(&run.viewport, &g.viewport, sizeof(g.viewport)) == 0 &&
           std::memcmp(&run.scissor, &g.scissor, sizeof(g.scissor)) == 0;
}

void TDrawCache::DrawRunByRun(IDirect3DDevice9* device)
{
    const auto stride = static_cast<UINT>(mVertexSize);
    for (const WispD3D9DrawRun& run : mRuns) {
        if (run.primitiveCount == 0)
            continue;
        // Each run needs its own geometry on the device before its slice is drawn; one that starts
        // at vertex 6 with 24 bytes each begins at byte 144.
        TDx9DisplayHandler::SendGeometry(device, {run.world, run.view, run.projection, run.viewport, run.scissor});
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, run.primitiveCount,
                                mVertexBuffer.data() + static_cast<size_t>(run.firstVertex) * mVertexSize, stride);
    }
    // The loop leaves the last run's geometry on the device, so the handler's current one is sent
    // again to keep the two in agreement.
    TDx9DisplayHandler::SendGeometry(device, mImpl->GetHandler().GetDeviceGeometry());
}

void TDrawCache::AppendVertices(const TVertexArray& array)
{
    // There is no room check here: the callers must have set the format and flushed if the
    // vertices would not fit.
    uint8_t* at = mVertexBuffer.data() + mUsedBytes;
    const int32_t bytes = array.GetCount() * mVertexSize;
    std::memcpy(at, array.GetVertices(), static_cast<size_t>(bytes));
    // Works on the copy in the buffer, so the caller's vertices keep their original coordinates.
    RemapTexCoords(at, array.GetCount(), array.GetFormat());
    mUsedBytes += bytes;
    mVertexCount += array.GetCount();
    mPending = true;
}

void TDrawCache::DrawNow(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices, int32_t indexCount)
{
    // Besides keeping the order, this frees the batch buffer, which is reused below as the place
    // for the copy.
    Flush();
    const int32_t size = TVertexArray::GetVertexSize(array.GetFormat());
    if (size == 0 || array.GetCount() <= 0)
        return;
    const size_t bytes = static_cast<size_t>(array.GetCount()) * size;
    // Small arrays go through the batch buffer; larger ones through a scratch copy.
    uint8_t* copy = nullptr;
    if (bytes <= mVertexBuffer.size()) {
        copy = mVertexBuffer.data();
    } else {
        mScratch.resize(bytes);
        copy = mScratch.data();
    }
    std::memcpy(copy, array.GetVertices(), bytes);
    RemapTexCoords(copy, array.GetCount(), array.GetFormat());
    TouchBoundTexture();
    const TVertexArray drawn(array.GetFormat(), copy, array.GetCount());
    if (indices != nullptr)
        mImpl->GetHandler().DrawIndexedPrimitive(drawn, primitiveType, indices, indexCount);
    else
        mImpl->GetHandler().DrawPrimitive(drawn, primitiveType);
}

void TDrawCache::Add(int32_t primitiveType, const TVertexArray& array)
{
    if (!Ready())
        return;
    SetState(array.GetFormat());
    // An array larger than a whole batch would not fit even after a flush.
    if (array.GetCount() > mBatchLimit) {
        DrawNow(array, primitiveType, nullptr, 0);
        return;
    }
    const TVertexArray* list = &array;
    TVertexArray quad(TVertexArray::kFormatColor2d, mQuadTriangles, 6);
    if (primitiveType == D3DPT_TRIANGLEFAN && array.GetCount() == 4 &&
        array.GetFormat() == TVertexArray::kFormatColor2d) {
        // The fan 0, 1, 2, 3 becomes the triangles 0, 1, 2 and 0, 2, 3, so plain quads can join a
        // triangle list; 4 vertices then count as 6.
        const auto* fan = static_cast<const TVertex2d*>(array.GetVertices());
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            mQuadTriangles[i] = fan[order[i]];
        list = &quad;
        primitiveType = D3DPT_TRIANGLELIST;
    }
    // Strips, lines and other fans cannot be joined end to end as a triangle list, so they are
    // drawn at once.
    if (primitiveType != D3DPT_TRIANGLELIST) {
        DrawNow(array, primitiveType, nullptr, 0);
        return;
    }
    // Plain and indexed vertices cannot share a batch, as Flush draws the whole of it in one mode.
    if (mIndexed) {
        Flush();
        mIndexed = false;
    }
    // Must come before NoteRun, because a flush clears the runs and resets the vertex count the
    // new run starts from.
    if (mVertexCount + list->GetCount() > mBatchLimit)
        Flush();
    NoteRun(list->GetCount());
    AppendVertices(*list);
}

void TDrawCache::AddIndexed(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices,
                            int32_t indexCount)
{
    if (!Ready())
        return;
    SetState(array.GetFormat());
    if (array.GetCount() > mBatchLimit || primitiveType != D3DPT_TRIANGLELIST || indexCount > mIndexCapacity) {
        DrawNow(array, primitiveType, indices, indexCount);
        return;
    }
    if (!mIndexed) {
        Flush();
        mIndexed = true;
    }
    // An indexed batch keeps one run: the indices reach across the whole batch.
    if (mVertexCount + array.GetCount() > mBatchLimit || mIndexCount + indexCount > mIndexCapacity ||
        (mPending && mRunStamp != mImpl->GetHandler().GetGeometryStamp()))
        Flush();
    // The first array of a batch records the geometry in force, which Flush reads back as the only
    // run.
    if (!mPending) {
        mRuns.clear();
        NoteRun(0);
    }
    // Indices count from the array's own first vertex, so they are shifted: with 4 vertices
    // already batched, 0, 1, 2 become 4, 5, 6. The batch limit keeps the sum within 16 bits.
    const auto base = static_cast<uint16_t>(mVertexCount);
    for (int32_t i = 0; i < indexCount; ++i)
        mIndexBuffer[static_cast<size_t>(mIndexCount + i)] = static_cast<uint16_t>(indices[i] + base);
    mIndexCount += indexCount;
    AppendVertices(array);
}

void TDrawCache::Flush()
{
    if (!mPending)
        return;
    mPending = false;
    mBatch.SetCount(mVertexCount);
    TouchBoundTexture();
    TDx9DisplayHandler& handler = mImpl->GetHandler();
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    // Without a device, or when the format is refused, nothing is drawn, but the batch is still
    // emptied below.
    if (device != nullptr && handler.SetVertexFormat(mBatch)) {
        const auto stride = static_cast<UINT>(mVertexSize);
        // The geometry may have changed since the vertices were added; if it is still the run's,
        // no state has to be sent.
        const bool current = OnlyRunIsCurrent();
        if (mIndexed) {
            const WispD3D9DrawRun& run = mRuns.front();
            if (!current)
                TDx9DisplayHandler::SendGeometry(device,
                                                 {run.world, run.view, run.projection, run.viewport, run.scissor});
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(mVertexCount),
                                           static_cast<UINT>(mIndexCount / 3), mIndexBuffer.data(), D3DFMT_INDEX16,
                                           mVertexBuffer.data(), stride);
            // Puts the handler's geometry back after the batch was drawn with its own.
            if (!current)
                TDx9DisplayHandler::SendGeometry(device, handler.GetDeviceGeometry());
        } else if (current) {
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(mVertexCount / 3), mVertexBuffer.data(),
                                    stride);
        } else if (FAILED(device->WispDrawRunsUP(mVertexBuffer.data(), static_cast<UINT>(mVertexCount), stride,
                                                 mRuns.data(), static_cast<UINT>(mRuns.size())))) {
            // Reached when the device refuses to take all runs in one call; the same runs are then
            // drawn one at a time.
            DrawRunByRun(device);
        }
    }
    // With the runs empty, the next NoteRun opens a new one even if the stamp has not moved.
    mRuns.clear();
    if (mIndexed)
        mIndexCount = 0;
    mUsedBytes = 0;
    mVertexCount = 0;
}

} // namespace LF50
