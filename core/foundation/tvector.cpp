// The four-dimensional cross product behind the 4x4 determinant and inverse.
#include "core/foundation/tvector.h"

namespace LF50 {

namespace {

float Det3(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2)
{
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
}

} // namespace

TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& d)
{
    return {
        -Det3(a.y, a.z, a.w, b.y, b.z, b.w, d.y, d.z, d.w),
        Det3(a.x, a.z, a.w, b.x, b.z, b.w, d.x, d.z, d.w),
        -Det3(a.x, a.y, a.w, b.x, b.y, b.w, d.x, d.y, d.w),
        Det3(a.x, a.y, a.z, b.x, b.y, b.z, d.x, d.y, d.z),
    };
}

} // namespace LF50
