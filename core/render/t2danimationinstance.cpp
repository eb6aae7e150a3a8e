// Playing a timeline: the update loop over key frames, the key-frame commands, Lua key frames
// and switches between timelines.
#include "core/render/t2danimationinstance.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/foundation/tlog.h"
#include "core/foundation/tstringformat.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tanimationscript.h"
#include "core/script/luaquote.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"

namespace LF50 {

namespace {

// Commands one update may run. A well-formed timeline needs a few per key frame passed; a
// timeline that jumps or switches in a circle without taking time would otherwise never end.
constexpr int32_t kCommandsPerUpdate = 4096;

// Read from thisAnim when a field is absent.
constexpr double kAbsent = -100.0;

// The resolved 2D animation: a 2D one itself, else what it stands for.
std::shared_ptr<T2dAnimation> Resolve(const std::shared_ptr<TAnimation>& animation)
{
    std::shared_ptr<TAnimation> current = animation;
    // A proxy stands for a real animation; a chain of proxies is not made by any reader, but
    // a bounded walk keeps a circle of them from hanging.
    for (int depth = 0; current != nullptr && depth < 8; ++depth) {
        if (auto timeline = SharedCast<T2dAnimation>(current.get()))
            return timeline;
        current = current->GetTarget();
    }
    return nullptr;
}

// A number from a script as milliseconds or a frame: saturated to 32 bits, not-a-number as 0.
int32_t ToInt32(double value)
{
    if (!(value == value))
        return 0;
    // The clamp has to come before the cast, because converting a double outside the int range is
    // undefined. 1e12 becomes 2147483647.
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// Runs Lua text in the script, leaving its stack as it was.
void RunLua(TScript& script, const TString& text)
{
    lua_State* L = script.GetLuaState();
    const int top = lua_gettop(L);
    script.DoLuaString(text);
    // The stack is cut back only while the script still uses the same state; after a change, L may
    // no longer be valid.
    if (script.GetLuaState() == L && lua_gettop(L) > top)
        lua_settop(L, top);
}

// Sets t[name] = nil.
void ClearField(TLuaTable& table, const char* name)
{
    lua_pushnil(table.GetState());
    const TLuaObjectWrapper nil(table.GetState());
    table.SetValue(name, nil);
}

} // namespace

T2dAnimationInstance::T2dAnimationInstance(const std::shared_ptr<TAnimation>& animation, std::shared_ptr<TClock> clock)
    : TAnimationInstance(animation, std::move(clock)), mTimeline(Resolve(animation))
{
    mLastUpdate = ElapsedMs();
}

std::shared_ptr<T2dAnimationInstance> T2dAnimationInstance::Create(const std::shared_ptr<TAnimation>& animation,
                                                                   std::shared_ptr<TClock> clock)
{
    return std::shared_ptr<T2dAnimationInstance>(new T2dAnimationInstance(animation, std::move(clock)));
}

T2dAnimationInstance::~T2dAnimationInstance()
{
    // Only an instance that made its gAnimData entry removes it. The key is the object's address,
    // which a later instance may get again.
    if (!mLuaDataMade)
        return;
    if (TScript* script = GetAnimationScript())
        RunLua(*script, "gAnimData[ " + TString(QuoteForLua(GetLuaKey()).c_str()) + " ]=nil;");
}

TString T2dAnimationInstance::GetLuaKey() const
{
    // The address is padded to two hex digits per pointer byte, so with 4-byte pointers 0x1f40 is
    // written 0x00001f40.
    return TString::Printf("0x%0*llx", static_cast<int>(sizeof(void*) * 2),
                           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

std::shared_ptr<TAnimatedTexture> T2dAnimationInstance::TakeSwitchedTexture()
{
    // Moving out empties the member, so a second call answers null until another switch to a named
    // texture.
    return std::move(mSwitchedTexture);
}

void T2dAnimationInstance::SetAnimation(const std::shared_ptr<TAnimation>& animation)
{
    TAnimationInstance::SetAnimation(animation);
    // Only the timeline changes here. The key frame index and frame keep their values, which is
    // why SwitchTimeline resets them itself.
    mTimeline = Resolve(animation);
}

void T2dAnimationInstance::SetClock(std::shared_ptr<TClock> clock)
{
    // The time has to be read under the old clock before it is replaced. Setting it again under
    // the new one also rewinds to the first key frame.
    const float seconds = GetTime();
    TAnimationInstance::SetClock(std::move(clock));
    SetTime(seconds);
}

void T2dAnimationInstance::SetTime(float seconds)
{
    TAnimationInstance::SetTime(seconds);
    mRunning = true;
    mKeyFrameIndex = 0;
    // Read after the base class has set the time, so that the change itself is not counted as time
    // to play.
    mLastUpdate = ElapsedMs();
    mRemaining = 0;
    if (seconds != 0.0f)
        LogLine("Lanternfield doesn't support arbitrary time offsets within a keyframed animation; rewinding.");
}

void T2dAnimationInstance::Pause(bool pause)
{
    const bool wasPaused = IsPaused();
    TAnimationInstance::Pause(pause);
    if (pause || !wasPaused || mTimeline == nullptr)
        return;
    // Only a key frame whose own time is kTimePause has to be stepped over; left in place, it
    // would pause the instance again at the next update. After other pauses the index stays where
    // it is.
    if (KeyFrameAt(mKeyFrameIndex).mTime != T2dKeyFrame::kTimePause)
        return;
    ++mKeyFrameIndex;
    if (mKeyFrameIndex >= KeyFrameCount()) {
        mRunning = false;
        mKeyFrameIndex = KeyFrameCount() - 1;
        return;
    }
    // The key frame reached counts as used up at the next update: remaining stays as it is.
    mCommandBudget = kCommandsPerUpdate;
    // Commands that answer 0 take no time, so they run on until one answers a duration or the
    // budget is spent.
    while (SpendCommand() && RunCommand() == 0) {
    }
}

void T2dAnimationInstance::Update()
{
    TAnimationInstance::Update();
    Advance();
    if (mFrameTarget != nullptr)
        mFrameTarget->ShowAnimationFrame(GetCurrentFrame());
}

// Spends the time since the last update on key frames. mRemaining holds the time left as a
// negative number, so the current key frame is over once d + mRemaining reaches 0. With mRemaining
// -100 and d 130, the next key frame starts with 30 ms to spend; if it lasts 50, mRemaining
// becomes -50 and then -20, and the update ends.
void T2dAnimationInstance::Advance()
{
    if (mTimeline == nullptr || KeyFrameCount() == 0)
        return;
    const int32_t t = ElapsedMs();
    // An index of -1 marks a timeline not yet started, which has to start even when no time has
    // passed.
    if (t == mLastUpdate && mKeyFrameIndex != -1)
        return;
    mCommandBudget = kCommandsPerUpdate;
    // The time to spend; after a switch the new timeline goes on with what is left of it.
    int32_t d = std::min(t - mLastUpdate, kMaxStepMs);
    while (mRunning && !IsPaused()) {
        mJumped = false;
        // A switch leaves both at -1. If the same Lua key frame also set jumpto, the index already
        // points into the new timeline, so only an index of -1 is put to 0 below.
        if (mKeyFrameIndex == -1 || mFrame == -1) {
            if (mKeyFrameIndex == -1)
                mKeyFrameIndex = 0;
            mFrame = 0;
            StartKeyFrame();
            if (mJumped)
                continue;
        }
        for (;;) {
            if (!mRunning || d + mRemaining < 0) {
                mRemaining += d;
                // This takes the clock's time, not the time spent, so whatever exceeded kMaxStepMs
                // is dropped and not caught up later.
                mLastUpdate = t;
                return;
            }
            const T2dKeyFrame current = KeyFrameAt(mKeyFrameIndex);
            const bool timed = current.mKind == T2dKeyFrame::kFrame || current.mKind == T2dKeyFrame::kTime ||
                current.mKind == T2dKeyFrame::kComment;
            // Lua key frames are not stepped past here, since they may have to run again to resume
            // after a delay. A resolved time of 0 does not step either: it holds the key frame.
            if (timed && current.mTime != T2dKeyFrame::kTimePause && ResolveTime(current.mTime) != 0) {
                ++mKeyFrameIndex;
                if (mKeyFrameIndex >= KeyFrameCount()) {
                    mRunning = false;
                    mKeyFrameIndex = KeyFrameCount() - 1;
                    return;
                }
            }
            // Saved first because StartKeyFrame overwrites mRemaining. Adding this negative value
            // to d afterwards takes off the time the finished key frame still needed.
            const int32_t left = mRemaining;
            StartKeyFrame();
            if (IsPaused()) {
                // The time up to now is spent: a resume goes on from here.
                mJumped = false;
                mLastUpdate = t;
                return;
            }
            d += left;
            // After a switch the outer loop has to start the new timeline; d keeps the unspent
            // time for it.
            if (mJumped)
                break;
        }
    }
    // Reached when the instance is paused or has stopped: moving the mark on keeps that stretch
    // from being played after a resume.
    mLastUpdate = t;
}

void T2dAnimationInstance::RestoreKeyFrame(int32_t index, int32_t ms)
{
    if (KeyFrameCount() == 0)
        return;
    mKeyFrameIndex = std::clamp(index, 0, KeyFrameCount() - 1);
    // ms has the form of mRemaining, so -80 means 80 ms are still to go.
    mRemaining = ms;
    mLastUpdate = ElapsedMs();
    // A frame of -1 would make Advance start the key frame afresh and lose the restored remaining
    // time.
    if (mFrame == -1)
        mFrame = 0;
}

bool T2dAnimationInstance::SpendCommand()
{
    if (mCommandBudget > 0) {
        --mCommandBudget;
        return true;
    }
    if (mRunning) {
        LogLine(TString::Format("[T2dAnimationInstance::Update] Timeline %s loops without taking time; stopped.",
                                mTimeline->GetName()));
    }
    // Stopping also keeps the message above from being logged again. The index may be -1 after a
    // switch, hence the clamp.
    mRunning = false;
    mKeyFrameIndex = std::clamp(mKeyFrameIndex, 0, std::max(KeyFrameCount() - 1, 0));
    return false;
}

// Runs commands until one answers a nonzero time, then stores that time negated. Each command
// counts against the update's budget; when it runs out, an answer of 1 ends the loop with the
// instance stopped.
void T2dAnimationInstance::StartKeyFrame()
{
    mRemaining = 0;
    int32_t answer = 0;
    while (answer == 0) {
        if (!SpendCommand()) {
            answer = 1;
            break;
        }
        answer = RunCommand();
    }
    mRemaining = -answer;
}

int32_t T2dAnimationInstance::KeyFrameCount() const
{
    return mTimeline != nullptr ? static_cast<int32_t>(mTimeline->GetKeyFrames().size()) : 0;
}

T2dKeyFrame T2dAnimationInstance::KeyFrameAt(int32_t index) const
{
    if (index < 0 || index >= KeyFrameCount())
        return T2dKeyFrame();
    return mTimeline->GetKeyFrames()[static_cast<size_t>(index)];
}

int32_t T2dAnimationInstance::ResolveTime(int32_t time) const
{
    if (time != T2dKeyFrame::kTimeDefault)
        return time;
    // A default time set by a Lua key frame goes before the timeline's own, and stays in force
    // across switches because it belongs to the instance.
    return mDefaultTimeOverride != T2dKeyFrame::kTimeDefault ? mDefaultTimeOverride : mTimeline->GetDefaultTime();
}

// Answers 0 while the index is inside the timeline, so the caller runs that key frame at once.
// Past the end it stops playback on the last key frame and answers 1 to end the command loop.
int32_t T2dAnimationInstance::EndRule()
{
    if (mKeyFrameIndex >= KeyFrameCount()) {
        mRunning = false;
        mKeyFrameIndex = KeyFrameCount() - 1;
        return 1;
    }
    return 0;
}

// Runs the current key frame and answers how many milliseconds it holds, or 0 when the key frame
// now at the index should run straight away.
int32_t T2dAnimationInstance::RunCommand()
{
    // A copy: a switch replaces the timeline that holds the key frame.
    const T2dKeyFrame keyFrame = KeyFrameAt(mKeyFrameIndex);
    switch (keyFrame.mKind) {
    case T2dKeyFrame::kFrame:
        mFrame = keyFrame.mFrame;
        [[fallthrough]];
    case T2dKeyFrame::kTime: {
        if (keyFrame.mTime == T2dKeyFrame::kTimePause) {
            Pause(true);
            return 1;
        }
        const int32_t duration = ResolveTime(keyFrame.mTime);
        // 0 would mean running on at once, so a key frame without duration answers 1. As Advance
        // does not step past it, it stays current.
        return duration == 0 ? 1 : duration;
    }
    case T2dKeyFrame::kJump: {
        const int32_t target = keyFrame.mArgument.ToInt();
        mKeyFrameIndex = target;
        if (target < 0 || target >= KeyFrameCount()) {
            LogLine(TString::Format(
                "Animation failure: Timeline %s has a jumpto command that references an illegal keyframe %d",
                mTimeline->GetName(), target));
            mKeyFrameIndex = 0;
        }
        return EndRule();
    }
    case T2dKeyFrame::kSwitch:
        if (SwitchTimeline(keyFrame.mArgument))
            return 1;
        LogLine(TString::Format("Animation switch-to command has invalid target animation %s", keyFrame.mArgument));
        // Going on with the next key frame; staying would run the same failing command forever.
        ++mKeyFrameIndex;
        return EndRule();
    case T2dKeyFrame::kLua:
        return RunLuaKeyFrame(keyFrame);
    case T2dKeyFrame::kComment:
    default:
        ++mKeyFrameIndex;
        return EndRule();
    }
}

// Works in two passes when the script asks for a wait. If key frame 4 sets delay to 200, 5 is
// saved, the index stays at 4 and the answer is 200. When the time is up, key frame 4 runs again,
// finds mResumePending set and goes to 5 without running its text a second time.
int32_t T2dAnimationInstance::RunLuaKeyFrame(const T2dKeyFrame& keyFrame)
{
    if (mResumePending) {
        mResumePending = false;
        mKeyFrameIndex = mSavedKeyFrameIndex;
        // The saved key frame is never resumed itself: this recursion is one level deep.
        return RunCommand();
    }
    int32_t next = mKeyFrameIndex + 1;
    int32_t answer = 0;
    TScript* script = GetAnimationScript();
    if (script == nullptr) {
        if (!mNoScriptLogged) {
            LogLine(TString::Format("[T2dAnimationInstance::Update] No window script: Lua key frames of %s skipped",
                                    mTimeline->GetName()));
            mNoScriptLogged = true;
        }
    } else {
        const std::string key = QuoteForLua(GetLuaKey());
        if (!mLuaDataMade) {
            RunLua(*script,
                   TString::Printf("gAnimData[ %s ] = { defaultframetime = %d; stack={}; }", key.c_str(),
                                   mDefaultTimeOverride));
            mLuaDataMade = true;
        }
        TString name = mTimeline->GetName();
        if (std::shared_ptr<TAnimatedTexture> owner = mTimeline->GetOwnerTexture())
            name = TString::Format("%s<%s>", owner->GetName(), name);
        // thisAnim is one global shared by the instances of a script, so it is pointed at this
        // instance's own table before each text runs.
        const std::string head = "thisAnim = gAnimData[ " + key + " ] ; thisAnim.current={ a=" + QuoteForLua(name) +
            ", kf=" + std::to_string(mKeyFrameIndex) + " }; ";
        RunLua(*script, TString(head.c_str()) + keyFrame.mArgument);

        std::unique_ptr<TLuaTable> thisAnim = script->GetGlobalTable("thisAnim");
        if (thisAnim != nullptr) {
            const TString jumpTo = thisAnim->GetString("jumpto", TString());
            const TString switchTo = thisAnim->GetString("switchtotimeline", TString());
            const double delay = thisAnim->GetNumber("delay", kAbsent);
            const double textureFrame = thisAnim->GetNumber("textureframe", kAbsent);
            const double defaultTime = thisAnim->GetNumber("defaulttime", kAbsent);
            if (defaultTime != kAbsent) {
                // The table outlives the key frame, so each request is cleared once read;
                // otherwise a later Lua key frame would act on it again.
                ClearField(*thisAnim, "defaulttime");
                mDefaultTimeOverride = ToInt32(defaultTime);
            }
            // The switch comes before jumpto, so that a jump given with it is looked up and
            // range-checked in the new timeline.
            if (switchTo.IsSet()) {
                ClearField(*thisAnim, "switchtotimeline");
                if (SwitchTimeline(switchTo)) {
                    answer = 1;
                    next = -1;
                } else {
                    LogLine(TString::Format(
                        "Animation Lua command failed: switchtotimeline target timeline [%s] not found.", switchTo));
                }
            }
            if (jumpTo.IsSet()) {
                ClearField(*thisAnim, "jumpto");
                next = jumpTo.ToInt();
                // A 0 from text that does not begin with '0' is taken as a name for FindFrame,
                // while "0" itself means the first key frame.
                if (next == 0 && jumpTo.CharAt(0) != '0')
                    next = mTimeline->FindFrame(jumpTo);
                // A key frame that is not there would leave the instance reading empty key
                // frames; it goes to the first one, as an illegal jump key frame does.
                if (next < 0 || next > KeyFrameCount()) {
                    LogLine(TString::Format(
                        "Animation failure: Timeline %s has a jumpto command that references an illegal keyframe %d",
                        mTimeline->GetName(), next));
                    next = 0;
                }
            }
            if (delay != kAbsent) {
                ClearField(*thisAnim, "delay");
                mSavedKeyFrameIndex = next;
                next = mKeyFrameIndex;
                mResumePending = true;
                const int32_t ms = ToInt32(delay);
                if (ms == T2dKeyFrame::kTimePause) {
                    Pause(true);
                    answer = 1;
                } else {
                    // A delay of 0 answers 0, so the command loop runs this key frame again at
                    // once and resumes at the saved index.
                    answer = ResolveTime(ms);
                }
            }
            if (textureFrame != kAbsent) {
                ClearField(*thisAnim, "textureframe");
                // With a delay the place to resume is already saved. Saving again would store this
                // key frame's own index, and the text would run again after the wait.
                if (!mResumePending) {
                    mSavedKeyFrameIndex = next;
                    next = mKeyFrameIndex;
                    mResumePending = true;
                }
                mFrame = ToInt32(textureFrame);
                // Without a delay of its own, the texture frame is shown for the default time.
                if (delay == kAbsent)
                    answer = ResolveTime(T2dKeyFrame::kTimeDefault);
            }
        }
    }
    mKeyFrameIndex = next;
    if (mKeyFrameIndex == KeyFrameCount()) {
        mRunning = false;
        mKeyFrameIndex = KeyFrameCount() - 1;
        return 1;
    }
    return answer;
}

// Takes "texture<timeline>" or a bare timeline name, which is looked up in the current timeline's
// owner texture. "hero<walk>" finds "walk" in "hero"; without the closing bracket the rest of the
// text is the name. When nothing is found it answers false and the instance stays as it was.
bool T2dAnimationInstance::SwitchTimeline(const TString& name)
{
    std::shared_ptr<T2dAnimation> found;
    const std::string_view text = name.View();
    const size_t open = text.find('<');
    if (open != std::string_view::npos) {
        const size_t close = text.find('>', open);
        const std::string_view textureName = text.substr(0, open);
        const std::string_view timeline =
            text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        std::shared_ptr<TAnimatedTexture> texture =
            TAnimatedTexture::Get(TString(textureName.data(), textureName.size()), false);
        if (texture != nullptr) {
            found = texture->FindTimeline(TString(timeline.data(), timeline.size()));
            if (found != nullptr)
                mSwitchedTexture = texture;
        }
    } else if (std::shared_ptr<TAnimatedTexture> owner = mTimeline->GetOwnerTexture()) {
        found = owner->FindTimeline(name);
    }
    if (found == nullptr)
        return false;
    SetAnimation(found);
    // Both are set to -1 after SetAnimation so that Advance starts the new timeline from its
    // beginning.
    mKeyFrameIndex = -1;
    mFrame = -1;
    mJumped = true;
    return true;
}

} // namespace LF50
