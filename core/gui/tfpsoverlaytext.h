// The text of the renderer's frame-rate overlay: a red block in the default font, made on the
// first frame that shows it, drawn at the top left of the screen.
#pragma once

#include <cstdint>

namespace LF50 {

// Hands the renderer the overlay's text drawing at fontSize.
void InstallFpsOverlayText(int32_t fontSize);
// Takes it back and drops the block (before the glyph pages go).
void RemoveFpsOverlayText();

} // namespace LF50
