// Sound instances: pauses, stops, looping and the sound thread's done test.
#include "core/media/tsoundinstance.h"

#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/media/tsound.h"
#include "core/media/tsoundmanager.h"

namespace LF50 {

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop, bool deferFill)
    : mLooping(loop),
      mGroup(sound ? sound->GetGroup() : 0),
      mWarnOnDeadSound(GetConfigBool(SettingKeys::kWarnOnDeadSound))
{
    std::shared_ptr<TSoundDataSource> source = sound ? sound->GetDataSource() : nullptr;
    mDuration = source ? source->GetDuration() : 0.0;
    // To notice callers that drop a sound while it still plays, nothing here may keep it alive:
    // the voice then holds only the decoded data.
    if (mWarnOnDeadSound) {
        mWeakSound = sound;
        mName = sound ? sound->GetName() : TString();
        mVoice = std::make_unique<TSoundVoice>(loop, TClock::Create(), source, nullptr, deferFill);
    } else {
        mSound = sound;
        mVoice = std::make_unique<TSoundVoice>(loop, TClock::Create(), source, sound, deferFill);
    }
}

TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::BindVoice()
{
    mVoice->SetOwner(shared_from_this());
}

std::shared_ptr<TSound> TSoundInstance::GetSound() const
{
    if (std::shared_ptr<TSound> sound = mWeakSound.lock())
        return sound;
    return mSound;
}

int32_t TSoundInstance::GetGroup() const
{
    if (std::shared_ptr<TSound> sound = GetSound())
        return sound->GetGroup();
    return mGroup;
}

bool TSoundInstance::IsDonePlaying()
{
    if ((GetGroup() != 0 || mLooping.load()) && mWarnOnDeadSound && mWeakSound.expired()) {
        LogLine(TString::Format("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                                static_cast<const void*>(this), mName));
        mStopping = true;
        mVoice->Stop(0.0f);
        return true;
    }
    // Without a device nothing ever stops by itself: a sound that does not loop is done once it
    // has had its time.
    if (!mVoice->HasSource() && !mLooping.load() && !mVoice->IsStopped() &&
        mVoice->GetClockTime() >= static_cast<uint32_t>(mDuration * 1000.0)) {
        mStopping = true;
        mVoice->Stop(0.0f);
        return true;
    }
    return mVoice->IsStopped();
}

void TSoundInstance::TakeLoadedSource()
{
    if (!mVoice->IsFillPending() || mVoice->HasDataSource())
        return;
    const std::shared_ptr<TSound> sound = GetSound();
    const int32_t state = sound ? static_cast<int32_t>(sound->GetLoadState()) : static_cast<int32_t>(kAssetFailed);
    if (state == kAssetFailed) {
        Stop(0.0f);
        return;
    }
    if (state != kAssetLoaded)
        return;
    std::shared_ptr<TSoundDataSource> source = sound->GetDataSource();
    mDuration = source ? source->GetDuration() : 0.0;
    mVoice->SetDataSource(std::move(source));
}

void TSoundInstance::Play(float fadeIn)
{
    TSoundManager* manager = TSoundManager::Instance();
    // A replay starts over: an earlier stop no longer turns pauses into stops.
    mStopping = false;
    if (manager != nullptr)
        SetSystemPaused(manager->IsPaused());
    if (!mSystemPaused.load())
        mVoice->Play(fadeIn);
    mUserPaused = false;
    mVoice->RestartClock();
    // An instance the manager already let go of would otherwise play on with nobody refilling,
    // fading or ending it.
    if (manager != nullptr)
        manager->AddInstance(shared_from_this());
}

void TSoundInstance::Stop(float fade)
{
    if (mStopping.load() && fade != 0.0f)
        return;
    mStopping = true;
    mVoice->Stop(fade);
}

void TSoundInstance::ChangePause(std::atomic<bool>& flag, const std::atomic<bool>& other, bool pause, float fade)
{
    if (mStopping.load()) {
        if (pause)
            mVoice->Stop(0.0f);
        return;
    }
    if (flag.load() == pause)
        return;
    flag = pause;
    if (other.load())
        return;
    mVoice->SetPaused(pause, fade);
    mVoice->PauseClock(pause);
}

void TSoundInstance::SetPaused(bool pause, float fade)
{
    ChangePause(mUserPaused, mSystemPaused, pause, fade);
}

void TSoundInstance::SetSystemPaused(bool pause)
{
    ChangePause(mSystemPaused, mUserPaused, pause, 0.0f);
}

void TSoundInstance::SetLooping(bool loop)
{
    if (mLooping.load() == loop)
        return;
    mLooping = loop;
    mVoice->SetLooping(loop);
}

} // namespace LF50
