// TMat3 and TMat4: row-major float matrices for 2D placement and 3D and projection transforms.

// Vectors are row vectors multiplied on the left (v' = v x M), the translation sits in the
// last row, and projections are left-handed with depth 0..1.
#pragma once

#include "core/foundation/tvector.h"

namespace LF50 {

// 3x3 matrix, elements m[0]..m[8] row by row. A 2D affine transform keeps its linear part
// in m[0], m[1], m[3], m[4] and its translation in m[6], m[7].
struct TMat3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // A new matrix is the identity.
    constexpr TMat3() = default;

    void SetIdentity();
    void Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8);

    // Row vector times the matrix.
    TVec3 Transform(const TVec3& v) const;
    // The point (x, y, 1): x' = x m0 + y m3 + m6, y' = x m1 + y m4 + m7.
    TVec2 TransformPoint(const TVec2& p) const;

    // a x b: v x (a x b) applies a first, then b.
    static TMat3 Multiply(const TMat3& a, const TMat3& b);
    // this = this x other.
    void Multiply(const TMat3& other);

    // A pure rotation by the angle in radians: m0 = cos, m1 = sin, m3 = -sin, m4 = cos, m8 = 1.
    void SetRotation(float radians);
    // Right-multiply the linear part by a uniform scale, a per-axis scale or a rotation; the
    // translation row and the third column stay, so the transform turns and scales about its
    // own position.
    void Scale(float s);
    void ScaleXY(float sx, float sy);
    void Rotate(float radians);

private:
    void MultiplyLinear(float a, float b, float c, float d);
};

// 4x4 matrix, elements m[0]..m[15] row by row; translation in m[12], m[13], m[14].
struct TMat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr TMat4() = default;

    void SetIdentity();
    void Set(const float values[16]);

    // Divides every element by the scalar.
    TMat4& operator/=(float s);

    // out = a x b; out may be a or b.
    static void Multiply(const TMat4& a, const TMat4& b, TMat4& out);
    // this = this x other.
    void Multiply(const TMat4& other);
    TMat4 Transposed() const;

    // this = this x diag(x, y, z, 1).
    void Scale(float x, float y, float z);
    // Adds to the translation row.
    void Translate(float x, float y, float z);
    // this = this x R, the rotation by the angle (radians) about a unit axis.
    void RotateAxis(const TVec3& axis, float radians);
    void RotateX(float radians) { RotateAxis({1, 0, 0}, radians); }
    void RotateY(float radians) { RotateAxis({0, 1, 0}, radians); }
    void RotateZ(float radians) { RotateAxis({0, 0, 1}, radians); }

    // The point p (w = 1) times the matrix, without the perspective divide.
    TVec3 TransformPoint(const TVec3& p) const;
    // The full row vector times the matrix.
    TVec4 Transform(const TVec4& v) const;

    void SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // Vertical field of view in radians; aspect is width / height.
    void SetPerspective(float nearZ, float farZ, float fovY, float aspect);
    // A perspective whose centre is shifted by the offset (in units of the half view); an
    // offset component of magnitude 1 puts -10000 into its shear element.
    void SetShiftedPerspective(const TVec2& offset, float nearZ, float farZ, float fovY, float aspect);
    // Left-handed view matrix looking from eye at target.
    void SetLookAt(const TVec3& eye, const TVec3& target, const TVec3& up);

    TVec4 Row(int i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}; }

    float Determinant() const;
    // Writes the exact inverse into out and answers true; a singular matrix (determinant
    // exactly 0) leaves out as the identity and answers false.
    bool Inverse(TMat4& out) const;
};

inline TMat4 operator/(TMat4 a, float s) { return a /= s; }

// The point p by a matrix given as three rows of four (r[0]..r[11]):
// p'[i] = r[4i] x + r[4i+1] y + r[4i+2] z + r[4i+3].
inline TVec3 TransformByRows(const float rows[12], const TVec3& p)
{
    return {rows[0] * p.x + rows[1] * p.y + rows[2] * p.z + rows[3], rows[4] * p.x + rows[5] * p.y + rows[6] * p.z + rows[7],
            rows[8] * p.x + rows[9] * p.y + rows[10] * p.z + rows[11]};
}

} // namespace LF50
