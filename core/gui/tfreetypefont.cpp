// FreeType faces: size requests at 72 dpi, glyph rendering and stroking, and the placing of
// the rendered pixels on the glyph pages.
#include "core/gui/tfreetypefont.h"

#include <cmath>
#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/txmldocument.h"
#include "core/gui/tfreetypefontmanager.h"
#include "core/gui/tglyphpages.h"

namespace LF50 {

namespace {

// Turns code points into glyph records whose pixels lie on the shared glyph pages. Load must come
// first: it takes a face from the manager, applies the description's scale and settles the line
// height. Plain and outlined lookups keep separate caches, and a miss in either goes to Render,
// which measures the glyph, refuses one too large for a page, rasterizes it and has PlaceBitmap
// put the coverage on a page. FreeType's sizes here are 26.6 fixed point, 64 units to a pixel.
constexpr float kMaxScale = 16.0f;

// Shared by all fonts and raised just before rasterizing, so an attempt that then fails is counted
// too.
uint64_t gRenderCount = 0;

// Coverage bytes as white pixels with that alpha, placed on a glyph page.
std::optional<TPlacedGlyph> PlaceBitmap(const FT_Bitmap& bitmap)
{
    // Other modes lay out their pixels differently, mono with eight to a byte, and the
    // byte-per-pixel loop below would misread them.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return std::nullopt;
    const int32_t width = static_cast<int32_t>(bitmap.width);
    const int32_t rows = static_cast<int32_t>(bitmap.rows);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(rows));
    for (int32_t y = 0; y < rows; ++y) {
        // Rows start pitch bytes apart, which can be more than width, while pixels is packed with
        // no padding, as PlaceGlyph expects.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        // Coverage becomes the top byte over white: 0x80 gives 0x80FFFFFF.
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = uint32_t(row[x]) << 24 | 0x00FFFFFFu;
    }
    return PlaceGlyph(width, rows, pixels.data());
}

} // namespace

TFreeTypeFont::TFreeTypeFont(std::shared_ptr<TFreeTypeFontManager> manager) : mManager(std::move(manager))
{
}

TFreeTypeFont::~TFreeTypeFont()
{
    // This runs before mManager is released, so the FreeType library, and the manager that the
    // face's finalizer may call, still exist while the face closes.
    if (mFace != nullptr)
        FT_Done_Face(mFace);
}

uint64_t TFreeTypeFont::GetRenderCount()
{
    return gRenderCount;
}

float TFreeTypeFont::ReadScale(const TString& fileName) const
{
    const TString description = fileName + ".xml";
    TXmlDocument document;
    // A null text means the face reads through its own stream, and only then is the description
    // looked for as a file. A text that is found but empty means scale 1, with no file tried.
    if (const std::string* text = mManager->FindDescription(fileName)) {
        if (text->empty() || !document.Parse(text->data(), text->size(), description) || document.Root() == nullptr)
            return 1.0f;
    } else if (!FileExists(description) || !document.Load(description) || document.Root() == nullptr) {
        return 1.0f;
    }
    const char* value = document.Root()->Attribute("scale");
    if (value == nullptr)
        return 1.0f;
    const float scale = TString(value).ToFloat();
    // A NaN makes both comparisons false and would slip through them, hence the separate test for
    // finite values.
    if (!std::isfinite(scale) || scale <= 0.0f || scale > kMaxScale) {
        LogLine(TString::Format("[TFreeTypeFont::Load] Scale %s of %s is not above 0 and up to 16: 1 kept", value,
                                description));
        return 1.0f;
    }
    return scale;
}

bool TFreeTypeFont::Load(const TString& fileName, int32_t size)
{
    // A font loads once: with a face already open, a further call changes nothing and answers
    // false.
    if (mManager == nullptr || mFace != nullptr)
        return false;
    mFace = mManager->GetFace(fileName);
    if (mFace == nullptr)
        return false;
    mName = fileName;
    mSize = size;
    // Read after GetFace, because the manager finds a description only while its font file is
    // open.
    mScaleFactor = ReadScale(fileName);
    const float em = mScaleFactor * static_cast<float>(size);
    if (em > static_cast<float>(GetLargestGlyphSide())) {
        // Refused before FreeType renders anything, and remembered with this font.
        LogLine(TString::Format("[TFreeTypeFont::Load] %s at %d pixels: its glyphs cannot fit a glyph page of at "
                                "most %d pixels a side; nothing of that size is drawn",
                                fileName, size, GetLargestGlyphSide()));
        // The load still succeeds, so text in this size has a line height for layout, while both
        // glyph lookups stop at this flag.
        mOversized = true;
        mLineHeight = em;
        return true;
    }
    FT_Size_RequestRec request{};
    // REAL_DIM scales the face so that ascender minus descender, not the em square, fills the
    // requested height.
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    // In 26.6 units: size 20 at scale 1.5 is 30 pixels, requested as 1920. At 72 dpi a point is
    // one pixel, so the resolution changes nothing.
    request.width = static_cast<FT_Long>(mScaleFactor * static_cast<float>(size) * 64.0f);
    request.height = request.width;
    request.horiResolution = 72;
    request.vertResolution = 72;
    // A refused request does not fail the load; the line height then comes from the metrics the
    // face already has.
    if (FT_Request_Size(mFace, &request) == 0)
        mLineHeight = mScaleFactor * static_cast<float>(size);
    else
        mLineHeight = static_cast<float>(mFace->size->metrics.height) / 64.0f * mScaleFactor;
    return true;
}

int32_t TFreeTypeFont::GetGlyphIndex(uint32_t codePoint)
{
    // A no-break space shares the glyph and the cache entry of the plain space.
    if (codePoint == 0xA0)
        codePoint = 0x20;
    if (mOversized)
        return -1;
    // The stored index may be -1, which marks a glyph known to be too large, so it is neither
    // measured nor logged again.
    if (const auto found = mIndexes.find(codePoint); found != mIndexes.end())
        return found->second;
    bool tooLarge = false;
    std::unique_ptr<TFreeTypeGlyphData> glyph = Render(codePoint, 0.0, tooLarge);
    if (glyph == nullptr) {
        // Any other failure is tried again at the next lookup.
        if (tooLarge)
            mIndexes[codePoint] = -1;
        return -1;
    }
    // Glyphs are only appended and are held by pointer, so indexes and the pointers from GetGlyph
    // stay good while the font lives, even when the vector grows.
    const auto index = static_cast<int32_t>(mGlyphs.size());
    mGlyphs.push_back(std::move(glyph));
    mIndexes[codePoint] = index;
    return index;
}

const TGlyphData* TFreeTypeFont::GetGlyph(int32_t index) const
{
    // The -1 of a failed GetGlyphIndex ends here as null.
    if (index < 0 || static_cast<size_t>(index) >= mGlyphs.size())
        return nullptr;
    return mGlyphs[static_cast<size_t>(index)].get();
}

const TGlyphData* TFreeTypeFont::GetOutlinedGlyph(uint32_t codePoint, float width)
{
    if (mOversized)
        return nullptr;
    // The lower bound is applied last, so the width is at least 1 even when the line height is
    // smaller.
    width = std::max(std::min(width, mLineHeight), 1.0f);
    // This is both the cache key and the stroke radius: width 2 gives 2.5. It is above 0, so
    // Render takes its stroking branch.
    const double key = static_cast<double>(width) + 0.5;
    const auto found = mOutlined.find({codePoint, key});
    if (found != mOutlined.end() && found->second != nullptr)
        return found->second.get();
    if (found != mOutlined.end())
        return nullptr; // too large, known
    bool tooLarge = false;
    std::unique_ptr<TFreeTypeGlyphData> glyph = Render(codePoint, key, tooLarge);
    // Only a glyph that is too large is stored, as null; after another failure the next call tries
    // again.
    if (glyph == nullptr && !tooLarge)
        return nullptr;
    return mOutlined.emplace(std::pair{codePoint, key}, std::move(glyph)).first->second.get();
}

bool TFreeTypeFont::FitsAPage(uint32_t codePoint, int64_t width, int64_t height) const
{
    if (width <= GetLargestGlyphSide() && height <= GetLargestGlyphSide())
        return true;
    LogLine(TString::Format("[TFreeTypeFont::Render] %s at %d pixels: glyph U+%04X is larger than a glyph page; "
                            "not drawn",
                            mName, mSize, codePoint));
    return false;
}

std::unique_ptr<TFreeTypeGlyphData> TFreeTypeFont::Render(uint32_t codePoint, double radius, bool& tooLarge)
{
    // Set only when FitsAPage refuses, which lets the callers tell a lasting refusal from a
    // failure worth retrying.
    tooLarge = false;
    if (mFace == nullptr)
        return nullptr;
    const FT_UInt index = FT_Get_Char_Index(mFace, codePoint);
    // Index 0 is the face's missing-glyph shape; it is refused so that no placeholder is drawn for
    // an unknown character.
    if (index == 0 || FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT) != 0)
        return nullptr;
    FT_GlyphSlot slot = mFace->glyph;
    std::optional<TPlacedGlyph> placed;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t left = 0;
    int32_t top = 0;
    if (radius <= 0.0) {
        // The loaded glyph's box, rounded out to whole pixels, is the bitmap rendering would make.
        FT_BBox box{};
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Get_CBox(&slot->outline, &box);
        // The division drops fractions, and the 2 covers a partly filled pixel at either edge. A
        // box from 32 to 672 gives 640 / 64 + 2 = 12, where the bitmap covers 11.
        const int64_t boxWidth = (static_cast<int64_t>(box.xMax) - box.xMin) / 64 + 2;
        const int64_t boxHeight = (static_cast<int64_t>(box.yMax) - box.yMin) / 64 + 2;
        if (!FitsAPage(codePoint, boxWidth, boxHeight)) {
            tooLarge = true;
            return nullptr;
        }
        ++gRenderCount;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        const FT_Bitmap& bitmap = slot->bitmap;
        width = static_cast<int32_t>(bitmap.width);
        rows = static_cast<int32_t>(bitmap.rows);
        left = slot->bitmap_left;
        top = slot->bitmap_top;
        // An empty bitmap, such as a space has, is no failure: the record gets no page but keeps
        // its advance.
        if (width > 0 && rows > 0 && bitmap.buffer != nullptr && !(placed = PlaceBitmap(bitmap)))
            return nullptr;
    } else {
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return nullptr;
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(mManager->GetLibrary(), &stroker) != 0)
            return nullptr;
        // The radius is in 26.6 units, so 2.5 becomes 160. The miter limit has no effect with
        // round joins.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(radius * 64.0), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0x10000);
        FT_Glyph original = nullptr;
        FT_Glyph glyph = nullptr;
        bool made = FT_Get_Glyph(slot, &original) == 0;
        // Stroked into a copy: the original is freed here whatever the stroker does.
        glyph = original;
        made = made && FT_Glyph_StrokeBorder(&glyph, stroker, 0, 0) == 0 && glyph != nullptr && glyph != original;
        // After a failed stroke glyph may still equal original, which is freed next; clearing it
        // prevents a second free at the end.
        if (!made)
            glyph = nullptr;
        if (original != nullptr)
            FT_Done_Glyph(original);
        if (made) {
            FT_BBox box{};
            FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
            if (!FitsAPage(codePoint, static_cast<int64_t>(box.xMax) - box.xMin + 1,
                           static_cast<int64_t>(box.yMax) - box.yMin + 1)) {
                tooLarge = true;
                made = false;
            }
        }
        if (made)
            ++gRenderCount;
        // The final 1 frees the stroked outline once the bitmap replaces it. On failure glyph
        // stays the outline, so either way one object is left to free below.
        made = made && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
        FT_Stroker_Done(stroker);
        if (made) {
            auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
            width = static_cast<int32_t>(bitmap.width);
            rows = static_cast<int32_t>(bitmap.rows);
            left = bitmapGlyph->left;
            top = bitmapGlyph->top;
            if (width > 0 && rows > 0 && bitmap.buffer != nullptr && !(placed = PlaceBitmap(bitmap)))
                made = false;
        }
        // The bitmap belongs to the glyph, so this waits until PlaceBitmap has copied the pixels.
        if (glyph != nullptr)
            FT_Done_Glyph(glyph);
        if (!made)
            return nullptr;
    }
    auto record = std::make_unique<TFreeTypeGlyphData>();
    if (placed) {
        record->mSourceX = static_cast<float>(placed->mX);
        record->mSourceY = static_cast<float>(placed->mY);
        record->mPage = placed->mTexture;
    }
    record->mWidth = static_cast<float>(width);
    record->mHeight = static_cast<float>(rows);
    record->mOffsetX = static_cast<float>(left);
    // The descender is negative and top counts upward from the baseline: -384 units and a top of
    // 20 give -6 - 20 = -26.
    record->mOffsetY = static_cast<float>(mFace->size->metrics.descender) / 64.0f - static_cast<float>(top);
    // Stroking worked on a copy, so the slot still has the plain advance, and outlined text is
    // spaced like plain text.
    record->mAdvance = static_cast<float>(slot->advance.x) / 64.0f;
    return record;
}

} // namespace LF50
