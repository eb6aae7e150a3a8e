// The scene item's save record: its state, counts, animation position, transform and pictures,
// written after the window base's record into a scene blob and read back all or nothing.
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/foundation/tlog.h"
#include "game/base/recordreads.h"
#include "game/base/tanialpha.h"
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

// The record's fixed-size runs go through the buffer in one step each: a scene holds hundreds of
// items, and most of a record is these runs.
constexpr int32_t kItemHeadBytes = 16;
constexpr int32_t kItemAnimationBytes = 23;
constexpr int32_t kItemTransformBytes = 14;
constexpr int32_t kItemBlendBytes = 8;

void PutItemWord(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

void PutItemFloat(uint8_t* out, float value)
{
    PutItemWord(out, std::bit_cast<uint32_t>(value));
}

uint32_t GetItemWord(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
        static_cast<uint32_t>(in[3]) << 24;
}

int32_t GetItemInt(const uint8_t* in)
{
    return static_cast<int32_t>(GetItemWord(in));
}

// A float that must be finite; anything else marks the buffer.
float GetItemFinite(TBuffer& buffer, const uint8_t* in)
{
    const float value = std::bit_cast<float>(GetItemWord(in));
    if (!std::isfinite(value))
        buffer.MarkError();
    return value;
}

// A byte that must be 0 or 1; anything else marks the buffer.
bool GetItemFlag(TBuffer& buffer, const uint8_t* in)
{
    if (*in > 1)
        buffer.MarkError();
    return *in == 1;
}

// Steps over the window base's record (colour, fade byte, fade), checking it as its own
// reader does, so that the item's part can be checked before anything is applied.
bool SkipItemWindowBase(TBuffer& buffer)
{
    for (int channel = 0; channel < 4; ++channel)
        ReadFiniteFloat(buffer);
    if (ReadFlagByte(buffer) && !buffer.HasError()) {
        TAniAlpha fade;
        if (!fade.Deserialize(buffer))
            buffer.MarkError();
    }
    return !buffer.HasError();
}

bool ReadItemRecord(TBuffer& buffer, TItemRecord& record)
{
    uint8_t head[kItemHeadBytes];
    if (!buffer.ReadBytes(head, kItemHeadBytes))
        return false;
    record.mState = GetItemWord(head);
    record.mCount = GetItemInt(head + 4);
    record.mMaxCount = GetItemInt(head + 8);
    record.mUseCount = GetItemInt(head + 12);
    buffer.ReadString(record.mDragImage);
    buffer.ReadString(record.mAnimation);
    if (!record.mAnimation.IsEmpty()) {
        buffer.ReadString(record.mSequence);
        uint8_t animation[kItemAnimationBytes];
        if (!buffer.ReadBytes(animation, kItemAnimationBytes))
            return false;
        record.mFrame = GetItemInt(animation);
        record.mKeyframe = GetItemInt(animation + 4);
        record.mKeyframeTime = GetItemInt(animation + 8);
        record.mAnimating = GetItemFlag(buffer, animation + 12);
        record.mStart = GetItemFlag(buffer, animation + 13);
        record.mLooped = GetItemFlag(buffer, animation + 14);
        record.mMorphTime = GetItemInt(animation + 15);
        record.mMorphClock = GetItemFinite(buffer, animation + 19);
    }
    uint8_t transform[kItemTransformBytes];
    if (!buffer.ReadBytes(transform, kItemTransformBytes))
        return false;
    record.mOrigin.x = GetItemFinite(buffer, transform);
    record.mOrigin.y = GetItemFinite(buffer, transform + 4);
    record.mAngle = GetItemFinite(buffer, transform + 8);
    record.mHFlip = GetItemFlag(buffer, transform + 12);
    record.mVFlip = GetItemFlag(buffer, transform + 13);
    buffer.ReadString(record.mImage);
    uint8_t blends[kItemBlendBytes];
    if (!buffer.ReadBytes(blends, kItemBlendBytes))
        return false;
    record.mHudImageFactor = GetItemFinite(buffer, blends);
    record.mSwapBlend = GetItemFinite(buffer, blends + 4);
    return !buffer.HasError();
}

} // namespace

void TGameItem::Serialize(TBuffer& buffer)
{
    TWindowRGBA::Serialize(buffer);
    uint8_t head[kItemHeadBytes];
    PutItemWord(head, mState);
    PutItemWord(head + 4, static_cast<uint32_t>(mCount));
    PutItemWord(head + 8, static_cast<uint32_t>(mMaxCount));
    PutItemWord(head + 12, static_cast<uint32_t>(mUseCount));
    buffer.WriteBytes(head, kItemHeadBytes);
    buffer.WriteString(mDragImage);
    // Most items have no animation: their record skips the sprite's position altogether.
    TAnimationPosition position;
    if (GetSprite() != nullptr || !mAnimation.IsEmpty())
        ReadAnimationPosition(position);
    if (!position.mTextureName.IsEmpty())
        mAnimation = position.mTextureName;
    buffer.WriteString(mAnimation);
    if (!mAnimation.IsEmpty()) {
        buffer.WriteString(position.mSequence);
        uint8_t animation[kItemAnimationBytes];
        PutItemWord(animation, static_cast<uint32_t>(position.mFrame));
        PutItemWord(animation + 4, static_cast<uint32_t>(position.mKeyframe));
        PutItemWord(animation + 8, static_cast<uint32_t>(position.mKeyframeTime));
        animation[12] = position.mAnimating ? 1 : 0;
        animation[13] = mStart ? 1 : 0;
        animation[14] = mLooped ? 1 : 0;
        PutItemWord(animation + 15, static_cast<uint32_t>(mMorphTime));
        PutItemFloat(animation + 19, mMorphClock);
        buffer.WriteBytes(animation, kItemAnimationBytes);
    }
    uint8_t transform[kItemTransformBytes];
    PutItemFloat(transform, mOrigin.x);
    PutItemFloat(transform + 4, mOrigin.y);
    PutItemFloat(transform + 8, mAngle);
    transform[12] = mHFlip ? 1 : 0;
    transform[13] = mVFlip ? 1 : 0;
    buffer.WriteBytes(transform, kItemTransformBytes);
    static const TString kUnchanged;
    buffer.WriteString(mImage == mInitialImage ? kUnchanged : mImage);
    uint8_t blends[kItemBlendBytes];
    PutItemFloat(blends, mHudImageFactor);
    PutItemFloat(blends + 4, mSwapBlend);
    buffer.WriteBytes(blends, kItemBlendBytes);
}

void TGameItem::SerializeLanded(TBuffer& buffer)
{
    // What the flight's end sets, set for the record alone: a save during play leaves the flight
    // running where the player sees it.
    const uint32_t state = mState;
    const float hudFactor = mHudImageFactor;
    const TString image = mImage;
    mState &= ~static_cast<uint32_t>(itGoInventory | itAvailable);
    if (mHudTexture && mHudImageFactor < 1.0f) {
        mHudImageFactor = 1.0f;
        if (mAnimation.IsEmpty())
            mImage = mHudImage;
    }
    Serialize(buffer);
    mState = state;
    mHudImageFactor = hudFactor;
    mImage = image;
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
