// TFxEmitter (window type "FxEmitter"): the game window that places one effect sprite in a scene.
// It spans the design screen and draws its effect at its own transform (position and rotation)
// with the window's final alpha; the effect script "fx/" + fx name + ".lua" is loaded at the first
// draw or switch. It saves the effect's activation and user data with the scene, and answers the
// twelve emitter Lua functions by name, through the scene's item-state log while its scene is
// closed.
//
// Depends on: the game window base, the effect sprites and their shared task, the renderer's 2D
// block, the game controller's item paths and the dialogs' item-state log. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "core/render/twindowtransform.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TScript;
}

class TFxSprite;

class TFxEmitter : public TWindowRGBA {
public:
    TFxEmitter();
    ~TFxEmitter() override;

    // The creator of the window type "FxEmitter"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TFxEmitter"; }
    // True for its own class and TWindow, false for TWindowRGBA: an emitter's alpha does not
    // pass to game windows placed under it.
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "fx", "visible", "active", "startAge", "x" and "y"; the window then covers the
    // design screen from its parent's origin.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Makes the effect when missing and draws it at the transform with the final alpha.
    void Draw() override;
    // Freezes or resumes the effect tree (the own clock is not used).
    void SetAnimationSuspended(bool suspended) override;

    // The effect, made on demand; may be null.
    const std::shared_ptr<TFxSprite>& GetEffect() const { return mEffect; }
    // Makes the effect once, with the active field and the pending fast-forward.
    void LoadEffect();
    void Enable();
    void Disable();
    // Adds seconds to the pending fast-forward and hands a positive total to the effect; a
    // negative total stays and offsets later skips.
    void SkipLifeTime(float seconds);
    // The effect script's gActive while there is an effect, else the active field.
    bool IsActive() const;

    // The shown field: the emitter draws only while it is set.
    bool IsShown() const { return mShown; }
    void SetShown(bool shown) { mShown = shown; }
    LF50::TWindowTransform& GetTransform() { return mTransform; }

    // The base record (none on a colour-only base), shown byte, the transform, the active byte
    // and the effect's record.
    void Serialize(TBuffer& buffer) override;
    // False (one log line) when the record is short; an effect in the record is made first.
    bool Deserialize(TBuffer& buffer) override;

private:
    bool mShown = true;
    bool mActive = false;
    std::shared_ptr<TFxSprite> mEffect;
    LF50::TWindowTransform mTransform;
    LF50::TString mFxName;
    float mPendingSeconds = 0.0f;
};

// The window as a TFxEmitter, or null.
TFxEmitter* AsFxEmitter(LF50::TWindow* window);
// The emitter an item path names (scope:name, else below the game window), or null.
TFxEmitter* FindFxEmitter(const LF50::TString& name);
// Registers the twelve emitter functions as globals of the script; nothing for null.
void RegisterEmitterFxLua(LF50::TScript* script);
