// Glyph pages: the textures that every FreeType font renders its glyphs into, one process-wide
// list in creation order, each filled by a skyline packer that keeps a 1-pixel border and a
// 1-pixel gap between glyphs. Glyphs are never evicted. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace LF50 {

class TTexture;

class TGlyphAtlasPage {
public:
    // One span of the skyline: the used area's top edge from x to x + width lies at y.
    struct TSegment {
        float mX;
        float mY;
        float mWidth;
    };
    struct TPosition {
        int32_t mX;
        int32_t mY;
    };

    // A page of that size; the texture may be empty (the packer alone).
    TGlyphAtlasPage(int32_t width, int32_t height, std::shared_ptr<TTexture> texture);

    // Reserves a w x h place, lowest top first, the narrower segment on ties; none when full.
    std::optional<TPosition> Place(int32_t width, int32_t height);

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    // Pixels reserved, gaps included.
    int64_t GetUsedArea() const { return mUsedArea; }
    const std::vector<TSegment>& GetSkyline() const { return mSkyline; }
    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }

private:
    std::vector<TSegment> mSkyline;
    int32_t mWidth;
    int32_t mHeight;
    int64_t mUsedArea = 0;
    int32_t mMargin = 1;
    std::shared_ptr<TTexture> mTexture;
};

// Where a glyph was placed: its position and its page's texture.
struct TPlacedGlyph {
    int32_t mX = 0;
    int32_t mY = 0;
    std::shared_ptr<TTexture> mTexture;
};

// Puts the w x h pixels (32-bit ARGB rows, w apart) on the first page that has room, making a
// new page (512 or the next power of two, up to the maximum texture size) when none has.
std::optional<TPlacedGlyph> PlaceGlyph(int32_t width, int32_t height, const uint32_t* pixels);

// The widest and tallest glyph any page can take: the largest page less its border and the gap.
int32_t GetLargestGlyphSide();

// The pages in creation order.
const std::vector<std::shared_ptr<TGlyphAtlasPage>>& GetGlyphPages();
// Counts PlaceGlyph calls that put pixels on a page (for the steady-state checks).
uint64_t GetGlyphPageUpdates();
// Drops every page (at the end of the program, and between tests that replace the device).
void ReleaseGlyphPages();

} // namespace LF50
