// Movie fixtures made in memory: a lossless BGRA movie whose pixels tell the frame, a sound file
// without pictures, the pixels of a texture read back, and a folder the test movie is played from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/render/ttexture.h"
#include "tests/support/filesupport.h"

namespace WispTest {

// The pixel (x, y) of frame n of a test movie, as a 32-bit ARGB value (bytes B, G, R, A).
uint32_t MoviePixel(int x, int y, int frame);
// The whole of frame n of a width x height test movie, rows top to bottom.
std::vector<uint32_t> MovieFrame(int width, int height, int frame);
// The bytes of a lossless (FFV1) Matroska movie of frames pictures at fps, pixels MoviePixel;
// empty when the encoder is missing.
std::string EncodeTestMovie(int width, int height, int frames, int fps);
// The bytes of an MPEG-4 part 2 Matroska movie of moving patterns, for timing; empty when the
// encoder is missing.
std::string EncodeMpeg4Movie(int width, int height, int frames, int fps);
// A one-second 8 kHz mono 16-bit WAV file of silence.
std::string SilentWav();
// The texture's pixels (width x height, rows top to bottom); empty when it does not lock.
std::vector<uint32_t> TexturePixels(const std::shared_ptr<LF50::TTexture>& texture);

// The movie most video tests play: 32 x 24, 10 frames at 10 fps, encoded once per process
// (empty when the encoder is missing).
constexpr int kTestMovieWidth = 32;
constexpr int kTestMovieHeight = 24;
constexpr int kTestMovieFrames = 10;
const std::string& TestMovie();
// The number of the test movie's frame that the texture holds; -1 for none.
int ShownMovieFrame(const std::shared_ptr<LF50::TTexture>& texture);

// The current folder on a fresh tree whose assets hold the test movie as "movie.mkv", with the
// file layer reset around it.
class TMovieFolder {
public:
    TMovieFolder();
    ~TMovieFolder();
    TMovieFolder(const TMovieFolder&) = delete;
    TMovieFolder& operator=(const TMovieFolder&) = delete;

    // Writes bytes to assets/name.
    void Write(const std::string& name, const std::string& bytes) const { mTree.Write("assets/" + name, bytes); }

private:
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
};

} // namespace WispTest
