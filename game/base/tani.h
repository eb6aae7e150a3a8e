// TAni: the base of the game's animation actions (anis). An ani does not run by itself: an ani
// list (tanilist.h) owns it and hands it a time step once per frame for its pause class. The
// base keeps the timing (elapsed, duration, progress, loop, stopped), the target window and the
// save record shared by every class. Every game window runs its fade as one (tanialpha.h); the
// other classes are the animation floor's (game/anim). Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaTable;
class TWindow;
} // namespace LF50

class TBuffer;
class TWindowRGBA;

// Pause classes of an ani: pausable ones stop with the game clock.
inline constexpr int kAniPausable = 0;
inline constexpr int kAniUnpausable = 1;

class TAni {
public:
    // Takes the installed flavour's revision of the family (records, starts, steps).
    TAni();
    virtual ~TAni() = default;
    TAni(const TAni&) = delete;
    TAni& operator=(const TAni&) = delete;
    // Anis come and go every few seconds in steady play (a swing, a delayed command): their
    // storage is kept for the next ani instead of going back to the heap.
    static void* operator new(std::size_t size);
    // Null when memory has run out (the fades ask so).
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer, std::size_t size) noexcept;
    // For a constructor that throws after the nothrow form.
    static void operator delete(void* pointer, const std::nothrow_t&) noexcept;

    // Reads "pausable" (default true) and "target" (a window name; empty keeps the target).
    // False means the ani cannot run and its creator deletes it.
    virtual bool InitFromTable(LF50::TLuaTable& table);
    // Binds the target (not owned; null allowed).
    virtual bool SetTarget(LF50::TWindow* window);
    // A new ani is stopped until started.
    virtual void Start() { mStopped = false; }
    // The list deletes stopped anis after its pass.
    virtual void Stop()
    {
        mStopped = true;
        ++sStopCount;
    }
    // Counts every Stop of any ani (main thread only): a list pass that saw none, and no empty
    // slot, skips its sweep.
    static uint32_t GetStopCount() { return sStopCount; }
    // Elapsed and progress to 0.
    virtual void Reset();
    // Advances by dt seconds; false asks the list to stop the ani.
    virtual bool Process(float dt);
    // The base record: version, timing, flags, target name and id; in the saver's revision the
    // start position and rectangle follow the flags and the owner's name the target's.
    virtual bool Serialize(TBuffer& buffer);
    // Reads the base record; false when the buffer ran short (it is then marked).
    virtual bool Deserialize(TBuffer& buffer);
    // The class's name in list records ("class TAniMove"); null for anis never kept in a list.
    virtual const char* GetSaveName() const = 0;

    bool IsStopped() const { return mStopped; }
    // Null also once the target window is destroyed.
    LF50::TWindow* GetTarget() const { return mTargetAlive.expired() ? nullptr : mTarget; }
    // Forgets a target window that was destroyed; lists call it before each step.
    void ForgetDeadTarget()
    {
        if (mTarget != nullptr && mTargetAlive.expired())
            BindTarget(nullptr);
    }
    float GetElapsed() const { return mElapsed; }
    // Seconds; negative means endless.
    float GetDuration() const { return mDuration; }
    void SetDuration(float duration) { mDuration = duration; }
    float GetProgress() const { return mProgress; }
    bool GetLoop() const { return mLoop; }
    void SetLoop(bool loop) { mLoop = loop; }
    int GetPauseClass() const { return mPauseClass; }
    void SetPauseClass(int pauseClass) { mPauseClass = pauseClass; }

    // Made under the saver's flavour: its records, starts and steps are the saver's.
    bool IsSaverRevision() const { return mSaverRevision; }
    // Where the target stood when it was bound (SetAniTarget, anitypes.h).
    int32_t GetStartX() const { return mStartX; }
    int32_t GetStartY() const { return mStartY; }
    const LF50::TRect& GetStartRect() const { return mStartRect; }
    void SetStart(int32_t x, int32_t y) { mStartX = x, mStartY = y; }
    void SetStartRect(const LF50::TRect& rect) { mStartRect = rect; }
    // Binds the target only; the start stays.
    void SetTargetOnly(LF50::TWindow* window) { BindTarget(window); }
    void ClearStopped() { mStopped = false; }
    // A list's mark: the actions a delayed command finds in the list are not stepped again
    // with the ones it starts.
    bool IsSkipMarked() const { return mSkip; }
    void SetSkipMark(bool skip) { mSkip = skip; }

protected:
    // Sets the target and the handle that tells when it is destroyed.
    void BindTarget(LF50::TWindow* window);
    // The timing both revisions of the base record open with, after the version.
    struct TTiming {
        float mElapsed = 0.0f;
        float mDuration = 0.0f;
        float mProgress = 0.0f;
        bool mLoop = false;
        bool mStopped = true;
    };
    static TTiming ReadTiming(TBuffer& buffer);
    void ApplyTiming(const TTiming& timing);
    // The rest of the saver's base record; the target found by name from the top window.
    bool DeserializeSaverBase(TBuffer& buffer, const TTiming& timing);

    LF50::TWindow* mTarget = nullptr;
    std::weak_ptr<const bool> mTargetAlive;
    // The target as a scene item or a spline item (null otherwise), found once as it is bound:
    // the moves ask every step.
    TWindowRGBA* mTargetSceneItem = nullptr;
    TWindowRGBA* mTargetSplineItem = nullptr;
    float mElapsed = 0.0f;
    float mDuration = 0.0f;
    float mProgress = 0.0f;
    bool mLoop = false;
    bool mStopped = true;
    int mPauseClass = kAniPausable;
    int32_t mStartX = 0;
    int32_t mStartY = 0;
    LF50::TRect mStartRect;
    bool mSkip = false;
    const bool mSaverRevision;

private:
    static inline uint32_t sStopCount = 0;
};

// Inline: every class's step begins with it, once per ani and frame.
inline bool TAni::Process(float dt)
{
    mElapsed += dt;
    if (mDuration < 0.0f)
        return true;
    mProgress = mDuration == 0.0f ? 1.0f : std::clamp(mElapsed / mDuration, 0.0f, 1.0f);
    if (mElapsed < mDuration)
        return true;
    if (mLoop) {
        // One restart per step, however far the step overshoots.
        const float overshoot = mElapsed - mDuration;
        Reset();
        mElapsed = overshoot;
        if (mDuration > 0.0f)
            mProgress = std::clamp(overshoot / mDuration, 0.0f, 1.0f);
        else if (mSaverRevision)
            mProgress = 1.0f;
    } else if (!mStopped) {
        Stop();
    }
    return true;
}

// The window an ani's "target" key names, found through the game controller's item lookup.
LF50::TWindow* FindAniTarget(const LF50::TString& name);
// The root of the window tree (the manager's screen), or null without a manager.
LF50::TWindow* GetAniRootWindow();
// The record version word every ani record carries.
inline constexpr int32_t kAniRecordVersion = 100;
