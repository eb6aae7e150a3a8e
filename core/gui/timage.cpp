// The image window.
#include "core/gui/timage.h"

#include "core/foundation/tdesignsize.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

namespace {

// Builds a picture window from style keys or from direct calls. Init turns the keys into draw
// flags, a texture and a scale, and passes the last two to SetImage, which stores them and lets
// Resize derive the window size. Draw reads the same members on every pass, so the setters here
// request a redraw after a change. Without a texture the window keeps its size and draws nothing.
constexpr float kQuarterTurn = 1.5707964f;

int32_t Round(float v)
{
    return static_cast<int32_t>(v + 0.5f);
}

} // namespace

TImage::TImage()
{
    SetFlagsDirect(GetFlags() | kFlagPicture | kFlagOpaque);
}

TImage::~TImage() = default;

TWindow* TImage::Create()
{
    return new TImage();
}

LF50_DEFINE_WINDOW_CLASS(TImage, TWindow)

float TImage::AutoScale(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight)
{
    const float sx = textureWidth != 0 ? static_cast<float>(screenWidth) / static_cast<float>(textureWidth) : 1.0f;
    const float sy = textureHeight != 0 ? static_cast<float>(screenHeight) / static_cast<float>(textureHeight) : 1.0f;
    // The height ratio counts only when it enlarges. A 400x300 texture on 800x600 gives 2, a
    // 1000x600 one has a height ratio of 1 and takes the width ratio 0.8.
    return sy > 1.0f ? sy : sx;
}

// Image "pic" with both options becomes "pic?alpha,mipmap,", with mipmap alone "pic?mipmap,".
TString TImage::TextureName(const TString& image, bool alpha, bool mipmap)
{
    TString name = image;
    if (alpha)
        name.Append("?alpha,");
    if (mipmap) {
        if (!alpha)
            name.Append("?");
        name.Append("mipmap,");
    }
    return name;
}

void TImage::Init(TWindowStyle& style)
{
    const TString image = style.GetString("image", "");
    const TString mask = style.GetString("mask", "");
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    if (style.GetBool("hflip", false))
        mDrawFlags |= kFlipHorizontally;
    if (style.GetBool("vflip", false))
        mDrawFlags |= kFlipVertically;
    // Set directly and before SetImage, whose Resize needs it to swap the sides.
    mRotated = style.GetBool("rotate", false);
    if (alpha)
        SetFlagsDirect(GetFlags() & ~kFlagOpaque);
    const TString name = TextureName(image, alpha, mipmap);
    std::shared_ptr<TTexture> texture;
    if (!mask.IsEmpty() && !image.IsEmpty()) {
        texture = TTexture::GetMasked(name, mask);
    } else if (!image.IsEmpty()) {
        texture = TTexture::Get(name);
        if (texture != nullptr && texture->HasAlpha())
            SetFlagsDirect(GetFlags() & ~kFlagOpaque);
    }
    // An explicit scale other than 1 wins over autoscale.
    if (texture != nullptr && scale == 1.0f && style.GetBool("autoscale", false))
        scale = AutoScale(texture->GetWidth(), texture->GetHeight(), kDesignWidth, kDesignHeight);
    SetImage(scale, texture);
    TWindow::Init(style);
}

void TImage::SetImage(float scale, std::shared_ptr<TTexture> texture)
{
    mTexture = std::move(texture);
    mScale = scale;
    if (mTexture != nullptr)
        Resize();
    TWindowManager::RequestRedraw();
}

void TImage::SetRotate(bool rotated)
{
    if (rotated == mRotated)
        return;
    mRotated = rotated;
    if (mTexture != nullptr)
        Resize();
    TWindowManager::RequestRedraw();
}

void TImage::SetDrawFlags(int32_t flags)
{
    mDrawFlags = flags;
    TWindowManager::RequestRedraw();
}

// Needs a texture; both callers test for one first.
void TImage::Resize()
{
    const int32_t w = Round(static_cast<float>(mTexture->GetWidth()) * mScale);
    const int32_t h = Round(static_cast<float>(mTexture->GetHeight()) * mScale);
    // A 100x50 texture at scale 1.5 gives w 150 and h 75, so the rotated window is 75 wide and 150
    // high.
    if (mRotated)
        SetSize(h, w);
    else
        SetSize(w, h);
}

void TImage::Draw()
{
    if (mTexture == nullptr)
        return;
    TRenderer::Begin2dScope scope;
    TWindowTransform transform({}, mAlpha, mScale, mDrawFlags | TWindowTransform::kUseOrigin);
    if (mRotated) {
        // The origin is the texture's bottom-left corner in unscaled pixels, because mScale is
        // passed to the transform separately.
        transform.mOrigin = TVec2(0.0f, static_cast<float>(mTexture->GetHeight()));
        transform.mMatrix.Rotate(kQuarterTurn);
    }
    mTexture->Draw(transform);
}

} // namespace LF50
