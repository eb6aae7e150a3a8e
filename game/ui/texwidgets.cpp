// The game's text, button and edit windows.
#include "game/ui/texwidgets.h"

#include <algorithm>
#include <utility>

#include "core/foundation/tdesignsize.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/trenderer.h"
#include "core/script/luaquote.h"
#include "core/script/tluafunction.h"
#include "game/base/draw2d.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/base/gametext.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

// The answer of GetLabelColor for a button without a "label" text or without a text graphic.
const TColor kNoLabelColor(0.0f, 0.0f, 0.0f, 1.0f);
// A locked button's label keeps its colour at this part of its opacity.
constexpr float kLockedLabelAlpha = 0.45f;

// The nearest ancestor that is a game window, or null.
TWindowRGBA* GameWindowAbove(const TWindow& window)
{
    // The search starts at the parent, so a game window passed in does not find itself.
    for (TWindow* parent = window.GetParent(); parent != nullptr; parent = parent->GetParent()) {
        if (TWindowRGBA* rgba = WindowAs<TWindowRGBA>(parent))
            return rgba;
    }
    return nullptr;
}

void SetVisible(TWindow& window, bool visible)
{
    // Only the visible bit changes; the other flags are written back as they were.
    const uint32_t flags = window.GetFlags();
    window.SetFlags(visible ? flags | TWindow::kFlagVisible : flags & ~TWindow::kFlagVisible);
}

// The window that shows button tips outside the game: "Tip" below the button's dialog, null
// when the dialog has none.
TWindow* MenuTipOf(const TWindow& button)
{
    TModalWindow* modal = button.GetModal();
    return modal != nullptr ? modal->FindByName("Tip") : nullptr;
}

// The tip's text goes to the window itself when it is a text, else to its text named "label".
void SetMenuTipText(TWindow& tip, const TString& text)
{
    // A tip that is no text and has no text named "label" keeps what it shows, as WindowAs then
    // gives null.
    TWindow* label = tip.IsKindOf(TText::GetClassId()) ? &tip : tip.FindByName("label");
    if (TText* labelText = WindowAs<TText>(label))
        labelText->SetText(text);
}

bool IsAsciiAlphaNumericOrSpace(uint32_t code)
{
    // Only ASCII counts: an accented letter such as U+00E9 is refused, and so is punctuation.
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
           code == ' ';
}

} // namespace

void CallWidgetFunction(const TWindow& window, const TLuaFunction* function)
{
    // The name is stored before the call, so one Lua function can serve several windows and read
    // in currentButtonName which of them called. A null function still stores the name. The script
    // path quotes it, so a quote mark in a name cannot end the Lua string early.
    if (TGameContext* context = GetGameContext()) {
        context->SetLuaString("currentButtonName", window.GetName());
    } else if (TWindowScript* script = WindowScript()) {
        // Before the game window exists (menus, dialogs) the window script holds the name.
        script->DoLuaString(TString("currentButtonName=") + QuoteForLua(window.GetName()).c_str());
    }
    if (function != nullptr)
        function->Call(0, 0);
}

// --- TExText ---

TExText::TExText() = default;

TExText::~TExText() = default;

TWindow* TExText::Create()
{
    return new TExText();
}

LF50_DEFINE_WINDOW_CLASS(TExText, TText)

void TExText::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    mMouseClick = style.GetFunction("mouseclick");
    mMouseOver = style.GetFunction("mouseover");
    mMouseLeave = style.GetFunction("mouseleave");
    mClip = style.GetBool("clip", true);
    mClipByParent = style.GetBool("clipByParent", false);
    mBackColor = style.GetColor("backcolor", mBackColor);
    // A negative margin counts as 0, so the plate is never smaller than the text's rectangle.
    mBackMargin = std::max(0, style.GetInt("backmargin", 0));
    const float angle = static_cast<float>(style.GetNumber("angle", 0.0));
    if (angle != 0.0f && GetTextGraphic() != nullptr) {
        // The pivot is half the described "w" and "h", the middle of the text: 200 by 40 turns
        // about (100, 20). Without these keys it is (0, 0).
        const auto halfWidth = TWindow::ToCoordinate(static_cast<float>(style.GetNumber("w", 0.0) / 2.0));
        const auto halfHeight = TWindow::ToCoordinate(static_cast<float>(style.GetNumber("h", 0.0) / 2.0));
        GetTextGraphic()->SetRotation(angle, halfWidth, halfHeight);
    }
    // A description with "enabled" false hides the window altogether; it is not shown greyed.
    if (!style.GetBool("enabled", true))
        SetVisible(*this, false);
}

TRect TExText::GetDrawnRect() const
{
    const TRect rect = GetGlobalRect();
    // Without a visible plate the margin does not count. With a margin of 4, a rectangle from 100
    // to 200 is drawn from 96 to 204.
    if (mBackColor.a <= 0.0f)
        return rect;
    return TRect(rect.left - mBackMargin, rect.top - mBackMargin, rect.right + mBackMargin, rect.bottom + mBackMargin);
}

void TExText::DrawBackPlate()
{
    // An empty text gets no plate, so no bare rectangle is left on the screen when the text is
    // cleared.
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || mBackColor.a <= 0.0f || GetText().IsEmpty())
        return;
    // The fill frames itself on the design screen; the text that follows is drawn as framed here.
    const TRect viewport = renderer->GetDisplayHandler().GetViewport();
    const TRect clip = renderer->GetClipRect();
    const TVec3 offset = renderer->GetScreenOffset();
    // The plate's own opacity is multiplied by the window's, so plate and text fade together.
    DrawImage2D(TColor(mBackColor.r, mBackColor.g, mBackColor.b, mBackColor.a * GetAlpha()), GetDrawnRect());
    // The viewport goes back first because setting it resets the screen offset; restored earlier,
    // the offset would be lost and the text would move.
    renderer->SetViewport(viewport);
    renderer->SetClipRect(clip);
    renderer->SetScreenOffset(offset);
}

void TExText::Draw()
{
    // The opacity is taken over at each draw, before the plate and the text use it, so the text
    // follows its game window's fades. Without such an ancestor it keeps its own alpha.
    TWindowRGBA* gameWindow = GameWindowAbove(*this);
    if (gameWindow != nullptr)
        SetAlpha(gameWindow->GetFinalAlpha());
    DrawBackPlate();
    // The window manager restores viewport and clip after this window's subtree.
    if (TRenderer* renderer = TRenderer::Existing()) {
        // "clip" false opens the whole design screen to the text and wins over "clipByParent",
        // which is looked at only while clipping is on. Without a game window above, the clip
        // stays as the window manager set it.
        if (!mClip) {
            const TVec3 offset = renderer->GetScreenOffset();
            const TRect screen(0, 0, kDesignWidth, kDesignHeight);
            renderer->SetViewport(screen);
            renderer->SetClipRect(screen);
            // The viewport change resets the offset: the text stays where it is on the screen.
            renderer->SetScreenOffset(offset);
        } else if (mClipByParent && gameWindow != nullptr) {
            renderer->SetClipRect(gameWindow->GetGlobalRect());
        }
    }
    TText::Draw();
}

bool TExText::OnMouseDown(const TPoint& point)
{
    // The click function does not consume the press: the result is still that of TText.
    if (mMouseClick != nullptr)
        CallWidgetFunction(*this, mMouseClick.get());
    return TText::OnMouseDown(point);
}

bool TExText::OnMouseMove(const TPoint& point)
{
    // Runs once per visit, on the first move. Tracking is switched on so that the leave is
    // reported, and the flag is set before the call, so a move arriving during the Lua function
    // does not run it again.
    if (!mHovering && mMouseOver != nullptr) {
        SetMouseTracking(true);
        mHovering = true;
        CallWidgetFunction(*this, mMouseOver.get());
    }
    return TText::OnMouseMove(point);
}

bool TExText::OnMouseLeave()
{
    // Tracking is released only when OnMouseMove took it; a text without a mouseover function
    // never sets the flag.
    if (mHovering)
        SetMouseTracking(false);
    mHovering = false;
    // Every leave the manager delivers runs it, also without an over before.
    if (mMouseLeave != nullptr)
        CallWidgetFunction(*this, mMouseLeave.get());
    return TText::OnMouseLeave();
}

// --- TExButton ---

TExButton::TExButton() = default;

TExButton::~TExButton() = default;

TWindow* TExButton::Create()
{
    return new TExButton();
}

LF50_DEFINE_WINDOW_CLASS(TExButton, TButton)

void TExButton::PostChildrenInit(TWindowStyle& style)
{
    TButton::PostChildrenInit(style);
    mTipText = style.GetString("TipText", "");
    // The description's tip is kept apart, since SetLocked overwrites mTipText and needs this copy
    // when the button is unlocked.
    mOwnTipText = mTipText;
    mMouseOver = style.GetFunction("mouseover");
    mMouseLeave = style.GetFunction("mouseleave");
    // Read before SetLabelColor below changes it: the label's described colour is the default for
    // both states, so a button without colour keys looks the same under the mouse.
    const TColor labelColor = GetLabelColor();
    mColorOver = style.GetColor("ColorOver", labelColor);
    mColorLeave = style.GetColor("ColorLeave", labelColor);
    SetLabelColor(mColorLeave);
    // The area in which the label is centred; by default the whole button.
    const auto textWidth = static_cast<float>(style.GetNumber("textwidth", GetWidth()));
    const auto textHeight = static_cast<float>(style.GetNumber("textheight", GetHeight()));
    // Also at 0: a label whose description turned it is set straight.
    SetLabelRotation(static_cast<float>(style.GetNumber("angle", 0.0)));
    OffsetLabel(textWidth, textHeight);
    if (!style.GetBool("enabled", true))
        SetVisible(*this, false);
}

namespace {

// The game's tip serves the buttons in the game's own modal; a dialog above it (the options over
// the pause) shows its buttons' tips in its own "Tip", where the player sees them.
TGameContext* TipContextOf(const TWindow& button)
{
    TGameContext* context = GetGameContext();
    TWindow* game = context != nullptr ? context->GetWindow() : nullptr;
    // Null sends the caller to the dialog's own tip. A dialog without a "Tip" window still gets
    // the game's context, so its tips are not lost.
    if (game != nullptr && game->GetModal() != button.GetModal() && MenuTipOf(button) != nullptr)
        return nullptr;
    return context;
}

} // namespace

bool TExButton::OnMouseMove(const TPoint& point)
{
    TGameContext* context = TipContextOf(*this);
    // The tip is set again on every move, so it follows the mouse over the button.
    if (!mTipText.IsEmpty() && context != nullptr) {
        context->SetTipFixed(true);
        context->SetTip(LookUpGameText(mTipText), TColor(0.0f, 0.0f, 0.0f, 0.0f));
        context->SetTipPos(TPoint(GetRect().left + point.x + kTipOffset, GetRect().top + point.y - kTipOffset));
    } else if (!mTipText.IsEmpty()) {
        ShowMenuTip(point);
    }
    if (LeaveIfOutside(point))
        return false;
    // Only a resting button changes to rollover; a pressed one stays pressed while the mouse moves
    // over it.
    if (GetState() == kUp) {
        SetState(kRollover);
        SetMouseTracking(true);
    }
    return true;
}

void TExButton::ShowState(int32_t newState, int32_t oldState)
{
    TButton::ShowState(newState, oldState);
    // The base class hears of every call, but the callbacks, colours and tip react only to a real
    // change, so a repeated state does not run the Lua functions again.
    if (newState == oldState)
        return;
    if (newState == kRollover) {
        SetLabelColor(LabelColour(newState));
        if (mMouseOver != nullptr)
            CallWidgetFunction(*this, mMouseOver.get());
    } else if (newState == kDown) {
        // A press has no Lua function of its own here; the call only stores the button's name in
        // currentButtonName.
        CallWidgetFunction(*this, nullptr);
    } else if (newState == kUp) {
        if (mMouseLeave != nullptr)
            CallWidgetFunction(*this, mMouseLeave.get());
        // The same choice as in OnMouseMove, so the tip taken away is the one that was shown
        // there. A dialog's tip is hidden, and a redraw asked for, only if it is visible.
        if (TGameContext* context = TipContextOf(*this)) {
            context->SetTipFixed(false);
            context->SetTip(TString(), TColor(0.0f, 0.0f, 0.0f, 0.0f));
        } else if (TWindow* tip = MenuTipOf(*this); tip != nullptr && tip->HasFlags(kFlagVisible)) {
            SetVisible(*tip, false);
            TWindowManager::RequestRedraw();
        }
        SetLabelColor(LabelColour(newState));
    }
}

TColor TExButton::LabelColour(int32_t state) const
{
    // The lock comes before the state, so a locked label does not light up under the mouse. An
    // opacity of 0.8 becomes 0.8 * 0.45 = 0.36.
    if (mLocked)
        return TColor(mColorLeave.r, mColorLeave.g, mColorLeave.b, mColorLeave.a * kLockedLabelAlpha);
    return state == kRollover ? mColorOver : mColorLeave;
}

void TExButton::SetLocked(bool locked, const TString& tip)
{
    // Set before LabelColour reads it. When unlocking, the tip passed in is ignored and the
    // description's tip returns.
    mLocked = locked;
    mTipText = locked ? tip : mOwnTipText;
    SetLabelColor(LabelColour(GetState()));
    TWindowManager::RequestRedraw();
}

bool TExButton::OnMouseDown(const TPoint& point)
{
    // A locked button consumes the press without passing it to TButton, so it never goes down.
    // Moves are not held back, so its tip, which can tell why it is locked, still appears.
    return mLocked || TButton::OnMouseDown(point);
}

bool TExButton::OnMouseUp(const TPoint& point)
{
    return mLocked || TButton::OnMouseUp(point);
}

void TExButton::ShowMenuTip(const TPoint& point)
{
    TWindow* tip = MenuTipOf(*this);
    // SetPosition counts from the tip's parent, so a tip without one cannot be placed.
    TWindow* frame = tip != nullptr ? tip->GetParent() : nullptr;
    if (frame == nullptr)
        return;
    SetMenuTipText(*tip, LookUpGameText(mTipText));
    // Beside the mouse as in the game, moved back inside the tip's parent where it would leave it.
    const TRect button = GetGlobalRect();
    const TRect parent = frame->GetGlobalRect();
    // Global coordinates less the parent's origin give a position inside the parent.
    int32_t x = button.left + point.x + kTipOffset - parent.left;
    int32_t y = button.top + point.y - kTipOffset - parent.top;
    // In a parent 800 wide, a tip of 200 goes no further right than 600. The outer max acts last,
    // so a tip larger than its parent starts at 0 and loses its far end, not its beginning.
    x = std::max(0, std::min(x, frame->GetWidth() - tip->GetWidth()));
    y = std::max(0, std::min(y, frame->GetHeight() - tip->GetHeight()));
    tip->SetPosition(x, y);
    SetVisible(*tip, true);
    TWindowManager::RequestRedraw();
}

TText* TExButton::FindLabel()
{
    // Looked up afresh on each call, so no pointer to a deleted label is kept. A "label" that is
    // not a text counts as none.
    TWindow* label = FindByName("label");
    return WindowAs<TText>(label);
}

TColor TExButton::GetLabelColor()
{
    TText* label = FindLabel();
    return label != nullptr && label->GetTextGraphic() != nullptr ? label->GetTextGraphic()->GetColor()
                                                                    : kNoLabelColor;
}

void TExButton::SetLabelColor(const TColor& color)
{
    if (TText* label = FindLabel())
        label->SetColor(color);
}

void TExButton::SetLabelRotation(float degrees)
{
    TText* label = FindLabel();
    if (label == nullptr || label->GetTextGraphic() == nullptr)
        return;
    // The label turns about its own middle, with odd sizes rounded down: 101 gives 50.
    const auto halfWidth = static_cast<int32_t>(static_cast<uint32_t>(label->GetWidth()) >> 1);
    const auto halfHeight = static_cast<int32_t>(static_cast<uint32_t>(label->GetHeight()) >> 1);
    label->GetTextGraphic()->SetRotation(degrees, halfWidth, halfHeight);
}

void TExButton::OffsetLabel(float textWidth, float textHeight)
{
    TText* label = FindLabel();
    if (label == nullptr)
        return;
    // Half the spare room on each axis: a label of 120 in a width of 200 moves right by 40, one of
    // 240 moves left by 20. The shift adds to the present position, so a second call would move
    // the label again.
    const auto dx = static_cast<int32_t>((textWidth - static_cast<float>(label->GetWidth())) / 2.0f);
    const auto dy = static_cast<int32_t>((textHeight - static_cast<float>(label->GetHeight())) / 2.0f);
    label->SetPosition(label->GetRect().left + dx, label->GetRect().top + dy);
    TWindowManager::RequestRedraw();
}

// --- TCustomTextEdit ---

TCustomTextEdit::TCustomTextEdit() = default;

TCustomTextEdit::~TCustomTextEdit() = default;

TWindow* TCustomTextEdit::Create()
{
    return new TCustomTextEdit();
}

LF50_DEFINE_WINDOW_CLASS(TCustomTextEdit, TTextEdit)

void TCustomTextEdit::Init(TWindowStyle& style)
{
    // True means there is nothing left to clear. With "clearinitial" it starts false, and the
    // first click or key empties the text and sets it.
    mCleared = !style.GetBool("clearinitial", false);
    mEnableWindow = style.GetString("enablewindow", "");
    TTextEdit::Init(style);
}

void TCustomTextEdit::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    mAlphaOnly = style.GetBool("alphaonly", false);
    mOnEnter = style.GetFunction("OnEnter");
}

bool TCustomTextEdit::OnMouseUp(const TPoint& point)
{
    // The first click only removes the initial text and is used up by that; later clicks reach
    // TTextEdit.
    if (!mCleared) {
        mCleared = true;
        SetText("");
        return true;
    }
    return TTextEdit::OnMouseUp(point);
}

bool TCustomTextEdit::FilterInput(int32_t kind, uint32_t key)
{
    // Typing without a click clears the initial text too. A typed character or Enter then goes on
    // below and acts on the emptied text.
    if (!mCleared) {
        mCleared = true;
        SetText("");
        // The engine's move would step back from the cursor of the text just cleared.
        if (kind == kFilterMove)
            return false;
    }
    // With an OnEnter function the key ends here and TTextEdit does not see it; without one it is
    // filtered like other input.
    if (kind == kFilterEnter && mOnEnter != nullptr) {
        mOnEnter->Call(0, 0);
        return true;
    }
    if (kind == kFilterInsert) {
        if (mAlphaOnly && !IsAsciiAlphaNumericOrSpace(key))
            return false;
        if (!TTextEdit::FilterInput(kind, key))
            return false;
        // The character is accepted but not in the text yet, so it is counted in advance: the
        // first one gives 0 + 1 and shows the window.
        UpdateEnableWindow(1);
        return true;
    }
    if (!TTextEdit::FilterInput(kind, key))
        return false;
    // Code 8 is the backspace, which arrives as a move. The text still holds the character about
    // to go, hence -1: deleting the last one gives 1 - 1 = 0 and hides the window.
    if (kind == kFilterMove && key == 8)
        UpdateEnableWindow(-1);
    return true;
}

void TCustomTextEdit::UpdateEnableWindow(int32_t change)
{
    if (mEnableWindow.IsEmpty())
        return;
    TModalWindow* modal = GetModal();
    TWindow* window = modal != nullptr ? modal->FindByName(mEnableWindow) : nullptr;
    if (window == nullptr)
        return;
    // The window, such as a confirm button, shows only while the text will hold something. A
    // backspace in an empty text gives -1 and leaves it hidden.
    SetVisible(*window, GetText().Length() + change >= 1);
    TWindowManager::RequestRedraw();
}

// --- TExTextEdit ---

TWindow* TExTextEdit::Create()
{
    return new TExTextEdit();
}

LF50_DEFINE_WINDOW_CLASS(TExTextEdit, TTextEdit)
