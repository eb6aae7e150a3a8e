// Saver::TGameItem ("GameItem" in the saver): the game's scene item named "noname" when
// described without a name, with a union name, its pictures from its scene's asset map and an
// alpha morph of its own (the saver's window base has no timed fade). A found item plays the
// reward and moves the HUD effect as its fade starts, not at the end of its flight; the flight
// into the inventory swooshes. Fade screens and the screen-mouse capture swallow clicks.
// Main thread only.
#pragma once

#include "game/scene/tgameitem.h"

namespace Saver {

class TGameItem : public ::TGameItem {
public:
    static constexpr float kImmediateFadeSeconds = 0.01f;

    struct TAlphaMorph {
        float mElapsed = 0.0f;
        float mDuration = 0.0f;
        bool mActive = false;
        float mStart = 0.0f;
        float mTarget = 0.0f;
    };

    // The creator registered as "GameItem" in the saver.
    static LF50::TWindow* Create();

    // "name" (default "noname") first, the game's keys, then "unionName" (default: the name);
    // "OnMouseMove" is Lua text like the other handlers.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // A blocked press is handled and goes no further.
    bool OnMouseDown(const LF50::TPoint& point) override;
    // Under an inactive parent at once; an inactive item faded to 0 is hidden; the running
    // morph's target again with a time is ignored; otherwise a morph (time 0: one 0.01 s step).
    void FadeTo(float alpha, float seconds) override;
    // The screen-mouse capture, or a fade screen not fully transparent.
    virtual bool IsInputBlocked() const;
    // Runs the OnMouseMove text with PosX, PosY and thisItem set; false without a text.
    bool CallOnMouseMove(const LF50::TPoint& point) override;

    // The saver's record (savergameitemrecord.cpp): no window part; state, counts, drag image,
    // the frame animation (name, then start, looped, morph time and morph clock when named),
    // origin, angle, flips, the image when changed, HUD factor, swap progress and a model flag
    // with the model's clock and animation behind it. Read whole; a short or damaged record
    // fails with one log line and leaves the item as it was.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;

    const LF50::TString& GetUnionName() const { return mUnionName; }
    const TAlphaMorph& GetAlphaMorph() const { return mAlpha; }
    // Leaves the alpha where the running morph has brought it.
    void StopAlphaMorph() { mAlpha.mActive = false; }

protected:
    void StepAlphaMorph(float dt) override;
    bool RewardsAtFlightEnd() const override { return false; }
    void OnFlightLaunched() override;
    std::shared_ptr<LF50::TTexture> ItemImageTexture(const LF50::TString& path) override;
    std::shared_ptr<LF50::TTexture> PictureTexture(const LF50::TString& path) override;
    std::shared_ptr<LF50::TAnimatedTexture> AnimationTexture(const LF50::TString& name) override;
    // The hit test, OnMouseMove and the hover come before a held item's drag moves.
    bool DragsBeforeHover() const override { return false; }
    // Pictures load when the item is first drawn.
    bool LoadsPicturesOutsideParent() const override { return false; }
    // The whole design screen as clip and viewport, in place of the stacks' tops, left so.
    void PrepareSparkleScreen(LF50::TRenderer& renderer) override;

private:
    TAlphaMorph mAlpha;
    LF50::TString mUnionName;
    LF50::TString mOnMouseMoveText;
};

} // namespace Saver
