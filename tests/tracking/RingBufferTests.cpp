#include <gtest/gtest.h>

#include <vector>

#include "tracking/RingBuffer.h"

namespace {

std::vector<int> Forward(const RingBuffer<int>& ring) {
    return std::vector<int>(ring.begin(), ring.end());
}

std::vector<int> Backward(const RingBuffer<int>& ring) {
    return std::vector<int>(ring.rbegin(), ring.rend());
}

// Records keep their order across the wrap of the block, across growth while wrapped and across
// dropping, and a block that is large enough is kept.
TEST(RingBuffer, KeepsOrderAcrossWrapGrowthAndDrops) {
    RingBuffer<int> ring;
    for (int i = 0; i < 16; ++i)
        ring.push_back(i);
    ASSERT_EQ(ring.capacity(), 16u);
    const int* oldestKept = &ring[10];
    ring.pop_front(10);
    EXPECT_EQ(&ring.front(), oldestKept);  // dropping moves none of the records that stay
    // Wraps: slots 0 to 9 are used again.
    for (int i = 16; i < 26; ++i)
        ring.push_back(i);
    EXPECT_EQ(ring.capacity(), 16u);
    EXPECT_EQ(ring.size(), 16u);
    EXPECT_EQ(ring.front(), 10);
    EXPECT_EQ(ring.back(), 25);
    EXPECT_EQ(ring[6], 16);

    ring.push_back(26);  // full while wrapped: grows and unwraps
    EXPECT_EQ(ring.capacity(), 32u);
    std::vector<int> expected;
    for (int i = 10; i <= 26; ++i)
        expected.push_back(i);
    EXPECT_EQ(Forward(ring), expected);
    EXPECT_EQ(Backward(ring), std::vector<int>(expected.rbegin(), expected.rend()));

    ring.pop_front(100);  // more than there are
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.begin(), ring.end());
    ring.push_back(7);
    EXPECT_EQ(Forward(ring), std::vector<int>{7});
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_EQ(ring.capacity(), 32u);
}

// Records written through the ring are the ones read back.
TEST(RingBuffer, ElementsCanBeChangedInPlace) {
    RingBuffer<int> ring;
    for (int i = 0; i < 20; ++i) {
        ring.push_back(i);
        ring.pop_front();
    }
    ring.push_back(1);
    ring.push_back(2);
    ring.back() = 5;
    for (int& value : ring)
        value *= 10;
    EXPECT_EQ(Forward(ring), (std::vector<int>{10, 50}));
}

}  // namespace
