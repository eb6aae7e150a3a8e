// The rollover hot area and its Lua texts.
#include "game/scene/trolloverwindow.h"

#include <new>

#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/script/luaquote.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/scene/tflashlight.h"

using namespace LF50;

// Turns mouse events over a scene area into runs of Lua texts taken from the window's style. The
// first move runs the enter text and sets the hovering flag, which holds it back until a leave
// clears the flag. RunText passes each text to the window's script and does nothing without one.
TRolloverWindow::TRolloverWindow() = default;

TRolloverWindow::~TRolloverWindow() = default;

TWindow* TRolloverWindow::Create()
{
    return new (std::nothrow) TRolloverWindow();
}

LF50_DEFINE_WINDOW_CLASS(TRolloverWindow, TWindow)

void TRolloverWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    mEnterText = style.GetString("OnMouseEnter", "");
    mLeaveText = style.GetString("OnMouseLeave", "");
    mClickText = style.GetString("OnMouseClick", "");
}

bool TRolloverWindow::OnMouseMove(const TPoint& point)
{
    SetMouseTracking(true);
    if (!mHovering)
        RunText(mEnterText, true);
    // The event's point counts from the window's corner, so the corner is added: left 100 and x 5
    // put the spot at 105.
    if (TFlashLight* light = FindFlashLight())
        light->SetSpot(TPoint(GetRect().left + point.x, GetRect().top + point.y));
    mHovering = true;
    return true;
}

bool TRolloverWindow::OnMouseLeave()
{
    SetMouseTracking(false);
    RunText(mLeaveText, true);
    mHovering = false;
    return false;
}

bool TRolloverWindow::OnMouseDown(const TPoint& /*point*/)
{
    if (mClickText.IsEmpty())
        return false;
    RunText(mClickText, false);
    return true;
}

void TRolloverWindow::RunText(const TString& text, bool setThisItem)
{
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    // Set before the text runs so that the text can read it. Clicks skip this and see whatever
    // value was there. The fallback quotes the name, so a quote mark in it cannot end the Lua
    // string early.
    if (setThisItem) {
        if (TGameContext* game = GetGameContext())
            game->SetLuaString("thisItem", GetName());
        else
            script->DoLuaString(TString("thisItem=") + TString(QuoteForLua(GetName()).c_str()));
    }
    script->DoLuaString(text);
}
