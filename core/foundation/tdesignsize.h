// The design size: the layout every screen is made for, in design pixels. Windows, input and the
// renderer work in this space; the view scales it to the window.
#pragma once

#include <cstdint>

namespace LF50 {

constexpr int32_t kDesignWidth = 1024;
constexpr int32_t kDesignHeight = 768;

} // namespace LF50
