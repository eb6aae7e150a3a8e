/*
 * Keeps particle records as addresses in a fixed float pool, handing them out by moving list nodes
 * between a free and a live list. Allocate must run before Birth can succeed.
 */
#include "core/particles/particlecollection.h"

#include <algorithm>

namespace LF50 {

void TParticleCollection::Allocate(int32_t count, int32_t floatsPerRecord, float* buffer)
{
    Clear();
    count = std::max(count, 0);
    floatsPerRecord = std::max(floatsPerRecord, 0);
    if (!buffer) {
        mOwnPool.assign(static_cast<size_t>(count) * static_cast<size_t>(floatsPerRecord), 0.0f);
        buffer = mOwnPool.data();
    }
    mPool = buffer;
    mStrideBytes = floatsPerRecord * static_cast<int32_t>(sizeof(float));
    mCapacity = count;
    for (int32_t i = 0; i < count; ++i) {
        // Pushing to the front reverses the order: three records of four floats leave offset 8
        // first, then 4, then 0.
        mFree.push_front(mPool + static_cast<size_t>(i) * static_cast<size_t>(floatsPerRecord));
    }
}

void TParticleCollection::Clear()
{
    mOwnPool = {};
    mPool = nullptr;
    mCapacity = 0;
    mStrideBytes = 0;
    mLive.clear();
    mFree.clear();
    mLiveCount = 0;
}

float* TParticleCollection::Birth()
{
    if (mFree.empty() || !mFree.front()) {
        return nullptr;
    }
    mLive.splice(mLive.begin(), mFree, mFree.begin());
    mLiveCount += 1;
    return mLive.front();
}

TParticleCollection::TList::iterator TParticleCollection::Kill(TList::iterator position)
{
    // Taken before the splice, because position then belongs to the free list and its successor
    // would be a free record.
    auto next = std::next(position);
    mFree.splice(mFree.begin(), mLive, position);
    mLiveCount -= 1;
    return next;
}

} // namespace LF50
