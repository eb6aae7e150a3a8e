// The sky window: scrolling, the lightning flashes, the hole mesh and drawing.
#include "game/minigames/tsky.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluatable.h"
#include "game/base/gamemath.h"
#include "game/base/meshgrid.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

// A description number as an int32, saturated (NaN is 0).
int32_t SkyInt(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

// A mesh vertex count within TSky::kMinLines .. kMaxLines; above is cut with a line.
int32_t SkyLines(int32_t count, const char* tag)
{
    if (count > TSky::kMaxLines) {
        LogLine(TString::Format("[TSky::PostChildrenInit] \"%s\" %d cut to %d: indices are 16-bit.", tag, count,
                                TSky::kMaxLines));
        return TSky::kMaxLines;
    }
    return std::max(count, TSky::kMinLines);
}

// The value's fractional part (sign kept) once its magnitude is above 1.
float WrapOffset(float value)
{
    return std::fabs(value) > 1.0f ? std::fmod(value, 1.0f) : value;
}

// Mesh cells: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct SkyCellRect {
    int32_t x0, y0, x1, y1;
};

// The flat cells (flat[row * columns + column]) as rectangles: runs along every row (across) or
// every column, a run merged into the rectangle of the line before when it spans the same cells.
std::vector<SkyCellRect> SkyFlatRects(const std::vector<bool>& flat, int32_t columns, int32_t rows, bool across)
{
    const int32_t lines = across ? rows : columns;
    const int32_t length = across ? columns : rows;
    const auto isFlat = [&](int32_t line, int32_t k) {
        return across ? flat[static_cast<size_t>(line) * columns + k] : flat[static_cast<size_t>(k) * columns + line];
    };
    // Along the line in x, line by line in y; turned back for columns at the end.
    std::vector<SkyCellRect> rects;
    std::vector<size_t> open;
    std::vector<size_t> next;
    for (int32_t line = 0; line < lines; ++line) {
        next.clear();
        for (int32_t k = 0; k < length;) {
            if (!isFlat(line, k)) {
                ++k;
                continue;
            }
            int32_t end = k + 1;
            while (end < length && isFlat(line, end))
                ++end;
            const auto same = std::find_if(open.begin(), open.end(),
                                           [&](size_t r) { return rects[r].x0 == k && rects[r].x1 == end; });
            if (same != open.end()) {
                rects[*same].y1 = line + 1;
                next.push_back(*same);
            } else {
                rects.push_back(SkyCellRect{k, line, end, line + 1});
                next.push_back(rects.size() - 1);
            }
            k = end;
        }
        open.swap(next);
    }
    if (!across) {
        for (SkyCellRect& r : rects)
            r = SkyCellRect{r.y0, r.x0, r.y1, r.x1};
    }
    return rects;
}

// A stretch of one axis of an opaque rectangle: positions a .. b, texture coordinates ua .. ub.
struct SkySpan {
    float a, b, ua, ub;
    bool wrap;
};

// Stretches one axis of a rectangle may be cut into: up to four seams' strips and the gaps.
constexpr int32_t kSkySpanCapacity = 9;

// Whether every pixel of an axis samples a texel's centre: the picture has a texel for each
// pixel of the window and the scroll is a whole number of texels. A filter then reads one texel,
// and a seam on a pixel's edge reaches no pixel.
bool SkyTexelCentred(float offset, int32_t texels, int32_t pixels)
{
    const float shift = offset * static_cast<float>(texels);
    return texels > 0 && texels == pixels && shift == std::floor(shift);
}

// Cuts a .. b (coordinates ua .. ub over texels texels) about every whole coordinate, the
// picture's seam, its edges included: the pixels whose filter may reach across a seam keep repeat
// addressing; the rest, moved into 0 .. 1, sample the same texels clamped. Where every pixel
// samples a texel's centre (centred) the filter reaches no further than the pixel's own texel.
int32_t SkySplitSpan(float a, float b, float ua, float ub, int32_t texels, bool centred, SkySpan* out)
{
    const auto whole = [&] {
        out[0] = SkySpan{a, b, ua, ub, true};
        return 1;
    };
    if (!(b > a) || !(ub > ua) || !(ub - ua <= 2.0f) || texels < 1)
        return whole();
    // Pixels per unit of coordinate; a texel's width and one pixel more either side of a seam.
    const float scale = (b - a) / (ub - ua);
    const float margin = centred ? 0.0f : scale / static_cast<float>(texels) + 1.0f;
    const auto coordinate = [&](float x) { return x == a ? ua : x == b ? ub : ua + (x - a) / scale; };
    int32_t count = 0;
    const auto clamped = [&](float x0, float x1) {
        const float shift = std::floor(coordinate((x0 + x1) / 2.0f));
        out[count++] = SkySpan{x0, x1, coordinate(x0) - shift, coordinate(x1) - shift, false};
    };
    float start = a;
    float seam = std::floor(ua - margin / scale);
    for (int32_t step = 0; start < b; ++step, seam += 1.0f) {
        // A centred axis has its seams on pixel edges: a float's error is no pixel's.
        const float at = centred ? std::round(a + (seam - ua) * scale) : a + (seam - ua) * scale;
        if (at - margin >= b)
            break;
        if (step >= kSkySpanCapacity || count + 2 >= kSkySpanCapacity)
            return whole();
        const float s1 = std::min(b, std::ceil(at + margin));
        if (s1 <= start)
            continue;
        const float s0 = std::max(start, std::floor(at - margin));
        if (s0 > start)
            clamped(start, s0);
        // A seam on a pixel's edge that no filter crosses needs no strip of its own.
        if (s1 > s0)
            out[count++] = SkySpan{s0, s1, coordinate(s0), coordinate(s1), true};
        start = s1;
    }
    if (start < b)
        clamped(start, b);
    return count;
}

// Appends the rectangle x .. y as the two triangles the device draws as one rectangle.
void SkyAddPiece(std::vector<TVertex2d>& vertices, std::vector<uint16_t>& indices, const SkySpan& x, const SkySpan& y,
                 TColor32 colour)
{
    const auto first = static_cast<uint16_t>(vertices.size());
    vertices.push_back(TVertex2d{x.a, y.a, 0.0f, colour, x.ua, y.ua});
    vertices.push_back(TVertex2d{x.b, y.a, 0.0f, colour, x.ub, y.ua});
    vertices.push_back(TVertex2d{x.b, y.b, 0.0f, colour, x.ub, y.ub});
    vertices.push_back(TVertex2d{x.a, y.b, 0.0f, colour, x.ua, y.ub});
    for (const int corner : {0, 1, 2, 0, 2, 3})
        indices.push_back(static_cast<uint16_t>(first + corner));
}

// The value moved by whole turns of size into 0 .. size - 1.
int64_t SkyWrap(int64_t value, int32_t size)
{
    const int64_t moved = value % size;
    return moved < 0 ? moved + size : moved;
}

// Whether any of the bits first .. last (wrapped round size bits) is set.
bool SkyAnyBit(const uint64_t* bits, int64_t first, int64_t last, int32_t size)
{
    if (last - first + 1 >= size)
        last = first + size - 1;
    const auto anyIn = [&](int64_t a, int64_t b) {
        for (int64_t word = a / 64; word <= b / 64; ++word) {
            uint64_t mask = ~uint64_t(0);
            if (word == a / 64)
                mask &= ~uint64_t(0) << (a % 64);
            if (word == b / 64)
                mask &= ~uint64_t(0) >> (63 - b % 64);
            if ((bits[word] & mask) != 0)
                return true;
        }
        return false;
    };
    const int64_t a = SkyWrap(first, size);
    const int64_t b = a + (last - first);
    return b < size ? anyIn(a, b) : anyIn(a, size - 1) || anyIn(0, b - size);
}

bool gSkipClearCells = true;

} // namespace

TSky::TSky() = default;

TSky::~TSky() = default;

void TSky::SetClearCellsSkipped(bool on)
{
    gSkipClearCells = on;
}

TWindow* TSky::Create()
{
    return new (std::nothrow) TSky();
}

LF50_DEFINE_WINDOW_CLASS(TSky, TModifyWindow)

void TSky::PostChildrenInit(TWindowStyle& style)
{
    TModifyWindow::PostChildrenInit(style);
    mSpeed = static_cast<float>(style.GetNumber("speed", 0.0));
    mSpeedY = static_cast<float>(style.GetNumber("speedy", 0.0));
    mSplash = static_cast<float>(style.GetNumber("splash", 0.0));
    mFrequency = static_cast<float>(style.GetNumber("freq", 1.0));
    if (!(mFrequency >= kMinFrequency))
        mFrequency = 0.0f;
    mHorizontal = SkyLines(style.GetInt("horzVCount", kMinLines), "horzVCount");
    mVertical = SkyLines(style.GetInt("vertVCount", kMinLines), "vertVCount");
    if (std::unique_ptr<TLuaTable> holes = style.GetTable("holes")) {
        for (int32_t i = 1;; ++i) {
            std::unique_ptr<TLuaTable> hole = holes->GetTable(i);
            if (hole == nullptr)
                break;
            mHoles.push_back(Hole{SkyInt(hole->GetNumber("x", 0.0)), SkyInt(hole->GetNumber("y", 0.0)),
                                  SkyInt(hole->GetNumber("r", 0.0))});
        }
    }
    LoadTexture();
    LoadOwnSurface();
    if (!mHoles.empty())
        BuildHoleMesh();
    StartStepping();
}

void TSky::StartStepping()
{
    StartAnimation(kPeriodMs);
}

void TSky::LoadOwnSurface()
{
    float rect[4] = {};
    bool rotated = false;
    if (mTexture == nullptr || !mTexture->GetSubRect(rect, &rotated))
        return;
    // A name of its own ("repeat" is no option the loader reads) keeps the file from answering
    // with the atlas entry again.
    std::shared_ptr<TTexture> own = LoadMeshImage(mImageName + "?repeat");
    if (own == nullptr || own->GetSubRect(rect, &rotated)) {
        LogLine(TString::Format("[TSky::PostChildrenInit] %s has no texture of its own: the scroll shows the atlas "
                                "page around it.",
                                mImageName));
        return;
    }
    mTexture = std::move(own);
}

void TSky::BuildHoleMesh()
{
    const int32_t h = mHorizontal;
    const int32_t v = mVertical;
    const int32_t count = h * v;
    const int32_t indexCount = (h - 1) * (v - 1) * 6;
    mBase.reset(new (std::nothrow) TVertex2d[static_cast<size_t>(count)]());
    mIndices.reset(new (std::nothrow) uint16_t[static_cast<size_t>(indexCount)]());
    if (mBase == nullptr || mIndices == nullptr) {
        LogLine(TString::Format("[TSky::PostChildrenInit] No memory for %d vertices.", count));
        mBase.reset();
        mIndices.reset();
        return;
    }
    mVertexCount = count;
    mIndexCount = indexCount;
    mTriangleCount = (h - 1) * (v - 1) * 2;
    const float width = static_cast<float>(GetRect().GetWidth());
    const float height = static_cast<float>(GetRect().GetHeight());
    const float stepX = width / static_cast<float>(h - 1);
    const float stepY = height / static_cast<float>(v - 1);
    for (int32_t j = 0; j < v; ++j) {
        for (int32_t i = 0; i < h; ++i) {
            const float x = static_cast<float>(i) * stepX;
            const float y = static_cast<float>(j) * stepY;
            uint32_t alpha = 255;
            for (const Hole& hole : mHoles) {
                const double dx = double(i) - hole.mX;
                const double dy = double(j) - hole.mY;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < hole.mR)
                    alpha = std::min(alpha, static_cast<uint32_t>(std::lround(255.0 * d / hole.mR)));
            }
            // An empty window has no extent to divide by: its coordinates stay at 0.
            mBase[j * h + i] = TVertex2d{x,
                                         y,
                                         0.0f,
                                         TColor32((alpha << 24) | 0x00FFFFFFu),
                                         width > 0.0f ? x / width : 0.0f,
                                         height > 0.0f ? y / height : 0.0f};
        }
    }
    uint16_t* index = mIndices.get();
    for (int32_t j = 0; j + 1 < v; ++j) {
        for (int32_t i = 0; i + 1 < h; ++i) {
            const auto k = static_cast<uint16_t>(j * h + i);
            const auto below = static_cast<uint16_t>(k + h);
            *index++ = k;
            *index++ = static_cast<uint16_t>(k + 1);
            *index++ = below;
            *index++ = below;
            *index++ = static_cast<uint16_t>(k + 1);
            *index++ = static_cast<uint16_t>(below + 1);
        }
    }
    BuildDrawMesh();
}

void TSky::BuildDrawMesh()
{
    const int32_t h = mHorizontal;
    const int32_t columns = h - 1;
    const int32_t rows = mVertical - 1;
    const auto opaque = [&](int32_t vertex) { return mBase[vertex].color.GetAlpha() == 255; };
    std::vector<bool> flat(static_cast<size_t>(columns) * rows);
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t k = j * h + i;
            flat[static_cast<size_t>(j) * columns + i] =
                opaque(k) && opaque(k + 1) && opaque(k + h) && opaque(k + h + 1);
        }
    }
    std::vector<SkyCellRect> rects = SkyFlatRects(flat, columns, rows, true);
    std::vector<SkyCellRect> down = SkyFlatRects(flat, columns, rows, false);
    if (down.size() < rects.size())
        rects.swap(down);
    // Over an opaque rectangle colour and texture coordinates are affine, as over its cells: its
    // corners are the mesh's own vertices there.
    mFlatRects.clear();
    for (const SkyCellRect& r : rects) {
        const TVertex2d& topLeft = mBase[r.y0 * h + r.x0];
        const TVertex2d& bottomRight = mBase[r.y1 * h + r.x1];
        mFlatRects.push_back(FlatRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, topLeft.u, topLeft.v,
                                      bottomRight.u, bottomRight.v});
    }
    // The cells a hole fades keep their triangles, on their vertices copied once each.
    mFadeBase.clear();
    mFadeIndices.clear();
    std::vector<int32_t> slot(static_cast<size_t>(mVertexCount), -1);
    mFadeCells.clear();
    for (int32_t cell = 0; cell < columns * rows; ++cell) {
        if (flat[static_cast<size_t>(cell)])
            continue;
        mFadeCells.push_back(cell);
        for (int32_t n = 0; n < 6; ++n) {
            const uint16_t vertex = mIndices[static_cast<size_t>(cell) * 6 + n];
            if (slot[vertex] < 0) {
                slot[vertex] = static_cast<int32_t>(mFadeBase.size());
                mFadeBase.push_back(mBase[vertex]);
            }
            mFadeIndices.push_back(static_cast<uint16_t>(slot[vertex]));
        }
    }
    // A rectangle is cut into pieces about the picture's seams. Opaque islands scattered between
    // many holes could need more vertices than 16-bit indices reach: the whole mesh is then drawn
    // as it is.
    constexpr size_t kPieces = size_t(kSkySpanCapacity) * kSkySpanCapacity;
    if (mFadeBase.size() + mFlatRects.size() * kPieces * 4 > 65536) {
        mFlatRects.clear();
        mFadeBase.assign(mBase.get(), mBase.get() + mVertexCount);
        mFadeIndices.assign(mIndices.get(), mIndices.get() + mIndexCount);
        mFadeCells.clear();
        for (int32_t cell = 0; cell < columns * rows; ++cell)
            mFadeCells.push_back(cell);
    }
    mFadeCellSeen.assign(mFadeCells.size(), 1);
    // The faded cells go cell by cell, six vertices each, when 16-bit indices reach them all.
    mFadeByCell = mFadeIndices.size() + mFlatRects.size() * kPieces * 4 <= 65536;
    // Room for every frame, so that drawing allocates nothing.
    const size_t fadeVertices = mFadeByCell ? mFadeIndices.size() : mFadeBase.size();
    mWrapVertices.reserve(fadeVertices + mFlatRects.size() * kPieces * 4);
    mWrapIndices.reserve(mFadeIndices.size() + mFlatRects.size() * kPieces * 6);
    mClampVertices.reserve(fadeVertices + mFlatRects.size() * kPieces * 4);
    mClampIndices.reserve(mFadeIndices.size() + mFlatRects.size() * kPieces * 6);
}

void TSky::AddFadedCells(float clamped)
{
    const auto scrolled = [&](TVertex2d vertex) {
        vertex.u += mOffsetX;
        vertex.v += mOffsetY;
        vertex.color.SetAlpha(static_cast<uint8_t>(std::lround(static_cast<float>(vertex.color.GetAlpha()) * clamped)));
        return vertex;
    };
    if (!mFadeByCell) {
        for (const TVertex2d& vertex : mFadeBase)
            mWrapVertices.push_back(scrolled(vertex));
        mWrapIndices.assign(mFadeIndices.begin(), mFadeIndices.end());
        mDrawnFadeCells = static_cast<int32_t>(mFadeCells.size());
        return;
    }
    // How far a pixel's filter reaches, in coordinates: a texel and a pixel; nothing past the
    // pixel's own texel where every pixel samples a texel's centre, and then a cell whose edge
    // lies on a seam reaches no texel across it.
    const bool centredU = SkyTexelCentred(mOffsetX, mTexture->GetWidth(), GetRect().GetWidth());
    const bool centredV = SkyTexelCentred(mOffsetY, mTexture->GetHeight(), GetRect().GetHeight());
    const float reachU = centredU ? 0.0f
                                  : 1.0f / static_cast<float>(std::max(mTexture->GetWidth(), 1)) +
            1.0f / static_cast<float>(std::max(GetRect().GetWidth(), 1));
    const float reachV = centredV ? 0.0f
                                  : 1.0f / static_cast<float>(std::max(mTexture->GetHeight(), 1)) +
            1.0f / static_cast<float>(std::max(GetRect().GetHeight(), 1));
    const auto crosses = [](float low, float high, float reach, bool centred) {
        return centred ? std::ceil(low) < high : std::floor(high + reach) >= low - reach;
    };
    mDrawnFadeCells = 0;
    for (size_t cell = 0; cell < mFadeIndices.size(); cell += 6) {
        // A cell whose texels are all clear leaves every pixel under it as it was.
        if (!mFadeCellSeen[cell / 6])
            continue;
        ++mDrawnFadeCells;
        TVertex2d corners[6];
        float lowU = INFINITY, highU = -INFINITY, lowV = INFINITY, highV = -INFINITY;
        for (size_t n = 0; n < 6; ++n) {
            corners[n] = scrolled(mFadeBase[mFadeIndices[cell + n]]);
            lowU = std::min(lowU, corners[n].u);
            highU = std::max(highU, corners[n].u);
            lowV = std::min(lowV, corners[n].v);
            highV = std::max(highV, corners[n].v);
        }
        // A cell whose filter reaches no whole coordinate samples the same texels clamped.
        const bool seam = crosses(lowU, highU, reachU, centredU) || crosses(lowV, highV, reachV, centredV);
        std::vector<TVertex2d>& vertices = seam ? mWrapVertices : mClampVertices;
        std::vector<uint16_t>& indices = seam ? mWrapIndices : mClampIndices;
        const float shiftU = seam ? 0.0f : std::floor(lowU);
        const float shiftV = seam ? 0.0f : std::floor(lowV);
        for (TVertex2d& corner : corners) {
            corner.u -= shiftU;
            corner.v -= shiftV;
            indices.push_back(static_cast<uint16_t>(vertices.size()));
            vertices.push_back(corner);
        }
    }
}

bool TSky::ReadSeenTexels()
{
    if (mSeenOf.lock() == mTexture)
        return !mSeenTexels.empty();
    float rect[4] = {};
    bool rotated = false;
    // An atlas entry's texels lie elsewhere on its page; a picture still loading has none yet.
    if (mTexture->GetSubRect(rect, &rotated) || mTexture->GetLoadState() != kAssetLoaded)
        return false;
    // The device samples the surface: its size, not the picture's, turns coordinates into texels.
    const TTextureData* data = mTexture->GetTextureData();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (data == nullptr || !mTexture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly) || pixels == nullptr)
        return false;
    const int32_t width = mSeenWidth = data->GetSurfaceWidth();
    const int32_t height = mSeenHeight = data->GetSurfaceHeight();
    mSeenWords = (width + 63) / 64;
    mSeenTexels.assign(static_cast<size_t>(mSeenWords) * std::max(height, 0), 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        uint64_t* bits = &mSeenTexels[static_cast<size_t>(y) * mSeenWords];
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] >> 24 != 0)
                bits[x / 64] |= uint64_t(1) << (x % 64);
        }
    }
    mTexture->Unlock();
    mSeenOf = mTexture;
    mBand.assign(static_cast<size_t>(mSeenWords), 0);
    return !mSeenTexels.empty();
}

void TSky::MarkSeenCells()
{
    std::fill(mFadeCellSeen.begin(), mFadeCellSeen.end(), 1);
    // Only the normal blend leaves a pixel as it was under a clear texel, and only cell by cell
    // are cells left out.
    if (!gSkipClearCells || !mFadeByCell || GetDraw2DState().mBlendMode != 0 || !ReadSeenTexels())
        return;
    const int32_t width = mSeenWidth;
    const int32_t height = mSeenHeight;
    const int32_t h = mHorizontal;
    const int32_t columns = h - 1;
    // The texels a stretch of coordinates samples: linear filtering reads the texel under each
    // pixel centre and the next one, and a texel more each way keeps float error on the safe
    // side. Repeat addressing wraps them; a clamped piece reads the same texels moved by whole
    // turns, or its edge texel, which the stretch a texel wider holds too.
    const auto texels = [](float from, float to, int32_t size, int64_t& first, int64_t& last) {
        first = static_cast<int64_t>(std::floor(from * static_cast<float>(size) - 0.5f)) - 1;
        last = static_cast<int64_t>(std::floor(to * static_cast<float>(size) - 0.5f)) + 2;
    };
    // The texel rows of one row of cells merged; faded cells come row by row.
    int32_t bandRow = -1;
    for (size_t n = 0; n < mFadeCells.size(); ++n) {
        const int32_t row = mFadeCells[n] / columns;
        const int32_t column = mFadeCells[n] % columns;
        if (row != bandRow) {
            bandRow = row;
            int64_t top = 0, bottom = 0;
            texels(mBase[row * h].v + mOffsetY, mBase[(row + 1) * h].v + mOffsetY, height, top, bottom);
            std::fill(mBand.begin(), mBand.end(), 0);
            for (int64_t y = top; y <= std::min(bottom, top + height - 1); ++y) {
                const uint64_t* bits = &mSeenTexels[static_cast<size_t>(SkyWrap(y, height)) * mSeenWords];
                for (int32_t w = 0; w < mSeenWords; ++w)
                    mBand[static_cast<size_t>(w)] |= bits[w];
            }
        }
        int64_t left = 0, right = 0;
        texels(mBase[column].u + mOffsetX, mBase[column + 1].u + mOffsetX, width, left, right);
        mFadeCellSeen[n] = SkyAnyBit(mBand.data(), left, right, width) ? 1 : 0;
    }
}

void TSky::AddFlatPieces(TColor32 colour)
{
    const int32_t texelsX = mTexture->GetWidth();
    const int32_t texelsY = mTexture->GetHeight();
    const bool centredX = SkyTexelCentred(mOffsetX, texelsX, GetRect().GetWidth());
    const bool centredY = SkyTexelCentred(mOffsetY, texelsY, GetRect().GetHeight());
    SkySpan across[kSkySpanCapacity];
    SkySpan down[kSkySpanCapacity];
    for (const FlatRect& r : mFlatRects) {
        const int32_t columns =
            SkySplitSpan(r.mX0, r.mX1, r.mU0 + mOffsetX, r.mU1 + mOffsetX, texelsX, centredX, across);
        const int32_t rows = SkySplitSpan(r.mY0, r.mY1, r.mV0 + mOffsetY, r.mV1 + mOffsetY, texelsY, centredY, down);
        for (int32_t j = 0; j < rows; ++j) {
            for (int32_t i = 0; i < columns; ++i) {
                if (across[i].wrap || down[j].wrap)
                    SkyAddPiece(mWrapVertices, mWrapIndices, across[i], down[j], colour);
                else
                    SkyAddPiece(mClampVertices, mClampIndices, across[i], down[j], colour);
            }
        }
    }
}

void TSky::Update(float seconds)
{
    // The own fade first (only the saver's base starts one), then the sky's step.
    TModifyWindow::Update(seconds);
    mOffsetX = WrapOffset(mOffsetX + mSpeed * seconds);
    mOffsetY = WrapOffset(mOffsetY + mSpeedY * seconds);
    TWindowManager::RequestRedraw();
    if (!(mSplash > 0.0f))
        return;
    mFlashClock += seconds;
    if (mFlashClock < mRiseTime)
        mFlashLevel = mFlashStart + (mFlashPeak - mFlashStart) * std::clamp(mFlashClock / mRiseTime, 0.0f, 1.0f);
    else
        mFlashLevel -= seconds;
    mFlashLevel = std::clamp(mFlashLevel, 0.0f, 1.0f);
    mTimeToFlash -= seconds;
    if (mTimeToFlash < 0.0f || mRiseTime == 0.0f)
        StartFlash();
    SetAlpha(std::clamp(mFlashLevel * 0.7f * mSplash, 0.0f, 1.0f));
}

void TSky::StartFlash()
{
    if (mFrequency == 0.0f) {
        // Without a frequency the rise and the wait are endless: the level stays where the first
        // flash started, at 0.
        mFlashLevel = 0.0f;
        mRiseTime = INFINITY;
        mTimeToFlash = INFINITY;
        mFlashClock = 0.0f;
        return;
    }
    mFlashStart = mFlashLevel;
    mFlashPeak = std::clamp(static_cast<float>(GameRand() % 101) / 100.0f + mFlashLevel, 0.5f, 1.0f);
    mRiseTime = static_cast<float>(GameRand() % 6) / 100.0f + 0.05f / mFrequency;
    ++mFlashCounter;
    mTimeToFlash = static_cast<float>(GameRand() % 51) / (mFrequency * 100.0f) + 0.1f;
    if (mFlashCounter > 2) {
        // The pause after a group of three.
        mFlashCounter = 0;
        mTimeToFlash += static_cast<float>(GameRand() % 201) / 100.0f + 0.5f;
    }
    mFlashClock = 0.0f;
}

void TSky::Draw()
{
    LoadTexture();
    if (mTexture == nullptr)
        return;
    const float alpha = GetFinalAlpha();
    TDraw2DState& state = GetDraw2DState();
    const int32_t savedAddress = state.mAddressMode;
    state.mAddressMode = 1;
    state.mTextureOffset = TVec2(mOffsetX, mOffsetY);
    const TRect global = GetGlobalRect();
    const TColor colour(1.0f, 1.0f, 1.0f, alpha);
    if (mBase == nullptr) {
        const TRect whole(global.left, global.top, SaturatedSum(global.left, mTexture->GetWidth()),
                          SaturatedSum(global.top, mTexture->GetHeight()));
        DrawImageRotated2D(whole, mTexture, colour);
    } else {
        const float clamped = ClampUnit(alpha);
        MarkSeenCells();
        mWrapVertices.clear();
        mWrapIndices.clear();
        mClampVertices.clear();
        mClampIndices.clear();
        AddFadedCells(clamped);
        const auto flat = static_cast<uint32_t>(std::lround(255.0f * clamped));
        AddFlatPieces(TColor32(flat << 24 | 0x00FFFFFFu));
        state.mAddressMode = 0;
        DrawImagePart2D(global, mTexture, colour, mClampVertices.data(), static_cast<int32_t>(mClampVertices.size()),
                        mClampIndices.data(), static_cast<int32_t>(mClampIndices.size()));
        state.mAddressMode = 1;
        DrawImagePart2D(global, mTexture, colour, mWrapVertices.data(), static_cast<int32_t>(mWrapVertices.size()),
                        mWrapIndices.data(), static_cast<int32_t>(mWrapIndices.size()));
    }
    state.mTextureOffset = TVec2(0.0f, 0.0f);
    state.mAddressMode = savedAddress;
}
