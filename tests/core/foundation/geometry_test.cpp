// Vectors, matrices, rectangles and colours checked against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/foundation/tvector.h"

using namespace LF50;

namespace {

// Checks vectors, colours, matrices and rectangles against known results. The ExpectNear overloads
// compare element by element within a tolerance, while EXPECT_EQ is used where the value must come
// out exactly. The TMat3 and TMat4 tests rest on one convention: a point is a row vector,
// translation sits in the last row, and the left matrix of a product applies first.
constexpr float kPi = std::numbers::pi_v<float>;
// Absolute, not relative. Floats near 600 lie about 6e-5 apart, so large entries of the matrix
// products effectively have to match exactly.
constexpr float kTolerance = 1e-5f;

void ExpectNear(const TVec2& actual, const TVec2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
}

void ExpectNear(const TVec3& actual, const TVec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

void ExpectNear(const TVec4& actual, const TVec4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

// The array reference lets a call pass a braced list. A list shorter than 16 compiles and is
// filled up with zeros, so count the values when editing one.
void ExpectNear(const TMat4& actual, const float (&expected)[16])
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], kTolerance) << "element " << i;
}

TMat4 MakeMat4(const float (&values)[16])
{
    TMat4 m;
    m.Set(values);
    return m;
}

TEST(VectorTest, ArithmeticProductsAndLengths)
{
    EXPECT_EQ(TVec2() , TVec2(0, 0));
    EXPECT_EQ(TVec4(), TVec4(0, 0, 0, 0));
    EXPECT_EQ(TVec2(1, 2) + TVec2(3, 5), TVec2(4, 7));
    EXPECT_EQ(TVec2(1, 2) - TVec2(3, 5), TVec2(-2, -3));
    EXPECT_EQ(-TVec2(1, -2), TVec2(-1, 2));
    EXPECT_EQ(2.0f * TVec2(1, 2), TVec2(2, 4));
    EXPECT_EQ(TVec3(3, 6, 9) / 3.0f, TVec3(1, 2, 3));
    EXPECT_EQ(TVec4(1, 2, 3, 4) * 0.5f, TVec4(0.5f, 1, 1.5f, 2));
    EXPECT_NE(TVec4(1, 2, 3, 4), TVec4(1, 2, 3, 5));
    EXPECT_EQ(TVec3(TVec2(1, 2), 3), TVec3(1, 2, 3));
    EXPECT_EQ(TVec4(TVec3(1, 2, 3), 4), TVec4(1, 2, 3, 4));

    TVec3 v(1, 2, 3);
    // Step by step: (2, 3, 4), then (2, 3, 3), then (4, 6, 6), and divided by 4 the expected (1,
    // 1.5, 1.5).
    v += TVec3(1, 1, 1);
    v -= TVec3(0, 0, 1);
    v *= 2.0f;
    v /= 4.0f;
    EXPECT_EQ(v, TVec3(1, 1.5f, 1.5f));
    v = v;
    EXPECT_EQ(v, TVec3(1, 1.5f, 1.5f));

    EXPECT_EQ(Dot(TVec2(1, 2), TVec2(3, 4)), 11.0f);
    EXPECT_EQ(Dot(TVec3(1, 2, 3), TVec3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Dot(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8)), 70.0f);
    EXPECT_EQ(TVec3(2, 3, 6).SquaredLength(), 49.0f);
    // 4 + 9 + 36 = 49, a perfect square, so the length can be compared exactly.
    EXPECT_EQ(TVec3(2, 3, 6).Length(), 7.0f);
    EXPECT_EQ(TVec4(1, 1, 1, 1).Length(), 2.0f);

    EXPECT_EQ(Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
    EXPECT_EQ(Cross(TVec3(1, 2, 3), TVec3(4, 5, 6)), TVec3(-3, 6, -3));
}

TEST(VectorTest, NormalizeScalesToUnitLengthAndLeavesZeroAlone)
{
    TVec2 v(3, 4);
    v.Normalize();
    ExpectNear(v, {0.6f, 0.8f});

    TVec3 zero;
    // The length is 0, and dividing by it would give NaN; the vector must stay as it is.
    zero.Normalize();
    EXPECT_EQ(zero, kZeroVec3);

    TVec4 w(0, 0, 0, -2);
    w.Normalize();
    EXPECT_EQ(w, TVec4(0, 0, 0, -1));
}

TEST(VectorTest, FourDimensionalCrossIsOrthogonalToItsInputs)
{
    // Of three unit axes it gives the fourth, with the sign of the determinant.
    ExpectNear(Cross(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0)), {0, 0, 0, 1});
    // Putting the missing x axis after y, z and w is an odd permutation of the four axes, hence
    // the minus sign.
    ExpectNear(Cross(TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), {-1, 0, 0, 0});

    const TVec4 a(1, 2, 3, 4), b(0, 1, -1, 2), d(3, 0, 1, 1);
    const TVec4 c = Cross(a, b, d);
    EXPECT_NEAR(Dot(c, a), 0.0f, kTolerance);
    EXPECT_NEAR(Dot(c, b), 0.0f, kTolerance);
    EXPECT_NEAR(Dot(c, d), 0.0f, kTolerance);
    // A zero vector would pass the three dot products too, so it is ruled out here.
    EXPECT_NE(c, TVec4());
}

TEST(ColorTest, MakeColorDividesBy255)
{
    const TColor c = MakeColor(255, 0, 128, 255);
    EXPECT_EQ(c, TColor(1, 0, 128.0f / 255.0f, 1));
    // 128 / 255 is about 0.50196, and colour equality has no tolerance that would take it for 0.5.
    EXPECT_FALSE(c == TColor(1, 0, 0.5f, 1));
}

struct TPackCase {
    TColor color;
    uint32_t word;
};

TEST(ColorTest, PackColorTruncatesWithoutClampingOrMasking)
{
    // Each channel is multiplied by 255, cut to an integer and shifted into alpha, red, green,
    // blue order from the top byte. So 0.5 gives 127.5 and then 0x7F, and 0.999 gives 254.745 and
    // then 0xFE.
    const TPackCase cases[] = {
        {{1, 0.5f, 0, 1}, 0xFFFF7F00u},
        {{0, 0, 0, 0}, 0x00000000u},
        {{1, 1, 1, 1}, 0xFFFFFFFFu},
        {{0.999f, 0.004f, 0.5f, 0.25f}, 0x3FFE017Fu},
        // A red of 1.5 is 382: its ninth bit lands in the alpha byte.
        {{1.5f, 0, 0, 0}, 0x017E0000u},
        // A negative blue is -51, whose bits fill every byte above it.
        {{0, 0, -0.2f, 0}, 0xFFFFFFCDu},
    };
    for (const TPackCase& c : cases)
        EXPECT_EQ(PackColor(c.color).GetValue(), c.word)
            << c.color.r << ", " << c.color.g << ", " << c.color.b << ", " << c.color.a;
}

TEST(ColorTest, PackedWordBytes)
{
    TColor32 c = TColor32::FromBytes(0x80, 0x10, 0x20, 0x30);
    EXPECT_EQ(c.GetValue(), 0x80102030u);
    EXPECT_EQ(c.GetAlpha(), 0x80);
    EXPECT_EQ(c.GetRed(), 0x10);
    EXPECT_EQ(c.GetGreen(), 0x20);
    EXPECT_EQ(c.GetBlue(), 0x30);

    // Each setter has to clear its byte before filling it: green goes from 0x20 to 0x00, which
    // merely OR-ing the new value in would miss.
    c.SetRed(0xAA);
    c.SetBlue(0x01);
    c.SetAlpha(0xFF);
    c.SetGreen(0x00);
    EXPECT_EQ(c.GetValue(), 0xFFAA0001u);
    // MakeColor takes alpha last, while FromBytes takes it first.
    EXPECT_EQ(c.ToColor(), MakeColor(0xAA, 0x00, 0x01, 0xFF));
    c.Clear();
    EXPECT_EQ(c, TColor32(0));
}

TEST(Mat3Test, TransformsAndProducts)
{
    TMat3 identity;
    ExpectNear(identity.TransformPoint({3, 4}), {3, 4});

    TMat3 m;
    m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Adds the first and third rows: (1 + 7, 2 + 8, 3 + 9).
    ExpectNear(m.Transform({1, 0, 1}), {8, 10, 12});
    // The point form ignores the third column: (x m0 + y m3 + m6, x m1 + y m4 + m7).
    ExpectNear(m.TransformPoint({1, 1}), {12, 15});

    TMat3 translate;
    translate.Set(1, 0, 0, 0, 1, 0, 10, 20, 1);
    TMat3 scale;
    scale.Set(2, 0, 0, 0, 2, 0, 0, 0, 1);
    // Row vectors: the left matrix applies first.
    ExpectNear(TMat3::Multiply(translate, scale).TransformPoint({1, 1}), {22, 42});
    // The order shows in the numbers: translating first gives (1 + 10) * 2 = 22, scaling first
    // gives 1 * 2 + 10 = 12.
    ExpectNear(TMat3::Multiply(scale, translate).TransformPoint({1, 1}), {12, 22});
    TMat3 inPlace = translate;
    // The member form puts its argument on the right, so the scale applies after what the matrix
    // holds.
    inPlace.Multiply(scale);
    ExpectNear(inPlace.TransformPoint({1, 1}), {22, 42});

    inPlace.SetIdentity();
    ExpectNear(inPlace.TransformPoint({5, 6}), {5, 6});
}

TEST(Mat3Test, RotationAndScaleTurnAboutTheOwnPosition)
{
    TMat3 r;
    r.SetRotation(kPi / 2);
    EXPECT_NEAR(r.m[0], 0, kTolerance);
    EXPECT_NEAR(r.m[1], 1, kTolerance);
    EXPECT_NEAR(r.m[3], -1, kTolerance);
    EXPECT_NEAR(r.m[4], 0, kTolerance);
    EXPECT_EQ(r.m[8], 1);

    TMat3 m;
    m.Set(1, 0, 0, 0, 1, 0, 10, 20, 1);
    m.Rotate(kPi / 2);
    EXPECT_EQ(m.m[6], 10);
    EXPECT_EQ(m.m[7], 20);
    // The point turns to (0, 1) and only then gets the offset (10, 20). The translation itself is
    // not turned, unlike with TMat4::RotateZ.
    ExpectNear(m.TransformPoint({1, 0}), {10, 21});

    m.Scale(2);
    ExpectNear(m.TransformPoint({1, 0}), {10, 22});
    // The factors act on the axes after the turn. The point (1, 0) already maps to the offset (0,
    // 2), so the factor 3 for y makes it (0, 6) and the result (10, 26).
    m.ScaleXY(1, 3);
    ExpectNear(m.TransformPoint({0, 1}), {8, 20});
    ExpectNear(m.TransformPoint({1, 0}), {10, 26});
    EXPECT_EQ(m.m[2], 0);
    EXPECT_EQ(m.m[5], 0);
    EXPECT_EQ(m.m[8], 1);
}

TEST(Mat4Test, ProductsScaleTranslateAndTranspose)
{
    const TMat4 a = MakeMat4({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    TMat4 product;
    TMat4::Multiply(a, a, product);
    ExpectNear(product, {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600});
    TMat4 aliased = a;
    // The output is also the left operand, so a product written straight into it would read
    // elements it had already replaced.
    TMat4::Multiply(aliased, a, aliased);
    ExpectNear(aliased, {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600});

    ExpectNear(a.Transposed(), {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
    ExpectNear(a / 2.0f, {0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 7.5f, 8});

    TMat4 m;
    m.Translate(1, 2, 3);
    m.Scale(2, 3, 4);
    // The scale applies after the translation already in the matrix.
    ExpectNear(m.TransformPoint({1, 1, 1}), {4, 9, 16});
    m.Translate(1, 1, 1);
    // The first translation has been scaled to (2, 6, 12), and the new one is added unscaled.
    ExpectNear(m.TransformPoint({0, 0, 0}), {3, 7, 13});

    ExpectNear(a.Transform({1, 0, 0, 1}), {14, 16, 18, 20});
    // Three rows of four with the translation in the last column, transposed against TMat4: x is 1
    // * 1 + 5 = 6.
    const float rows[12] = {1, 0, 0, 5, 0, 2, 0, 6, 0, 0, 3, 7};
    ExpectNear(TransformByRows(rows, {1, 1, 1}), {6, 8, 10});
}

TEST(Mat4Test, AxisRotations)
{
    TMat4 z;
    // A positive quarter turn takes x to y here; the turns about x and y below take y to z and z
    // to x.
    z.RotateZ(kPi / 2);
    ExpectNear(z.TransformPoint({1, 0, 0}), {0, 1, 0});
    TMat4 x;
    x.RotateX(kPi / 2);
    ExpectNear(x.TransformPoint({0, 1, 0}), {0, 0, 1});
    TMat4 y;
    y.RotateY(kPi / 2);
    ExpectNear(y.TransformPoint({0, 0, 1}), {1, 0, 0});

    // A third of a turn about the diagonal cycles the axes.
    TMat4 d;
    // The axis has unit length, since 3 * n * n = 1.
    const float n = 1.0f / std::sqrt(3.0f);
    d.RotateAxis({n, n, n}, 2 * kPi / 3);
    ExpectNear(d.TransformPoint({1, 0, 0}), {0, 1, 0});
    ExpectNear(d.TransformPoint({0, 1, 0}), {0, 0, 1});

    // The rotation follows what the matrix already holds.
    TMat4 t;
    t.Translate(1, 0, 0);
    t.RotateZ(kPi / 2);
    // The origin first moves to (1, 0, 0) and is then carried round to (0, 1, 0).
    ExpectNear(t.TransformPoint({0, 0, 0}), {0, 1, 0});
}

TEST(Mat4Test, OrthoMapsTheScreenToClipSpace)
{
    TMat4 m;
    // 768 stands before 0, so y grows downwards: 0 maps to 1 and 768 to -1. Depth keeps its range
    // of 0 to 1.
    m.SetOrtho(0, 1024, 768, 0, 0, 1);
    ExpectNear(m.TransformPoint({0, 0, 0}), {-1, 1, 0});
    ExpectNear(m.TransformPoint({1024, 768, 1}), {1, -1, 1});
    ExpectNear(m.TransformPoint({512, 384, 0.5f}), {0, 0, 0.5f});
}

TEST(Mat4Test, PerspectiveMapsNearAndFarToDepthZeroAndOne)
{
    TMat4 m;
    m.SetPerspective(1, 11, kPi / 2, 2);
    // Half of the angle is 45 degrees, whose tangent is 1, so y has scale 1 and x has 1 / 2 for
    // the aspect of 2. The depth scale is 11 / (11 - 1) = 1.1.
    ExpectNear(m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0});
    const TVec4 nearPoint = m.Transform({0, 0, 1, 1});
    // Depth is 11 * 1.1 - 1.1 = 11 and w is the view depth 11, so the quotient is 1.
    const TVec4 farPoint = m.Transform({2, 1, 11, 1});
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0, kTolerance);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, kTolerance);
    EXPECT_NEAR(farPoint.x / farPoint.w, 1.0f / 11, kTolerance);
}

TEST(Mat4Test, ShiftedPerspective)
{
    TMat4 m;
    m.SetShiftedPerspective({0.5f, -0.5f}, 1, 11, kPi / 2, 2);
    // Compared with the plain projection of the same arguments, a shift of one half doubles both
    // scales and puts 1 into the third row for each axis.
    ExpectNear(m, {1, 0, 0, 0, 0, 2, 0, 0, 1, 1, 1.1f, 1, 0, 0, -1.1f, 0});

    // With a shift of 1 in x or -1 in y, that axis's entry in the third row is exactly -10000. The
    // other axis is unaffected: 0 for no shift, and 0.25 / 0.75 = 1/3 for a quarter.
    m.SetShiftedPerspective({1, 0}, 1, 11, kPi / 2, 2);
    EXPECT_EQ(m.m[8], -10000);
    EXPECT_EQ(m.m[9], 0);
    m.SetShiftedPerspective({0.25f, -1}, 1, 11, kPi / 2, 2);
    EXPECT_NEAR(m.m[8], 1.0f / 3, kTolerance);
    EXPECT_EQ(m.m[9], -10000);
}

TEST(Mat4Test, LookAtBuildsALeftHandedView)
{
    TMat4 m;
    // The view looks along negative x, so the right-hand axis, up cross forward, is positive z.
    // That is why a world z of 1 becomes a view x of 1 below.
    m.SetLookAt({3, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(m, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 3, 1});
    ExpectNear(m.TransformPoint({3, 0, 0}), {0, 0, 0});
    ExpectNear(m.TransformPoint({0, 0, 0}), {0, 0, 3});
    ExpectNear(m.TransformPoint({0, 2, 1}), {1, 2, 3});

    // The up vector need not be perpendicular or of unit length.
    m.SetLookAt({0, 0, -5}, {0, 0, 0}, {0, 2, 1});
    ExpectNear(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});
}

TEST(Mat4Test, DeterminantAndInverse)
{
    EXPECT_EQ(TMat4().Determinant(), 1);
    EXPECT_EQ(MakeMat4({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}).Determinant(), 120);
    // Identity with two rows swapped, which flips the sign of the determinant.
    EXPECT_EQ(MakeMat4({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Determinant(), -1);
    const TMat4 general = MakeMat4({2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 2});
    // Expanding along the last row gives 2 * 18 - 1 = 35.
    EXPECT_NEAR(general.Determinant(), 35, kTolerance);

    TMat4 translation;
    translation.Translate(1, 2, 3);
    TMat4 inverse;
    EXPECT_TRUE(translation.Inverse(inverse));
    ExpectNear(inverse, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1});

    EXPECT_TRUE(general.Inverse(inverse));
    TMat4 product;
    TMat4::Multiply(general, inverse, product);
    ExpectNear(product, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    // The output may be the matrix itself.
    TMat4 self = general;
    // The result is compared with the inverse computed into a separate matrix above, so
    // overwriting the input too early would show.
    EXPECT_TRUE(self.Inverse(self));
    ExpectNear(self, {inverse.m[0], inverse.m[1], inverse.m[2], inverse.m[3], inverse.m[4], inverse.m[5],
                      inverse.m[6], inverse.m[7], inverse.m[8], inverse.m[9], inverse.m[10], inverse.m[11],
                      inverse.m[12], inverse.m[13], inverse.m[14], inverse.m[15]});

    // The second row is twice the first, so the determinant is 0.
    const TMat4 singular = MakeMat4({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5});
    // Starts as something other than identity, which proves that a failed inverse writes identity
    // to its output.
    TMat4 out = general;
    EXPECT_FALSE(singular.Inverse(out));
    ExpectNear(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(RectTest, IntersectUnionAndSize)
{
    const TRect a(0, 0, 100, 50);
    const TRect b(60, 20, 200, 80);
    // Takes the larger left and top and the smaller right and bottom.
    EXPECT_EQ(a.Intersect(b), TRect(60, 20, 100, 50));
    EXPECT_EQ(a.Union(b), TRect(0, 0, 200, 80));
    EXPECT_EQ(a.GetWidth(), 100);
    EXPECT_EQ(a.GetHeight(), 50);

    // Nothing is clamped when the rectangles do not meet: left is 150 and right 100, so the width
    // would be -50. A caller recognises the empty result by right lying below left or bottom below
    // top.
    const TRect disjoint = a.Intersect(TRect(150, 60, 160, 70));
    EXPECT_LT(disjoint.right, disjoint.left);
    EXPECT_LT(disjoint.bottom, disjoint.top);
    EXPECT_EQ(disjoint, TRect(150, 60, 100, 50));

    EXPECT_EQ(TRect::FromPoints(TPoint(1, 2), TPoint(3, 4)), TRect(1, 2, 3, 4));
}

} // namespace
