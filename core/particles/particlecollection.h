// The fixed pool of particle records: every record is either live (newest first) or free
// (next to be used first, so the record freed last is reused first). Births and deaths move
// list nodes and allocate nothing.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

namespace LF50 {

class TParticleCollection {
public:
    using TList = std::list<float*>;

    // count records of floatsPerRecord floats, in buffer (kept by the caller) or in a pool of
    // its own; a negative count gives an empty pool. Living particles are dropped. The free
    // list then starts with the last record.
    void Allocate(int32_t count, int32_t floatsPerRecord, float* buffer);
    // Frees the pool (unless it was given) and empties both lists.
    void Clear();

    // The first free record, moved to the front of the live list; null when none is free.
    float* Birth();
    // Moves the live record at position to the front of the free list; answers the next.
    TList::iterator Kill(TList::iterator position);

    TList& LiveList() { return mLive; }
    const TList& LiveList() const { return mLive; }
    const TList& FreeList() const { return mFree; }
    int32_t LiveCount() const { return mLiveCount; }
    int32_t Capacity() const { return mCapacity; }
    int32_t StrideBytes() const { return mStrideBytes; }

private:
    std::vector<float> mOwnPool;
    float* mPool = nullptr;
    int32_t mCapacity = 0;
    int32_t mStrideBytes = 0;
    TList mLive;
    TList mFree;
    int32_t mLiveCount = 0;
};

} // namespace LF50
