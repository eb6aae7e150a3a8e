// Where the design area lies on the back buffer: the visible design size and the letterbox
// offset of design (0, 0) inside it. The platform state answers it once it exists (installed
// by the application shell); until then the design size is shown as it is. Main thread.
#pragma once

#include <cstdint>

namespace LF50 {

struct TDisplayGeometry {
    int32_t mDesignWidth = 0;
    int32_t mDesignHeight = 0;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
};

using TDisplayGeometrySource = TDisplayGeometry (*)();
// Null restores the plain design size without letterbox.
void SetDisplayGeometrySource(TDisplayGeometrySource source);
TDisplayGeometry GetDisplayGeometry();

} // namespace LF50
