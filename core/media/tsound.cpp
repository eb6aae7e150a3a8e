// Sound assets: names and options, the load step, playing and stopping.
#include "core/media/tsound.h"

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/media/soundfaults.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/media/tsoundthread.h"

namespace LF50 {

// Turns a sound name into a cached asset, opens its data and starts instances of it. Get resolves
// the name and requests the load; Process does the load, on the loader thread or through
// LoadUrgently on the caller's. Process stores the source under mSourceLock before it sets the
// load state, so whoever sees the loaded state finds the source. Play either loads first or hands
// a deferred instance to the sound thread, which the end of the load wakes through mLoadWake.
LF50_DEFINE_CLASS_ID(TSound)
LF50_DEFINE_DERIVED_CLASS(TSound, TAsset)

TString NormaliseSoundName(const TString& name)
{
    // An exact file wins over any extension; after that the extensions are tried in ascending
    // order, so with "a.ogg" and "a.wav" both present and registered, "a" gives "a.ogg".
    if (FileExists(name))
        return name;
    for (const TString& extension : SoundDataSourceExtensions()) {
        TString withExtension = name + "." + extension;
        if (FileExists(withExtension))
            return withExtension;
    }
    return TString();
}

TSound::TSound(const TString& fileName, int32_t group, bool inMemory)
    : mGroup(group), mFileName(fileName), mInMemory(inMemory)
{
}

std::shared_ptr<TSound> TSound::Get(const TString& name, bool loadNow)
{
    if (name.IsEmpty())
        return nullptr;
    // The lowered name with its options is the cache key, so "Hit" and "hit" share one asset while
    // "hit?group=2" is another.
    const TString lowered = name.Lowered();
    TString file = lowered;
    int32_t group = 0;
    bool inMemory = false;
    const int32_t question = lowered.FindChar('?', 0);
    // For "click?group=3&inmemory" the question mark is at 5 and "group=" at 6, so the number is
    // read from 12; the file becomes "click". The options are found by substring, in either order.
    if (question >= 0) {
        const int32_t groupAt = lowered.Find("group=", question);
        if (groupAt >= 0)
            group = lowered.ToInt(groupAt + 6);
        inMemory = lowered.Find("inmemory", question) >= 0;
        file = lowered.Substr(0, question);
    }
    TAssetManager* assets = GetAssetManager();
    if (assets != nullptr) {
        std::shared_ptr<TAsset> cached = assets->FindAsset(lowered);
        if (std::shared_ptr<TSound> sound = SharedCast<TSound>(cached.get()))
            return sound;
    }
    if (file.IsEmpty())
        return nullptr;
    const TString found = NormaliseSoundName(file);
    if (found.IsEmpty()) {
        SaySoundFaultOnce(file, "no such file");
        return nullptr;
    }
    std::shared_ptr<TSound> sound(new TSound(found, group, inMemory));
    // Cached before the load starts, so another Get of the same name finds this asset instead of
    // opening the file again.
    if (assets != nullptr)
        assets->AddAsset(lowered, false, sound);
    if (loadNow)
        sound->LoadUrgently();
    else
        sound->QueueLoad(false);
    return sound;
}

void TSound::LoadUrgently()
{
    // If the state is still not loaded after the request, the load step runs right here.
    QueueLoad(true);
    if (GetLoadState() == kAssetNotLoaded)
        Process();
}

std::shared_ptr<TSoundDataSource> TSound::GetDataSource() const
{
    // The returned copy keeps the source alive after the lock is released.
    std::lock_guard<std::mutex> hold(mSourceLock);
    return mDataSource;
}

bool TSound::Process()
{
    TString why;
    std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(mFileName, !mInMemory, &why);
    const bool opened = source != nullptr;
    if (opened) {
        std::lock_guard<std::mutex> hold(mSourceLock);
        mDataSource = std::move(source);
    } else {
        SaySoundFaultOnce(mFileName, why);
    }
    SetLoadState(opened ? kAssetLoaded : kAssetFailed);
    // After the state: the pass this wakes reads it. A play that has not set the wake yet wakes
    // the thread itself once its instance is in the playing set.
    std::shared_ptr<TSoundWake> wake;
    {
        // The lock covers just the copy of the link, so Wake runs without it. The result is null
        // when no deferred play has set a wake or the wake is gone.
        std::lock_guard<std::mutex> hold(mSourceLock);
        wake = mLoadWake.lock();
    }
    if (wake)
        wake->Wake();
    return opened;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop, float fadeIn)
{
    TSoundManager* manager = TSoundManager::Instance();
    // With a device, the sound thread opens nothing but decodes the first buffers, and a sound
    // the loader is still opening starts once it is open: the frame that starts a scene's sounds
    // only asks for them.
    const TLoader* loader = TLoader::Instance();
    const bool deferred = manager != nullptr && manager->IsDeviceAvailable() && manager->HasSoundThread();
    const bool loading = GetLoadState() == kAssetNotLoaded && loader != nullptr && loader->IsServing();
    // Waiting for the loader needs both a sound thread to start the voice later and a loader that
    // is serving; otherwise the load happens here.
    if (GetLoadState() == kAssetNotLoaded && !(deferred && loading))
        LoadUrgently();
    if (GetLoadState() == kAssetFailed || (GetLoadState() == kAssetNotLoaded && !deferred))
        return nullptr;
    if (deferred) {
        std::lock_guard<std::mutex> hold(mSourceLock);
        mLoadWake = manager->GetSoundWake();
    }
    auto self = std::static_pointer_cast<TSound>(shared_from_this());
    auto instance = std::make_shared<TSoundInstance>(self, loop, deferred);
    // The voice's link comes from shared_from_this, which needs an owning shared_ptr, so this
    // cannot be done in the instance's constructor.
    instance->BindVoice();
    instance->GetVoice()->SetGroupVolume(manager != nullptr ? manager->GetGroupVolume(mGroup) : 1.0f);
    instance->Play(fadeIn);
    if (manager != nullptr) {
        manager->AddInstance(instance);
        // Woken after the instance is added, so the pass this starts can find it.
        if (deferred)
            manager->WakeSoundThread();
    }
    return instance;
}

void TSound::Stop(float fade)
{
    if (TSoundManager* manager = TSoundManager::Instance())
        manager->StopSound(std::static_pointer_cast<TSound>(shared_from_this()), fade);
}

float TSound::GetDuration()
{
    if (GetLoadState() == kAssetNotLoaded && !GetDataSource())
        LoadUrgently();
    if (GetLoadState() != kAssetLoaded)
        return 0.0f;
    std::shared_ptr<TSoundDataSource> source = GetDataSource();
    return source ? static_cast<float>(source->GetDuration()) : 0.0f;
}

} // namespace LF50
