// TGameWheels ("GameWheels"): the gear-train puzzle dialog. Its gears are the scene items
// "it_wheel1", "it_wheel2", ... below it, each with a home slot at its "x0", "y0"; gear 1 drives
// the train. The player drops the loose middle gears onto their slots; every update the window
// walks the chain from gear 1 and turns each gear that meshes with the one before by the gear
// ratio (the items' "userdata" sizes). When every link meshes the puzzle is done: the gears lose
// state bit 0x8 and "OnDone" runs, once. The slots live only in memory: the record is the
// dialog's.
//
// Depends on: the dialog base, the scene items, the game context (captured item, saving
// state, sounds). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/script/tkeptchunk.h"
#include "game/base/titemlink.h"
#include "game/scene/tbasedialog.h"

class TGameItem;

class TGameWheels : public TBaseDialog {
public:
    // Gears found at most ("it_wheel1" .. "it_wheel32").
    static constexpr int32_t kMaxWheels = 32;
    // Two gears mesh while their rims overlap by 0 to this many pixels.
    static constexpr float kMaxOverlap = 10.0f;

    TGameWheels();
    ~TGameWheels() override;

    // The creator of the window type "GameWheels"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGameWheels"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The dialog's keys, "mProcess" and "OnDone"; finds the gears and their home slots, and
    // steps the window on every pass of the task list.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override { }
    // The dialog's step, "mProcess" (compiled again only when its text changes), then Check;
    // always true.
    bool Animate() override;
    // Offers a carried item to the scripts' use of this window, then runs Common_WindowClick.
    bool OnMouseDown(const LF50::TPoint& point) override;
    // A released drag-only item (state 0x8) is dropped onto a slot if one takes it; let go where
    // it does not lie wholly inside the window, it goes back to where it was taken.
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return true; }

    // Walks the chain from gear 1, turning every gear that meshes; all links mesh: SetDone.
    // Nothing while the game saves or loads.
    void Check();
    // Once: hides the skip windows, clears state 0x8 on the slotted gears and runs "OnDone".
    void SetDone();
    // Once: every gear below goes home (fading in from alpha 0 over 0.5 s when it was away) and
    // the puzzle is done.
    void Skip();
    // Puts item into the lowest free middle slot whose home centre its screen rectangle covers,
    // centred there; nothing when that slot is taken or none is covered.
    void Place(TGameItem* item);

    bool IsDone() const { return mDone; }
    // N, the number of gears found.
    int32_t GetWheelCount() const { return mWheelCount; }
    // Slot k (1 .. N): the gear registered there, null when empty or the gear is gone.
    TGameItem* GetSlot(int32_t k) const;
    // The home centre of slot k (1 .. N).
    LF50::TPoint GetTarget(int32_t k) const { return mTargets[static_cast<size_t>(k - 1)]; }
    // The distance between the home centres of slots k and k + 1 (1 .. N - 1).
    float GetDistance(int32_t k) const { return mDistances[static_cast<size_t>(k - 1)]; }
    const LF50::TString& GetDoneText() const { return mOnDone; }

private:
    void EmptySlot(int32_t k) { mSlots[static_cast<size_t>(k - 1)].Reset(); }

    LF50::TString mProcess;
    // "mProcess" compiled once: it runs on every pass.
    LF50::TKeptChunk mProcessChunk;
    LF50::TString mOnDone;
    int32_t mWheelCount = 0;
    std::array<LF50::TPoint, kMaxWheels> mTargets{};
    // Liveness links: a gear destroyed while the dialog lives empties its slot.
    std::array<TItemLink, kMaxWheels> mSlots{};
    std::array<float, kMaxWheels> mDistances{};
    bool mDone = false;
};

// The window as a wheels puzzle, or null.
TGameWheels* AsGameWheels(LF50::TWindow* window);
