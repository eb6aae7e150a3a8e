// The text entry: editing, the blinking cursor, paste and the Tab group.
#include "core/gui/ttextedit.h"

#include <algorithm>

#include "core/foundation/tclock.h"
#include "core/gui/tfont.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tmarkup.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/script/tmessage.h"

namespace LF50 {

namespace {

// Keeps a line of typed text with a cursor index and turns it into the marked-up label that the
// base text window shows. OnChar takes typed characters, OnKeyDown takes the cursor keys, Delete
// and paste; both change mText and mCursor and then have Refresh rebuild the label. Animate runs
// the same Refresh, which is what makes the cursor blink. Entries of one modal share a list
// through mGroup, joined on attach, Init, Draw or a key press, and Tab walks that list to pass the
// focus on.
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kEnter = 0x0D;
constexpr uint32_t kTab = 0x09;
constexpr uint32_t kBackspace = 0x08;
// Engine key codes, compared as bytes.
constexpr uint8_t kKeyLeft = 0x82;
constexpr uint8_t kKeyRight = 0x83;
constexpr uint8_t kKeyDelete = 0xFF;
constexpr uint8_t kKeyV = 0x56;
constexpr uint8_t kKeyPaste = 0x84;
// Modifiers that make a key a shortcut for someone else.
constexpr int32_t kShortcutModifiers = kModifierControl | kModifierAlt | 8;
// The size the fallback font is asked at when the entry has no text block of its own.
constexpr int32_t kFallbackSize = 16;

// Finds the group of the first other text entry below a modal.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* self) : mSelf(self) { }
    bool Visit(TWindow* child) override
    {
        // Once an entry is found, later visits leave it alone, so the first match stands.
        if (mFound != nullptr)
            return false;
        if (child->IsKindOf(TTextEdit::GetClassId())) {
            auto* edit = static_cast<TTextEdit*>(child);
            // An entry without a group is passed over, since it has no list to share yet.
            if (edit != mSelf && edit->GetGroup()) {
                mFound = edit;
                return false;
            }
            return true;
        }
        child->WalkChildren(*this);
        return mFound == nullptr;
    }
    TTextEdit* mFound = nullptr;

private:
    TTextEdit* mSelf;
};

} // namespace

TTextEdit::TTextEdit() : mBlinkClock(TClock::Create())
{
    mBlinkClock->Reset();
    mBlinkClock->Resume();
    SetFlagsDirect(GetFlags() | kFlagFocusable);
}

TTextEdit::~TTextEdit()
{
    // The list holds plain pointers and lives on while other entries share it. Without this
    // removal Tab could step to a destroyed window.
    if (mGroup)
        mGroup->remove(this);
}

TWindow* TTextEdit::Create()
{
    return new TTextEdit();
}

ClassId TTextEdit::GetClassId()
{
    return MakeClassId(&TTextEdit::Create);
}

bool TTextEdit::IsKindOf(ClassId id) const
{
    return id == GetClassId() || id == TText::GetClassId() || TWindow::IsKindOf(id);
}

bool TTextEdit::OnAttached()
{
    JoinTextInputGroup();
    return true;
}

void TTextEdit::Init(TWindowStyle& style)
{
    JoinTextInputGroup();
    const bool password = style.GetBool("password", false);
    const int32_t length = style.GetInt("length", 10);
    const TString ignore = style.GetString("ignore", "");
    mUtf8 = style.GetBool("utf8", true);
    if (password) {
        mPassword = true;
        Refresh();
    }
    // The label is the player's text: it is never looked up in the string tables.
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    // The value returned here is handed back after TText::Init, so the switch covers just this
    // label.
    const bool translate = script != nullptr && script->SetLabelTranslation(false);
    TText::Init(style);
    if (script != nullptr)
        script->SetLabelTranslation(translate);
    mMaxLength = length;
    mIgnore = ignore;
    // The blink refreshes the display every update.
    StartAnimation(0);
    // The first entry of a dialog takes the keys as the dialog opens: typing needs no click. A
    // focus window taken out of the dialog (its windows replaced) no longer counts.
    if (TModalWindow* modal = GetModal()) {
        const TWindow* focus = modal->GetFocusWindow();
        if (focus == nullptr || !focus->IsDescendantOf(modal))
            modal->SetFocusWindow(this);
    }
}

void TTextEdit::Draw()
{
    JoinTextInputGroup();
    TText::Draw();
}

bool TTextEdit::Animate()
{
    Refresh();
    return true;
}

void TTextEdit::SetText(const TString& text)
{
    mText = text;
    mCursor = mText.Length();
    Refresh();
}

// An insert passes when the text is shorter than mMaxLength and a glyph exists, looked up through
// the text block if there is one and in the fallback font otherwise. Enter and Tab get false here,
// which leaves Enter unconsumed and lets Tab move the focus; an override returns true to consume
// them.
bool TTextEdit::FilterInput(int32_t kind, uint32_t key)
{
    switch (kind) {
    case kFilterInsert: {
        bool drawable = false;
        if (const TTextGraphic* graphic = GetTextGraphic()) {
            drawable = graphic->CanDisplay(key);
        } else if (TFontRegistry* registry = TFontRegistry::Instance()) {
            const auto font = registry->GetFont(TFontRegistry::kFallbackFont, kFallbackSize);
            drawable = font != nullptr && font->GetGlyphIndex(key) >= 0;
        }
        if (mText.Length() < mMaxLength && drawable)
            return true;
        // The notice goes through the virtual call, so an override hears of the refusal. The base
        // version answers it with false and goes no deeper.
        FilterInput(kFilterRefused, key);
        return false;
    }
    case kFilterMove:
    case kFilterPaste:
        return true;
    default:
        return false;
    }
}

// Rebuilds the label from mText, with one asterisk per character in password mode. The text is
// escaped so that a typed tag shows as text and is not read as markup.
void TTextEdit::Refresh()
{
    TString shown = mText;
    if (mPassword) {
        shown = "";
        for (int32_t i = 0; i < mText.Length(); ++i)
            shown.AppendChar('*');
    }
    TString label = EscapeMarkup(shown);
    TWindowManager* manager = TWindowManager::Instance();
    if (manager != nullptr && manager->GetFocus() == this) {
        // With a period of 800 and a limit of 400, a clock time of 1300 gives 500 and shows the
        // cursor, while 900 gives 100 and hides it.
        const bool on = mBlinkClock->GetTime() % kBlinkPeriodMs > kBlinkOffMs;
        if (on != mCursorShown) {
            mCursorShown = on;
            manager->MarkRedraw();
        }
        if (on) {
            // The two halves are escaped separately so that the cursor tag between them stays live
            // markup. Text "ab" with the cursor at 1 becomes "a<cursor>b".
            label = EscapeMarkup(shown.Substr(0, mCursor)) + (mInputEnabled ? "<cursor>" : "") +
                EscapeMarkup(shown.Substr(mCursor));
        }
    }
    // Refresh runs on each animation step, so an unchanged label stops here and the base class has
    // nothing to set.
    if (label != mLabel) {
        mLabel = label;
        // The call names the base class because the override in this class would store the label,
        // tags and all, as the player's text.
        TText::SetText(label);
    }
}

void TTextEdit::PostChanged()
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->PostMessage(new TMessage(TMessage::kTextEditChanged, GetName(), nullptr));
}

// Takes over the group of another entry in the same modal, or starts a group of one when there is
// no modal or no entry with a group. Once mGroup is set, further calls return at once, so callers
// may repeat it freely.
void TTextEdit::JoinTextInputGroup()
{
    if (mGroup)
        return;
    if (TModalWindow* modal = GetModal()) {
        TextSpider spider(this);
        modal->WalkChildren(spider);
        if (spider.mFound != nullptr) {
            mGroup = spider.mFound->GetGroup();
            if (std::find(mGroup->begin(), mGroup->end(), this) == mGroup->end())
                mGroup->push_back(this);
            return;
        }
    }
    mGroup = std::make_shared<TGroup>(TGroup{this});
}

// Steps through the members in the order they joined, wraps at the end and skips inactive ones.
// With three members and this one at index 2, step 1 gives (2 + 1) % 3 = 0.
void TTextEdit::FocusNextInGroup()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr || !mGroup)
        return;
    const std::vector<TTextEdit*> members(mGroup->begin(), mGroup->end());
    const auto self = std::find(members.begin(), members.end(), this);
    if (self == members.end())
        return;
    const size_t start = static_cast<size_t>(self - members.begin());
    for (size_t step = 1; step <= members.size(); ++step) {
        TTextEdit* next = members[(start + step) % members.size()];
        // The last step lands on this entry again, so the loop ends with the focus here when no
        // other member is active.
        if (next->IsActive() || next == this) {
            manager->SetFocus(next);
            return;
        }
    }
}

// Returns true when the entry consumed the character. Escape, an unconsumed Enter and Tab return
// false, Tab even after it has moved the focus.
bool TTextEdit::OnChar(const TString& utf8)
{
    if (!mInputEnabled)
        return false;
    const uint32_t c = utf8.CharAt(0);
    if (c == kEscape)
        return false;
    if (c == kEnter) {
        if (!FilterInput(kFilterEnter, c))
            return false;
        PostChanged();
        return true;
    }
    if (c == kTab) {
        if (FilterInput(kFilterTab, c)) {
            PostChanged();
            return true;
        }
        FocusNextInGroup();
        return false;
    }
    if (c == kBackspace) {
        if (mCursor == 0) {
            FilterInput(kFilterRefused, c);
            return false;
        }
        if (FilterInput(kFilterMove, c)) {
            mText.Erase(mCursor - 1, 1);
            --mCursor;
            Refresh();
        }
    } else if (c < 0x20) {
        // Other control characters change nothing.
    } else if (c > 0x7F && !mUtf8 && !mPassword) {
        // With mUtf8 off, a character above 0x7F is turned away without a refusal notice; password
        // mode lets it through to the checks below.
        return false;
    } else if (mIgnore.FindChar(c, 0) >= 0) {
        // Dropped, and still reported.
    } else {
        if (!FilterInput(kFilterInsert, c))
            return false;
        mText.Insert(mCursor, TString(c));
        ++mCursor;
        Refresh();
    }
    // Ignored characters, other control characters and a vetoed Backspace get here too, so the
    // message does not prove that the text changed.
    PostChanged();
    return true;
}

// Replaces the whole text, not just the part at the cursor. Returns false with the text untouched
// when the clipboard is empty or cannot be reached, or when it holds non-ASCII text and mUtf8 is
// off.
bool TTextEdit::Paste()
{
    TWindowManager* manager = TWindowManager::Instance();
    const TString clipboard =
        manager != nullptr && manager->GetLinks().mClipboardText ? manager->GetLinks().mClipboardText() : TString();
    if (clipboard.IsEmpty() || (!mUtf8 && !clipboard.IsAscii()))
        return false;
    // SetText has no limit, so the length is enforced here, before characters are dropped. With a
    // limit of 10, a clipboard of 12 characters with a line feed at index 3 gives 9.
    const TString cut = clipboard.Substr(0, mMaxLength);
    TString pasted;
    for (int32_t i = 0; i < cut.Length(); ++i) {
        const uint32_t c = cut.CharAt(i);
        if (c >= 0x20 && mIgnore.FindChar(c, 0) < 0)
            pasted.AppendChar(c);
    }
    SetText("");
    if (!pasted.IsEmpty()) {
        // The answer is not used: the call tells an override that a paste is arriving, at a moment
        // when the text is empty.
        FilterInput(kFilterInsert, ' ');
        SetText(pasted);
    }
    return true;
}

bool TTextEdit::OnKeyDown(int8_t key, int32_t modifiers)
{
    JoinTextInputGroup();
    // Codes above 0x7F arrive as negative numbers, 0x82 as -126, and would not match the constants
    // without this cast.
    const auto code = static_cast<uint8_t>(key);
    if (code == kKeyLeft || code == kKeyRight) {
        const bool left = code == kKeyLeft;
        // A move past either end is reported as refused but still counts as handled.
        if (left ? mCursor == 0 : mCursor >= mText.Length()) {
            FilterInput(kFilterRefused, code);
            return true;
        }
        if (FilterInput(kFilterMove, code)) {
            mCursor += left ? -1 : 1;
            Refresh();
            return true;
        }
    } else if (code == kKeyDelete) {
        if (mCursor < mText.Length()) {
            mText.Erase(mCursor, 1);
            Refresh();
        } else {
            FilterInput(kFilterRefused, code);
        }
        return true;
    } else if (code >= 0x5B && code <= 0x7F) {
        return false;
    } else if ((code == kKeyV && (modifiers & kModifierControl) != 0) || code == kKeyPaste) {
        if (FilterInput(kFilterPaste, code) && Paste())
            return true;
    }
    // Keys that got no answer above, including a vetoed move or a failed paste, are claimed unless
    // a shortcut modifier is held.
    return (modifiers & kShortcutModifiers) == 0;
}

} // namespace LF50
