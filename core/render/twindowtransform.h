// TWindowTransform: the draw-parameter record of every texture and sprite draw.

// Placement matrix, pivot, tint, alpha, source rectangle, flip and rotation flags, blend mode.
#pragma once

#include <cstdint>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/foundation/tvector.h"

namespace LF50 {

struct TWindowTransform {
    // Flag bits.
    static constexpr int32_t kFlipHorizontal = 0x01;
    static constexpr int32_t kFlipVertical = 0x02;
    static constexpr int32_t kFlipBits = kFlipHorizontal | kFlipVertical;
    // Draw only the source rectangle (else the whole texture).
    static constexpr int32_t kUseSourceRect = 0x04;
    // Pivot at the origin (else at the centre of the drawn rectangle).
    static constexpr int32_t kUseOrigin = 0x08;
    // Flips mirror within the quad's own rectangle (else about the pivot).
    static constexpr int32_t kFlipInPlace = 0x10;
    // The source region is stored turned by 90 degrees (atlas entries).
    static constexpr int32_t kRotated = 0x20;

    // Blend mode that keeps the effect's own.
    static constexpr int32_t kKeepBlendMode = -1;

    // Matrix rows (s, 0, 0), (0, s, 0), (x, y, 1); origin (0, 0); tint white; source
    // rectangle empty; blend mode kept. The default is the plain record.
    explicit TWindowTransform(const TVec2& position = {}, float alpha = 1.0f, float scale = 1.0f, int32_t flags = 0);

    void CopyFrom(const TWindowTransform& other) { *this = other; }

    // The child's record placed under the parent: the child's matrix times the parent's
    // (the child's placement first), alphas multiplied, the parent's flips toggling the
    // child's, and the parent's blend mode when the child keeps the effect's. Origin, tint
    // and source rectangle stay the child's.
    static TWindowTransform Combine(const TWindowTransform& parent, const TWindowTransform& child);

    TMat3 mMatrix;
    TVec2 mOrigin;
    // Red, green and blue multiply the texture; its alpha is not used by the quad builders.
    TColor mTint{1.0f, 1.0f, 1.0f, 1.0f};
    float mAlpha = 1.0f;
    TRect mSourceRect;
    int32_t mFlags = 0;
    int32_t mBlendMode = kKeepBlendMode;
};

} // namespace LF50
