// Saver::TGameItemEx ("GameItemEx" in the saver): the game's spline item named "noname" when
// described without a name, taking its animated textures from its scene's asset map and fading
// by an alpha morph of its own (the saver's window base has no timed fade). Main thread only.
#pragma once

#include "ScreenSaver/saveralphamorph.h"
#include "game/scene/tgameitemex.h"

namespace Saver {

class TGameItemEx : public ::TGameItemEx, public TAlphaMorphOwner {
public:
    // The creator registered as "GameItemEx" in the saver.
    static LF50::TWindow* Create();

    // "name" (default "noname") first, then the game's keys.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The alpha morph's step, then the game's.
    bool Animate() override;
    // A hidden or inactive item starts from 0 (or stays hidden for a target of 0); a time of 0
    // (or below) applies the target at once; otherwise the morph runs on 20 ms ticks.
    void FadeTo(float alpha, float seconds) override;
    void FadeIn(float seconds) { FadeTo(1.0f, seconds); }
    void FadeOut(float seconds) { FadeTo(0.0f, seconds); }
    // In frame mode the window's task is dropped too: no ticks until an animation starts again.
    void StopAnimation() override;

    // The saver's record: no window part; the state word, the alpha morph (elapsed, duration,
    // the active flag padded to four bytes, start and target), the record body both programs
    // share, the sprite's frame and whether it animates.
    void Serialize(TBuffer& buffer) override;
    // False (one log line, the item as it was) when the record is short or holds a value it
    // could not have been written with (a float that is not finite, a flag not 0 or 1). A frame
    // the sprite does not have keeps the current one (logged); an active morph runs on from
    // where it was.
    bool Deserialize(TBuffer& buffer) override;

protected:
    std::shared_ptr<LF50::TAnimatedTexture> FetchAnimatedTexture(const LF50::TString& name) override;
    bool EndsTickAtSplineEnd() const override { return !mAlpha.mActive; }

private:
    // Shown with a target above 0, hidden otherwise.
    void ShowFor(float target);
    // The morph steps on the item's animation ticks.
    void StepAlphaMorph(float seconds);
};

} // namespace Saver
