/*
 * Finds record members by float index and keeps an operand stack of short float vectors. Entries
 * lie back to back in one array, each starting where the one below it ends. Arguments are the
 * entries from top up to height, so top must stand beneath them while they are read, and the next
 * push writes over them.
 */
#include "core/particles/particlestack.h"

#include <algorithm>

namespace LF50 {

void TParticleSlots::Lay(float* data, const uint8_t* sizes, int32_t count)
{
    mData = data;
    mSizes = sizes;
    mCount = std::clamp(count, 0, kMaxSlots);
    mOffsets[0] = 0;
    for (int32_t i = 0; i < mCount; ++i) {
        mOffsets[i + 1] = mOffsets[i] + sizes[i];
    }
}

int32_t TParticleSlots::SlotAt(int32_t index) const
{
    const auto* end = mOffsets.data() + mCount;
    // Offsets never decrease, so a binary search works. Sizes 3, 0, 1 give offsets 0, 3, 3, and
    // index 3 answers slot 2, the one that has the float.
    const auto* found = std::lower_bound(mOffsets.data(), end, index);
    // Members of size 0 share their offset with the next one: take the last of the run.
    while (found != end && *found == index && found + 1 != end && found[1] == index) {
        ++found;
    }
    return (found != end && *found == index) ? static_cast<int32_t>(found - mOffsets.data()) : -1;
}

void TParticleValueStack::Reset()
{
    mTop = 0;
    mHeight = 0;
    mArgumentCount = 0;
}

bool TParticleValueStack::Push(const float* values, int32_t n)
{
    if (n < 1 || n > kMaxComponents || mTop < 0 || mTop >= kMaxEntries || mOffsets[mTop] + n > kMaxFloats) {
        return false;
    }
    // The values may be arguments still on the stack: copy them out first.
    std::array<float, kMaxComponents> copy{};
    std::copy_n(values, n, copy.begin());
    mSizes[mTop] = static_cast<uint8_t>(n);
    mOffsets[mTop + 1] = mOffsets[mTop] + n;
    std::copy_n(copy.begin(), n, mData.begin() + mOffsets[mTop]);
    mTop += 1;
    // Height drops to the new top, so old arguments above the result, whose offsets may no longer
    // hold, cannot be read.
    mHeight = mTop;
    return true;
}

int32_t TParticleValueStack::ArgumentSize(int32_t i) const
{
    const int32_t entry = mTop + i;
    if (i < 0 || i >= mArgumentCount || entry < 0 || entry >= mHeight) {
        return 0;
    }
    return mSizes[entry];
}

const float* TParticleValueStack::Argument(int32_t i) const
{
    return ArgumentSize(i) > 0 ? mData.data() + mOffsets[mTop + i] : nullptr;
}

bool TParticleValueStack::Number(int32_t i, float& value) const
{
    const float* argument = Argument(i);
    if (!argument) {
        return false;
    }
    value = argument[0];
    return true;
}

bool TParticleValueStack::Scalar(int32_t i, float& value) const
{
    return ArgumentSize(i) == 1 && Number(i, value);
}

} // namespace LF50
