/*
 * Keeps a pool of equally wide float records and runs one function stream over a record at its
 * birth and another over the live records at an update. Members are allocated first;
 * SetNumParticles then fixes the record width from the stride reached. Both run paths compare the
 * layout with that width before they touch a record. Birth requests add up in an accumulator that
 * carries over between calls.
 */
#include "core/particles/particlerunner.h"

#include <algorithm>
#include <numeric>

#include "core/foundation/tlog.h"

namespace LF50 {

uint8_t TParticleRunner::Allocate(uint8_t n)
{
    const uint8_t base = mStride;
    mStride = static_cast<uint8_t>(mStride + n);
    mMemberSizes.push_back(n);
    return base;
}

void TParticleRunner::SetNumParticles(int32_t count)
{
    mRecordFloats = mStride;
    count = std::max(count, 0);
    mRecords.assign(static_cast<size_t>(count) * mStride, 0.0f);
    // The assign above may move the buffer, so the collection must be given the pointer again
    // after it.
    mCollection.Allocate(count, mStride, mRecords.data());
}

bool TParticleRunner::LayoutFits() const
{
    // Members allocated after the pool was sized would lie outside its records.
    const int32_t used = std::accumulate(mMemberSizes.begin(), mMemberSizes.end(), 0);
    if (used > mRecordFloats || mMemberSizes.size() > size_t(TParticleSlots::kMaxSlots)) {
        LogLine(TString::Format("[TLuaParticleSystem::RunStream] %d member floats do not fit records of %d", used,
                                mRecordFloats));
        return false;
    }
    return true;
}

void TParticleRunner::CreateParticles(float n)
{
    if (mCollection.Capacity() == 0) {
        return;
    }
    mAccumulator += n;
    // Anything above zero owes a whole particle, and the accumulator may go negative: 0.5 creates
    // one and leaves -0.5, so another 0.5 creates none.
    if (!(mAccumulator > 0.0f) || !LayoutFits()) {
        return;
    }
    TParticleValueStack stack(mHost);
    TParticleContext context;
    context.elapsed = 0;
    context.record.Lay(nullptr, mMemberSizes.data(), static_cast<int32_t>(mMemberSizes.size()));
    while (mAccumulator > 0.0f) {
        mAccumulator -= 1.0f;
        float* record = mCollection.Birth();
        if (!record) {
            mAccumulator = 0.0f;
            return;
        }
        std::fill_n(record, mRecordFloats, 0.0f);
        std::copy_n(mDefaults.begin(), std::min<size_t>(mDefaults.size(), size_t(mRecordFloats)), record);
        context.record.SetData(record);
        context.alive = true;
        RunParticleStream(mInit, context, stack);
    }
}

void TParticleRunner::RunAnimStream(uint32_t ms)
{
    if (mCollection.LiveCount() == 0 || !LayoutFits()) {
        return;
    }
    TParticleValueStack stack(mHost);
    TParticleContext context;
    context.elapsed = ms;
    context.record.Lay(nullptr, mMemberSizes.data(), static_cast<int32_t>(mMemberSizes.size()));
    auto& live = mCollection.LiveList();
    for (auto it = live.begin(); it != live.end();) {
        context.record.SetData(*it);
        context.alive = true;
        RunParticleStream(mAnim, context, stack);
        // A stream expires its particle by clearing alive; the loop then goes on from the iterator
        // that Kill returns.
        it = context.alive ? std::next(it) : mCollection.Kill(it);
    }
}

} // namespace LF50
