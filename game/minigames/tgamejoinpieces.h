// TGameJoinPieces ("GameJoinPieces"): the join-the-pieces puzzle dialog. Its
// direct child items are pieces with a home top-left ("x0", "y0"); a movable
// piece carries state bit 0x8. A piece released within 15 pixels of its home
// snaps in, stops being movable (state 0), glows (or swaps its picture with
// "AutoSwapImage") and goes to the back of the pieces; when every child item is
// in place (state 0) the game hears MiniGameDone, once. The record is the
// dialog's.
//
// Depends on: the dialog base, the scene items, the game context (captured
// item and its use, delayed commands, the mini-game's end, sounds). Main thread
// only.
#pragma once

#include <cstdint>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "game/scene/tbasedialog.h"

class TGameItem;

class TGameJoinPieces : public TBaseDialog {
public:
    // A piece released closer than this to its home (pixels) snaps in.
    static constexpr float kSnapDistance = 15.0f;

    TGameJoinPieces();
    ~TGameJoinPieces() override;

    // The creator of the window type "GameJoinPieces"; its address is the class
    // id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGameJoinPieces"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The dialog's keys, then "OnUpdateGame", "OnUp", "OnDown" and
    // "AutoSwapImage".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override { }
    // A carried item is offered to the scripts' use of this window: taken, it
    // goes back and the press ends there; refused, it goes to the inventory. Then
    // Common_WindowClick.
    bool OnMouseDown(const LF50::TPoint& point) override;
    // A released movable piece (state 0x8) is applied, goes back to where it was
    // taken when it does not lie wholly on the board, then "OnDown" runs.
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return true; }
    // After the dialog's record, the movable pieces go next to the front-most
    // item.
    bool Deserialize(TBuffer& buffer) override;

    // Snaps the piece home when it lies closer than 15 pixels, then checks the
    // board.
    void ApplyPiece(TGameItem* piece);
    // Once: done, the skip timer held and its windows hidden, MiniGameDone, then "OnDoneGame".
    void SetDone();
    // Once: every piece not in place goes home fading in with its glow,
    // "OnSkipGame" runs and the board is done.
    void Skip();

    bool IsDone() const { return mDone; }
    bool IsAutoSwapImage() const { return mAutoSwapImage; }

private:
    LF50::TString mOnUpdateGame;
    // Read and kept; this window does not run it.
    LF50::TString mOnUp;
    LF50::TString mOnDown;
    bool mAutoSwapImage = false;
    bool mDone = false;
};

// The window as a join-the-pieces board, or null.
TGameJoinPieces* AsGameJoinPieces(LF50::TWindow* window);
