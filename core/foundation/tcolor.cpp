// Packing of float colours into 0xAARRGGBB words, and colours from hue, saturation and lightness.
#include "core/foundation/tcolor.h"

#include "core/foundation/tfloatmath.h"

namespace LF50 {

namespace {

// The truncated channel as the unsigned bit pattern the word is assembled from.
uint32_t Channel(float component)
{
    return static_cast<uint32_t>(TruncateToInt(component * 255.0f));
}

// One channel of the HSL conversion for the hue t of that channel.
float HueChannel(float p, float q, float t)
{
    if (t < 0.0f)
        t += 1.0f;
    else if (t > 1.0f)
        t -= 1.0f;
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * 6.0f * (2.0f / 3.0f - t);
    return p;
}

} // namespace

TColor32 PackColor(const TColor& color)
{
    return TColor32(Channel(color.a) << 24 | Channel(color.r) << 16 | Channel(color.g) << 8 | Channel(color.b));
}

TColor HslToRgb(float hue, float saturation, float lightness, float alpha)
{
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    return {HueChannel(p, q, hue + 1.0f / 3.0f), HueChannel(p, q, hue), HueChannel(p, q, hue - 1.0f / 3.0f), alpha};
}

} // namespace LF50
