// Draw records, vertex array descriptors and the quad builders against expected values.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>

#include "core/render/tquadbuilder.h"
#include "core/render/tvertexarray.h"
#include "core/render/twindowtransform.h"

using namespace LF50;

namespace {

// Compares the nine elements in storage order. In the callers' expected lists the translation sits
// in elements 6 and 7. A list of more than nine numbers does not compile, and a shorter one is
// filled up with zeros.
void ExpectMatrix(const TMat3& m, const float (&expected)[9])
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-5f) << "element " << i;
}

// Scripts and stored records carry these numbers.
TEST(WindowTransformTest, FlagAndFormatNumbersAreFixed)
{
    EXPECT_EQ(TWindowTransform::kFlipHorizontal, 0x01);
    EXPECT_EQ(TWindowTransform::kFlipVertical, 0x02);
    EXPECT_EQ(TWindowTransform::kUseSourceRect, 0x04);
    EXPECT_EQ(TWindowTransform::kUseOrigin, 0x08);
    EXPECT_EQ(TWindowTransform::kFlipInPlace, 0x10);
    EXPECT_EQ(TWindowTransform::kRotated, 0x20);
    // Blend mode 0 is a real mode, as the combine cases below show, so "keep" needs a value
    // outside the modes and cannot be 0.
    EXPECT_EQ(TWindowTransform::kKeepBlendMode, -1);
    EXPECT_EQ(TVertexArray::kFormat3d, 0);
    EXPECT_EQ(TVertexArray::kFormatColor3d, 1);
    EXPECT_EQ(TVertexArray::kFormatColor2d, 2);
    EXPECT_EQ(TVertexArray::kFormatTransformed, 3);
    EXPECT_EQ(TVertexArray::kFormatNone, 4);
}

TEST(WindowTransformTest, InitialiserPlacesScalesAndSetsDefaults)
{
    const TWindowTransform t({10, 20}, 0.5f, 2.0f, TWindowTransform::kUseOrigin);
    // The scale fills the diagonal and the position goes unscaled into the last row, so a point
    // (x, y) lands at (2x + 10, 2y + 20).
    ExpectMatrix(t.mMatrix, {2, 0, 0, 0, 2, 0, 10, 20, 1});
    EXPECT_EQ(t.mOrigin, TVec2(0, 0));
    EXPECT_EQ(t.mTint, TColor(1, 1, 1, 1));
    EXPECT_EQ(t.mAlpha, 0.5f);
    EXPECT_EQ(t.mSourceRect, TRect(0, 0, 0, 0));
    EXPECT_EQ(t.mFlags, TWindowTransform::kUseOrigin);
    EXPECT_EQ(t.mBlendMode, TWindowTransform::kKeepBlendMode);

    const TWindowTransform plain;
    ExpectMatrix(plain.mMatrix, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(plain.mAlpha, 1.0f);
    EXPECT_EQ(plain.mFlags, 0);

    TWindowTransform copy;
    copy.CopyFrom(t);
    ExpectMatrix(copy.mMatrix, {2, 0, 0, 0, 2, 0, 10, 20, 1});
    EXPECT_EQ(copy.mFlags, TWindowTransform::kUseOrigin);
}

struct TCombineCase {
    int32_t parentFlags, childFlags, combinedFlags;
    int32_t parentBlend, childBlend, combinedBlend;
};

// The parent's two flip bits are exclusive-ored into the child's flags: horizontal over horizontal
// cancels out, and both flips over horizontal leave vertical. The blend mode is the child's unless
// that is kKeepBlendMode, in which case the parent's is taken, which may itself be "keep".
TEST(WindowTransformTest, CombineAccumulatesFlipsAndInheritsTheBlendMode)
{
    using T = TWindowTransform;
    constexpr int32_t keep = T::kKeepBlendMode;
    const TCombineCase cases[] = {
        {T::kFlipHorizontal, T::kFlipHorizontal | T::kUseSourceRect, T::kUseSourceRect, 0, keep, 0},
        {T::kFlipVertical, 0, T::kFlipVertical, 2, keep, 2},
        {T::kFlipBits, T::kFlipHorizontal, T::kFlipVertical, 2, 0, 0},
        // Only the flip bits come from the parent.
        {T::kUseOrigin | T::kUseSourceRect | T::kRotated, T::kFlipInPlace, T::kFlipInPlace, keep, keep, keep},
        {0, T::kFlipBits | T::kUseOrigin, T::kFlipBits | T::kUseOrigin, 5, 3, 3},
    };
    for (const TCombineCase& c : cases) {
        // Zero position and unit scale keep the matrices out of these cases, so each row tests
        // flags and blend modes alone.
        TWindowTransform parent({}, 1, 1, c.parentFlags);
        parent.mBlendMode = c.parentBlend;
        TWindowTransform child({}, 1, 1, c.childFlags);
        child.mBlendMode = c.childBlend;
        const TWindowTransform combined = TWindowTransform::Combine(parent, child);
        EXPECT_EQ(combined.mFlags, c.combinedFlags) << c.parentFlags << " over " << c.childFlags;
        EXPECT_EQ(combined.mBlendMode, c.combinedBlend) << c.parentBlend << " over " << c.childBlend;
    }
}

TEST(WindowTransformTest, CombinePlacesTheChildFirstAndMultipliesAlpha)
{
    // The parent scales by 2 and moves by 100. Applied in the opposite order, (1, 0) would become
    // 102 and then 107, so the 112 expected below settles that the child's matrix comes first.
    const TWindowTransform parent({100, 0}, 0.5f, 2.0f, 0);
    TWindowTransform child({5, 0}, 0.5f, 1.0f, 0);
    child.mOrigin = {3, 4};
    child.mTint = {1, 0, 0, 1};
    child.mSourceRect = {1, 2, 3, 4};
    const TWindowTransform combined = TWindowTransform::Combine(parent, child);
    // (1, 0) -> child (6, 0) -> parent (112, 0).
    const TVec2 p = combined.mMatrix.TransformPoint({1, 0});
    EXPECT_FLOAT_EQ(p.x, 112);
    EXPECT_FLOAT_EQ(p.y, 0);
    // 0.5 * 0.5 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(combined.mAlpha, 0.25f);
    EXPECT_EQ(combined.mOrigin, TVec2(3, 4));
    EXPECT_EQ(combined.mTint, TColor(1, 0, 0, 1));
    EXPECT_EQ(combined.mSourceRect, TRect(1, 2, 3, 4));
}

TEST(VertexArrayTest, DescriptorsAndVertexSizes)
{
    // The index is the format number, so the order must follow the constants. kFormatNone (4) and
    // numbers outside the formats, here 5 and -1, answer a size of 0.
    const int32_t sizes[] = {32, 24, 24, 28, 0, 0};
    for (int32_t format = 0; format < 6; ++format)
        EXPECT_EQ(TVertexArray::GetVertexSize(format), sizes[format]) << format;
    EXPECT_EQ(TVertexArray::GetVertexSize(-1), 0);

    TVertex3d mesh[3] = {};
    TVertex2d quad[4] = {};
    const TVertexArrayPtr a = TVertexArray::Create(mesh, 3);
    EXPECT_EQ(a->GetFormat(), TVertexArray::kFormat3d);
    // The descriptor holds the address of the caller's array and no copy of it, so the array has
    // to outlive the descriptor.
    EXPECT_EQ(a->GetVertices(), mesh);
    EXPECT_EQ(a->GetCount(), 3);

    // Without a format, TVertex2d gets kFormatColor2d. kFormatColor3d has the same 24 bytes and is
    // accepted, while kFormat3d needs 32 and gives null, so a caller that picks the format has to
    // check the result.
    const TVertexArrayPtr b = TVertexArray::Create(quad, 4);
    EXPECT_EQ(b->GetFormat(), TVertexArray::kFormatColor2d);
    EXPECT_EQ(TVertexArray::Create(quad, 4, TVertexArray::kFormatColor3d)->GetFormat(), TVertexArray::kFormatColor3d);
    EXPECT_EQ(TVertexArray::Create(quad, 4, TVertexArray::kFormat3d), nullptr);

    TVertex2d other[4] = {};
    // Format and count come from the descriptor passed in, and only the vertex address is new. The
    // count is a copy too: lowering it on c leaves b at 4.
    const TVertexArrayPtr c = TVertexArray::CreateLike(*b, other);
    EXPECT_EQ(c->GetFormat(), TVertexArray::kFormatColor2d);
    EXPECT_EQ(c->GetCount(), 4);
    EXPECT_EQ(c->GetVertices(), other);
    c->SetCount(2);
    EXPECT_EQ(c->GetCount(), 2);
    EXPECT_EQ(b->GetCount(), 4);
}

// Expects z to be 0.1 in each vertex, since the builders take no depth from their caller. The
// packed colour is compared exactly, the floats within a few units of rounding.
void ExpectVertex(const TVertex2d& v, float x, float y, uint32_t color, float u, float tv)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, 0.1f);
    EXPECT_EQ(v.color.GetValue(), color);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, tv);
}

TEST(QuadBuilderTest, CornersTakeTheirTextureCoordinatesInFanOrder)
{
    // The corners run round the quad from the top left. uv[0] belongs to the first corner and
    // uv[1] to the opposite one; the other two corners mix them, so out[1] takes u from uv[1] and
    // v from uv[0].
    const TVec2 corners[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    const TVec2 uv[2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    TVertex2d out[4];
    // Filling the output with other values first makes any field that the builder leaves unwritten
    // show up as a mismatch.
    for (TVertex2d& v : out)
        v = TVertex2d{9, 9, 9, TColor32(0x12345678), 9, 9};
    BuildQuadVertices(corners, uv, out, 1.0f, TColor(1, 0.5f, 0, 0.2f));
    // The tint's own alpha is not used.
    const uint32_t color = 0xFFFF7F00u;
    ExpectVertex(out[0], 10, 20, color, 0.25f, 0.5f);
    ExpectVertex(out[1], 110, 20, color, 0.75f, 0.5f);
    ExpectVertex(out[2], 110, 70, color, 0.75f, 1.0f);
    ExpectVertex(out[3], 10, 70, color, 0.25f, 1.0f);
}

struct TColorCase {
    float alpha;
    TColor tint;
    uint32_t color;
};

// Alpha is clamped to 0..1 before it is scaled, so 1.5 gives 0xFF and -0.2 gives 0. A colour
// channel is scaled, cut to an integer and reduced to its low byte: -0.2 becomes -51, which is
// 0xCD, and 2.0 becomes 510, which is 0xFE.
TEST(QuadBuilderTest, AlphaIsLimitedWhileColourChannelsWrap)
{
    const TColorCase cases[] = {
        {1.5f, {1, 1, 1, 1}, 0xFFFFFFFFu},
        {-0.2f, {1, 1, 1, 1}, 0x00FFFFFFu},
        {0.5f, {0, 0, 0, 1}, 0x7F000000u},
        // A red of 1.5 is 382, of which only the low byte 126 stays.
        {1.0f, {1.5f, 0, 0, 1}, 0xFF7E0000u},
        {1.0f, {0, -0.2f, 2.0f, 1}, 0xFF00CDFEu},
    };
    const TVec2 corners[4] = {};
    const TVec2 uv[2] = {};
    for (const TColorCase& c : cases) {
        TVertex2d out[4];
        BuildQuadVertices(corners, uv, out, c.alpha, c.tint);
        for (const TVertex2d& v : out)
            EXPECT_EQ(v.color.GetValue(), c.color) << "alpha " << c.alpha << " red " << c.tint.r;
    }
}

TEST(QuadBuilderTest, TransformedQuadWritesTheCornersBackAndAddsTheOffset)
{
    TVec2 corners[4] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    const TVec2 uv[2] = {{0, 0}, {1, 1}};
    TMat3 m;
    m.Set(1, 0, 0, 0, 1, 0, 100, 50, 1);
    // The rotation acts before the translation already in the matrix, so the quad turns about its
    // own origin and is then moved. The other order would swing the (100, 50) offset round as
    // well.
    m.Rotate(std::numbers::pi_v<float> / 2);
    TVertex2d out[4];
    // The corners are both input and output: they come back transformed but without the offset,
    // which goes into the vertices only. Corner (2, 1) becomes (99, 52), and its vertex is at
    // (1099, 2052).
    BuildTransformedQuadVertices(corners, TColor(0, 0, 1, 1), {1000, 2000}, out, uv, m, 0.5f);

    // A quarter turn: (x, y) -> (100 - y, 50 + x).
    const TVec2 placed[4] = {{100, 50}, {100, 52}, {99, 52}, {99, 50}};
    const float expectedUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(corners[i].x, placed[i].x, 1e-4f);
        EXPECT_NEAR(corners[i].y, placed[i].y, 1e-4f);
        // The tolerance is wider than for the corners because neighbouring floats near 2000 are
        // already more than 1e-4 apart.
        EXPECT_NEAR(out[i].x, placed[i].x + 1000, 1e-3f);
        EXPECT_NEAR(out[i].y, placed[i].y + 2000, 1e-3f);
        EXPECT_FLOAT_EQ(out[i].z, 0.1f);
        EXPECT_EQ(out[i].color.GetValue(), 0x7F0000FFu);
        EXPECT_EQ(out[i].u, expectedUv[i][0]);
        EXPECT_EQ(out[i].v, expectedUv[i][1]);
    }
}

} // namespace
