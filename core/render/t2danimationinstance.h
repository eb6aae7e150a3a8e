// T2dAnimationInstance: one timeline of an animated texture played against a clock. Each
// update advances through the key frames by the time elapsed (at most 200 ms at once) and tells
// the frame target, normally the sprite that holds the instance, which frame to show. Lua key
// frames run in the window script (tanimationscript.h) with a table of their own in gAnimData.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/render/tanimation.h"
#include "core/render/tkeyframedanimation.h"

namespace LF50 {

class TAnimatedTexture;

// What shows an instance's frames (a sprite). Not owned by the instance; it must outlive the
// instance or be detached first (SetFrameTarget with null).
class TAnimationFrameTarget {
public:
    // The frame of the texture to show from now on; -1 shows nothing.
    virtual void ShowAnimationFrame(int32_t frame) = 0;

protected:
    ~TAnimationFrameTarget() = default;
};

class T2dAnimationInstance : public TAnimationInstance {
public:
    // Updates that come later than this advance by this much only.
    static constexpr int32_t kMaxStepMs = 200;

    // An instance of the animation (a proxy is resolved to its 2D target) starting now.
    static std::shared_ptr<T2dAnimationInstance> Create(const std::shared_ptr<TAnimation>& animation,
                                                        std::shared_ptr<TClock> clock);
    // Removes the instance's table from gAnimData.
    ~T2dAnimationInstance() override;

    // Advances to the clock's time, then tells the frame target the frame.
    void Update() override;
    void SetAnimation(const std::shared_ptr<TAnimation>& animation) override;
    // Moves to the clock, keeping the seconds played (which rewinds the timeline).
    void SetClock(std::shared_ptr<TClock> clock) override;
    // Resuming after a pause key frame goes on with the key frame after it at once.
    void Pause(bool pause) override;
    // Rewinds to the first key frame; other times are not supported and are logged.
    void SetTime(float seconds) override;

    // The frame to show: -1 before the first update.
    int32_t GetCurrentFrame() const { return mKeyFrameIndex == -1 ? -1 : mFrame; }
    // Shows that frame until the next frame key frame (a sprite set by hand).
    void SetCurrentFrame(int32_t frame) { mFrame = frame; }
    // The texture a switch to another texture's timeline went to (cleared by taking it); the
    // frame target shows the frames of that texture from then on.
    std::shared_ptr<TAnimatedTexture> TakeSwitchedTexture();
    void SetFrameTarget(TAnimationFrameTarget* target) { mFrameTarget = target; }

    const std::shared_ptr<T2dAnimation>& GetTimeline() const { return mTimeline; }
    int32_t GetKeyFrameIndex() const { return mKeyFrameIndex; }
    // The current key frame's time account in ms (negative: time still to run).
    int32_t GetKeyFrameTime() const { return mRemaining; }
    // Puts a saved place back: the key frame (clamped to the timeline) and its time account,
    // counted from now; the frame shown stays. Nothing without key frames.
    void RestoreKeyFrame(int32_t index, int32_t ms);
    // False once the last key frame has been reached.
    bool IsRunning() const { return mRunning; }

    // The key of the instance's table in gAnimData ("0x" and the address in hex, full width).
    TString GetLuaKey() const;

private:
    T2dAnimationInstance(const std::shared_ptr<TAnimation>& animation, std::shared_ptr<TClock> clock);

    void Advance();
    // Runs key-frame commands from the current index until one takes time.
    void StartKeyFrame();
    // Runs the current key frame's command: 0 to go on with the next command, otherwise the
    // time it takes in ms.
    int32_t RunCommand();
    int32_t RunLuaKeyFrame(const T2dKeyFrame& keyFrame);
    // The answer of a command that moved the index: 1 (and stopped) at the end of the list.
    int32_t EndRule();
    int32_t ResolveTime(int32_t time) const;
    bool SwitchTimeline(const TString& name);
    T2dKeyFrame KeyFrameAt(int32_t index) const;
    int32_t KeyFrameCount() const;
    // Counts one command of this update; false (and the instance stopped) when a timeline
    // loops through commands without taking time.
    bool SpendCommand();

    std::shared_ptr<T2dAnimation> mTimeline;
    int32_t mLastUpdate = 0;
    int32_t mRemaining = 0;
    int32_t mKeyFrameIndex = -1;
    int32_t mFrame = -1;
    int32_t mDefaultTimeOverride = T2dKeyFrame::kTimeDefault;
    bool mResumePending = false;
    int32_t mSavedKeyFrameIndex = 0;
    bool mRunning = true;
    bool mLuaDataMade = false;
    bool mJumped = false;
    bool mNoScriptLogged = false;
    int32_t mCommandBudget = 0;
    std::shared_ptr<TAnimatedTexture> mSwitchedTexture;
    TAnimationFrameTarget* mFrameTarget = nullptr;
};

} // namespace LF50
