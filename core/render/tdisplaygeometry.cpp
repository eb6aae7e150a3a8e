// The display geometry source.
#include "core/render/tdisplaygeometry.h"

#include "core/foundation/tdesignsize.h"

namespace LF50 {

namespace {

// Answers the display geometry through one installed function, asked afresh on each call, or the
// plain design size while none is set.
TDisplayGeometrySource gSource = nullptr;

} // namespace

void SetDisplayGeometrySource(TDisplayGeometrySource source)
{
    gSource = source;
}

TDisplayGeometry GetDisplayGeometry()
{
    if (gSource != nullptr)
        return gSource();
    return {kDesignWidth, kDesignHeight, 0, 0};
}

} // namespace LF50
