// The text window: reading the description, the label's translation, drawing and scrolling the
// block, and the links.
#include "core/gui/ttext.h"

#include <algorithm>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tvector.h"
#include "core/gui/tbutton.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "core/script/tstringtable.h"

namespace LF50 {

namespace {

// Does nothing when no window manager exists, so text can be changed before the manager is made or
// after it is gone.
void MarkTextRedraw()
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
}

// Translation is the default: with no manager or no script the answer is true, and only a script
// that reports it off stops the lookup.
bool TranslatingLabels()
{
    const TWindowManager* manager = TWindowManager::Instance();
    const TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    return script == nullptr || script->IsLabelTranslation();
}

TVec2 ToVec(const TPoint& point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

// The face, size, colour and outline of a "font" table.
struct TFontDescription {
    TString mFace = TTextGraphic::kDefaultFontName;
    int32_t mSize = 16;
    TColor mColor{0.0f, 1.0f, 0.0f, 1.0f};
    float mOutlineSize = 0.0f;
    TColor mOutlineColor{0.0f, 0.0f, 0.0f, 0.0f};
};

TColor ToColor(const TVec4& v)
{
    return {v.x, v.y, v.z, v.w};
}

TVec4 ToVec4(const TColor& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Entries 4 and 5 (the default outline) only where the flavour keeps one.
TFontDescription ReadFont(const TWindowStyle& style, bool withOutline)
{
    // Each entry is read with the member's present value as its fallback, so an entry that is left
    // out keeps the default set in TFontDescription.
    TFontDescription font;
    std::unique_ptr<TLuaTable> table = style.GetTable("font");
    if (table == nullptr)
        return font;
    font.mFace = table->GetString(1, font.mFace);
    font.mSize = static_cast<int32_t>(table->GetNumber(2, font.mSize));
    font.mColor = ToColor(table->GetFloat4(3, ToVec4(font.mColor)));
    if (withOutline) {
        font.mOutlineSize = static_cast<float>(table->GetNumber(4, font.mOutlineSize));
        font.mOutlineColor = ToColor(table->GetFloat4(5, ToVec4(font.mOutlineColor)));
    }
    // A size given as 0 becomes 12, whereas a table without a size keeps 16.
    if (font.mSize == 0)
        font.mSize = 12;
    return font;
}

} // namespace

TText::TText() = default;

TText::~TText() = default;

TWindow* TText::Create()
{
    return new TText();
}

LF50_DEFINE_WINDOW_CLASS(TText, TWindow)

TString TText::TranslateLabel(const TString& label)
{
    if (label.IsEmpty())
        return label;
    // "#Play" is shown as "Play" and skips the string tables, which also lets a label start with a
    // character that would otherwise be special.
    if (label.CharAt(0) == '#')
        return label.Substr(1);
    // No character outside the set means a plain number: "1.5" is returned as it is, while "1.5x"
    // goes on to the lookup.
    if (label.FindFirstNotOf("0123456789.") < 0)
        return label;
    const TWindowManager* manager = TWindowManager::Instance();
    TStringTable* table =
        manager != nullptr && manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
    return table != nullptr ? table->GetText(label) : label;
}

// Reads the whole description first, then lets TWindow::Init settle the size, because the block is
// built to the window's width and height. Spacing, outline and rotation need the block, and the
// final fit needs the spacing, so these steps keep their order.
void TText::Init(TWindowStyle& style)
{
    const TFlavour& flavour = TFlavour::Current();
    const bool keepsOutline = flavour.TextKeepsDefaultOutline();
    const bool fitsOnce = flavour.TextFitsAutoHeightOnce();
    const TString name = style.GetString("name", "");
    TString label = style.GetString("label", "");
    const TFontDescription font = ReadFont(style, keepsOutline);
    if (TranslatingLabels())
        label = TranslateLabel(label);
    // "defflags" counts only when the description has no "flags"; the two are not combined.
    int32_t flags = style.GetInt("flags", style.GetInt("defflags", 0));
    const bool autoHeight = style.GetBool("autoHeight", false);
    // This flag is what FitHeight tests. When the flavour fits once it is not added here, so later
    // text changes don't resize the window on account of "autoHeight".
    if (autoHeight && !fitsOnce)
        flags |= TTextGraphic::kAutoHeight;
    const int32_t padding = style.GetInt("padding", 0);
    const auto rotation = static_cast<float>(style.GetNumber("rotation", 0.0));
    int32_t originX = style.GetInt("rotationOriginX", 0);
    int32_t originY = style.GetInt("rotationOriginY", 0);
    const int32_t rotationAlign = style.GetInt("rotationAlign", 0);

    TWindow::Init(style);
    // Leaves mGraphic null. The methods that can be called on such a window test for that and do
    // nothing.
    if (GetWidth() == 0 || GetHeight() == 0) {
        LogLine(TString::Format("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name,
                                label));
        return;
    }
    CreateTextGraphic(label, font.mFace, font.mSize, GetWidth(), GetHeight(), font.mColor, flags);
    // Fitted once below: the spacing alone, without the fit that SetLineSpacing makes.
    if (fitsOnce)
        mGraphic->SetLineSpacing(padding);
    else
        SetLineSpacing(padding);
    mGraphic->SetOutlineSize(font.mOutlineSize);
    mGraphic->SetOutlineColor(font.mOutlineColor);
    // The align bits come in pairs: 1 and 2 steer the horizontal origin, 4 and 8 the vertical one.
    // A rotationAlign of 5 sets the first flag of each axis. The block takes the resolved origin
    // with its sign turned.
    if (rotation != 0.0f) {
        int32_t width = GetWidth();
        int32_t height = GetHeight();
        ResolveAxis(originX, width, this, true, (rotationAlign & 1) != 0, (rotationAlign & 2) != 0);
        ResolveAxis(originY, height, this, false, (rotationAlign & 4) != 0, (rotationAlign & 8) != 0);
        mGraphic->SetRotation(rotation, -originX, -originY);
    }
    // Both branches run last, since spacing changes the height being measured. FitHeight itself
    // returns at once when the block lacks the auto height flag.
    if (!fitsOnce)
        FitHeight();
    else if (autoHeight)
        FitHeightOnce();
}

// Needs an existing block; Init calls it after CreateTextGraphic. Unlike FitHeight it doesn't look
// at the auto height flag, and it resizes the layout box along with the window.
void TText::FitHeightOnce()
{
    const int32_t height = mGraphic->GetBounds(1.0f).GetHeight();
    if (height == GetHeight())
        return;
    SetSize(GetWidth(), height);
    mGraphic->SetBoxSize(GetWidth(), height);
}

bool TText::CreateTextGraphic(const TString& label, const TString& fontName, int32_t fontSize, int32_t width,
                              int32_t height, const TColor& color, int32_t flags)
{
    if (width == 0 || height == 0)
        return false;
    // The block starts with empty text so that SetText sees the label as a change. The window is
    // sized before that, because SetText may fit the height to the text and a later SetSize would
    // undo it.
    mGraphic = TTextGraphic::Create(TString(), width, height, flags, fontName, fontSize, color);
    SetSize(width, height);
    SetText(label);
    return true;
}

void TText::SetText(const TString& text)
{
    // Setting the same text again costs no new layout and no redraw.
    if (mGraphic == nullptr || text == mGraphic->GetText())
        return;
    // Tested before the new text is stored, so it is the old text that decides.
    if (!mGraphic->GetText().IsEmpty())
        MarkTextRedraw();
    mGraphic->SetText(text);
    FitHeight();
}

TString TText::GetText() const
{
    return mGraphic != nullptr ? mGraphic->GetText() : TString();
}

// Measures at scale 1 whatever mScale is, and calls SetSize only when the height differs.
void TText::FitHeight()
{
    if (mGraphic == nullptr || (mGraphic->GetFlags() & TTextGraphic::kAutoHeight) == 0)
        return;
    const TRect bounds = mGraphic->GetBounds(1.0f);
    if (bounds.GetHeight() != GetHeight())
        SetSize(GetWidth(), bounds.GetHeight());
}

void TText::FitToText()
{
    if (mGraphic == nullptr)
        return;
    const TRect bounds = mGraphic->GetBounds(1.0f);
    // The upper limit is raised to at least 1 because std::clamp needs its limits in order. With a
    // block 200 wide and lines ending at 80, the window becomes 80 wide while the block stays at
    // 200, so the lines break where they did before.
    const int32_t width = std::clamp(bounds.right, 1, std::max(mGraphic->GetWidth(), 1));
    const int32_t height = std::max(bounds.GetHeight(), 1);
    mGraphic->SetBoxSize(mGraphic->GetWidth(), height);
    if (width != GetWidth() || height != GetHeight())
        SetSize(width, height);
}

void TText::SetLineSpacing(int32_t spacing)
{
    if (mGraphic == nullptr)
        return;
    mGraphic->SetLineSpacing(spacing);
    // The block refits its own box first; FitHeight then brings the window to the measured height.
    if ((mGraphic->GetFlags() & TTextGraphic::kAutoHeight) != 0)
        mGraphic->FitHeight();
    FitHeight();
}

void TText::SetColor(const TColor& color)
{
    if (mGraphic == nullptr || color == mGraphic->GetColor())
        return;
    mGraphic->SetColor(color);
    MarkTextRedraw();
}

void TText::Draw()
{
    if (mGraphic == nullptr)
        return;
    // The scope object must live until the drawing is done; leaving the function ends the 2D
    // section.
    TRenderer::Begin2dScope scope;
    mGraphic->Draw(TVec2(0.0f, 0.0f), GetHeight(), mScale, mAlpha);
}

void TText::SetScrollPosition(float fraction, float /*ignored*/)
{
    if (mGraphic == nullptr)
        return;
    // With 10 as the last scroll line and a base of 0.5, fraction 1 gives 10.5 and fraction 0.5
    // gives 5.25. The block's Draw takes the whole part as the first line and the rest as a shift
    // within it.
    const float scroll = (static_cast<float>(mGraphic->GetMaxScrollLine(mScale)) + mScrollBase) * fraction;
    if (scroll == static_cast<float>(mGraphic->GetLineCount()))
        return;
    mGraphic->SetScroll(scroll);
    MarkTextRedraw();
}

bool TText::OnMouseMove(const TPoint& point)
{
    if (mGraphic == nullptr)
        return false;
    const TVec2 at = ToVec(point);
    // Answers whether the lit link changed, so moving about inside one link causes no redraw.
    const bool changed = mGraphic->UpdateHoverLink(&at);
    if (changed)
        MarkTextRedraw();
    // Tracked while a link is lit, so that leaving the window puts the link out.
    SetMouseTracking(!mGraphic->GetHoverLink().IsEmpty());
    return changed;
}

bool TText::OnMouseLeave()
{
    // A null point stands for a mouse that is over no link.
    if (mGraphic != nullptr)
        mGraphic->UpdateHoverLink(nullptr);
    MarkTextRedraw();
    SetMouseTracking(false);
    return true;
}

bool TText::OnMouseDown(const TPoint& point)
{
    // A press beside any link clears the remembered one and is left unhandled.
    mPressedLink = mGraphic != nullptr ? mGraphic->GetLinkAt(ToVec(point)) : TString();
    return !mPressedLink.IsEmpty();
}

bool TText::OnMouseUp(const TPoint& point)
{
    if (mPressedLink.IsEmpty())
        return false;
    // Copied and cleared before anything else happens, so the press is already over when the
    // button's action runs.
    const TString link = mPressedLink;
    mPressedLink = TString();
    // Releasing elsewhere cancels the click, but the event still counts as handled because the
    // press began here.
    if (mGraphic->GetLinkAt(ToVec(point)) != link)
        return true;
    // The link's id is the name of a window inside the modal window this text belongs to. Without
    // a modal window the search ends in the same error as an unknown name.
    TModalWindow* modal = GetModal();
    TWindow* target = modal != nullptr ? modal->FindByName(link) : nullptr;
    if (target == nullptr)
        LogLine(TString::Format("ERROR: Command window %s not found", link));
    else if (TButton* button = AsButton(target))
        TButton::DoAction(button);
    else
        LogLine(TString::Format("ERROR: Command window %s not a derived class of TButton", link));
    return true;
}

} // namespace LF50
