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
// The bytes with the IHDR width, or width and height, replaced (and its CRC made right again).
std::string PatchPngWidth(std::string png, uint32_t width);
std::string PatchPngSize(std::string png, uint32_t width, uint32_t height);

// A JPEG of R, G, B samples without chroma subsampling.
std::string EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, bool progressive);
// The bytes with the size of the first frame header replaced; empty when there is none.
std::string PatchJpegSize(std::string jpeg, uint16_t width, uint16_t height);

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
// The bytes with the image extent of the SIZ segment replaced (origin 0) and a tile grid of
// tileWidth x tileHeight; empty when there is no SIZ segment.
std::string PatchJ2kSize(std::string j2k, uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight);

} // namespace WispTest
