// TSoundManager: the one sound object (OpenAL device and context, playing instances, volumes,
// the pause state and the sound thread).
// Placeholder until sound is built: it opens no device and has no context; updating and pausing
// change nothing. The two operations the shell drives are virtual so that its tests can watch
// them. The newest manager is published as the instance while it lives.
#pragma once

#include <AL/alc.h>

#include "core/script/tlog.h"

namespace LF50 {

class TSoundManager {
public:
    TSoundManager()
    {
        Slot() = this;
        LogLine("[TSoundManager] Not built yet: no OpenAL device.");
    }
    virtual ~TSoundManager()
    {
        if (Slot() == this)
            Slot() = nullptr;
    }
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // The published manager, null when none exists.
    static TSoundManager* Instance() { return Slot(); }

    // The main-thread update (queued completions, finished voices).
    virtual void Update() {}
    // Pauses (true) or resumes (false) every playing instance.
    virtual void SetPaused(bool /*paused*/) {}
    // The OpenAL context; null while no device is open.
    ALCcontext* GetContext() const { return nullptr; }

private:
    static TSoundManager*& Slot()
    {
        static TSoundManager* instance = nullptr;
        return instance;
    }
};

} // namespace LF50
