// TSoundManager: the one sound object (OpenAL device and context, playing instances, volumes,
// the pause state and the sound thread).
// Placeholder until sound is built: it opens no device and has no context; updating and pausing
// change nothing. The two operations the shell drives are virtual so that its tests can watch
// them. The engine core installs the manager in the singleton slot; the shutdown destroys it.
#pragma once

#include <AL/alc.h>

#include "core/foundation/tlog.h"
#include "core/foundation/tsingleton.h"

namespace LF50 {

class TSoundManager : public TSingleton<TSoundManager> {
public:
    TSoundManager() { LogLine("[TSoundManager] Not built yet: no OpenAL device."); }
    virtual ~TSoundManager() = default;
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // The installed manager, null when none exists.
    static TSoundManager* Instance() { return Existing(); }

    // The main-thread update (queued completions, finished voices).
    virtual void Update() {}
    // Pauses (true) or resumes (false) every playing instance.
    virtual void SetPaused(bool /*paused*/) {}
    // The OpenAL context; null while no device is open.
    ALCcontext* GetContext() const { return nullptr; }
    // The master volume (1 at creation); setting it applies it to every playing instance.
    void SetMasterVolume(float volume) { mMasterVolume = volume; }
    float GetMasterVolume() const { return mMasterVolume; }

private:
    float mMasterVolume = 1.0f;
};

} // namespace LF50
