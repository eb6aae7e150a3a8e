// Settings of the software device.
#include "platform/d3d9/d3d9_options.h"

#include <atomic>

namespace {

std::atomic<unsigned> gDrawThreads{0};

} // namespace

void WispD3D9SetDrawThreads(unsigned threads)
{
    gDrawThreads = threads;
}

unsigned WispD3D9DrawThreads()
{
    return gDrawThreads;
}
