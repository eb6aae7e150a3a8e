// Saver::TISpyWindow ("ISpyWindow") and Saver::TISpyWindowBW ("ISpyWindowBW"): the game's
// hidden-object windows named "noname" when described without a name, keeping the assets of
// their items in a map of their own, letting clicks through while "blend" is set and starting
// the HUD effect 10 units above the found item's centre; a list fill draws from at most 50
// candidates of each kind and is not tried again when it comes out empty. Main thread only.
#pragma once

#include <cstdint>

#include "ScreenSaver/saversceneassets.h"
#include "core/media/tassetmap.h"
#include "game/scene/tispywindow.h"

namespace Saver {

// The saver's rules over either hidden-object window class.
template <class Base>
class TSaverISpyRules : public Base, public TAssetMapOwner {
public:
    static constexpr int32_t kHudEffectLift = 10;
    // The saver's candidate lists have room for this many items each.
    static constexpr int32_t kMaxCandidates = 50;

    TSaverISpyRules() { mAssets.SetAutoLoad(true); }

    // "name" (default "noname") and "blend" first, then the game's keys.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Blended: not handled, before anything else.
    bool OnMouseDown(const LF50::TPoint& point) override;
    // Handled only while not blended.
    bool OnMouseUp(const LF50::TPoint& /*point*/) override { return mBlend == 0; }
    // The saver's record has no window part. A record of an earlier saver, which began with the
    // game's window part (colour, fade byte, fade), still reads: that part is checked (a colour
    // that is not finite refuses the record, and the scene restarts) and passed over, for the
    // saver's window keeps no colour in its records.
    bool Deserialize(TBuffer& buffer) override;

    LF50::TAssetMap& GetAssetMap() override { return mAssets; }
    int32_t GetBlend() const { return mBlend; }

protected:
    int32_t GetHudEffectLift() const override { return kHudEffectLift; }
    int32_t GetCandidateLimit() const override { return kMaxCandidates; }
    // One pass: an empty fill stays empty.
    bool RetriesEmptyFill() const override { return false; }

private:
    LF50::TAssetMap mAssets;
    int32_t mBlend = 0;
};

class TISpyWindow : public TSaverISpyRules<::TISpyWindow> {
public:
    // The creator registered as "ISpyWindow" in the saver.
    static LF50::TWindow* Create();
};

class TISpyWindowBW : public TSaverISpyRules<::TISpyWindowBW> {
public:
    // The creator registered as "ISpyWindowBW" in the saver.
    static LF50::TWindow* Create();
};

} // namespace Saver
