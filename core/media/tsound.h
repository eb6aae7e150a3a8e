// TSound: the asset of one sound file: found or made by name (with the options "group=" and
// "inmemory"), loaded on the loader thread by opening its data source, and played any number of
// times at once, each play a TSoundInstance with its own voice.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"
#include "core/media/tsounddatasource.h"

namespace LF50 {

class TSoundInstance;
class TSoundWake;

class TSound : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // The sound of a name, cached under the whole lower-cased name (options included). Null for
    // an empty name or one whose file does not exist (said once per run). With loadNow the load
    // is done on return; otherwise the loader thread does it in the background.
    static std::shared_ptr<TSound> Get(const TString& name, bool loadNow);

    // A new playing instance (loaded first when needed); null when the sound failed to load.
    std::shared_ptr<TSoundInstance> Play(bool loop, float fadeIn);
    // Stops every playing instance of this sound.
    void Stop(float fade);
    // Seconds; 0 when the sound failed. A sound not loaded yet is loaded first.
    float GetDuration();

    // The load step: opens the data source; a file that does not open is said once per run.
    bool Process() override;

    int32_t GetGroup() const { return mGroup; }
    bool IsInMemory() const { return mInMemory; }
    const TString& GetName() const { return mFileName; }
    std::shared_ptr<TSoundDataSource> GetDataSource() const;

private:
    TSound(const TString& fileName, int32_t group, bool inMemory);
    // Loads on the caller's thread when no loader took the request.
    void LoadUrgently();

    int32_t mGroup = 0;
    TString mFileName;
    bool mInMemory = false;
    mutable std::mutex mSourceLock; // the loader thread stores the source, others read it
    std::shared_ptr<TSoundDataSource> mDataSource;
    // Set by a play that leaves the load to the loader: the load's end wakes the sound thread,
    // whose voice waits for it. Under mSourceLock.
    std::weak_ptr<TSoundWake> mLoadWake;
};

// The file of a sound name: the name when that file exists, else the name with the first
// registered sound extension that gives an existing file; empty when there is none.
TString NormaliseSoundName(const TString& name);

} // namespace LF50
