// Vertex layouts and TVertexArray, the vertex descriptor handed to the draw calls.

// The layouts (TVertex3d, TVertex2d, TVertexTransformed) are the device's vertex formats, so
// their sizes are fixed.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"

namespace LF50 {

// Format 0: position, normal, texture coordinate.
struct TVertex3d {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Formats 1 and 2: position, packed colour, texture coordinate.
struct TVertex2d {
    float x, y, z;
    TColor32 color;
    float u, v;
};

// Format 3: pre-transformed screen position with its reciprocal w, packed colour, texture
// coordinate.
struct TVertexTransformed {
    float x, y, z, rhw;
    TColor32 color;
    float u, v;
};

static_assert(sizeof(TVertex3d) == 32);
static_assert(sizeof(TVertex2d) == 24);
static_assert(sizeof(TVertexTransformed) == 28);

class TVertexArray;
// The one-pointer owner of a descriptor; it deletes the descriptor, never the vertices.
using TVertexArrayPtr = std::unique_ptr<TVertexArray>;

class TVertexArray {
public:
    static constexpr int32_t kFormat3d = 0;          // TVertex3d
    static constexpr int32_t kFormatColor3d = 1;     // TVertex2d, transformed as 3D geometry
    static constexpr int32_t kFormatColor2d = 2;     // TVertex2d, the 2D draws
    static constexpr int32_t kFormatTransformed = 3; // TVertexTransformed
    static constexpr int32_t kFormatNone = 4;        // draws nothing

    // A descriptor over vertices the caller keeps.
    TVertexArray(int32_t format, void* vertices, int32_t count)
        : mFormat(format), mVertices(vertices), mCount(count)
    {
    }

    // Format 0 over 3D vertices.
    static TVertexArrayPtr Create(TVertex3d* vertices, int32_t count);
    // Format 1 or 2 over coloured vertices; any other format gives null.
    static TVertexArrayPtr Create(TVertex2d* vertices, int32_t count, int32_t format = kFormatColor2d);
    // The format and count of another descriptor over new vertices.
    static TVertexArrayPtr CreateLike(const TVertexArray& other, void* vertices);

    // Bytes per vertex of a format: 32, 24, 24, 28; 0 for anything else.
    static int32_t GetVertexSize(int32_t format);
    // Byte offset of the texture coordinate (u, v) in a vertex of a format: 24, 16, 16, 20; -1
    // for anything else.
    static int32_t GetTexCoordOffset(int32_t format);

    int32_t GetFormat() const { return mFormat; }
    void* GetVertices() const { return mVertices; }
    int32_t GetCount() const { return mCount; }
    void SetCount(int32_t count) { mCount = count; }

private:
    int32_t mFormat;
    void* mVertices; // not owned
    int32_t mCount;
};

} // namespace LF50
