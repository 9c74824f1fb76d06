// The alignment of two arrays: as long a common run of items as any
// alignment finds (the longest common subsequence, worked out here by
// dynamic programming), every item of both arrays exactly once and in
// order, and pairing by position once the edits pass the bound.
#include <gtest/gtest.h>

#include "ArrayAlign.h"

#include <random>

namespace {

int32_t LongestCommon(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b)
{
    std::vector<std::vector<int32_t>> best(a.size() + 1, std::vector<int32_t>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            best[i][j] = a[i] == b[j] ? best[i + 1][j + 1] + 1 : std::max(best[i + 1][j], best[i][j + 1]);
    return best[0][0];
}

// Every index once, both sides ascending; returns the count of equal pairs.
int32_t CheckWalk(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b, const std::vector<CItemPair> &pairs)
{
    int32_t nextA = 0, nextB = 0, equal = 0;
    for (const CItemPair &pair : pairs) {
        EXPECT_TRUE(pair.oldIndex >= 0 || pair.newIndex >= 0);
        if (pair.oldIndex >= 0) {
            EXPECT_EQ(pair.oldIndex, nextA++);
        }
        if (pair.newIndex >= 0) {
            EXPECT_EQ(pair.newIndex, nextB++);
        }
        if (pair.oldIndex >= 0 && pair.newIndex >= 0 && a[size_t(pair.oldIndex)] == b[size_t(pair.newIndex)])
            ++equal;
    }
    EXPECT_EQ(nextA, int32_t(a.size()));
    EXPECT_EQ(nextB, int32_t(b.size()));
    return equal;
}

TEST(ArrayAlign, FindsALongestCommonRunOnRandomArrays)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::uniform_int_distribution<int> length(0, 24), symbol(0, round % 2 ? 3 : 12);
        std::vector<uint64_t> a(size_t(length(rng))), b;
        for (uint64_t &x : a)
            x = uint64_t(symbol(rng));
        // b: a edited, so the two share most of their items.
        for (const uint64_t x : a) {
            const int roll = symbol(rng);
            if (roll == 0)
                continue;
            if (roll == 1)
                b.push_back(uint64_t(symbol(rng)));
            b.push_back(roll == 2 ? uint64_t(symbol(rng)) : x);
        }
        SCOPED_TRACE(round);
        const std::vector<CItemPair> pairs = AlignItems(a, b);
        EXPECT_EQ(CheckWalk(a, b, pairs), LongestCommon(a, b));
    }
}

TEST(ArrayAlign, PairsAGapsRemovedAndInsertedItemsAsChanges)
{
    const std::vector<CItemPair> pairs = AlignItems({1, 2, 3, 4}, {1, 20, 30, 31, 4});
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[1].oldIndex, 1);
    EXPECT_EQ(pairs[1].newIndex, 1);
    EXPECT_EQ(pairs[2].oldIndex, 2);
    EXPECT_EQ(pairs[2].newIndex, 2);
    EXPECT_EQ(pairs[3].oldIndex, -1);
    EXPECT_EQ(pairs[3].newIndex, 3);
}

TEST(ArrayAlign, PairsByPositionBeyondTheBound)
{
    // Two arrays with nothing in common between a shared head and tail:
    // the script would need 2 * 300 edits.
    std::vector<uint64_t> a{9}, b{9};
    for (uint64_t i = 0; i < 300; ++i) {
        a.push_back(1000 + i);
        b.push_back(5000 + i);
    }
    b.push_back(77);
    a.push_back(8), b.push_back(8);
    const std::vector<CItemPair> bounded = AlignItems(a, b, 100);
    CheckWalk(a, b, bounded);
    ASSERT_EQ(bounded.size(), b.size());
    for (size_t i = 0; i + 2 < bounded.size(); ++i) {
        EXPECT_EQ(bounded[i].oldIndex, int32_t(i));
        EXPECT_EQ(bounded[i].newIndex, int32_t(i));
    }
    EXPECT_EQ(bounded[301].oldIndex, -1);
    EXPECT_EQ(bounded.back().oldIndex, 301);
    // Within the bound the same arrays align as well as they can.
    EXPECT_EQ(CheckWalk(a, b, AlignItems(a, b)), 2);
}

}  // namespace
