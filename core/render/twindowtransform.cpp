// Building and combining draw records.
#include "core/render/twindowtransform.h"

namespace LF50 {

TWindowTransform::TWindowTransform(const TVec2& position, float alpha, float scale, int32_t flags)
    : mAlpha(alpha), mFlags(flags)
{
    if (scale != 1.0f)
        mMatrix.Scale(scale);
    // Written after the scaling, so the position itself stays unscaled: (10, 20) with scale 2
    // still places at (10, 20).
    mMatrix.m[6] = position.x;
    mMatrix.m[7] = position.y;
    mMatrix.m[8] = 1.0f;
}

TWindowTransform TWindowTransform::Combine(const TWindowTransform& parent, const TWindowTransform& child)
{
    TWindowTransform combined = child;
    combined.mMatrix = TMat3::Multiply(child.mMatrix, parent.mMatrix);
    combined.mAlpha = parent.mAlpha * child.mAlpha;
    // Equal flips cancel, 0x01 ^ 0x01 = 0; the mask keeps the parent's source rectangle, origin
    // and rotation bits from toggling the child's.
    combined.mFlags = child.mFlags ^ (parent.mFlags & kFlipBits);
    if (child.mBlendMode == kKeepBlendMode)
        combined.mBlendMode = parent.mBlendMode;
    return combined;
}

} // namespace LF50
