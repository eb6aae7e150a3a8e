// TScreen: the root modal window "_screen_".
// Placeholder until the window system is built: it has no rectangle and draws nothing.
#pragma once

#include <cstdint>

namespace LF50 {

class TScreen {
public:
    void SetSize(int32_t /*width*/, int32_t /*height*/) {}
};

} // namespace LF50
