// TImage: the window that shows one texture (window type "Bitmap"). It sizes itself to the
// texture times its scale, can flip and quarter-turn the picture, take a mask image as its
// alpha, and scale itself to the design screen.
#pragma once

#include <memory>

#include "core/gui/twindow.h"

namespace LF50 {

class TTexture;

class TImage : public TWindow {
public:
    // Draw flags: flips within the picture's own rectangle.
    static constexpr int32_t kFlipHorizontally = 0x11;
    static constexpr int32_t kFlipVertically = 0x12;

    TImage();
    ~TImage() override;

    static TWindow* Create();
    const char* GetClassName() const override { return "TImage"; }
    LF50_WINDOW_CLASS_PROTOCOL
    void Init(TWindowStyle& style) override;
    void Draw() override;

    void SetImage(float scale, std::shared_ptr<TTexture> texture);
    void SetRotate(bool rotated);
    void SetDrawFlags(int32_t flags);
    void SetAlpha(float alpha) { mAlpha = alpha; }

    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
    float GetScale() const { return mScale; }
    bool IsRotated() const { return mRotated; }

    // The scale that fits a texture to the design screen.
    static float AutoScale(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight);
    // The texture name with the load options of "alpha" and "mipmap".
    static TString TextureName(const TString& image, bool alpha, bool mipmap);

private:
    void Resize();

    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    int32_t mDrawFlags = 0;
    bool mRotated = false;
};

} // namespace LF50
