// Fused fast paths of the pixel stage (filled in with the blending slice).
#include "platform/d3d9/raster_fastpath.h"

namespace D3D9Soft {

bool ShadeSpanFast(const TPixelState&, const TRasterTarget&, const TGradients&, int, int, int)
{
    return false;
}

} // namespace D3D9Soft
