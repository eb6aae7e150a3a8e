// The game's pointer and tooltip: the system cursor of a kind or a custom cursor sprite chosen by
// the scripts' OnSetCursor for the index the windows under the mouse ask for, the system cursor
// shown and hidden in step with the application's flags, and the "Tip" text that follows the
// mouse, sized to its text and kept whole on the screen.
#include <algorithm>

#include "core/app/tapplication.h"
#include "core/app/tinputhandler.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/windowas.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/script/tluatable.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tsettings.h"
#include "game/base/systemcursor.h"
#include "game/base/twindowrgba.h"
#include "platform/win32/win32_cursor.h"

using namespace LF50;

namespace {

// Without an application (tests, tools) the two flags live here, with the same rule: the
// display counter moves only on a change of the shown flag.
bool gCursorWantedHere = true;
bool gCursorShownHere = true;

void SetSystemCursorWanted(bool visible)
{
    if (const TApplication* application = TApplication::Instance()) {
        if (TInputHandler* input = application->GetInputHandler()) {
            input->SetCursorVisible(visible);
            input->ShowSystemCursor(visible);
            return;
        }
    }
    gCursorWantedHere = visible;
    if (gCursorShownHere == visible)
        return;
    ShowCursor(visible ? TRUE : FALSE);
    gCursorShownHere = visible;
}

// Loads the kind's standard cursor and makes it current when it is not.
void UseSystemCursor(int kind)
{
    if (LoadSystemCursor(kind) && GetLoadedSystemCursor() != GetCursor())
        SetCursor(GetLoadedSystemCursor());
}

bool IsCustomCursorOn()
{
    TSettings* settings = TSettings::Instance();
    return settings != nullptr && settings->IsCustomCursor();
}

TCustomCursor* CustomCursorWindow()
{
    TSettings* settings = TSettings::Instance();
    return settings != nullptr ? settings->GetCustomCursor() : nullptr;
}

TText* AsTextWindow(TWindow* window)
{
    return WindowAs<TText>(window);
}

void SetTextOf(TWindow* window, const TString& text)
{
    if (TText* textWindow = AsTextWindow(window))
        textWindow->SetText(text);
}

bool IsAllZero(const TColor& color)
{
    return color.r == 0.0f && color.g == 0.0f && color.b == 0.0f && color.a == 0.0f;
}

// "Tip" and "TipButton" empty, "TipBack" clear; a missing one is left out.
void HideTipWindows(TWindow* tip, TWindow* tipButton, TWindow* tipBack)
{
    SetTextOf(tip, TString());
    SetTextOf(tipButton, TString());
    if (TWindowRGBA* back = AsWindowRGBA(tipBack))
        back->SetAlpha(0.0f);
}

// The cursor pictures are this many pixels square, with the pointer's point at their top left.
constexpr int32_t kCursorPictureSize = 32;
// How far the tip keeps from the pointer's point.
constexpr int32_t kPointerClearance = 8;

// How far a rectangle must move to lie whole inside bounds; one larger than the bounds keeps its
// left and top edges in them.
TPoint ShiftInside(const TRect& at, const TRect& bounds)
{
    return {std::max(bounds.left - at.left, std::min(0, bounds.right - at.right)),
            std::max(bounds.top - at.top, std::min(0, bounds.bottom - at.bottom))};
}

// The tip, with its plate, moved in from the edges of the screen it would cross, so that it shows
// whole. Moved in over the pointer, it goes above the pointer (below it at the top of the
// screen): the pointer never hides its text.
void KeepTipOnScreen(TWindow& tip)
{
    TWindowManager* manager = TWindowManager::Instance();
    const TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    if (screen == nullptr)
        return;
    const TRect bounds = screen->GetGlobalRect();
    const TExText* plated = WindowAs<TExText>(&tip);
    const TRect placed = plated != nullptr ? plated->GetDrawnRect() : tip.GetGlobalRect();
    TPoint shift = ShiftInside(placed, bounds);
    const TRect at(placed.left + shift.x, placed.top + shift.y, placed.right + shift.x, placed.bottom + shift.y);
    const TCustomCursor* cursor = CustomCursorWindow();
    if (cursor != nullptr && !cursor->IsWaitingForMove()) {
        const auto x = static_cast<int32_t>(cursor->GetPosition().x);
        const auto y = static_cast<int32_t>(cursor->GetPosition().y);
        if (x + kPointerClearance > at.left && x - kPointerClearance < at.right && y + kPointerClearance > at.top &&
            y - kPointerClearance < at.bottom) {
            int32_t top = y - kPointerClearance - at.GetHeight();
            if (top < bounds.top)
                top = y + kCursorPictureSize;
            shift.y += top - at.top;
        }
    }
    if (shift.x != 0 || shift.y != 0)
        tip.SetPosition(tip.GetRect().left + shift.x, tip.GetRect().top + shift.y);
}

} // namespace

int TGame::GetCursorKindOf(const TString& name)
{
    struct Kind {
        const char* mName;
        int mKind;
    };
    static constexpr Kind kKinds[] = {
        {"cursor/cursor", 0},
        {"cursor/cursor_in", 1},
        {"cursor/cursor_up", 1},
        {"cursor/cursor_down", 1},
        {"cursor/hand", 2},
        {"cursor/mirror", 3},
        {"cursor/ability_01_cursor", 4},
        {"cursor/ability_02_cursor", 4},
        {"cursor/ability_03_cursor", 4},
        {"cursor/ability_04_cursor", 4},
        {"cursor/ability_05_cursor", 4},
        {"cursor/cursor_ab1", 5},
        {"cursor/cursor_ab2", 5},
        {"cursor/cursor_ab3", 5},
        {"cursor/cursor_ab4", 5},
        {"cursor/cursor_ab5", 5},
        {"cursor/cursor_right", 6},
        {"cursor/cursor_left", 6},
    };
    for (const Kind& kind : kKinds) {
        if (name == kind.mName)
            return kind.mKind;
    }
    return 0;
}

const TGame::TCursorEntry& TGame::FindCursor(const TString& name)
{
    for (const TCursorEntry& entry : mCursors) {
        if (entry.mName == name)
            return entry;
    }
    mCursors.push_back(TCursorEntry{name, TAnimatedTexture::Get(name, true)});
    return mCursors.back();
}

void TGame::ChangeCursor(TString name, int x, int y)
{
    mCursorHotSpot = {x, y};
    if (!IsCustomCursorOn()) {
        UseSystemCursor(GetCursorKindOf(name));
        return;
    }
    if (!mCursorSprite)
        mCursorSprite = TAnimatedSprite::Create();
    const TCursorEntry& entry = FindCursor(name);
    TCustomCursor* window = CustomCursorWindow();
    if (!entry.mTexture) {
        ShowSystemCursor();
        if (window != nullptr)
            window->SetActive(false);
        UseSystemCursor(0);
        return;
    }
    HideSystemCursor();
    mCursorSprite->SetTexture(entry.mTexture);
    mCursorSprite->PlayAnimation("main");
    if (window != nullptr) {
        window->SetActive(true);
        window->SetSprite(TVec2{static_cast<float>(x), static_cast<float>(y)}, mCursorSprite);
    }
}

void TGame::ChangeCursorTipShift(int x, int y)
{
    mCursorTipShift = {x, y};
}

void TGame::ShowSystemCursor()
{
    SetSystemCursorWanted(true);
}

void TGame::HideSystemCursor()
{
    SetSystemCursorWanted(false);
}

void TGame::ReleaseCursor()
{
    TCustomCursor* window = CustomCursorWindow();
    if (window != nullptr && mCursorSprite != nullptr && window->GetSprite().get() == mCursorSprite.get())
        window->SetSprite(TVec2{0.0f, 0.0f}, nullptr);
    ShowSystemCursor();
}

void TGame::CallOnSetCursor(int index)
{
    CallScriptHook("OnSetCursor", index);
}

void TGame::UpdateCursor(bool drawing)
{
    if (!IsCustomCursorOn()) {
        ShowSystemCursor();
        if (TCustomCursor* window = CustomCursorWindow())
            window->SetActive(false);
        CallOnSetCursor(mCursorUpdateRequest);
        return;
    }
    if (!drawing || mCursorUpdateRequest == mCursorApplied)
        return;
    mCursorApplied = mCursorUpdateRequest;
    if (mCursorApplied != 0)
        CallOnSetCursor(mCursorApplied);
}

void TGame::SetTip(const TString& text, const TColor& color)
{
    mTipText = text;
    mTipColor = color;
}

void TGame::ClearTip()
{
    mTipText = TString();
    mTipPos = {0, 0};
}

void TGame::SetTipPos(const TPoint& point)
{
    if (FindOnScreenView("Tip") != nullptr)
        mTipPos = {point.x, point.y};
}

std::array<TWindow*, 3> TGame::FindTipWindows() const
{
    return {FindOnScreenView("Tip"), FindOnScreenView("TipButton"), FindOnScreenView("TipBack")};
}

void TGame::DrawTip()
{
    const auto [tip, tipButton, tipBack] = FindTipWindows();
    if (tip == nullptr)
        return;
    if (mClickLockCount != 0) {
        mTipText = TString();
        HideTipWindows(tip, tipButton, tipBack);
        return;
    }
    TText* text = AsTextWindow(tip);
    if (IsAllZero(mTipDefaultColor) && text != nullptr && text->GetTextGraphic() != nullptr)
        mTipDefaultColor = text->GetTextGraphic()->GetColor();
    if (mTipText.IsEmpty()) {
        HideTipWindows(tip, tipButton, tipBack);
        return;
    }
    tip->SetPosition(mTipPos.first + mCursorTipShift.first, mTipPos.second + mCursorTipShift.second);
    if (text != nullptr) {
        text->SetText(mTipText);
        text->SetColor(IsAllZero(mTipColor) ? mTipDefaultColor : mTipColor);
        text->FitToText();
    }
    KeepTipOnScreen(*tip);
}
