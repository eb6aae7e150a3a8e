// The game's own "Text", "Button" and "TextEdit" windows, registered over the engine's: texts
// with Lua mouse callbacks, the alpha of their game window, their own clipping, rotation and plate;
// buttons with tooltips, hover colours and label placement; edits that clear their initial text,
// filter to letters, digits and spaces, call a function on Enter and show a window while they
// hold text. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/gui/tbutton.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextedit.h"

namespace LF50 {
class TLuaFunction;
} // namespace LF50

// Sets the Lua global "currentButtonName" to the window's name, then calls the function with no
// arguments and no results; nothing for null.
void CallWidgetFunction(const LF50::TWindow& window, const LF50::TLuaFunction* function);

class TExText : public LF50::TText {
public:
    TExText();
    ~TExText() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TExText"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "mouseclick", "mouseover", "mouseleave", "clip", "clipByParent", "angle", "enabled",
    // "backcolor" and "backmargin".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Takes its game window's alpha; without "clip" draws over the whole design screen. With a
    // back colour a plate of it lies behind the text, reaching the back margin (pixels) beyond the
    // window on every side, unclipped.
    void Draw() override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnMouseLeave() override;

    bool IsHovering() const { return mHovering; }
    // What the text covers on the screen: its window's rectangle with its plate, if any.
    LF50::TRect GetDrawnRect() const;

private:
    void DrawBackPlate();

    std::unique_ptr<LF50::TLuaFunction> mMouseOver;
    std::unique_ptr<LF50::TLuaFunction> mMouseLeave;
    std::unique_ptr<LF50::TLuaFunction> mMouseClick;
    LF50::TColor mBackColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mBackMargin = 0;
    bool mHovering = false;
    bool mClip = false;
    bool mClipByParent = false;
};

class TExButton : public LF50::TButton {
public:
    // Offset of the tooltip's anchor from the mouse: right and up.
    static constexpr int32_t kTipOffset = 44;

    TExButton();
    ~TExButton() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TExButton"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "TipText", "mouseover", "mouseleave", "ColorOver", "ColorLeave", "textwidth",
    // "textheight", "angle", "enabled", after the button's own tags and its up state.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Shows the tip at the mouse, then the button's rollover. Without the game window (menus and
    // their dialogs) the tip shows in the window named "Tip" of the button's dialog, if any.
    bool OnMouseMove(const LF50::TPoint& point) override;
    // Rollover and up run the hover and leave functions, colour the label and clear the tip
    // (outside the game: hide the dialog's "Tip").
    void ShowState(int32_t newState, int32_t oldState) override;

    // The descendant text named "label": its colour ((0, 0, 0, 1) without one), colour, rotation
    // about its centre, and a move by half the difference of the text size to the label's size.
    LF50::TColor GetLabelColor();
    void SetLabelColor(const LF50::TColor& color);
    void SetLabelRotation(float degrees);
    void OffsetLabel(float textWidth, float textHeight);

    const LF50::TString& GetTipText() const { return mTipText; }

    // A locked button shows its label dimmed and the tip (a string label) that says why, and
    // takes no press; unlocked it has its own tip and colours again.
    void SetLocked(bool locked, const LF50::TString& tip);
    bool IsLocked() const { return mLocked; }
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& point) override;

private:
    LF50::TText* FindLabel();
    void ShowMenuTip(const LF50::TPoint& point);
    // The label's colour in the state: over, leave, or dimmed while locked.
    LF50::TColor LabelColour(int32_t state) const;

    std::unique_ptr<LF50::TLuaFunction> mMouseOver;
    std::unique_ptr<LF50::TLuaFunction> mMouseLeave;
    LF50::TColor mColorOver{0.0f, 0.0f, 0.0f, 0.0f};
    LF50::TColor mColorLeave{0.0f, 0.0f, 0.0f, 0.0f};
    LF50::TString mTipText;
    LF50::TString mOwnTipText;
    bool mLocked = false;
};

class TCustomTextEdit : public LF50::TTextEdit {
public:
    TCustomTextEdit();
    ~TCustomTextEdit() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TCustomTextEdit"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "clearinitial" and "enablewindow", then the engine's tags.
    void Init(LF50::TWindowStyle& style) override;
    // Reads "alphaonly" and "OnEnter".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The first click only clears the initial text.
    bool OnMouseUp(const LF50::TPoint& point) override;
    // The first edit clears the initial text; "alphaonly" refuses all but ASCII letters, digits
    // and space; Enter calls "OnEnter".
    bool FilterInput(int32_t kind, uint32_t key) override;
    // Shows the enable window when the text, change code points longer, is not empty.
    void UpdateEnableWindow(int32_t change);

    bool IsCleared() const { return mCleared; }
    // With clear, the next mouse release empties the text, as "clearinitial" arranges.
    void SetClearInit(bool clear) { mCleared = !clear; }

private:
    bool mCleared = true;
    LF50::TString mEnableWindow;
    bool mAlphaOnly = false;
    std::unique_ptr<LF50::TLuaFunction> mOnEnter;
};

// The engine's edit under a class name of its own; no window type makes it.
class TExTextEdit : public LF50::TTextEdit {
public:
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TExTextEdit"; }
    LF50_WINDOW_CLASS_PROTOCOL
};
