// TDrawCache: collects the triangles of consecutive draws that share a texture page, effect
// state and vertex format, and submits them as one device draw. Textured quads (4-vertex fans)
// become list triangles, and atlas entries of one page share a batch because their texture
// coordinates are mapped into the page as they are copied. The renderer flushes the cache
// before every state change but the transforms, viewport and scissor rectangle: the cache notes
// those as they were sent with each run of its batch, so windows drawing from one page share a
// device draw (one batched draw, or run by run on a device that cannot batch them). Owned by the
// renderer's state record; main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/trendererimpl.h"
#include "core/render/tvertexarray.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

class TDrawCache {
public:
    static constexpr int32_t kVertexBufferBytes = 0x70000;
    static constexpr int32_t kIndexCapacity = 65535;

    // No buffers until InitBuffer.
    // Draws through the implementation's display handler, which outlives the cache.
    explicit TDrawCache(TDx9RendererImpl& impl);
    virtual ~TDrawCache() = default;
    TDrawCache(const TDrawCache&) = delete;
    TDrawCache& operator=(const TDrawCache&) = delete;

    // Allocates the buffers once (the renderer option "initcache").
    void InitBuffer();
    // Flushes when the vertex format changes.
    void SetState(int32_t format);
    // Appends triangle lists and textured quads to the batch; other primitives are drawn at
    // once. An array larger than a batch is drawn at once, never dropped.
    void Add(int32_t primitiveType, const TVertexArray& array);
    // Appends an indexed triangle list; other types, and index counts beyond the index buffer,
    // are drawn at once.
    void AddIndexed(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices, int32_t indexCount);
    // Submits the pending batch, if any.
    void Flush();

    // Vertices one batch can hold in the current format (0 before InitBuffer).
    int32_t GetBatchLimit() const { return mBatchLimit; }
    bool HasPending() const { return mPending; }

private:
    // False (logged once) while the buffers do not exist.
    bool Ready();
    // Maps the texture coordinates of count vertices at bytes into the bound texture's page, turned
    // with an entry that lies turned there.
    void RemapTexCoords(uint8_t* bytes, int32_t count, int32_t format) const;
    void AppendVertices(const TVertexArray& array);
    // Draws the array at once from a copy whose texture coordinates are mapped.
    void DrawNow(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices, int32_t indexCount);
    void TouchBoundTexture() const;
    // Counts vertexCount list vertices into the last run, or opens a run when the transforms,
    // viewport or scissor have changed since.
    void NoteRun(int32_t vertexCount);
    // Whether the device's transforms, viewport and scissor still are those of the only run.
    bool OnlyRunIsCurrent() const;
    // Draws the non-indexed batch run by run, sending each run's states, then the current ones.
    void DrawRunByRun(IDirect3DDevice9* device);

    TDx9RendererImpl* mImpl;
    std::vector<uint8_t> mVertexBuffer;
    int32_t mVertexCapacity = 0;
    int32_t mVertexSize = 0;
    int32_t mBatchLimit = 0;
    int32_t mUsedBytes = 0;
    bool mPending = false;
    int32_t mVertexCount = 0;
    std::vector<uint16_t> mIndexBuffer;
    int32_t mIndexCapacity = 0;
    int32_t mIndexCount = 0;
    bool mIndexed = false;
    TVertexArray mBatch{TVertexArray::kFormatNone, nullptr, 1};
    // A textured quad rewritten as a triangle list.
    TVertex2d mQuadTriangles[6] = {};
    // Vertices drawn at once, when they do not fit the batch buffer.
    std::vector<uint8_t> mScratch;
    bool mDropLogged = false;
    std::vector<WispD3D9DrawRun> mRuns;
    uint32_t mRunStamp = 0;
};

} // namespace LF50
