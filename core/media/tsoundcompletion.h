// The completion notification of a voice: the listener that receives it and the record the sound
// manager queues when it is raised off the main thread.
#pragma once

#include <cstdint>
#include <memory>

namespace LF50 {

class TSoundInstance;

class TSoundCompletionListener {
public:
    virtual ~TSoundCompletionListener() = default;
    // Raised on the main thread when the voice stops; direct is true.
    virtual void OnDoneDirect(const std::shared_ptr<TSoundInstance>& instance, bool direct) = 0;
    // Delivered by the manager's Update for a record without a target time.
    virtual void OnDone(const std::shared_ptr<TSoundInstance>& instance) = 0;
    // Delivered by the manager's Update once the instance's clock reached the target time.
    virtual void OnDoneAtTime(const std::shared_ptr<TSoundInstance>& instance) = 0;
};

struct TSoundCompletion {
    std::shared_ptr<TSoundInstance> instance;
    TSoundCompletionListener* listener = nullptr; // not owned
    uint32_t targetTime = 0;                      // ms on the instance's clock; 0: no wait
};

} // namespace LF50
