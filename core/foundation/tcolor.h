// TColor (four floats 0..1) and TColor32 (the packed 0xAARRGGBB word), their conversions, and
// colours from hue, saturation and lightness.
#pragma once

#include <cstdint>

namespace LF50 {

// Same layout as TVec4: red, green, blue, alpha.
struct TColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr TColor() = default;
    constexpr TColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};

// Two colours differ when any component differs exactly.
inline bool operator==(const TColor& x, const TColor& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// A colour from 8-bit channels: each divided by 255.
inline TColor MakeColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

// A packed colour word: byte 0 blue, byte 1 green, byte 2 red, byte 3 alpha.
class TColor32 {
public:
    constexpr TColor32() = default;
    constexpr explicit TColor32(uint32_t value) : mValue(value) {}

    static constexpr TColor32 FromBytes(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
    {
        return TColor32(uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue));
    }

    constexpr uint32_t GetValue() const { return mValue; }
    constexpr uint8_t GetBlue() const { return uint8_t(mValue); }
    constexpr uint8_t GetGreen() const { return uint8_t(mValue >> 8); }
    constexpr uint8_t GetRed() const { return uint8_t(mValue >> 16); }
    constexpr uint8_t GetAlpha() const { return uint8_t(mValue >> 24); }

    void SetBlue(uint8_t v) { SetByte(0, v); }
    void SetGreen(uint8_t v) { SetByte(8, v); }
    void SetRed(uint8_t v) { SetByte(16, v); }
    void SetAlpha(uint8_t v) { SetByte(24, v); }
    void Clear() { mValue = 0; }

    // The colour whose components are the bytes divided by 255.
    TColor ToColor() const { return MakeColor(GetRed(), GetGreen(), GetBlue(), GetAlpha()); }

    friend constexpr bool operator==(TColor32 x, TColor32 y) { return x.mValue == y.mValue; }

private:
    void SetByte(int shift, uint8_t v) { mValue = (mValue & ~(uint32_t(0xFF) << shift)) | uint32_t(v) << shift; }

    uint32_t mValue = 0;
};

// Packs a colour: each component times 255, truncated toward zero, neither clamped nor
// masked, so components outside 0..1 spill into the neighbouring bytes. Saved data and the
// vertex colours depend on exactly this word.
TColor32 PackColor(const TColor& color);

// The colour of a hue, saturation and lightness (each 0..1, single precision); alpha passes
// through. A channel's hue outside 0..1 is brought back by one turn.
TColor HslToRgb(float hue, float saturation, float lightness, float alpha);

} // namespace LF50
