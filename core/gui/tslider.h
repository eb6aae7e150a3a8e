// TSlider: the value control of option dialogs. A rail of three pictures (two end caps and a
// middle piece stretched to the slider's length) and a thumb image window with a normal and a
// rollover picture; the value runs from 0 to 1. Changes, page clicks and the release of the
// mouse go to the parent as messages named after the slider.
#pragma once

#include <memory>

#include "core/gui/twindow.h"

namespace LF50 {

class TImage;
class TTexture;
struct TVertex2d;

class TSlider : public TWindow {
public:
    TSlider();
    ~TSlider() override;

    static TWindow* Create();
    const char* GetClassName() const override { return "TSlider"; }
    LF50_WINDOW_CLASS_PROTOCOL
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    void OnCaptureLost() override;

    float GetValue() const { return mValue; }
    // Clamps to 0..1; unless silent the parent hears kSliderValChanged at once.
    void SetValue(float value, bool silent);
    void SetRails(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle, std::shared_ptr<TTexture> bottom);
    void SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
    void PositionThumb();
    // Sizes the slider across its length to the thickest rail piece or the thumb.
    void Fit();

    bool IsHorizontal() const { return mHorizontal; }
    TImage* GetThumb() const { return mThumb; }

private:
    // Six vertices of one rail piece from start along the slider; answers its length.
    int32_t BuildRailPiece(int32_t start, TVertex2d* vertices, bool stretch, const std::shared_ptr<TTexture>& texture);
    void Send(int32_t type);
    TRect ThumbRect();
    // The value for a point at offset along the free track; 0 when the track has no length.
    float TrackValue(float offset);
    void ShowThumb(bool rollover);
    void AttachThumb();

    int32_t mDragState = 0;
    bool mInitialised = false;
    std::unique_ptr<TImage> mOwnedThumb;
    TImage* mThumb;
    std::shared_ptr<TTexture> mThumbImage;
    std::shared_ptr<TTexture> mThumbRollImage;
    std::shared_ptr<TTexture> mRailTop;
    std::shared_ptr<TTexture> mRailMiddle;
    std::shared_ptr<TTexture> mRailBottom;
    float mValue = 0.0f;
    float mScale = 1.0f;
    // The rail is drawn opaque.
    float mRailAlpha = 1.0f;
    int32_t mCrossOffset = 0;
    int32_t mThickness = 0;
    TPoint mGrab;
    bool mHorizontal = false;
};

} // namespace LF50
