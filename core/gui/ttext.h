// TText: the window that shows a marked-up label (window type "Text"). It owns one text block
// built from its description, can grow its height to the text, scrolls it, and turns the
// text's links into presses of the buttons they name. Buttons, text entry windows and the
// text scroller build on it.
#pragma once

#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

namespace LF50 {

class TTextGraphic;

class TText : public TWindow {
public:
    TText();
    ~TText() override;

    static TWindow* Create();
    const char* GetClassName() const override { return "TText"; }
    LF50_WINDOW_CLASS_PROTOCOL
    void Init(TWindowStyle& style) override;
    void Draw() override;
    void SetScrollPosition(float fraction, float ignored) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    virtual void SetText(const TString& text);
    virtual TString GetText() const;

    // False when width or height is 0; otherwise makes the block, sizes the window to it and
    // sets the label.
    bool CreateTextGraphic(const TString& label, const TString& fontName, int32_t fontSize, int32_t width,
                           int32_t height, const TColor& color, int32_t flags);
    // With auto height, the window's height follows the text.
    void FitHeight();
    // The window takes the size of its laid-out text: wide enough for its lines, never wider
    // than the block (whose width keeps the wrapping), and as high as its lines.
    void FitToText();
    void SetLineSpacing(int32_t spacing);
    void SetColor(const TColor& color);
    void SetScale(float scale) { mScale = scale; }
    void SetAlpha(float alpha) { mAlpha = alpha; }

    // Null until Init made it (and for a window of no size).
    TTextGraphic* GetTextGraphic() const { return mGraphic.get(); }
    float GetScale() const { return mScale; }
    float GetAlpha() const { return mAlpha; }

    // The label as shown: "#" marks a label used as written; anything but a number is looked
    // up in the string tables.
    static TString TranslateLabel(const TString& label);

private:
    // The window and its layout box take the text's height at scale 1, once.
    void FitHeightOnce();

    std::unique_ptr<TTextGraphic> mGraphic;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    float mScrollBase = 0.5f;
    TString mPressedLink;
};

} // namespace LF50
