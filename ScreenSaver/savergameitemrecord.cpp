// The saver's scene item record: no window part, the game's item fields without the sprite's
// timeline position, and the model part behind a flag.
#include "ScreenSaver/savergameitem.h"

#include "core/foundation/tclock.h"
#include "core/foundation/tlog.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace Saver {

namespace {

// One record, read whole before anything is applied.
struct TSaverItemRecord {
    uint32_t mState = 0;
    int32_t mCount = 0, mMaxCount = 0, mUseCount = 0;
    TString mDragImage;
    TString mAnimation;
    // These two flags and the morph time and clock are read only when mAnimation is not empty;
    // otherwise they keep their defaults.
    bool mStart = false, mLooped = false;
    int32_t mMorphTime = 0;
    float mMorphClock = 0.0f;
    float mOriginX = 0.0f, mOriginY = 0.0f, mAngle = 0.0f;
    bool mHFlip = false, mVFlip = false;
    // Empty when the item was saved with its initial image.
    TString mImage;
    float mHudImageFactor = 0.0f, mSwapBlend = 0.0f;
    bool mHasModel = false;
    // This and the fields below are filled only when mHasModel is set.
    int32_t mModelTimeMs = 0;
    bool mModelPaused = false;
    TString mModelAnimation;
    bool mSecondHalf = false, mLoop = false;
};

} // namespace

void TGameItem::Serialize(TBuffer& buffer)
{
    buffer.WriteInt(static_cast<int32_t>(GetState()));
    buffer.WriteInt(GetCount());
    buffer.WriteInt(GetMaxCount());
    buffer.WriteInt(GetUseCount());
    buffer.WriteString(GetDragImage());
    buffer.WriteString(GetAnimationName());
    // The name doubles as the marker for this group: when it is empty the four fields are left
    // out, and Deserialize makes the same test on the name it has read.
    if (!GetAnimationName().IsEmpty()) {
        buffer.WriteChar(GetAnimationStart() ? 1 : 0);
        buffer.WriteChar(IsAnimationLooped() ? 1 : 0);
        buffer.WriteInt(GetAnimationMorphTime());
        buffer.WriteFloat(GetMorphClock());
    }
    buffer.WriteFloat(GetOrigin().x);
    buffer.WriteFloat(GetOrigin().y);
    buffer.WriteFloat(GetAngle());
    buffer.WriteChar(GetFlipH() ? 1 : 0);
    buffer.WriteChar(GetFlipV() ? 1 : 0);
    // An image equal to the initial one is written as an empty string, which tells Deserialize to
    // leave the picture alone.
    buffer.WriteString(GetImagePath() != GetInitialImage() ? GetImagePath() : TString());
    buffer.WriteFloat(GetHudImageFactor());
    buffer.WriteFloat(GetSwapBlend());
    buffer.WriteChar(HasModel() ? 1 : 0);
    // Relies on the clock that ReadsModelInstead creates along with the model.
    if (HasModel()) {
        buffer.WriteInt(mModelClock->GetTime());
        buffer.WriteChar(mModelClock->IsPaused() ? 1 : 0);
        buffer.WriteString(mModelAnimation);
        buffer.WriteChar(mSecondHalf ? 1 : 0);
        buffer.WriteChar(mModelLoop ? 1 : 0);
    }
}

bool TGameItem::Deserialize(TBuffer& buffer)
{
    // The reads must follow Serialize field for field, the two optional groups included; one
    // HasError test after the last read covers them all.
    TSaverItemRecord r;
    r.mState = static_cast<uint32_t>(buffer.ReadInt());
    r.mCount = buffer.ReadInt();
    r.mMaxCount = buffer.ReadInt();
    r.mUseCount = buffer.ReadInt();
    buffer.ReadString(r.mDragImage);
    buffer.ReadString(r.mAnimation);
    if (!r.mAnimation.IsEmpty()) {
        r.mStart = ReadFlagByte(buffer);
        r.mLooped = ReadFlagByte(buffer);
        r.mMorphTime = buffer.ReadInt();
        r.mMorphClock = ReadFiniteFloat(buffer);
    }
    r.mOriginX = ReadFiniteFloat(buffer);
    r.mOriginY = ReadFiniteFloat(buffer);
    r.mAngle = ReadFiniteFloat(buffer);
    r.mHFlip = ReadFlagByte(buffer);
    r.mVFlip = ReadFlagByte(buffer);
    buffer.ReadString(r.mImage);
    r.mHudImageFactor = ReadFiniteFloat(buffer);
    r.mSwapBlend = ReadFiniteFloat(buffer);
    // The model fields follow the saved flag, whatever the restoring item is: records of model
    // and image items stay aligned.
    r.mHasModel = ReadFlagByte(buffer);
    if (r.mHasModel) {
        r.mModelTimeMs = buffer.ReadInt();
        r.mModelPaused = ReadFlagByte(buffer);
        buffer.ReadString(r.mModelAnimation);
        r.mSecondHalf = ReadFlagByte(buffer);
        r.mLoop = ReadFlagByte(buffer);
    }
    if (buffer.HasError()) {
        LogLine(TString::Format("[Saver::TGameItem::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }

    // A model item has no picture to load.
    if (!IsModelDescribed())
        LoadImage();
    UpdateCenter();
    SetState(itIspyEffect, (r.mState & itIspyEffect) != 0 ? 1 : 0);
    SetState(itAvailable, (r.mState & itAvailable) != 0 ? 1 : 0);
    // Clears the whole word before the saved bits are set, so that old bits do not survive: an
    // item at 6 restored from 3 ends at 3, where setting alone would give 7.
    ModifyState(~0u, false);
    ModifyState(r.mState, true);
    SetCount(r.mCount);
    SetMaxCount(r.mMaxCount);
    SetUseCount(r.mUseCount);
    SetDragImage(r.mDragImage);
    if (!r.mAnimation.IsEmpty()) {
        // The saved start flag is applied by stopping the animation afterwards. The morph clock
        // comes last, so neither call can leave its own value in it.
        SetAnimation(r.mAnimation, r.mMorphTime, r.mLooped, "main");
        if (!r.mStart)
            StopItemAnimation();
        SetMorphClock(r.mMorphClock);
    }
    SetOrigin(r.mOriginX, r.mOriginY);
    SetAngle(r.mAngle);
    SetFlipH(r.mHFlip);
    SetFlipV(r.mVFlip);
    if (!r.mImage.IsEmpty())
        SetImageName(r.mImage);
    // An item without a HUD image gets 0, whatever the record holds.
    SetHudImageFactor(GetHudImagePath().IsEmpty() ? 0.0f : r.mHudImageFactor);
    SetSwapBlend(r.mSwapBlend);
    // The saved model fields are dropped when this item has no model to apply them to.
    if (r.mHasModel && HasModel()) {
        // Passed as not to be started, since a start would wind the clock back and schedule the
        // task even for a record saved while paused.
        SetModelAnimation(r.mModelAnimation, r.mSecondHalf, r.mLoop, true);
        if (!r.mModelPaused) {
            mModelClock->Resume();
            ScheduleModelTask();
        }
        // Set last, because loading another animation winds the clock to the start of its half:
        // 3200 ms saved in the second half of a 2500 ms animation would otherwise become 2500.
        mModelClock->SetTime(r.mModelTimeMs);
    }
    return true;
}

} // namespace Saver
