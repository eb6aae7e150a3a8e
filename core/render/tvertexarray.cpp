// Vertex array descriptors.
#include "core/render/tvertexarray.h"

#include <cstddef>

namespace LF50 {

TVertexArrayPtr TVertexArray::Create(TVertex3d* vertices, int32_t count)
{
    // Neither the pointer nor the count is checked; both are stored as given.
    return std::make_unique<TVertexArray>(kFormat3d, vertices, count);
}

TVertexArrayPtr TVertexArray::Create(TVertex2d* vertices, int32_t count, int32_t format)
{
    // The other layouts have different strides, 32 and 28 bytes against the 24 of TVertex2d, so a
    // descriptor naming them would misread this array.
    if (format != kFormatColor3d && format != kFormatColor2d)
        return nullptr;
    return std::make_unique<TVertexArray>(format, vertices, count);
}

TVertexArrayPtr TVertexArray::CreateLike(const TVertexArray& other, void* vertices)
{
    // The untyped pointer must lead to at least other.mCount vertices in the layout of other's
    // format; nothing here can check that.
    return std::make_unique<TVertexArray>(other.mFormat, vertices, other.mCount);
}

int32_t TVertexArray::GetVertexSize(int32_t format)
{
    switch (format) {
    case kFormat3d:
        return 32;
    case kFormatColor3d:
    case kFormatColor2d:
        return 24;
    case kFormatTransformed:
        return 28;
    default:
        return 0;
    }
}

int32_t TVertexArray::GetTexCoordOffset(int32_t format)
{
    switch (format) {
    case kFormat3d:
        // Six floats, position and normal, come before u: 6 * 4 = 24.
        return static_cast<int32_t>(offsetof(TVertex3d, u));
    case kFormatColor3d:
    case kFormatColor2d:
        return static_cast<int32_t>(offsetof(TVertex2d, u));
    case kFormatTransformed:
        return static_cast<int32_t>(offsetof(TVertexTransformed, u));
    default:
        // Zero would be a valid offset, so a negative value marks the formats without a layout.
        return -1;
    }
}

} // namespace LF50
