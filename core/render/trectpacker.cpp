// The atlas packer: a binary split tree per page. Areas are compared as signed sizes, so the
// empty strip a split leaves past the page edge (width -1) never takes an image.
#include "core/render/trectpacker.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/foundation/tlog.h"
#include "core/render/ttexture.h"

namespace LF50 {

// Exchanges x and y of both corners, so the position changes along with the size: (10,20)-(80,50),
// stored as 70x30, becomes (20,10)-(50,80), which is 30x70.
void TTextureImageInfo::Unrotate()
{
    if (!mRotated)
        return;
    std::swap(mRect.left, mRect.top);
    std::swap(mRect.right, mRect.bottom);
    mRotated = false;
}

// A missing texture counts as 0 by 0, and the all-zero rectangle still passes without a log line.
void TTextureImageInfo::Check()
{
    const int32_t width = mTexture != nullptr ? mTexture->GetWidth() : 0;
    const int32_t height = mTexture != nullptr ? mTexture->GetHeight() : 0;
    TRect& source = mSourceRect;
    if (source.left >= 0 && source.top >= 0 && source.right <= width && source.bottom <= height)
        return;
    LogLine(TString::Printf("Bad TTextureInfo [%s] sourceRect[%d,%d][%d,%d] sourceTexture %d,%d", mName.CStr(),
                            source.left, source.top, source.right, source.bottom, width, height));
    source.left = std::max(source.left, 0);
    source.top = std::max(source.top, 0);
    source.right = std::min(source.right, width);
    source.bottom = std::min(source.bottom, height);
}

// The cut leaves one pixel between the halves: 0..100 split at 40 gives 0..40 and 41..100. A
// refused split creates no children.
bool TRectPackerNode::SplitByWidth(int32_t d)
{
    if (mArea.GetWidth() < d)
        return false;
    mFirst = std::make_unique<TRectPackerNode>(mArea);
    mSecond = std::make_unique<TRectPackerNode>(mArea);
    mFirst->mArea.right = mArea.left + d;
    mSecond->mArea.left = mArea.left + d + 1;
    return true;
}

bool TRectPackerNode::SplitByHeight(int32_t d)
{
    if (mArea.GetHeight() < d)
        return false;
    mFirst = std::make_unique<TRectPackerNode>(mArea);
    mSecond = std::make_unique<TRectPackerNode>(mArea);
    mFirst->mArea.bottom = mArea.top + d;
    mSecond->mArea.top = mArea.top + d + 1;
    return true;
}

// An inner node tries its first child, then its second. A free leaf takes an image of exactly its
// size; otherwise it cuts itself and hands the image to the first half, until a cell matches. Cuts
// made by a failed attempt remain for later images.
TRectPackerNode* TRectPackerNode::Insert(TTextureImageInfo& image)
{
    const int32_t iw = image.GetWidth();
    const int32_t ih = image.GetHeight();
    const int32_t nw = mArea.GetWidth();
    const int32_t nh = mArea.GetHeight();
    const bool rotatable = !image.mNoRotate;
    const int32_t longer = std::max(iw, ih);
    const int32_t shorter = std::min(iw, ih);

    // For a turnable image only the longer side is tested here; the shorter one is tested by the
    // splits.
    if (rotatable ? (nw < longer && nh < longer) : (iw > nw || ih > nh))
        return nullptr;
    if (mFirst != nullptr) {
        if (TRectPackerNode* node = mFirst->Insert(image))
            return node;
        return mSecond->Insert(image);
    }
    if (mImage != nullptr)
        return nullptr;
    if (iw == nw && ih == nh) {
        mImage = &image;
        image.mRect = mArea;
        return this;
    }
    // The image fits on its side: 30x70 takes a 70x30 cell, and mRect then holds the turned size.
    if (rotatable && iw == nh && ih == nw) {
        mImage = &image;
        image.mRect = mArea;
        image.mRotated = true;
        return this;
    }

    bool split = false;
    if (rotatable) {
        // A side equal to the longer edge is cut at the shorter one, which completes the cell.
        // Otherwise the longer edge is cut first, preferably along a side it fills by more than
        // six tenths: 70x30 in 100x50 has 60 < 70 < 100, so the area becomes 70x50, then 70x30.
        const int32_t widthSixTenths = nw * 6 / 10;
        const int32_t heightSixTenths = nh * 6 / 10;
        if (nw == longer)
            split = SplitByHeight(shorter);
        else if (nh == longer)
            split = SplitByWidth(shorter);
        else if (widthSixTenths < longer && longer < nw)
            split = SplitByWidth(longer);
        else if (heightSixTenths < longer && longer < nh)
            split = SplitByHeight(longer);
        else if (nh <= nw)
            split = SplitByWidth(longer);
        else
            split = SplitByHeight(longer);
    } else if (nh - ih < nw - iw) {
        // The direction with more room to spare is cut first: 40x30 in 100x50 leaves 60 and 20, so
        // the width goes first.
        split = SplitByWidth(iw);
    } else {
        split = SplitByHeight(ih);
    }
    return split ? mFirst->Insert(image) : nullptr;
}

void TRectPackerNode::CollectPlaced(std::vector<TTextureImageInfo*>& placed) const
{
    if (mImage != nullptr)
        placed.push_back(mImage);
    if (mFirst != nullptr)
        mFirst->CollectPlaced(placed);
    if (mSecond != nullptr)
        mSecond->CollectPlaced(placed);
}

int32_t PackRects(const TRect& page, TImageList& images)
{
    TRectPackerNode root(page);
    std::vector<TTextureImageInfo*> sorted;
    sorted.reserve(images.size());
    for (const auto& image : images)
        sorted.push_back(image.get());
    const auto keys = [](const TTextureImageInfo* image) {
        const int32_t w = image->GetWidth();
        const int32_t h = image->GetHeight();
        return image->mNoRotate ? std::pair(h, w) : std::pair(std::max(w, h), std::min(w, h));
    };
    // Sorted ascending and read from the back below, so the largest goes first and equal keys go
    // in reverse list order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const TTextureImageInfo* a, const TTextureImageInfo* b) { return keys(a) < keys(b); });

    std::vector<TTextureImageInfo*> unplaced;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (root.Insert(**it) == nullptr)
            unplaced.push_back(*it);
    }
    std::vector<TTextureImageInfo*> order;
    order.reserve(images.size());
    root.CollectPlaced(order);
    const auto placed = static_cast<int32_t>(order.size());
    order.insert(order.end(), unplaced.begin(), unplaced.end());

    // The order holds raw pointers, so ownership waits in this map while the list is rebuilt.
    std::unordered_map<TTextureImageInfo*, std::unique_ptr<TTextureImageInfo>> owners;
    for (auto& image : images)
        owners.emplace(image.get(), std::move(image));
    images.clear();
    for (TTextureImageInfo* image : order)
        images.push_back(std::move(owners[image]));
    return placed;
}

// For 5 the steps are 2, 4, 8. Doubling stops at 2^30, because the next step would overflow
// int32_t.
int32_t NextPowerOfTwo(int32_t n)
{
    int32_t power = 2;
    while (power < n && power < (1 << 30))
        power *= 2;
    return power;
}

// A power of two has one set bit, which subtracting 1 clears: 8 & 7 is 0, but 12 & 11 is 8.
bool IsPowerOfTwo(int32_t n)
{
    return (n & (n - 1)) == 0;
}

} // namespace LF50
