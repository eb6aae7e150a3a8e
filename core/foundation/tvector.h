// TVec2, TVec3, TVec4: float vectors with their arithmetic, products, length and normalisation.
#pragma once

#include <cmath>

namespace LF50 {

struct TVec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr TVec2() = default;
    constexpr TVec2(float x_, float y_) : x(x_), y(y_) {}

    TVec2& operator+=(const TVec2& o) { x += o.x; y += o.y; return *this; }
    TVec2& operator-=(const TVec2& o) { x -= o.x; y -= o.y; return *this; }
    TVec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Divides each component; a zero divisor is not checked.
    TVec2& operator/=(float s) { x /= s; y /= s; return *this; }

    float SquaredLength() const { return x * x + y * y; }
    float Length() const { return std::sqrt(SquaredLength()); }
    // Scales to unit length; the zero vector stays as it is.
    void Normalize()
    {
        const float length = Length();
        if (length != 0.0f)
            *this /= length;
    }
};

struct TVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr TVec3() = default;
    constexpr TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr TVec3(const TVec2& v, float z_) : x(v.x), y(v.y), z(z_) {}

    TVec3& operator+=(const TVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    TVec3& operator-=(const TVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    TVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    TVec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SquaredLength()); }
    void Normalize()
    {
        const float length = Length();
        if (length != 0.0f)
            *this /= length;
    }
};

// The zero vector that directions and offsets are compared with.
inline constexpr TVec3 kZeroVec3{};

struct TVec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr TVec4() = default;
    constexpr TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr TVec4(const TVec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    TVec4& operator+=(const TVec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    TVec4& operator-=(const TVec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    TVec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    TVec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

    float SquaredLength() const { return x * x + y * y + z * z + w * w; }
    float Length() const { return std::sqrt(SquaredLength()); }
    void Normalize()
    {
        const float length = Length();
        if (length != 0.0f)
            *this /= length;
    }
};

// Componentwise sums and differences, negation, scaling by a scalar on either side and
// division by a scalar; each gives a new value.
inline TVec2 operator+(TVec2 a, const TVec2& b) { return a += b; }
inline TVec2 operator-(TVec2 a, const TVec2& b) { return a -= b; }
inline TVec2 operator-(const TVec2& a) { return {-a.x, -a.y}; }
inline TVec2 operator*(TVec2 a, float s) { return a *= s; }
inline TVec2 operator*(float s, TVec2 a) { return a *= s; }
inline TVec2 operator/(TVec2 a, float s) { return a /= s; }

inline TVec3 operator+(TVec3 a, const TVec3& b) { return a += b; }
inline TVec3 operator-(TVec3 a, const TVec3& b) { return a -= b; }
inline TVec3 operator-(const TVec3& a) { return {-a.x, -a.y, -a.z}; }
inline TVec3 operator*(TVec3 a, float s) { return a *= s; }
inline TVec3 operator*(float s, TVec3 a) { return a *= s; }
inline TVec3 operator/(TVec3 a, float s) { return a /= s; }

inline TVec4 operator+(TVec4 a, const TVec4& b) { return a += b; }
inline TVec4 operator-(TVec4 a, const TVec4& b) { return a -= b; }
inline TVec4 operator-(const TVec4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline TVec4 operator*(TVec4 a, float s) { return a *= s; }
inline TVec4 operator*(float s, TVec4 a) { return a *= s; }
inline TVec4 operator/(TVec4 a, float s) { return a /= s; }

// Exact comparison of every component.
inline bool operator==(const TVec2& a, const TVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const TVec3& a, const TVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator==(const TVec4& a, const TVec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

inline float Dot(const TVec2& a, const TVec2& b) { return a.x * b.x + a.y * b.y; }
inline float Dot(const TVec3& a, const TVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(const TVec4& a, const TVec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

inline TVec3 Cross(const TVec3& a, const TVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The four-dimensional cross product: a vector orthogonal to a, b and d. Component j is
// (-1)^(j+1) times the determinant of the 3x3 matrix of rows a, b, d without column j.
TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& d);

} // namespace LF50
