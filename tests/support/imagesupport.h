// Test support for the image codecs: small images encoded in memory by the libraries
// themselves, so each decoder test states the exact samples its file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace WispTest {

// A PNG of the given colour type and depth; rows holds the packed samples of each row as the
// file stores them. Palette entries are R, G, B triples; transparency holds the tRNS chunk's
// alphas (palette) or one sample value per channel (grey, RGB).
struct TPngSource {
    int mWidth = 0;
    int mHeight = 0;
    int mColourType = 0;
    int mBitDepth = 8;
    bool mInterlaced = false;
    std::vector<std::vector<uint8_t>> mRows;
    std::vector<uint8_t> mPalette;
    std::vector<uint16_t> mTransparency;
};
std::string EncodePng(const TPngSource& source);
// An 8-bit RGBA PNG of 0xAARRGGBB pixels, rows top to bottom.
std::string EncodeArgbPng(int width, int height, const std::vector<uint32_t>& argb);
// The bytes with the IHDR width replaced (and its CRC made right again).
std::string PatchPngWidth(std::string png, uint32_t width);

// A JPEG of R, G, B samples without chroma subsampling.
std::string EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, bool progressive);

// A JPEG-2000 file (JP2 when jp2, else a J2K codestream) coded losslessly; planes holds one
// sample plane per component, width x height each.
struct TJ2kSource {
    int mWidth = 0;
    int mHeight = 0;
    int mPrecision = 8;
    bool mSigned = false;
    bool mJp2 = false;
    std::vector<std::vector<int32_t>> mPlanes;
};
std::string EncodeJ2k(const TJ2kSource& source);

} // namespace WispTest
