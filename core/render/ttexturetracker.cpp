// The process-wide texture tracker.
#include "core/render/ttexturetracker.h"

namespace LF50 {

TTextureTracker& TTextureTracker::Get()
{
    // Never destroyed: the tracker outlives every renderer, also one left at exit.
    static auto* tracker = new TNullTextureTracker();
    return *tracker;
}

} // namespace LF50
