// TDx9DisplayHandler: the Direct3D 9 side of the renderer (render-state cache, rectangles in
// design coordinates, vertex arrays).
// Placeholder until render states are built: no renderer implementation exists, so there is no
// display handler to re-apply states after a device reset.
#pragma once

namespace LF50 {

class TDx9DisplayHandler {
public:
    // Sends the fixed render states, the viewport and the scissor rectangle again.
    void ResetDeviceState() {}
};

// The display handler of the renderer implementation, null while there is none.
inline TDx9DisplayHandler* GetDisplayHandler()
{
    return nullptr;
}

} // namespace LF50
