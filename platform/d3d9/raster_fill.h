// Solid fills of pixel and depth rows: the clear every frame starts with and flat-coloured runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace D3D9Soft {

// Sets count 32-bit words from dst on to value.
void FillWords(uint32_t* dst, size_t count, uint32_t value);

// Sets count depth values from dst on to z.
void FillDepth(float* dst, size_t count, float z);

// Fills the rectangle [left, right) x [top, bottom) of a surface with the given row pitch (in
// words); a rectangle of whole rows of a packed surface is filled as one block.
void FillRect(uint32_t* pixels, size_t pitch, int left, int top, int right, int bottom, uint32_t value);
void FillDepthRect(float* depth, size_t pitch, int left, int top, int right, int bottom, float z);

} // namespace D3D9Soft
