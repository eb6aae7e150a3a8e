// The debug window and the debug switch.
#include "game/tools/tdebugwindow.h"

#include <cmath>
#include <memory>

#include <lua.hpp>

#include "core/foundation/tcolor.h"
#include "core/foundation/tdesignsize.h"
#include "core/gui/tbutton.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/twindowtransform.h"
#include "core/script/luaconvert.h"
#include "core/script/tluatable.h"
#include "core/script/tmessage.h"
#include "game/core/tgame.h"
#include "game/scene/gamesceneservices.h"
#include "game/scene/itemstatenames.h"
#include "game/scene/tgameitem.h"
#include "game/tools/toolbinding.h"
#include "game/base/toolservices.h"

using namespace LF50;

namespace {

// Draws a diagnostic overlay over the game and drives a panel of level buttons. Trace lines reach
// the window from the debug trace hook or from its Lua function, are kept in a fixed-size buffer,
// and are turned into text again on each Draw. A file-wide pointer links the static hook to the
// live window, so lines that arrive while no window exists are dropped. The switch window scrolls
// its button panel from slider messages and lets Lua turn on single buttons by name.
constexpr const char* kDebugFont = "arial.mvec";
constexpr const char* kSwitchSlider = "switchlevelslider";
constexpr const char* kSwitchPanel = "it_debug_switch_buttons";

// Holds the window constructed last; the constructor sets it and the destructor clears it.
TDebugWindow* gDebugWindowInstance = nullptr;

// A temporary text window drawing text at the window's origin.
void DrawDebugText(const TString& text, int32_t size, int32_t width, int32_t height, float scale)
{
    // The label lives for this call only, so the text graphic is built anew on each draw; when
    // that fails, nothing is drawn.
    TText label;
    if (!label.CreateTextGraphic(text, kDebugFont, size, width, height, TColor(1.0f, 1.0f, 1.0f, 1.0f), 0))
        return;
    label.SetScale(scale);
    label.Draw();
}

int DebugInGameOutCall(TWindow* window, lua_State* L)
{
    // The cast is unchecked: this function may only be registered on a TDebugWindow, as
    // BindDebugInGameOut does.
    static_cast<TDebugWindow*>(window)->AppendLine(LuaToString(L, 1));
    return 0;
}

int EnableLevelButtonCall(TWindow* window, lua_State* L)
{
    static_cast<TDebugSwitch*>(window)->EnableLevelButton(LuaToString(L, 1));
    return 0;
}

} // namespace

// Each name found is followed by ", ", the last one too, so two set bits give "A, B, " and a state
// without known bits gives an empty text.
TString DebugItemStateNames(uint32_t state)
{
    TString names;
    for (const TItemStateName& entry : ItemStateNames()) {
        if ((state & entry.mBit) != 0) {
            names.Append(entry.mName);
            names.Append(TString(", "));
        }
    }
    return names;
}

TDebugWindow::TDebugWindow()
{
    gDebugWindowInstance = this;
}

TDebugWindow::~TDebugWindow()
{
    // A newer window may have taken the pointer over already; destroying the older one must not
    // clear it.
    if (gDebugWindowInstance == this)
        gDebugWindowInstance = nullptr;
}

TWindow* TDebugWindow::Create()
{
    return new TDebugWindow();
}

LF50_DEFINE_WINDOW_CLASS(TDebugWindow, TWindow)

TDebugWindow* TDebugWindow::GetInstance()
{
    return gDebugWindowInstance;
}

void TDebugWindow::AddLine(const TString& text)
{
    if (gDebugWindowInstance != nullptr)
        gDebugWindowInstance->AppendLine(text);
}

void TDebugWindow::AppendLine(const TString& text)
{
    // Shifts the lines down by one index, which drops the oldest at index 0 and frees the last
    // slot for the new line. StatusText thus lists them from oldest to newest.
    for (int i = 0; i + 1 < kTraceLines; ++i)
        mTrace[i] = mTrace[i + 1];
    mTrace[kTraceLines - 1] = text;
}

void TDebugWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    SetName("DebugWindow");
    // The GUI library names the window from its description once Init returns.
    if (TLuaTable* description = style.GetDescription(); description != nullptr && description->GetType() == LUA_TTABLE)
        description->SetString("name", "DebugWindow");
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    BindDebugInGameOut();
}

void TDebugWindow::BindDebugInGameOut()
{
    RegisterToolWindowFunction(this, "DebugInGameOut", &DebugInGameOutCall, false);
}

void TDebugWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Sets the placement from Init again, so the window covers the design area whatever the base
    // class step did to it.
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
}

TString TDebugWindow::StatusText() const
{
    // Without a game the count is 0 and the text reads "false (0)".
    const int locks = gGame != nullptr ? gGame->GetMouseClickLockCount() : 0;
    TString lines;
    for (const TString& line : mTrace) {
        lines.Append(line);
        lines.Append("\n");
    }
    return TString::Format("<outline color=\"000000\" size='1'>\n\n\n\nMouse locked: %s (%d)\n%s</outline>",
                           locks != 0 ? "true" : "false", locks, lines.CStr());
}

TString TDebugWindow::EditModeText() const
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* focus = manager != nullptr ? manager->GetFocus() : nullptr;
    if (focus == nullptr)
        return TString::Format(" Edit Mode  Cursor = %d,%d\n\r key focus: NULL", mCursor.x, mCursor.y);
    return TString::Format(" Edit Mode  Cursor = %d,%d\n\r key focus: %s", mCursor.x, mCursor.y,
                           focus->GetName().CStr());
}

void TDebugWindow::Draw()
{
    // Effect sprites are drawn in every mode and before the texts, which therefore lie on top of
    // them.
    if (gGame != nullptr) {
        TRenderer::Begin2dScope scope;
        const TWindowTransform identity;
        gGame->CollectEffectSprites(mEffects);
        for (TSprite* sprite : mEffects)
            sprite->Draw(identity);
    }
    if (gDebugShowText || IsEditMode())
        DrawDebugText(StatusText(), 15, 512, 512, 0.8f);
    // The status text above also shows outside edit mode when gDebugShowText is set; the cursor,
    // focus and item texts below need edit mode.
    if (!IsEditMode())
        return;
    DrawDebugText(EditModeText(), 24, 1024, 128, 1.0f);
    TWindow* item = gGame != nullptr ? gGame->GetCapturedItem() : nullptr;
    uint32_t state = 0;
    float angle = 0.0f;
    if (item == nullptr || !GetItemDebugState(item, state, angle))
        return;
    const TRect rect = item->GetRect();
    TString dump = TString::Format(" %64s Item '%s':", " ", item->GetName().CStr());
    dump.Append(" flags: ");
    dump.Append(DebugItemStateNames(state));
    dump.Append("\n");
    // The angle is converted from radians to degrees for display: 1.5707963 prints as 90.0.
    dump.Append(TString::Format(" %64s Rect %d,%d,%d,%d   Angle=%1.1f\n", " ", rect.left, rect.top, rect.GetWidth(),
                                rect.GetHeight(), static_cast<double>(angle * 180.0f / 3.1415927f)));
    DrawDebugText(dump, 18, 1024, 128, 0.7f);
}

bool TDebugWindow::OnMouseDown(const TPoint& /*point*/)
{
    if (gGame == nullptr)
        return false;
    // While clicks are locked the method answers true and leaves the cursor as it is; otherwise it
    // refreshes the cursor and answers false.
    if (gGame->GetMouseClickLockCount() != 0)
        return true;
    gGame->UpdateCursor(false);
    return false;
}

bool TDebugWindow::OnMouseMove(const TPoint& point)
{
    // Kept for EditModeText, which prints it at the next draw.
    mCursor = point;
    if (gGame != nullptr) {
        gGame->SetTipPos(point);
        gGame->UpdateCursor(false);
    }
    return false;
}

TWindow* TDebugSwitch::Create()
{
    return new TDebugSwitch();
}

LF50_DEFINE_WINDOW_CLASS(TDebugSwitch, TWindow)

void TDebugSwitch::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    RegisterToolWindowFunction(this, "EnableLevelButton", &EnableLevelButtonCall, true);
}

void TDebugSwitch::EnableLevelButton(const TString& name)
{
    // A name that yields no button is ignored.
    if (TButton* button = AsButton(FindByName(name)))
        button->SetOn(true);
}

bool TDebugSwitch::OnMessage(TMessage* message)
{
    // Only value changes of this one slider are handled; other messages get false.
    if (message == nullptr || message->GetType() != TMessage::kSliderValChanged || message->GetName() != kSwitchSlider)
        return false;
    TSlider* slider = WindowAs<TSlider>(FindByName(kSwitchSlider));
    if (slider == nullptr)
        return false;
    const float value = slider->GetValue();
    // The panel is a scene item: it scrolls at its home x, and its centre follows it.
    if (TGameItem* panel = AsGameItem(FindByName(kSwitchPanel))) {
        // The travel is the part of the panel that exceeds this window's height. With a panel of
        // 1000, a window of 600 and a slider value of 0.5, it is 400 and the panel moves to y =
        // -200; a value of 0 puts its top at y = 0.
        const float travel = static_cast<float>(panel->GetHeight() - GetHeight());
        panel->SetPosition(panel->GetBasePosition().x, static_cast<int32_t>(-(value * travel)));
        panel->UpdateCenter();
    }
    // The message counts as handled even when the panel was not found.
    return true;
}

bool TDebugSwitch::OnMouseMove(const TPoint& /*point*/)
{
    if (gGame != nullptr)
        gGame->UpdateCursor(false);
    return false;
}

void InstallDebugTraceHook()
{
    // AddLine is static and checks the instance itself, so the hook can be installed before a
    // debug window exists and stay after it is gone.
    SetDebugTraceHook(&TDebugWindow::AddLine);
}
