// The once-per-run lines of sound files that cannot be played.
#include "core/media/soundfaults.h"

#include <mutex>
#include <set>
#include <string>

#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

// The loader thread says the damaged files, the main thread the missing ones.
struct TSoundFaults {
    std::mutex lock;
    std::set<std::string> said;
};

TSoundFaults& Faults()
{
    static auto* faults = new TSoundFaults();
    return *faults;
}

} // namespace

void SaySoundFaultOnce(const TString& file, const TString& why)
{
    TSoundFaults& faults = Faults();
    {
        std::lock_guard<std::mutex> hold(faults.lock);
        if (!faults.said.insert(std::string(file.Lowered().View())).second)
            return;
    }
    LogLine(TString::Format("TSound Loader: No valid sound file found: %s (%s)", file, why));
}

void ForgetSoundFaults()
{
    TSoundFaults& faults = Faults();
    std::lock_guard<std::mutex> hold(faults.lock);
    faults.said.clear();
}

} // namespace LF50
