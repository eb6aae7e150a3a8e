// TDebugWindow (window type "DebugWindow"): the full-screen transparent overlay that draws the
// game controller's effect sprites above the scenes, swallows clicks while the game locks them,
// keeps the tip and cursor following the mouse and keeps a five-line developer trace, shown with
// a status text and the edit-mode texts while the developer flags are on.
// TDebugSwitch (window type "DebugSwitch"): the base of the developer level-switch panel: the
// script enables level buttons by name and a slider scrolls the tall panel of buttons.
//
// Depends on: the window system, the text window, the game controller, the developer flags of
// toolservices.h. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

namespace LF50 {
class TSprite;
} // namespace LF50

class TDebugWindow : public LF50::TWindow {
public:
    static constexpr int kTraceLines = 5;

    TDebugWindow();
    ~TDebugWindow() override;

    // The creator of the window type "DebugWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TDebugWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Names the window "DebugWindow", covers the design screen and registers DebugInGameOut.
    void Init(LF50::TWindowStyle& style) override;
    // Covers the design screen again: the description's placement runs after Init.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    // Swallowed while the game locks clicks; otherwise passed on to the windows below.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;

    // The most recently constructed debug window while it lives, else null.
    static TDebugWindow* GetInstance();
    // Appends a trace line on the instance (the oldest of five drops out); nothing without one.
    static void AddLine(const LF50::TString& text);

    // Appends a trace line here: the oldest of five drops out.
    void AppendLine(const LF50::TString& text);
    // Oldest first.
    const std::array<LF50::TString, kTraceLines>& GetTraceLines() const { return mTrace; }
    // The status text as drawn while a developer flag is on.
    LF50::TString StatusText() const;
    // The edit-mode line of the cursor and the focus window.
    LF50::TString EditModeText() const;

protected:
    // Binds the Lua global DebugInGameOut to this window (a closure that outlives it safely).
    void BindDebugInGameOut();

private:
    LF50::TPoint mCursor{0, 0};
    std::array<LF50::TString, kTraceLines> mTrace;
    // The game's effects drawn this frame; kept so that a frame allocates nothing.
    std::vector<LF50::TSprite*> mEffects;
};

class TDebugSwitch : public LF50::TWindow {
public:
    // The creator of the window type "DebugSwitch"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TDebugSwitch"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Registers EnableLevelButton for this switch.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Takes only the slider message of "switchlevelslider": scrolls "it_debug_switch_buttons".
    bool OnMessage(LF50::TMessage* message) override;
    bool OnMouseMove(const LF50::TPoint& point) override;

    // Turns on the button named name below the switch (a radio button turns its group off);
    // other windows and unknown names are ignored.
    void EnableLevelButton(const LF50::TString& name);
};

// The text of the item-state bits in the dump's order, each name followed by ", ".
LF50::TString DebugItemStateNames(uint32_t state);

// Installs the hook through which the game's trace lines reach the debug window while one lives.
// Called once at start-up.
void InstallDebugTraceHook();
