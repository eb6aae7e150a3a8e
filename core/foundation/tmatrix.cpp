// Matrix arithmetic, rotations, projections, the look-at view and the 4x4 inverse.
#include "core/foundation/tmatrix.h"

#include "core/foundation/tfloatmath.h"

namespace LF50 {

// ---- TMat3 ----

void TMat3::SetIdentity()
{
    *this = TMat3();
}

void TMat3::Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
{
    m[0] = m0; m[1] = m1; m[2] = m2;
    m[3] = m3; m[4] = m4; m[5] = m5;
    m[6] = m6; m[7] = m7; m[8] = m8;
}

TVec3 TMat3::Transform(const TVec3& v) const
{
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

TVec2 TMat3::TransformPoint(const TVec2& p) const
{
    // The third column is ignored: the point's implied 1 picks up m[6] and m[7], and there is no
    // divide by a third component, so this suits affine transforms only.
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
}

TMat3 TMat3::Multiply(const TMat3& a, const TMat3& b)
{
    // The product is built in a local matrix, so the member Multiply can pass *this as a and then
    // assign the result over it.
    TMat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
    return r;
}

void TMat3::Multiply(const TMat3& other)
{
    *this = Multiply(*this, other);
}

void TMat3::SetRotation(float radians)
{
    const float c = FCos(radians);
    const float s = FSin(radians);
    // With row vectors the first row is where (1, 0) lands: at a quarter turn c = 0 and s = 1, so
    // (1, 0) goes to (0, 1).
    Set(c, s, 0, -s, c, 0, 0, 0, 1);
}

void TMat3::MultiplyLinear(float a, float b, float c, float d)
{
    // The arguments are a 2x2 matrix row by row. The old elements are copied first because each is
    // needed twice: m[1] still needs the old m[0] after m[0] has been replaced.
    const float m0 = m[0], m1 = m[1], m3 = m[3], m4 = m[4];
    m[0] = m0 * a + m1 * c;
    m[1] = m0 * b + m1 * d;
    m[3] = m3 * a + m4 * c;
    m[4] = m3 * b + m4 * d;
}

void TMat3::Scale(float s)
{
    MultiplyLinear(s, 0, 0, s);
}

void TMat3::ScaleXY(float sx, float sy)
{
    // Being a right multiplication, this scales the results, not the inputs: m[0] and m[3] take
    // sx, m[1] and m[4] take sy. A transform that is already rotated is therefore stretched along
    // the outer axes.
    MultiplyLinear(sx, 0, 0, sy);
}

void TMat3::Rotate(float radians)
{
    const float c = FCos(radians);
    const float s = FSin(radians);
    MultiplyLinear(c, s, -s, c);
}

// ---- TMat4 ----

void TMat4::SetIdentity()
{
    *this = TMat4();
}

void TMat4::Set(const float values[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
}

TMat4& TMat4::operator/=(float s)
{
    for (float& e : m)
        e /= s;
    return *this;
}

void TMat4::Multiply(const TMat4& a, const TMat4& b, TMat4& out)
{
    // Writing straight into out would destroy elements still to be read when out is a or b, as in
    // the member Multiply, which passes *this for both a and out.
    TMat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] + a.m[4 * i + 2] * b.m[8 + j] +
                             a.m[4 * i + 3] * b.m[12 + j];
    out = r;
}

void TMat4::Multiply(const TMat4& other)
{
    Multiply(*this, other, *this);
}

TMat4 TMat4::Transposed() const
{
    TMat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * j + i] = m[4 * i + j];
    return r;
}

void TMat4::Scale(float x, float y, float z)
{
    // All four rows are scaled, the translation too, unlike TMat3::Scale: a translation of (1, 2,
    // 3) under Scale(2, 2, 2) becomes (2, 4, 6).
    for (int i = 0; i < 4; ++i) {
        m[4 * i] *= x;
        m[4 * i + 1] *= y;
        m[4 * i + 2] *= z;
    }
}

void TMat4::Translate(float x, float y, float z)
{
    // This equals a right multiplication by a translation matrix only while the fourth column is
    // 0, 0, 0, 1; on a projection matrix the two differ.
    m[12] += x;
    m[13] += y;
    m[14] += z;
}

void TMat4::RotateAxis(const TVec3& axis, float radians)
{
    const float k = FCos(radians);
    const float s = FSin(radians);
    const float t = 1.0f - k;
    const float x = axis.x, y = axis.y, z = axis.z;
    // The axis is used as given, so one that is not of unit length distorts the result. About z by
    // a quarter turn the first row becomes (0, 1, 0), so x turns towards y. The full
    // multiplication below also turns the translation row.
    const float r[16] = {
        k + t * x * x,     t * x * y + s * z, t * x * z - s * y, 0,
        t * x * y - s * z, k + t * y * y,     t * y * z + s * x, 0,
        t * x * z + s * y, t * y * z - s * x, k + t * z * z,     0,
        0,                 0,                 0,                 1,
    };
    TMat4 rotation;
    rotation.Set(r);
    Multiply(rotation);
}

TVec3 TMat4::TransformPoint(const TVec3& p) const
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

TVec4 TMat4::Transform(const TVec4& v) const
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14], v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]};
}

void TMat4::SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    // Maps left and right to -1 and 1, bottom and top likewise, nearZ to 0 and farZ to 1. For left
    // 0 and right 800 the scale is 0.0025 and the offset -1, so x = 800 gives 1. The two bounds of
    // each pair must differ.
    const float r[16] = {
        2.0f / (right - left), 0, 0, 0,
        0, 2.0f / (top - bottom), 0, 0,
        0, 0, 1.0f / (farZ - nearZ), 0,
        (left + right) / (left - right), (top + bottom) / (bottom - top), nearZ / (nearZ - farZ), 1,
    };
    Set(r);
}

void TMat4::SetPerspective(float nearZ, float farZ, float fovY, float aspect)
{
    const float q = FCos(fovY / 2) / FSin(fovY / 2);
    // The 1 in the third row copies z into w for the later divide. With nearZ 1 and farZ 101 the
    // depth elements are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
    const float r[16] = {
        q / aspect, 0, 0, 0,
        0, q, 0, 0,
        0, 0, farZ / (farZ - nearZ), 1,
        0, 0, -nearZ * farZ / (farZ - nearZ), 0,
    };
    Set(r);
}

void TMat4::SetShiftedPerspective(const TVec2& offset, float nearZ, float farZ, float fovY, float aspect)
{
    // Must come first, since the lines below rescale its m[0] and m[5]. An offset.x of 0.5 doubles
    // m[0] and sets m[8] to 1, so the left half of the plain view fills the whole width; the sign
    // of y is flipped, so an offset.y of 0.5 keeps the upper half.
    SetPerspective(nearZ, farZ, fovY, aspect);
    const float ax = FAbs(offset.x);
    const float ay = FAbs(offset.y);
    m[0] = m[0] / (1.0f - ax);
    m[5] = m[5] / (1.0f - ay);
    m[8] = ax == 1.0f ? -10000.0f : offset.x / (1.0f - ax);
    m[9] = ay == 1.0f ? -10000.0f : -offset.y / (1.0f - ay);
}

void TMat4::SetLookAt(const TVec3& eye, const TVec3& target, const TVec3& up)
{
    // z looks forward, x is perpendicular to up and z, and y is rebuilt from both, so up need not
    // be perpendicular to the view, only not parallel to it. The last row moves eye to the origin.
    TVec3 z = target - eye;
    z.Normalize();
    TVec3 x = Cross(up, z);
    x.Normalize();
    const TVec3 y = Cross(z, x);
    const float r[16] = {
        x.x, y.x, z.x, 0,
        x.y, y.y, z.y, 0,
        x.z, y.z, z.z, 0,
        -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1,
    };
    Set(r);
}

float TMat4::Determinant() const
{
    // The same product as k[0] in Inverse, so both agree on which matrices are singular.
    return Dot(Row(0), Cross(Row(3), Row(2), Row(1)));
}

bool TMat4::Inverse(TMat4& out) const
{
    // Read the rows before touching out, which may be this matrix.
    const TVec4 r0 = Row(0), r1 = Row(1), r2 = Row(2), r3 = Row(3);
    // Each k[i] is perpendicular to the three rows other than i, and the alternating signs make
    // its dot product with row i the determinant for every i.
    const TVec4 k[4] = {Cross(r3, r2, r1), -Cross(r3, r2, r0), Cross(r3, r1, r0), -Cross(r2, r1, r0)};
    // Done ahead of the determinant test so that the early return leaves the identity behind.
    out.SetIdentity();
    const float det = Dot(r0, k[0]);
    if (det == 0.0f)
        return false;
    for (int i = 0; i < 4; ++i) {
        // k[i] goes into column i of out, not row i: row i of this matrix times that column then
        // gives det / det = 1, and the other rows give 0.
        const float column[4] = {k[i].x, k[i].y, k[i].z, k[i].w};
        for (int j = 0; j < 4; ++j)
            out.m[4 * j + i] = column[j] / det;
    }
    return true;
}

} // namespace LF50
