// The game's pointer and tooltip: the system cursor of a kind or a custom cursor sprite chosen by
// the scripts' OnSetCursor for the index the windows under the mouse ask for, the system cursor
// shown and hidden in step with the application's flags, and the "Tip" text that follows the
// mouse.
#include "core/app/tapplication.h"
#include "core/app/tinputhandler.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/windowas.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/script/tluatable.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/ui/tcustomcursor.h"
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

void TGame::DrawTip()
{
    TWindow* tip = FindOnScreenView("Tip");
    if (tip == nullptr)
        return;
    TWindow* tipButton = FindOnScreenView("TipButton");
    TWindow* tipBack = FindOnScreenView("TipBack");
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
    }
}
