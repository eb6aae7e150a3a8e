// Saver::TGameItem ("GameItem" in the saver): the game's scene item named "noname" when
// described without a name, with a union name, its pictures from its scene's asset map and an
// alpha morph of its own (the saver's window base has no timed fade). A found item plays the
// reward and moves the HUD effect as its fade starts, not at the end of its flight; the flight
// into the inventory swooshes. Fade screens and the screen-mouse capture swallow clicks.
// Described with a "model", the item is a 3D model over the whole design screen instead
// (savergameitemmodel.cpp): it plays its animation on a clock of its own, draws with the camera
// of the 3D scene that collected it (a built-in one without) and takes no clicks.
// Main thread only.
#pragma once

#include <memory>

#include "ScreenSaver/saveralphamorph.h"
#include "core/foundation/tvector.h"
#include "game/base/titemlink.h"
#include "game/scene/tgameitem.h"

namespace LF50 {
class TClock;
class TContainerFile;
class TModelInstance;
} // namespace LF50

class TScene3D;

namespace Saver {

class TGameItem : public ::TGameItem, public TAlphaMorphOwner {
public:
    static constexpr float kImmediateFadeSeconds = 0.01f;
    // Flags of "modelAnim": the second take, looping, and selecting without starting.
    static constexpr int32_t kModelSecondHalf = 1;
    static constexpr int32_t kModelLoop = 2;
    static constexpr int32_t kModelDoNotStart = 4;
    // The built-in camera, and the model's size against the design screen.
    static constexpr float kModelFieldOfView = 90.0f;
    static constexpr float kModelUnitScale = 0.852f;
    static constexpr LF50::TColor32 kNormalBaseColour{0xFF00FF00};
    static constexpr LF50::TColor32 kNormalTipColour{0xFFFF0000};
    static constexpr LF50::TColor32 kBoundsColour{0x96FFFFFF};
    static constexpr LF50::TColor32 kHighlightColour{0xFF00FF00};
    static constexpr LF50::TColor32 kHighlightFaceColour{0x6400FF00};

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
    // The running morph stops where it is, then the game's fade.
    void StopFade() override;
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

    // The model item (savergameitemmodel.cpp).
    // A model item only moves its clock; an image item runs the game's step.
    bool Animate() override;
    // The model in 3D, or the image after it is loaded.
    void Draw() override;
    // A model item takes no presses and releases, and a move only updates the cursor.
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    // Selects the animation "models/<name>.dae<animation>" on the model clock (an empty name
    // changes nothing; the current name only takes the flags) and starts it unless told not to.
    void SetModelAnimation(const LF50::TString& name, bool secondHalf, bool loop, bool doNotStart);
    // The clock at the start of the time window (0, or the length for the second take), running,
    // with the item's task every 20 ms.
    void RestartModelAnimation();
    // At or past the window's end: back to its start when looping, else held paused at the end.
    void UpdateModelAnimationClock();
    // The model over the whole design screen in a 3D block of its own, then its debug lines.
    void DrawModel();
    // A line from every vertex along 0.1 of its normal.
    void DrawModelNormals(LF50::TModelInstance& model);
    // The box around every vertex; green with its faces crossed while highlighted.
    void DrawModelBounds(LF50::TModelInstance& model);
    // A model that loaded: what the 3D scene and its editor take as theirs.
    bool HasModel() const { return mModel != nullptr; }
    // Described with a "model": no picture and no clicks, whether or not the model loaded.
    bool IsModelDescribed() const { return mModelDescribed; }
    // Seconds.
    float GetModelAnimationLength() const { return static_cast<float>(mModelAnimationLength) / 1000.0f; }
    int32_t GetModelAnimationLengthMs() const { return static_cast<int32_t>(mModelAnimationLength); }
    void SetModelPos(const LF50::TVec3& position) { mModelPos = position; }
    void GetModelPos(LF50::TVec3& position) const { position = mModelPos; }
    // The editor's zoom of the model.
    void SetModelScale(float scale) { SetItemScale(scale); }
    void SetShowBounds(bool on) { mShowBounds = on; }
    void SetHighlight(bool on) { mHighlight = on; }
    // The scene whose camera draws the model; a scene gone means the built-in camera.
    void SetScene3D(::TScene3D* scene);
    ::TScene3D* GetScene3D() const;
    bool IsShowingBounds() const { return mShowBounds; }
    bool IsHighlighted() const { return mHighlight; }
    bool DrawsNormals() const { return mNormals; }
    const std::shared_ptr<LF50::TModelInstance>& GetModelInstance() const { return mModel; }
    const std::shared_ptr<LF50::TClock>& GetModelClock() const { return mModelClock; }
    const LF50::TString& GetModelAnimationName() const { return mModelAnimation; }
    bool IsModelSecondHalf() const { return mSecondHalf; }
    bool IsModelLooping() const { return mModelLoop; }

protected:
    // "model" not empty: the model, its clock, "modelPos", "modelAnim", "scale" and "normals",
    // over the whole design screen.
    bool ReadsModelInstead(LF50::TWindowStyle& style) override;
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
    // The scheduling of the animation task, without counting it as a running animation.
    void ScheduleModelTask();

    LF50::TString mUnionName;
    LF50::TString mOnMouseMoveText;
    std::shared_ptr<LF50::TModelInstance> mModel;
    bool mModelDescribed = false;
    // The files of the model and its animation, held: the asset cache keeps none.
    std::shared_ptr<LF50::TContainerFile> mModelFile;
    std::shared_ptr<LF50::TContainerFile> mAnimationFile;
    std::shared_ptr<LF50::TClock> mModelClock;
    LF50::TVec3 mModelPos;
    bool mNormals = false;
    bool mShowBounds = false;
    bool mHighlight = false;
    TItemLink mScene;
    LF50::TString mModelAnimation;
    bool mSecondHalf = false;
    bool mModelLoop = false;
    uint32_t mModelAnimationLength = 0;
};

} // namespace Saver
