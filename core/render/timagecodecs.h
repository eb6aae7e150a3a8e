// The image codecs: PNG, JPEG and JPEG-2000 files decoded into 0xAARRGGBB pixels (in memory
// B, G, R, A, rows top to bottom) and PNG and JPEG files encoded from them. Every file is read
// and written by logical name through the file layer, so pack entries decode like loose files.
// Each call owns its library state, so the loader thread and the main thread may decode at once.
// A failure answers false with one log line naming the file and leaves the image empty.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/tstring.h"

namespace LF50 {

// A decoded image: width x height words, one row after the other.
struct TDecodedImage {
    std::vector<uint32_t> mPixels;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // Whether the file carried an alpha channel worth keeping.
    bool mHasAlpha = false;
};

// Images wider or higher than this, or of more pixels than the second, are refused from their
// header, before anything is allocated for them.
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{64} * 1024 * 1024;

// True when an image of width x height pixels may be decoded: both sides in 1..kMaxImageSide
// and no more than kMaxImagePixels.
constexpr bool ImageSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
        width * height <= kMaxImagePixels;
}

// Where a decoder writes when its rows go straight to their final storage. Asked once the header
// is read: the first of height rows of width words and the distance between rows in words, or
// null to refuse the image (the decode then fails without a log line of its own).
class TImageRows {
public:
    virtual ~TImageRows() = default;
    virtual uint32_t* Rows(int32_t width, int32_t height, int32_t& pitch) = 0;
};

// 16-bit samples are stripped to 8; palette, low-depth and transparency-chunk images are
// expanded; grey becomes RGB; images without alpha get 0xFF; interlaced images decode too.
// A PNG always reports alpha.
bool LoadPngImage(const TString& path, TDecodedImage& image);
// The same decode into the rows the target hands out; a failure may leave them half written.
bool LoadPngImageInto(const TString& path, TImageRows& target);
// The size LoadPngImage would give, from the header alone (nothing is decoded).
bool ReadPngImageSize(const TString& path, int32_t& width, int32_t& height);
// Writes an 8-bit RGBA PNG; pitch is the distance between rows in bytes.
bool SavePngImage(const TString& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// Decodes to opaque pixels. A file that ends early still decodes (libjpeg warns and ends it).
bool LoadJpegImage(const TString& path, TDecodedImage& image);
// The size LoadJpegImage would give, from the header alone (nothing is decoded).
bool ReadJpegImageSize(const TString& path, int32_t& width, int32_t& height);
// Quality is a fraction (1 is the best); it becomes the library's percentage truncated toward
// zero and held to 1..100.
bool SaveJpegImage(const TString& path, int32_t width, int32_t height, float quality, const uint32_t* pixels,
                   int32_t pitch);
// The percentage SaveJpegImage hands the library for a quality fraction.
int32_t JpegQualityPercent(float quality);

// Decodes a JP2 file or a J2K codestream (told apart by their first bytes). Samples of more than
// 8 bits are shifted down to 8, signed samples are offset by half their range. Reports alpha
// only when the image has an alpha component; without one the pixels are opaque.
bool DecodeJpeg2000(const TString& path, TDecodedImage& image);

// Every pixel's alpha becomes the red byte of the mask pixel at the same place. Over the rows
// and columns both share when their sizes differ (the rest keeps its alpha); false then.
bool MergeAlphaMask(TDecodedImage& image, const TDecodedImage& mask);

} // namespace LF50
