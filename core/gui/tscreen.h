// TScreen: the root modal window "_screen_".
// Placeholder until the window system is built: it has no rectangle and no children; a screen
// class may draw itself inside the window manager's frame.
#pragma once

#include <cstdint>

namespace LF50 {

class TScreen {
public:
    virtual ~TScreen() = default;

    void SetSize(int32_t /*width*/, int32_t /*height*/) { }
    // Draws the screen; called inside the renderer's frame. The root screen draws nothing.
    virtual void Draw() { }
};

} // namespace LF50
