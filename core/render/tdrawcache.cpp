// The draw cache's batching.
#include "core/render/tdrawcache.h"

#include <algorithm>
#include <cstring>

#include "core/foundation/tlog.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturetracker.h"

namespace LF50 {

namespace {

// Byte offset of the texture coordinates in a vertex of each format.
int32_t TexCoordOffset(int32_t format)
{
    switch (format) {
    case TVertexArray::kFormat3d:
        return 24;
    case TVertexArray::kFormatColor3d:
    case TVertexArray::kFormatColor2d:
        return 16;
    case TVertexArray::kFormatTransformed:
        return 20;
    default:
        return -1;
    }
}

} // namespace

TDrawCache::TDrawCache(TDx9RendererImpl& impl) : mImpl(&impl)
{
}

void TDrawCache::InitBuffer()
{
    if (mVertexCapacity >= kVertexBufferBytes)
        return;
    mVertexBuffer.assign(kVertexBufferBytes, 0);
    mVertexCapacity = kVertexBufferBytes;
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
    Flush();
    mBatch = TVertexArray(format, mBatch.GetVertices(), mBatch.GetCount());
    const int32_t size = TVertexArray::GetVertexSize(format);
    if (size > 0) {
        mVertexSize = size;
        mBatchLimit = std::min(mVertexCapacity / size, 65535);
    }
}

void TDrawCache::RemapTexCoords(uint8_t* bytes, int32_t count, int32_t format) const
{
    const std::shared_ptr<TTexture>& bound = mImpl->GetHandler().GetBoundTexture();
    const int32_t offset = TexCoordOffset(format);
    float rect[4] = {0, 0, 1, 1};
    bool rotated = false;
    if (bound == nullptr || offset < 0 || !bound->GetSubRect(rect, &rotated))
        return;
    const int32_t size = TVertexArray::GetVertexSize(format);
    for (int32_t i = 0; i < count; ++i) {
        float uv[2];
        uint8_t* at = bytes + static_cast<size_t>(i) * size + offset;
        std::memcpy(uv, at, sizeof(uv));
        float u = uv[0];
        float v = uv[1];
        if (rotated) {
            // The packer turned the entry a quarter counter-clockwise: the image's top row runs up
            // the entry's left column.
            u = uv[1];
            v = 1.0f - uv[0];
        }
        uv[0] = u * rect[2] + rect[0];
        uv[1] = v * rect[3] + rect[1];
        std::memcpy(at, uv, sizeof(uv));
    }
}

void TDrawCache::TouchBoundTexture() const
{
    TTextureTracker::Get().Touch(mImpl->GetHandler().GetBoundTexture());
}

void TDrawCache::AppendVertices(const TVertexArray& array)
{
    uint8_t* at = mVertexBuffer.data() + mUsedBytes;
    const int32_t bytes = array.GetCount() * mVertexSize;
    std::memcpy(at, array.GetVertices(), static_cast<size_t>(bytes));
    RemapTexCoords(at, array.GetCount(), array.GetFormat());
    mUsedBytes += bytes;
    mVertexCount += array.GetCount();
    mPending = true;
}

void TDrawCache::DrawNow(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices, int32_t indexCount)
{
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
    if (array.GetCount() > mBatchLimit) {
        DrawNow(array, primitiveType, nullptr, 0);
        return;
    }
    const TVertexArray* list = &array;
    TVertexArray quad(TVertexArray::kFormatColor2d, mQuadTriangles, 6);
    if (primitiveType == D3DPT_TRIANGLEFAN && array.GetCount() == 4 &&
        array.GetFormat() == TVertexArray::kFormatColor2d) {
        const auto* fan = static_cast<const TVertex2d*>(array.GetVertices());
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            mQuadTriangles[i] = fan[order[i]];
        list = &quad;
        primitiveType = D3DPT_TRIANGLELIST;
    }
    if (primitiveType != D3DPT_TRIANGLELIST) {
        DrawNow(array, primitiveType, nullptr, 0);
        return;
    }
    if (mIndexed) {
        Flush();
        mIndexed = false;
    }
    if (mVertexCount + list->GetCount() > mBatchLimit)
        Flush();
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
    if (mVertexCount + array.GetCount() > mBatchLimit || mIndexCount + indexCount > mIndexCapacity)
        Flush();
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
    if (device != nullptr && handler.SetVertexFormat(mBatch)) {
        const auto stride = static_cast<UINT>(mVertexSize);
        if (mIndexed) {
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(mVertexCount),
                                           static_cast<UINT>(mIndexCount / 3), mIndexBuffer.data(), D3DFMT_INDEX16,
                                           mVertexBuffer.data(), stride);
        } else {
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(mVertexCount / 3), mVertexBuffer.data(),
                                    stride);
        }
    }
    if (mIndexed)
        mIndexCount = 0;
    mUsedBytes = 0;
    mVertexCount = 0;
}

} // namespace LF50
