// The whole-frame check of the frame record (a test switch): a Present that draws only the changed
// bands also draws the whole frame from the same record into a scratch buffer, and any pixel apart
// is a fault of the record, an input that its hashes leave out.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_surface.h"

namespace {

std::atomic<WispD3D9WholeFrameFault> gWholeFrameFault{nullptr};
std::atomic<void*> gWholeFrameFaultContext{nullptr};

} // namespace

void WispD3D9SetWholeFrameFault(WispD3D9WholeFrameFault fault, void* context)
{
    gWholeFrameFaultContext = context;
    gWholeFrameFault = fault;
}

namespace D3D9Soft {

bool WholeFrameCheckFromEnvironment()
{
    static const bool on = [] {
        const char* value = std::getenv("WISP_D3D9_CHECK_WHOLE_FRAME");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

void TSoftDevice::CheckWholeFrame(bool on)
{
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mCheckWholeFrame = on;
}

void TSoftDevice::KeepFrameForCheckLocked()
{
    const size_t pixels = static_cast<size_t>(mBackBuffer->Pitch()) * static_cast<size_t>(mBackBuffer->Height());
    const uint32_t* from = mBackBuffer->Pixels();
    mCheckPixels.assign(from, from + pixels);
    // Draws that test or write depth meet the depth buffer as the bands' draws met it.
    mCheckDepth.clear();
    const bool usesDepth = std::any_of(mCommands.begin(), mCommands.begin() + static_cast<ptrdiff_t>(mCommandCount),
                                       [](const TFrameCommand& c) { return c.setup.target.depth != nullptr; });
    if (usesDepth && mDepthBuffer) {
        const float* depth = mDepthBuffer->Depth();
        mCheckDepth.assign(depth, depth + static_cast<size_t>(mDepthBuffer->Width()) * mDepthBuffer->Height());
    }
}

void TSoftDevice::CheckWholeFrameLocked()
{
    ReplayLocked(0, mBackBuffer->Height(), mCheckPixels.data(), mCheckDepth.empty() ? nullptr : mCheckDepth.data());
    const uint32_t* shown = mBackBuffer->Pixels();
    const auto apart = std::mismatch(mCheckPixels.begin(), mCheckPixels.end(), shown);
    if (apart.first == mCheckPixels.end())
        return;
    const size_t at = static_cast<size_t>(apart.first - mCheckPixels.begin());
    const int x = static_cast<int>(at % static_cast<size_t>(mBackBuffer->Pitch()));
    const int y = static_cast<int>(at / static_cast<size_t>(mBackBuffer->Pitch()));
    const int band = y / kRecordBandRows;
    bool drawn = false;
    for (size_t i = 0; i + 1 < mPresentRows.size(); i += 2)
        drawn = drawn || (y >= mPresentRows[i] && y < mPresentRows[i + 1]);
    char message[256];
    std::snprintf(message, sizeof(message),
                  "[TSoftDevice::Present] Whole-frame check: frame %u, band %d (rows %d-%d, %s): pixel (%d, %d) "
                  "shows 0x%08X where the whole frame draws 0x%08X",
                  mFramesFinished, band, band * kRecordBandRows, band * kRecordBandRows + kRecordBandRows - 1,
                  drawn ? "drawn" : "kept", x, y,
                  static_cast<unsigned>(*apart.second), static_cast<unsigned>(*apart.first));
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    if (WispD3D9WholeFrameFault fault = gWholeFrameFault.load())
        fault(gWholeFrameFaultContext.load(), message);
    else
        std::abort();
}

} // namespace D3D9Soft
