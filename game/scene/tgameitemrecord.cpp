// The scene item's save record: its state, counts, animation position, transform and pictures,
// written after the window base's record into a scene blob and read back all or nothing.
#include <cmath>

#include "core/foundation/tlog.h"
#include "game/core/anitypes.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

// The fields of one item record, read in full before any of them is applied.
struct TItemRecord {
    uint32_t mState = 0;
    int32_t mCount = 0;
    int32_t mMaxCount = 0;
    int32_t mUseCount = 0;
    TString mDragImage;
    TString mAnimation;
    TString mSequence;
    int32_t mFrame = -1;
    int32_t mKeyframe = -1;
    int32_t mKeyframeTime = 0;
    bool mAnimating = false;
    bool mStart = false;
    bool mLooped = false;
    int32_t mMorphTime = 0;
    float mMorphClock = 0.0f;
    TVec2 mOrigin;
    float mAngle = 0.0f;
    bool mHFlip = false;
    bool mVFlip = false;
    TString mImage;
    float mHudImageFactor = 0.0f;
    float mSwapBlend = 0.0f;
};

// A byte that must be 0 or 1; anything else marks the buffer.
bool ReadItemFlag(TBuffer& buffer)
{
    const uint8_t value = buffer.ReadChar();
    if (value > 1)
        buffer.MarkError();
    return value == 1;
}

// A float that must be finite; anything else marks the buffer.
float ReadItemFinite(TBuffer& buffer)
{
    const float value = buffer.ReadFloat();
    if (!std::isfinite(value))
        buffer.MarkError();
    return value;
}

// Steps over the window base's record (colour, fade byte, fade), checking it as its own
// reader does, so that the item's part can be checked before anything is applied.
bool SkipItemWindowBase(TBuffer& buffer)
{
    for (int i = 0; i < 4; ++i)
        buffer.ReadFloat();
    const uint8_t fading = buffer.ReadChar();
    if (fading > 1)
        buffer.MarkError();
    if (!buffer.HasError() && fading == 1) {
        TAniAlpha fade;
        if (!fade.Deserialize(buffer))
            buffer.MarkError();
    }
    return !buffer.HasError();
}

bool ReadItemRecord(TBuffer& buffer, TItemRecord& record)
{
    record.mState = static_cast<uint32_t>(buffer.ReadInt());
    record.mCount = buffer.ReadInt();
    record.mMaxCount = buffer.ReadInt();
    record.mUseCount = buffer.ReadInt();
    buffer.ReadString(record.mDragImage);
    buffer.ReadString(record.mAnimation);
    if (!record.mAnimation.IsEmpty()) {
        buffer.ReadString(record.mSequence);
        record.mFrame = buffer.ReadInt();
        record.mKeyframe = buffer.ReadInt();
        record.mKeyframeTime = buffer.ReadInt();
        record.mAnimating = ReadItemFlag(buffer);
        record.mStart = ReadItemFlag(buffer);
        record.mLooped = ReadItemFlag(buffer);
        record.mMorphTime = buffer.ReadInt();
        record.mMorphClock = ReadItemFinite(buffer);
    }
    record.mOrigin.x = ReadItemFinite(buffer);
    record.mOrigin.y = ReadItemFinite(buffer);
    record.mAngle = ReadItemFinite(buffer);
    record.mHFlip = ReadItemFlag(buffer);
    record.mVFlip = ReadItemFlag(buffer);
    buffer.ReadString(record.mImage);
    record.mHudImageFactor = ReadItemFinite(buffer);
    record.mSwapBlend = ReadItemFinite(buffer);
    return !buffer.HasError();
}

} // namespace

void TGameItem::Serialize(TBuffer& buffer)
{
    TWindowRGBA::Serialize(buffer);
    buffer.WriteInt(static_cast<int32_t>(mState));
    buffer.WriteInt(mCount);
    buffer.WriteInt(mMaxCount);
    buffer.WriteInt(mUseCount);
    buffer.WriteString(mDragImage);
    TAnimationPosition position;
    ReadAnimationPosition(position);
    if (!position.mTextureName.IsEmpty())
        mAnimation = position.mTextureName;
    buffer.WriteString(mAnimation);
    if (!mAnimation.IsEmpty()) {
        buffer.WriteString(position.mSequence);
        buffer.WriteInt(position.mFrame);
        buffer.WriteInt(position.mKeyframe);
        buffer.WriteInt(position.mKeyframeTime);
        buffer.WriteBool(position.mAnimating);
        buffer.WriteBool(mStart);
        buffer.WriteBool(mLooped);
        buffer.WriteInt(mMorphTime);
        buffer.WriteFloat(mMorphClock);
    }
    buffer.WriteFloat(mOrigin.x);
    buffer.WriteFloat(mOrigin.y);
    buffer.WriteFloat(mAngle);
    buffer.WriteBool(mHFlip);
    buffer.WriteBool(mVFlip);
    buffer.WriteString(mImage == mInitialImage ? TString("") : mImage);
    buffer.WriteFloat(mHudImageFactor);
    buffer.WriteFloat(mSwapBlend);
}

bool TGameItem::Deserialize(TBuffer& buffer)
{
    LoadImage();
    UpdateCenter();
    const int32_t start = buffer.GetPosition();
    TItemRecord record;
    if (!SkipItemWindowBase(buffer) || !ReadItemRecord(buffer, record)) {
        LogLine(TString::Format("[TGameItem::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }
    const int32_t end = buffer.GetPosition();
    // A running fade gives way to the saved one, taking its count along.
    StopFade();
    buffer.SetPosition(start);
    if (!TWindowRGBA::Deserialize(buffer))
        return false;
    buffer.SetPosition(end);

    SetState(itIspyEffect, (record.mState & itIspyEffect) != 0 ? 1 : 0);
    SetState(itAvailable, (record.mState & itAvailable) != 0 ? 1 : 0);
    mState = record.mState;
    mCount = record.mCount;
    mMaxCount = record.mMaxCount;
    mUseCount = record.mUseCount;
    mDragImage = record.mDragImage;
    mAnimation = record.mAnimation;
    if (!record.mAnimation.IsEmpty()) {
        TAnimationPosition position;
        position.mTextureName = record.mAnimation;
        position.mSequence = record.mSequence;
        position.mFrame = record.mFrame;
        position.mKeyframe = record.mKeyframe;
        position.mKeyframeTime = record.mKeyframeTime;
        position.mAnimating = record.mAnimating;
        RestoreAnimationPosition(position, record.mMorphTime, record.mLooped, record.mStart);
        mMorphClock = record.mMorphClock;
    }
    mOrigin = record.mOrigin;
    mAngle = record.mAngle;
    mHFlip = record.mHFlip;
    mVFlip = record.mVFlip;
    if (!record.mImage.IsEmpty())
        SetImageName(record.mImage);
    mHudImageFactor = mHudImage.IsEmpty() ? 0.0f : record.mHudImageFactor;
    mSwapBlend = record.mSwapBlend;
    if (GetFade() != nullptr)
        StartAnimating();
    return true;
}
