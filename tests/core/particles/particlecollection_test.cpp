// The particle pool: records handed out from the end of a fresh pool, the record freed last
// reused first, and sizing that drops the living particles.
#include <gtest/gtest.h>

#include <vector>

#include "core/particles/particlecollection.h"

using namespace LF50;

namespace {

// Record numbers (pool index) of a list, in list order.
std::vector<int> Numbers(const TParticleCollection::TList& list, const float* pool, int floatsPerRecord)
{
    std::vector<int> numbers;
    for (const float* record : list) {
        numbers.push_back(static_cast<int>((record - pool) / floatsPerRecord));
    }
    return numbers;
}

TEST(ParticleCollection, BirthsTakeTheLastRecordsFirstAndReuseTheLastFreed)
{
    std::vector<float> pool(4 * 3);
    TParticleCollection collection;
    collection.Allocate(4, 3, pool.data());
    EXPECT_EQ(Numbers(collection.FreeList(), pool.data(), 3), std::vector<int>({3, 2, 1, 0}));
    EXPECT_EQ(collection.StrideBytes(), 12);

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(collection.Birth());
    }
    EXPECT_EQ(Numbers(collection.LiveList(), pool.data(), 3), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(collection.LiveCount(), 3);

    // Kill 2 then 3 (walking newest first): 3 died last and is the next one born.
    auto it = std::next(collection.LiveList().begin());
    it = collection.Kill(it);
    collection.Kill(it);
    EXPECT_EQ(collection.LiveCount(), 1);
    EXPECT_EQ(Numbers(collection.FreeList(), pool.data(), 3), std::vector<int>({3, 2, 0}));
    EXPECT_EQ(collection.Birth(), pool.data() + 9);

    EXPECT_TRUE(collection.Birth());
    EXPECT_TRUE(collection.Birth());
    EXPECT_FALSE(collection.Birth());
    EXPECT_EQ(collection.LiveCount(), 4);
}

TEST(ParticleCollection, SizingDropsTheLivingAndRefusesNegativeCounts)
{
    TParticleCollection collection;
    collection.Allocate(2, 10, nullptr);
    ASSERT_TRUE(collection.Birth());
    collection.Allocate(3, 10, nullptr);
    EXPECT_EQ(collection.LiveCount(), 0);
    EXPECT_EQ(collection.FreeList().size(), 3u);
    collection.Allocate(-5, 10, nullptr);
    EXPECT_EQ(collection.Capacity(), 0);
    EXPECT_FALSE(collection.Birth());
    collection.Clear();
    EXPECT_TRUE(collection.FreeList().empty());
}

} // namespace
