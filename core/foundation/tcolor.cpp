// Packing of float colours into 0xAARRGGBB words.
#include "core/foundation/tcolor.h"

#include "core/foundation/tfloatmath.h"

namespace LF50 {

namespace {

// The truncated channel as the unsigned bit pattern the word is assembled from.
uint32_t Channel(float component)
{
    return static_cast<uint32_t>(TruncateToInt(component * 255.0f));
}

} // namespace

TColor32 PackColor(const TColor& color)
{
    return TColor32(Channel(color.a) << 24 | Channel(color.r) << 16 | Channel(color.g) << 8 | Channel(color.b));
}

} // namespace LF50
