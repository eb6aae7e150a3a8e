// Timelines: their length, key-frame lookup by name and the resolution of named jumps.
#include "core/render/tkeyframedanimation.h"

#include "core/foundation/tlog.h"
#include "core/foundation/tstringformat.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(T2dAnimation)
LF50_DEFINE_DERIVED_CLASS(T2dAnimation, TAnimation)
LF50_DEFINE_CLASS_ID(TKeyFramedAnimation)
LF50_DEFINE_DERIVED_CLASS(TKeyFramedAnimation, T2dAnimation)

TKeyFramedAnimation::TKeyFramedAnimation(const TString& name, int32_t defaultTime)
    : T2dAnimation(name), mDefaultTime(defaultTime)
{
}

std::shared_ptr<TKeyFramedAnimation> TKeyFramedAnimation::Create(const TString& name, int32_t defaultTime)
{
    return std::shared_ptr<TKeyFramedAnimation>(new TKeyFramedAnimation(name, defaultTime));
}

float TKeyFramedAnimation::GetLength()
{
    // This is the stored sum from the last ComputeLength. AddKeyFrame leaves it as it was, so it
    // covers new key frames only after ResolveJumpTargets or SetDefaultTime has run.
    return mLength;
}

int32_t TKeyFramedAnimation::FindFrame(const TString& name) const
{
    for (size_t i = 0; i < mKeyFrames.size(); ++i) {
        if (mKeyFrames[i].mName == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TKeyFramedAnimation::SetDefaultTime(int32_t ms)
{
    mDefaultTime = ms;
    ComputeLength();
}

void TKeyFramedAnimation::ResolveJumpTargets()
{
    for (T2dKeyFrame& keyFrame : mKeyFrames) {
        if (keyFrame.mKind != T2dKeyFrame::kJump)
            continue;
        // A leading digit marks a jump that already holds an index, so a second run leaves
        // "3;loop" alone. It also means that a key frame whose name begins with a digit cannot be
        // a named target.
        const uint32_t first = keyFrame.mArgument.CharAt(0);
        if (first >= '0' && first <= '9')
            continue;
        int32_t index = FindFrame(keyFrame.mArgument);
        if (index == -1) {
            LogLine(TString::Format("Frame name not found: %s", keyFrame.mArgument));
            index = 0;
        }
        // A jump to "loop", with "loop" first found at index 3, becomes "3;loop".
        keyFrame.mArgument = TString::Format("%d;%s", index, keyFrame.mArgument);
    }
    ComputeLength();
}

// Adds in milliseconds per key frame and stores seconds. With a default of 100, the times 250,
// kTimeDefault and kTimePause give 0.25 + 0.1 + 0 = 0.35.
void TKeyFramedAnimation::ComputeLength()
{
    float length = 0.0f;
    for (const T2dKeyFrame& keyFrame : mKeyFrames) {
        if (keyFrame.mKind != T2dKeyFrame::kFrame && keyFrame.mKind != T2dKeyFrame::kTime)
            continue;
        int32_t ms = keyFrame.mTime;
        if (ms == T2dKeyFrame::kTimePause)
            ms = 0;
        else if (ms == T2dKeyFrame::kTimeDefault)
            ms = mDefaultTime;
        length += static_cast<float>(ms) / 1000.0f;
    }
    mLength = length;
}

} // namespace LF50
