// Movie fixtures made in memory: a lossless BGRA movie whose pixels tell the frame, a sound file
// without pictures, and the pixels of a texture read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/render/ttexture.h"

namespace WispTest {

// The pixel (x, y) of frame n of a test movie, as a 32-bit ARGB value (bytes B, G, R, A).
uint32_t MoviePixel(int x, int y, int frame);
// The whole of frame n of a width x height test movie, rows top to bottom.
std::vector<uint32_t> MovieFrame(int width, int height, int frame);
// The bytes of a lossless (FFV1) Matroska movie of frames pictures at fps, pixels MoviePixel;
// empty when the encoder is missing.
std::string EncodeTestMovie(int width, int height, int frames, int fps);
// A one-second 8 kHz mono 16-bit WAV file of silence.
std::string SilentWav();
// The texture's pixels (width x height, rows top to bottom); empty when it does not lock.
std::vector<uint32_t> TexturePixels(const std::shared_ptr<LF50::TTexture>& texture);

} // namespace WispTest
