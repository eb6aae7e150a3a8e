// The skyline packer and the page list.
#include "core/gui/tglyphpages.h"

#include <climits>

#include "core/render/tsurfacetexture.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

namespace {

// Packs glyph bitmaps into textures shared by the whole process. PlaceGlyph offers a bitmap to the
// pages in creation order; on each, Place looks for room along the skyline and PlaceOn copies the
// pixels into the texture. When no page takes it, one new page is made and tried. The page list
// and the update count are shared state without a lock.
constexpr int32_t kPageSize = 512;

struct TPageList {
    std::vector<std::shared_ptr<TGlyphAtlasPage>> mPages;
    uint64_t mUpdates = 0;
};

TPageList& Pages()
{
    // The list is never deleted, so static teardown destroys no page; ReleaseGlyphPages decides
    // when the list lets go of them.
    static auto* pages = new TPageList();
    return *pages;
}

// 512 for anything up to 512, else the next power of two.
int32_t PageSide(int32_t extent)
{
    int32_t side = kPageSize;
    // An extent of 513 gives 1024. The second test ends the doubling at 2^30, as one more would
    // overflow.
    while (side < extent && side < (INT32_MAX >> 1))
        side <<= 1;
    return side;
}

// Places on the page and copies the pixels into its texture.
std::optional<TPlacedGlyph> PlaceOn(TGlyphAtlasPage& page, int32_t width, int32_t height, const uint32_t* pixels)
{
    const std::optional<TGlyphAtlasPage::TPosition> position = page.Place(width, height);
    if (!position || page.GetTexture() == nullptr)
        return std::nullopt;
    TTextureData* data = page.GetTexture()->GetTextureData();
    if (data == nullptr || !data->UpdateRect(position->mX, position->mY, width, height, pixels))
        return std::nullopt;
    ++Pages().mUpdates;
    return TPlacedGlyph{position->mX, position->mY, page.GetTexture()};
}

} // namespace

TGlyphAtlasPage::TGlyphAtlasPage(int32_t width, int32_t height, std::shared_ptr<TTexture> texture)
    : mWidth(width), mHeight(height), mTexture(std::move(texture))
{
    // The skyline starts as one flat span inside the border: on a 512 page it runs from x 1 for
    // 510 pixels, at y 1.
    mSkyline.push_back({1.0f, 1.0f, static_cast<float>(width - 2)});
}

std::optional<TGlyphAtlasPage::TPosition> TGlyphAtlasPage::Place(int32_t width, int32_t height)
{
    const float w = static_cast<float>(width + mMargin);
    const float h = static_cast<float>(height + mMargin);
    size_t best = mSkyline.size();
    float bestTop = static_cast<float>(INT32_MAX);
    float bestWidth = static_cast<float>(INT32_MAX);
    float bestY = 0.0f;
    for (size_t i = 0; i < mSkyline.size(); ++i) {
        // On a 512 page a glyph 509 wide takes 510 with its gap and ends at 511, which just fits;
        // one pixel more does not.
        if (static_cast<float>(mWidth - 1) < mSkyline[i].mX + w)
            continue;
        float y = mSkyline[i].mY;
        float remaining = w;
        bool fits = true;
        for (size_t j = i; j < mSkyline.size(); ++j) {
            // The glyph must clear each span beneath it, so it rests at the largest y among them.
            // remaining is the width not yet spanned.
            y = std::max(y, mSkyline[j].mY);
            if (static_cast<float>(mHeight - 1) < y + h) {
                fits = false;
                break;
            }
            remaining -= mSkyline[j].mWidth;
            if (remaining < 1.0f)
                break;
        }
        if (!fits || remaining >= 1.0f)
            continue;
        if (y + h < bestTop || (y + h == bestTop && mSkyline[i].mWidth < bestWidth)) {
            best = i;
            bestTop = y + h;
            bestWidth = mSkyline[i].mWidth;
            bestY = y;
        }
    }
    if (best == mSkyline.size())
        return std::nullopt;

    // Kept for the result, since the edits below change the skyline.
    const float x = mSkyline[best].mX;
    // A 10 x 20 glyph on an empty 512 page reserves 11 x 21: the new span is x 1, y 22, width 11,
    // and the old one shrinks to x 12, width 499.
    mSkyline.insert(mSkyline.begin() + static_cast<std::ptrdiff_t>(best), TSegment{x, bestY + h, w});
    // The new span covers the start of the ones after it.
    for (size_t next = best + 1; next < mSkyline.size();) {
        const float end = mSkyline[next - 1].mX + mSkyline[next - 1].mWidth;
        if (mSkyline[next].mX >= end)
            break;
        const float shrink = end - mSkyline[next].mX;
        mSkyline[next].mX += shrink;
        mSkyline[next].mWidth -= shrink;
        if (mSkyline[next].mWidth > 0.0f)
            break;
        // A span wholly covered goes, and the same index then holds the next one to test against
        // the new span's end.
        mSkyline.erase(mSkyline.begin() + static_cast<std::ptrdiff_t>(next));
    }
    // Neighbours at equal height become one span. The index stays put after a merge, so a third
    // equal span joins as well.
    for (size_t i = 1; i < mSkyline.size();) {
        if (mSkyline[i - 1].mY == mSkyline[i].mY) {
            mSkyline[i - 1].mWidth += mSkyline[i].mWidth;
            mSkyline.erase(mSkyline.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Above 0 from the first placement on, which is how PlaceGlyph tells a used page from an empty
    // one.
    mUsedArea += static_cast<int64_t>(w) * static_cast<int64_t>(h);
    return TPosition{static_cast<int32_t>(x), static_cast<int32_t>(bestY)};
}

std::optional<TPlacedGlyph> PlaceGlyph(int32_t width, int32_t height, const uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return std::nullopt;
    // A page keeps a 1-pixel border on each side and a 1-pixel gap after each glyph.
    const int32_t pageWidth = PageSide(width + 3);
    // The 3 is both borders and the gap: 509 still gives 512, while 510 needs 1024.
    const int32_t pageHeight = PageSide(height + 3);
    bool emptyBigEnough = false;
    for (const std::shared_ptr<TGlyphAtlasPage>& page : Pages().mPages) {
        if (std::optional<TPlacedGlyph> placed = PlaceOn(*page, width, height, pixels))
            return placed;
        emptyBigEnough = emptyBigEnough || (page->GetUsedArea() == 0 && page->GetWidth() >= pageWidth &&
                                            page->GetHeight() >= pageHeight);
    }
    // An empty page as large as a new one that cannot take the glyph means no new page could either.
    if (emptyBigEnough)
        return std::nullopt;
    const int32_t maxSize = TTexture::GetMaxSize();
    if (pageWidth > maxSize || pageHeight > maxSize)
        return std::nullopt;
    std::shared_ptr<TTexture> texture =
        TSurfaceTexture::CreateBlank(true, pageWidth, pageHeight, TTexture::kBlankPlain, false);
    if (texture == nullptr)
        return std::nullopt;
    Pages().mPages.push_back(std::make_shared<TGlyphAtlasPage>(pageWidth, pageHeight, std::move(texture)));
    return PlaceOn(*Pages().mPages.back(), width, height, pixels);
}

int32_t GetLargestGlyphSide()
{
    // A 1-pixel border on each side and the 1-pixel gap after the glyph.
    return TTexture::GetMaxSize() - 3;
}

const std::vector<std::shared_ptr<TGlyphAtlasPage>>& GetGlyphPages()
{
    return Pages().mPages;
}

uint64_t GetGlyphPageUpdates()
{
    return Pages().mUpdates;
}

void ReleaseGlyphPages()
{
    // Drops only the list's own references: a texture held elsewhere lives on. The update count is
    // kept, and the next glyph placed starts a new page.
    Pages().mPages.clear();
}

} // namespace LF50
