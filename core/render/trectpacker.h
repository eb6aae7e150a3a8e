// The rectangle packer of texture atlases: the images to pack with their source, and the tree
// that places them into one page, largest first, with a 1-pixel gap between neighbours.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TTexture;

class TImageInfo {
public:
    virtual ~TImageInfo() = default;
};

// One image to pack: its rectangle is (0, 0, width, height) before packing and its place in
// the page afterwards (width and height exchanged when rotated).
class TTextureImageInfo : public TImageInfo {
public:
    int32_t GetWidth() const { return mRect.GetWidth(); }
    int32_t GetHeight() const { return mRect.GetHeight(); }
    // Turns a rotated image back to its upright size at its place and clears the mark.
    void Unrotate();
    // Clamps the source rectangle to the source texture, with a log line when it lay outside.
    void Check();

    TRect mRect;
    bool mRotated = false;
    bool mNoRotate = false;
    std::shared_ptr<TTexture> mTexture;
    TRect mSourceRect; // all 0: the whole texture
    TString mName;
};

using TImageList = std::vector<std::unique_ptr<TTextureImageInfo>>;

// A node of the packing tree: an area of the page, split in two or holding one image.
class TRectPackerNode {
public:
    explicit TRectPackerNode(const TRect& area) : mArea(area) { }

    // Places the image in this subtree; the node that took it, or null.
    TRectPackerNode* Insert(TTextureImageInfo& image);
    // The placed images: a node's own, then its first child's, then its second child's.
    void CollectPlaced(std::vector<TTextureImageInfo*>& placed) const;

private:
    // Splits the area by width (vertical cut) or height at d; false when the area is too small.
    bool SplitByWidth(int32_t d);
    bool SplitByHeight(int32_t d);

    TRect mArea;
    std::unique_ptr<TRectPackerNode> mFirst;
    std::unique_ptr<TRectPackerNode> mSecond;
    TTextureImageInfo* mImage = nullptr;
};

// Places as many images as fit into the page rectangle and reorders the list: the placed ones
// in tree order first, then the rest in the order they failed. Answers the number placed.
int32_t PackRects(const TRect& page, TImageList& images);

// The smallest power of two >= n, at least 2.
int32_t NextPowerOfTwo(int32_t n);
bool IsPowerOfTwo(int32_t n);

} // namespace LF50
