// T2dAnimation and TKeyFramedAnimation: a timeline of an animated texture, a list of key
// frames that show a frame for a time or run a command (jump, switch timeline, Lua, pause).
// Timelines are made by the animation description readers on the loader thread and played by
// T2dAnimationInstance on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/render/tanimation.h"

namespace LF50 {

class TAnimatedTexture;

// One key frame of a timeline.
struct T2dKeyFrame {
    // Kinds.
    static constexpr int32_t kFrame = 0;   // show the frame for the time
    static constexpr int32_t kJump = 1;    // go to the key frame the argument names
    static constexpr int32_t kSwitch = 2;  // play the timeline the argument names
    static constexpr int32_t kLua = 3;     // run the argument in the window script
    static constexpr int32_t kTime = 4;    // wait for the time, frame unchanged
    static constexpr int32_t kComment = 5; // nothing, takes no time
    // Special times.
    static constexpr int32_t kTimePause = -1;   // wait until the instance is resumed
    static constexpr int32_t kTimeDefault = -2; // the default frame time

    int32_t mTime = 0;  // ms
    int32_t mFrame = 0; // 0-based frame of the texture (kFrame)
    int32_t mKind = kFrame;
    TString mName;     // target of named jumps
    TString mArgument; // jump target, timeline name, Lua text or comment
};

class T2dAnimation : public TAnimation {
public:
    LF50_CLASS_PROTOCOL

    virtual const std::vector<T2dKeyFrame>& GetKeyFrames() const = 0;
    // The index of the first key frame of that name (compared exactly), or -1.
    virtual int32_t FindFrame(const TString& name) const = 0;
    // The time of kTimeDefault key frames, in ms.
    virtual int32_t GetDefaultTime() const = 0;
    virtual void SetDefaultTime(int32_t ms) = 0;
    // The texture whose timeline this is, while it lives.
    virtual std::shared_ptr<TAnimatedTexture> GetOwnerTexture() const = 0;

protected:
    using TAnimation::TAnimation;
};

class TKeyFramedAnimation : public T2dAnimation {
public:
    LF50_CLASS_PROTOCOL

    static std::shared_ptr<TKeyFramedAnimation> Create(const TString& name, int32_t defaultTime);

    // The frame and time-only key frames' times added up (a pause counts 0).
    float GetLength() override;
    const std::vector<T2dKeyFrame>& GetKeyFrames() const override { return mKeyFrames; }
    int32_t FindFrame(const TString& name) const override;
    int32_t GetDefaultTime() const override { return mDefaultTime; }
    // Also recomputes the length.
    void SetDefaultTime(int32_t ms) override;
    std::shared_ptr<TAnimatedTexture> GetOwnerTexture() const override { return mOwner.lock(); }

    void SetOwnerTexture(const std::weak_ptr<TAnimatedTexture>& owner) { mOwner = owner; }
    void AddKeyFrame(const T2dKeyFrame& keyFrame) { mKeyFrames.push_back(keyFrame); }
    // Turns every named jump into "<index>;<name>" (a name no key frame has goes to 0, with a
    // log line), then recomputes the length. Run once the key frames are read.
    void ResolveJumpTargets();

private:
    TKeyFramedAnimation(const TString& name, int32_t defaultTime);
    void ComputeLength();

    std::vector<T2dKeyFrame> mKeyFrames;
    float mLength = 0.0f;
    int32_t mDefaultTime;
    std::weak_ptr<TAnimatedTexture> mOwner;
};

} // namespace LF50
