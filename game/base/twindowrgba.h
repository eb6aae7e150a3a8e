// TWindowRGBA: the base of every game window. A tint colour whose alpha multiplies down the tree
// of game windows, timed and immediate alpha fades with a finished hook, an optional own clock
// that pauses with the game and with a covered modal, the window's save record and the geometry
// the anis drive on the kinds of window that have it. A plain one draws nothing: it is a fading,
// transparent container. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tcolor.h"
#include "core/gui/twindow.h"
#include "game/base/tserializeentity.h"

class TAniAlpha;
class TGameTimer;

class TWindowRGBA : public LF50::TWindow, public TSerializeEntity {
public:
    // Period of the animation task a fade schedules, in milliseconds.
    static constexpr int32_t kFadePeriodMs = 20;

    // Serializable, no cached id, colour (1, 1, 1, 1), no fade, no own clock.
    TWindowRGBA();
    // Deletes the fade and the own clock (which leaves the timer list).
    ~TWindowRGBA() override;

    // Makes a TWindowRGBA; its address is the class id. No window type names it.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TWindowRGBA"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "serializable", "own_timer", "color", "alpha" and "visible"; caches the window id. On
    // a colour-only base (the saver's) only the last three: a class that offers the choice reads
    // "serializable" itself (ReadSerializableKey).
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Reads the own clock and steps the fade; always true, so the task keeps running.
    bool Animate() override;
    void OnAnimationStarted() override;
    void OnAnimationReset() override;
    // Pauses or resumes the own clock, restarting it either way so that no time jumps in.
    void SetAnimationSuspended(bool suspended) override;

    // Seconds 0 sets the alpha at once (unclamped) and calls OnFadeFinished; otherwise a timed
    // fade from the current alpha to alpha (clamped to 0..1), reusing a running fade. A
    // colour-only base has no fade: the alpha is set at once and nothing else changes; the
    // windows that fade there override this with their own.
    virtual void FadeTo(float alpha, float seconds);
    // Ends a running fade where it stands, without OnFadeFinished.
    virtual void StopFade();
    // Called when a fade ends or an immediate fade is done.
    virtual void OnFadeFinished() { }

    // What the geometry anis and a function ani's SetThisItem calls drive beyond the window's
    // rectangle (game/anim). A scene item turns, scales, shifts and zooms; a spline item turns,
    // zooms and keeps a float position. Any other window answers kWindow: it is only moved, and
    // the calls below leave it as it is.
    enum class TAniKind { kWindow, kSceneItem, kSplineItem };
    virtual TAniKind GetAniKind() const { return TAniKind::kWindow; }
    // Radians.
    virtual float GetAniAngle() const { return 0.0f; }
    virtual void SetAniAngle(float /*radians*/) { }
    // A scene item's drawing zoom, a spline item's zoom.
    virtual float GetAniZoom() const { return 1.0f; }
    virtual void SetAniZoom(float /*zoom*/) { }
    // A scene item's size as a factor of its own, about its centre.
    virtual void SetAniScale(float /*scale*/) { }
    // A scene item's shift by (dx, dy) from where it stands.
    virtual void ShiftAniPosition(float /*dx*/, float /*dy*/) { }
    // A spline item's float position.
    virtual float GetAniX() const { return 0.0f; }
    virtual float GetAniY() const { return 0.0f; }
    virtual void SetAniPosition(float /*x*/, float /*y*/) { }

    // Whether the window is a save entity at all. On a colour-only base a plain window is none
    // (AsSerializeEntity answers null for it), and the classes that are none there say so.
    virtual bool HasSaveRecord() const;

    // Colour (4 floats), a fade byte, then the fade record when the byte is 1.
    void Serialize(TBuffer& buffer) override;
    // False (one log line, colour and fade as they were) when the record is short or bad.
    bool Deserialize(TBuffer& buffer) override;

    // Creates or deletes the own clock.
    void SetOwnTimer(bool on);
    TGameTimer* GetOwnTimer() const { return mOwnTimer.get(); }
    // Seconds of the last own-clock reading (0 after a restart).
    float GetFrameDelta() const { return mFrameDelta; }

    const LF50::TColor& GetColor() const { return mColor; }
    void SetColor(const LF50::TColor& color) { mColor = color; }
    float GetAlpha() const { return mColor.a; }
    void SetAlpha(float alpha) { mColor.a = alpha; }
    // The own alpha times each game-window ancestor's, up to the first that is not one.
    float GetFinalAlpha() const;
    // (r, g, b, final alpha).
    LF50::TColor GetFinalColor() const;
    // The running fade, or null.
    TAniAlpha* GetFade() const { return mFade.get(); }

protected:
    // The saver's base: colour only (TFlavour::HasColourOnlyWindowBase).
    static bool IsColourOnlyBase();
    // "serializable" (default true) into the flag, where the base did not read it already: what
    // the classes that offer the choice call on a colour-only base.
    void ReadSerializableKey(LF50::TWindowStyle& style);

private:
    void RestartOwnTimer();
    void ScheduleFade();

    LF50::TColor mColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::unique_ptr<TAniAlpha> mFade;
    // Started while the frame on screen is held: the fade begins when the hold ends, so that
    // the player sees all of it.
    bool mFadeWaitsForHold = false;
    float mFrameDelta = 0.0f;
    std::unique_ptr<TGameTimer> mOwnTimer;
};

// The window as a TWindowRGBA, or null when it is none (or null).
TWindowRGBA* AsWindowRGBA(LF50::TWindow* window);
const TWindowRGBA* AsWindowRGBA(const LF50::TWindow* window);
