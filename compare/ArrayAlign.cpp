/*
 * Pairs the items of two arrays by their fingerprints alone. AlignItems sets the equal head and
 * tail aside and has EditScript search what lies between; the pairs come out as head, middle,
 * tail. However the middle was paired, every old and every new index appears once and in rising
 * order.
 */
#include "ArrayAlign.h"

#include <algorithm>
#include <optional>

namespace {

enum class Op : uint8_t { Match, Remove, Insert };

// Myers' greedy forward search over a[0..n) and b[0..m), then the trace
// back; nothing when the script is longer than maxEdits.
std::optional<std::vector<Op>> EditScript(const uint64_t *a, int32_t n, const uint64_t *b, int32_t m,
                                          int32_t maxEdits)
{
    const int32_t limit = std::min<int64_t>(int64_t(n) + m, maxEdits);
    // Diagonals k = x - y run from -limit to limit and a step reads k - 1 and k + 1, hence a spare
    // slot at each end. The zero in slot k = 1 starts the search at x = 0.
    std::vector<int32_t> v(size_t(2 * limit + 3), 0);
    const int32_t offset = limit + 1;
    // trace holds, for each d, the furthest x on diagonals -d, -d+2 .. d.
    std::vector<int32_t> trace;
    int32_t found = -1;
    for (int32_t d = 0; d <= limit && found < 0; ++d) {
        for (int32_t k = -d; k <= d; k += 2) {
            // Diagonal k is reached by an insertion from k + 1, which keeps x, or by a removal
            // from k - 1, which adds one to it; a tie goes to the removal. The trace back must
            // make the same choice, or it leaves the path that was found.
            int32_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                     : v[offset + k - 1] + 1;
            int32_t y = x - k;
            while (x < n && y < m && a[x] == b[y])
                ++x, ++y;
            v[offset + k] = x;
            trace.push_back(x);
            if (x >= n && y >= m)
                found = d;
        }
    }
    if (found < 0)
        return std::nullopt;

    std::vector<Op> ops;
    int32_t x = n, y = m;
    for (int32_t d = found; d > 0; --d) {
        const size_t row = size_t(d - 1) * size_t(d) / 2;  // start of d-1's row
        // A row holds every second diagonal: for d = 3 the row starts at 3, and k = -2, 0, 2 are
        // its slots 0, 1, 2.
        const auto at = [&](int32_t k) { return trace[row + size_t((k + d - 1) / 2)]; };
        const int32_t k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int32_t prevK = down ? k + 1 : k - 1;
        const int32_t prevX = at(prevK);
        const int32_t prevY = prevX - prevK;
        const int32_t midX = down ? prevX : prevX + 1;
        while (x > midX)
            ops.push_back(Op::Match), --x, --y;
        ops.push_back(down ? Op::Insert : Op::Remove);
        x = prevX, y = prevY;
    }
    while (x > 0)
        ops.push_back(Op::Match), --x, --y;
    std::reverse(ops.begin(), ops.end());
    return ops;
}

}  // namespace

std::vector<CItemPair> AlignItems(const std::vector<uint64_t> &oldItems, const std::vector<uint64_t> &newItems,
                                  int32_t maxEdits)
{
    const int32_t n = int32_t(oldItems.size()), m = int32_t(newItems.size());
    std::vector<CItemPair> pairs;
    pairs.reserve(size_t(std::max(n, m)));
    int32_t head = 0;
    while (head < n && head < m && oldItems[size_t(head)] == newItems[size_t(head)])
        ++head;
    int32_t tail = 0;
    // The tail may not reach into the head, or an item would be paired twice: {A, A} against {A}
    // gives head 1, tail 0 and item 1 removed.
    while (tail < n - head && tail < m - head && oldItems[size_t(n - 1 - tail)] == newItems[size_t(m - 1 - tail)])
        ++tail;
    for (int32_t i = 0; i < head; ++i)
        pairs.push_back({i, i});

    const int32_t midN = n - head - tail, midM = m - head - tail;
    const std::optional<std::vector<Op>> script =
        EditScript(oldItems.data() + head, midN, newItems.data() + head, midM, maxEdits);
    if (!script) {
        for (int32_t i = 0; i < std::max(midN, midM); ++i)
            pairs.push_back({i < midN ? head + i : -1, i < midM ? head + i : -1});
    } else {
        int32_t x = head, y = head;
        std::vector<int32_t> removed, inserted;
        // Runs before each match and once after the script, so that only edits of the same gap are
        // paired. For {A, B, C} against {A, X, C} the middle's script is Remove, Insert, which
        // becomes the single pair {1, 1}.
        const auto flush = [&] {
            const size_t both = std::min(removed.size(), inserted.size());
            for (size_t i = 0; i < both; ++i)
                pairs.push_back({removed[i], inserted[i]});
            for (size_t i = both; i < removed.size(); ++i)
                pairs.push_back({removed[i], -1});
            for (size_t i = both; i < inserted.size(); ++i)
                pairs.push_back({-1, inserted[i]});
            removed.clear();
            inserted.clear();
        };
        for (const Op op : *script) {
            if (op == Op::Match) {
                flush();
                pairs.push_back({x++, y++});
            } else if (op == Op::Remove) {
                removed.push_back(x++);
            } else {
                inserted.push_back(y++);
            }
        }
        flush();
    }
    for (int32_t i = 0; i < tail; ++i)
        pairs.push_back({n - tail + i, m - tail + i});
    return pairs;
}
