#pragma once
// Lining up the items of two arrays, so that an item inserted or removed is
// reported as such instead of shifting every item after it into a change.
//
// The alignment is Myers' shortest edit script over the items' fingerprints
// (NodeHash.h), after the common head and tail are set aside: it costs
// O((N + M) * D) time for D inserted and removed items and keeps D * D / 2
// offsets to trace the script back. D is bounded by kMaxArrayEdits; beyond
// it (two arrays that have little in common) the items are paired by
// position, which costs O(N + M) and is what such arrays deserve.
//
// Within one gap of the script, removed and inserted items are paired in
// order, first with first, and the surplus stays removed or inserted: an
// item whose value changed is one removal and one insertion to the script,
// and the user wants to see it as one item that changed.
#include <cstdint>
#include <vector>

constexpr int32_t kMaxArrayEdits = 4096;

// One step through both arrays: an item of each (to compare), or an item
// of one alone (-1 for the other).
struct CItemPair {
    int32_t oldIndex;
    int32_t newIndex;
};

// The pairs in order of both arrays. maxEdits bounds the script's length.
std::vector<CItemPair> AlignItems(const std::vector<uint64_t> &oldItems, const std::vector<uint64_t> &newItems,
                                  int32_t maxEdits = kMaxArrayEdits);
