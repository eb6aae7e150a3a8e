// TISpyWindow: the hidden-object window, a scene with a list of items to find and a HUD that
// shows them. TISpyWindowBW: the variant whose dark areas are revealed as items are found.
// Only the calls the scene items make stand here; the windows come later and say "Not built
// yet" until then. Main thread only.
#pragma once

#include "core/foundation/trect.h"
#include "game/ui/twindowrgba.h"

class TGameItem;

class TISpyWindow : public TWindowRGBA {
public:
    static LF50::TWindow* Create();
    static LF50::ClassId GetClassId();
    const char* GetClassName() const override { return "TISpyWindow"; }
    bool IsKindOf(LF50::ClassId id) const override;

    // Registers the hidden-object window's Lua functions.
    static void RegisterLua();

    // Whether the item is at a list position (false for a hidden item).
    bool IsListed(const TGameItem* item);
    // Shows or hides the scene's back area (hidden when a listed item is clicked).
    void SetSceneBackAreaShown(bool shown);
    // Gives a revealed hidden item's HUD entry its normal look.
    bool HighlightEntry(TGameItem* item);
    // Centre of the item's HUD entry, the target of its found flight.
    LF50::TPoint GetHudEntryCenter(const TGameItem* item);
    // Starts a HUD effect at the item at the end of its flight.
    void MoveHudEffect(TGameItem* item);
    // Counts the found item and refills the list.
    void ProcessFoundItem(TGameItem* item);
};

class TISpyWindowBW : public TISpyWindow {
public:
    static LF50::TWindow* Create();
    static LF50::ClassId GetClassId();
    const char* GetClassName() const override { return "TISpyWindowBW"; }
    bool IsKindOf(LF50::ClassId id) const override;

    // Reveals the dark areas under the point (parent coordinates).
    void RevealAt(const LF50::TPoint& point);
};

// The window as a hidden-object window, or null.
TISpyWindow* AsISpyWindow(LF50::TWindow* window);
TISpyWindowBW* AsISpyWindowBW(LF50::TWindow* window);
