// TGameFetchWindow ("GameFetchWindow"): an image that takes the item the player carries with the
// mouse. A press while an item is carried hands it to the game controller to put here. Main
// thread only.
#pragma once

#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TGameFetchWindow : public LF50::TWindow {
public:
    // Shown when "image" is missing or does not load.
    static constexpr const char* kFallbackImage = "images/common/red.png";

    TGameFetchWindow();
    ~TGameFetchWindow() override;

    // The creator of the window type "GameFetchWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGameFetchWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Loads "image", or the fallback image.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The image stretched over the window with the colour's alpha.
    void Draw() override;
    bool Animate() override { return true; }
    // With a carried item: whether the game put it here; else true.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& /*point*/) override { return true; }
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return false; }

    const std::shared_ptr<LF50::TTexture>& GetTexture() const { return mTexture; }
    void SetAlpha(float alpha) { mColor.a = alpha; }

private:
    LF50::TString mImageName;
    std::shared_ptr<LF50::TTexture> mTexture;
    LF50::TColor mColor{1.0f, 1.0f, 1.0f, 1.0f};
};
