// The alpha merge of an image with its mask image.
#include <algorithm>

#include "core/render/timagecodecs.h"

namespace LF50 {

// Moves each mask pixel's red byte up eight bits into the alpha of the image pixel at the same
// place: 0xFF112233 under mask pixel 0xFF804020 becomes 0x80112233.
bool MergeAlphaMask(TDecodedImage& image, const TDecodedImage& mask)
{
    const int32_t width = std::min(image.mWidth, mask.mWidth);
    const int32_t height = std::min(image.mHeight, mask.mHeight);
    for (int32_t y = 0; y < height; ++y) {
        // Each row start uses its own image's width, since the two row lengths may differ.
        uint32_t* row = image.mPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.mWidth);
        const uint32_t* maskRow = mask.mPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(mask.mWidth);
        for (int32_t x = 0; x < width; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | ((maskRow[x] & 0x00FF0000u) << 8);
    }
    image.mHasAlpha = true;
    return image.mWidth == mask.mWidth && image.mHeight == mask.mHeight;
}

} // namespace LF50
