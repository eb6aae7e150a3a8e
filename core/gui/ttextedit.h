// TTextEdit: the one-line text entry. A text window whose label is the player's input, shown
// masked in password mode and with a blinking "<cursor>" tag while it has the keyboard focus.
// The entries of one modal form a group in which Tab moves the focus on. FilterInput lets a
// subclass veto every edit.
#pragma once

#include <list>
#include <memory>

#include "core/gui/ttext.h"

namespace LF50 {

class TClock;

class TTextEdit : public TText {
public:
    // What FilterInput is asked about.
    enum TFilterKind : int32_t {
        kFilterInsert = 0,  // a character about to be inserted (a space after a paste)
        kFilterMove = 1,    // Left, Right and Backspace
        kFilterEnter = 2,   // Enter; true consumes it
        kFilterTab = 3,     // Tab; true consumes it
        kFilterPaste = 4,   // a paste
        kFilterRefused = 5, // notification of a refused key or character
    };
    using TGroup = std::list<TTextEdit*>;
    static constexpr int32_t kBlinkPeriodMs = 800;
    static constexpr int32_t kBlinkOffMs = 400;

    TTextEdit();
    ~TTextEdit() override;

    static TWindow* Create();
    static ClassId GetClassId();
    const char* GetClassName() const override { return "TTextEdit"; }
    bool IsKindOf(ClassId id) const override;
    bool OnAttached() override;
    // Reads the tags; the first entry of a modal without a focus window (or whose focus window
    // was taken out of it) becomes its focus window.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool Animate() override;
    bool OnMouseUp(const TPoint& /*point*/) override { return true; }
    bool OnChar(const TString& utf8) override;
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    void OnFocusGained(TWindow* /*previous*/) override { mHasFocus = true; }
    void OnFocusLost(TWindow* /*next*/) override { mHasFocus = false; }

    // The raw text, no limit and no filtering; the cursor goes to its end.
    void SetText(const TString& text) override;
    TString GetText() const override { return mText; }
    virtual bool FilterInput(int32_t kind, uint32_t key);

    int32_t GetCursor() const { return mCursor; }
    // The label last shown.
    const TString& GetShownLabel() const { return mLabel; }
    const std::shared_ptr<TGroup>& GetGroup() const { return mGroup; }
    void JoinTextInputGroup();

private:
    void Refresh();
    void PostChanged();
    void FocusNextInGroup();
    bool Paste();

    int32_t mMaxLength = 10;
    std::shared_ptr<TGroup> mGroup;
    TString mText;
    int32_t mCursor = 0;
    bool mInputEnabled = true;
    bool mUtf8 = true;
    bool mPassword = false;
    bool mCursorShown = false;
    TString mIgnore;
    std::shared_ptr<TClock> mBlinkClock;
    bool mHasFocus = false;
    TString mLabel;
};

} // namespace LF50
