// TSilhouette: the outline edges of a mesh as seen from the camera, for the inking effect. A
// silhouette captures world x view x projection when it is made; Compute finds where each
// triangle turns from facing the eye to facing away and gives a screen-space quad (two
// triangles, pixels of the current viewport) along each such edge.
//
// All silhouettes share two scratch arrays (the facing values and the outline vertices); they
// grow with the largest mesh seen and live until the platform shutdown frees them. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/render/tvertexarray.h"

namespace LF50 {

class TSilhouette {
public:
    // Outlines of the colour, lineWidth pixels wide, for the renderer's current transforms.
    TSilhouette(const TColor& color, float lineWidth);
    virtual ~TSilhouette() = default;

    // The outline of a mesh (indices: triangles of three, or null for consecutive vertices) as
    // a triangle list in the shared outline array, its size in outCount; null (outCount 0) for
    // no vertices, and null with a log line for indices outside the vertices or sizes beyond
    // what the scratch arrays can hold. The array is valid until the next Compute.
    TVertex2d* Compute(const TVertex3d* vertices, const uint16_t* indices, int32_t vertexCount, int32_t indexCount,
                       int32_t& outCount);

    // Frees the shared scratch arrays and zeroes their sizes.
    static void FreeScratchArrays();
    // Entries of the shared arrays, for the shutdown check.
    static size_t GetFacingCapacity();
    static size_t GetOutlineCapacity();

private:
    // Appends the quad of the line from a to b (model space) at output position at.
    void AddLine(const TVec3& a, const TVec3& b, int32_t at, float viewportWidth, float viewportHeight);

    float mLineWidth;
    TMat4 mTransform;
    TColor32 mColor;
};

} // namespace LF50
