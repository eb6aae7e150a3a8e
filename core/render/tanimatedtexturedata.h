// The data record of an animated texture: its frames (rectangles of a sheet image with their
// registration points, matrices, alphas and anchors), the frame textures cut from the sheet or
// taken from an atlas, and the named timelines. Filled by the description readers on the
// loader thread; read on the main thread once the texture has loaded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"

namespace LF50 {

class TKeyFramedAnimation;
class TTexture;

// A named point of a frame.
struct TAnimationAnchor {
    TString mName;
    int32_t mX = 0;
    int32_t mY = 0;
};

struct TAnimationFrame {
    // The matrix's first element when the frame has no matrix.
    static constexpr float kNoMatrix = -10000000.0f;

    TString mName;
    // The frame's rectangle in the sheet, in pixels.
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // The point of the frame placed at the drawing position.
    int32_t mRegX = 0;
    int32_t mRegY = 0;
    std::vector<TAnimationAnchor> mAnchors;
    // a, b, c, d, e, f: the rows (a, b, 0), (c, d, 0), (e, f, 1) of the frame's own placement.
    float mMatrix[6] = {kNoMatrix, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float mAlpha = 1.0f;

    bool HasMatrix() const { return mMatrix[0] != kNoMatrix; }
};

struct TAnimatedTextureData {
    TString mSequenceName;
    TString mSource;
    // The asset name, options included.
    TString mName;
    // The sheet image relative to the folder, and the image whose pixels give its alpha.
    TString mImageName;
    TString mMaskName;
    // The description file's folder, ending in a separator (empty for the top folder).
    TString mFolder;
    // Script text of old descriptions; kept, never run.
    TString mScript;
    int32_t mLargestWidth = 0;
    int32_t mLargestHeight = 0;
    // 0..frame count - 1, or -1 to show nothing.
    int32_t mCurrentFrame = 0;
    // The description's image-level values; kept, not applied to frames.
    int32_t mDefaultRegX = 0;
    int32_t mDefaultRegY = 0;
    int32_t mSheetWidth = 0;
    int32_t mSheetHeight = 0;
    std::vector<TAnimationFrame> mFrames;
    // One per frame, in frame order (an entry may be empty when an atlas lacks it).
    std::vector<std::shared_ptr<TTexture>> mFrameTextures;
    bool mHasAlpha = false;
    bool mNoRotate = false;
    bool mKeepSurface = false;
    std::shared_ptr<TTexture> mOwnTexture;
    std::shared_ptr<TTexture> mSheet;
    std::map<TString, std::shared_ptr<TKeyFramedAnimation>> mTimelines;
};

} // namespace LF50
