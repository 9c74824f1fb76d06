/*
 * Walks two node trees together and collects what differs. CompareLists starts a CComparer at the
 * roots; Compare decides by type and hands dictionaries and arrays to methods that pair up the
 * children and call Compare again, so the recursion is as deep as the nesting. Dictionary entries
 * are paired by key, array items by AlignItems over their hashes. The whole walk shares one path
 * string: a level appends its step, reports or recurses, then cuts the path back.
 */
#include "ListCompare.h"

#include "ArrayAlign.h"
#include "NodeHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The view points at the memory the API returned and copies nothing, so it is good only as long as
// that memory is. A null key becomes an empty view.
std::string_view KeyAt(const CWalkApi &api, KsNodeRef dict, int32_t index)
{
    int32_t length = 0;
    const char *key = api.NodeGetKey(dict, index, &length);
    return key ? std::string_view(key, size_t(length)) : std::string_view();
}

bool SameScalar(const CWalkApi &api, int32_t type, KsNodeRef a, KsNodeRef b)
{
    switch (type) {
    case KS_TYPE_STRING:
    case KS_TYPE_DATA: {
        int32_t na = 0, nb = 0;
        const uint8_t *pa = api.NodeGetBytes(a, &na);
        const uint8_t *pb = api.NodeGetBytes(b, &nb);
        // An empty value is settled by its length, so memcmp is not handed the pointer of a value
        // without bytes.
        return na == nb && (na == 0 || std::memcmp(pa, pb, size_t(na)) == 0);
    }
    case KS_TYPE_INTEGER:
    case KS_TYPE_UID: {
        // The flags matter only for a negative value: -1 and 18446744073709551615 share their bits
        // and differ, while 5 equals 5 whatever the flags say.
        int64_t va = 0, vb = 0;
        KsBoolean ua = 0, ub = 0;
        api.NodeGetInteger(a, &va, &ua);
        api.NodeGetInteger(b, &vb, &ub);
        // The same bits are another number when one reads them unsigned.
        return va == vb && (va >= 0 || ua == ub);
    }
    case KS_TYPE_REAL:
    case KS_TYPE_DATE: {
        double va = 0, vb = 0;
        api.NodeGetDouble(a, &va);
        api.NodeGetDouble(b, &vb);
        // NaN is unequal to itself, so without the second test a list holding one would differ
        // from its own copy.
        return va == vb || (std::isnan(va) && std::isnan(vb));
    }
    case KS_TYPE_BOOLEAN:
        return api.NodeGetBoolean(a) == api.NodeGetBoolean(b);
    // No value is read for other types: two such nodes are equal once their types match.
    default:
        return true;
    }
}

class CComparer {
public:
    CComparer(const CWalkApi &api, CListComparison &out) : m_api(api), m_out(out) {}

    // Two containers of the same type are not reported themselves, only what differs inside them.
    // The parents and indices are not used for comparing; they just go into the report.
    void Compare(KsNodeRef a, KsNodeRef b, KsNodeRef parentA, int32_t indexA, KsNodeRef parentB, int32_t indexB)
    {
        const int32_t type = m_api.NodeGetType(a);
        if (type != m_api.NodeGetType(b)) {
            Report(CDiffKind::TypeChanged, a, b, parentA, indexA, parentB, indexB);
        } else if (type == KS_TYPE_DICTIONARY) {
            CompareDicts(a, b);
        } else if (type == KS_TYPE_ARRAY) {
            CompareArrays(a, b);
        } else if (!SameScalar(m_api, type, a, b)) {
            Report(CDiffKind::Changed, a, b, parentA, indexA, parentB, indexB);
        }
    }

private:
    // Keeps the counts in step with the list, so differences should be added through here. Only
    // the root has an empty path, and it is written as "/".
    void Report(CDiffKind kind, KsNodeRef a, KsNodeRef b, KsNodeRef parentA, int32_t indexA, KsNodeRef parentB,
                int32_t indexB)
    {
        CDifference difference{kind, m_path.empty() ? std::string("/") : m_path, a, b,
                               parentA, indexA, parentB, indexB};
        m_out.differences.push_back(std::move(difference));
        ++m_out.counts[size_t(kind)];
    }

    // Finds each key's partner first and reports afterwards: removed and changed entries in a's
    // order, then added ones in b's. A different key order alone is therefore no difference.
    void CompareDicts(KsNodeRef a, KsNodeRef b)
    {
        const int32_t na = m_api.NodeGetCount(a), nb = m_api.NodeGetCount(b);
        // Most dictionaries that meet have their keys in the same order:
        // the index in b of each key of a, found by walking along first.
        std::vector<int32_t> inB(size_t(na), -1);
        std::vector<char> matchedB(size_t(nb), 0);
        int32_t same = 0;
        while (same < na && same < nb && KeyAt(m_api, a, same) == KeyAt(m_api, b, same)) {
            inB[size_t(same)] = same;
            matchedB[size_t(same)] = 1;
            ++same;
        }
        // If the common run used up either side, what is left of the other has no partner and
        // needs no sorting.
        if (same < na && same < nb) {
            std::vector<std::pair<std::string_view, int32_t>> keysB;
            keysB.reserve(size_t(nb - same));
            for (int32_t j = same; j < nb; ++j)
                keysB.emplace_back(KeyAt(m_api, b, j), j);
            // The sort must be stable so that equal keys stay in b's order. With keys x, y, x in a
            // and y, x, x in b, the first x of a meets index 1 and the second index 2.
            std::stable_sort(keysB.begin(), keysB.end(),
                             [](const auto &x, const auto &y) { return x.first < y.first; });
            for (int32_t i = same; i < na; ++i) {
                const std::string_view key = KeyAt(m_api, a, i);
                auto it = std::lower_bound(keysB.begin(), keysB.end(), key,
                                           [](const auto &x, std::string_view k) { return x.first < k; });
                // A key given twice meets its counterparts in turn.
                while (it != keysB.end() && it->first == key && matchedB[size_t(it->second)])
                    ++it;
                if (it != keysB.end() && it->first == key) {
                    inB[size_t(i)] = it->second;
                    matchedB[size_t(it->second)] = 1;
                }
            }
        }
        const size_t depth = m_path.size();
        for (int32_t i = 0; i < na; ++i) {
            AppendPathKey(a, i);
            const int32_t j = inB[size_t(i)];
            if (j < 0)
                Report(CDiffKind::Removed, m_api.NodeGetChild(a, i), nullptr, a, i, nullptr, -1);
            else
                Compare(m_api.NodeGetChild(a, i), m_api.NodeGetChild(b, j), a, i, b, j);
            m_path.resize(depth);
        }
        for (int32_t j = 0; j < nb; ++j) {
            if (matchedB[size_t(j)])
                continue;
            AppendPathKey(b, j);
            // An entry only b has is given a's count as its place in a, one past the last entry.
            Report(CDiffKind::Added, nullptr, m_api.NodeGetChild(b, j), a, na, b, j);
            m_path.resize(depth);
        }
    }

    // The hashes only decide which items meet. Every pair still goes through Compare, so two
    // different items with the same hash are reported all the same.
    void CompareArrays(KsNodeRef a, KsNodeRef b)
    {
        const int32_t na = m_api.NodeGetCount(a), nb = m_api.NodeGetCount(b);
        std::vector<uint64_t> ha(static_cast<size_t>(na)), hb(static_cast<size_t>(nb));
        for (int32_t i = 0; i < na; ++i)
            ha[size_t(i)] = NodeHash(m_api, m_api.NodeGetChild(a, i));
        for (int32_t j = 0; j < nb; ++j)
            hb[size_t(j)] = NodeHash(m_api, m_api.NodeGetChild(b, j));
        const std::vector<CItemPair> pairs = AlignItems(ha, hb);
        ha = {};
        hb = {};
        const size_t depth = m_path.size();
        int32_t nextA = 0;  // where an item only b has would go in a
        for (const CItemPair &pair : pairs) {
            if (pair.oldIndex >= 0)
                nextA = pair.oldIndex + 1;
            m_path += '/';
            // An added item is numbered by its place in b, any other by its place in a. For [1, 2,
            // 3] against [1, 9, 2, 3] the 9 is reported at /1 with nextA = 1, before a's item 1.
            m_path += std::to_string(pair.oldIndex >= 0 ? pair.oldIndex : pair.newIndex);
            if (pair.newIndex < 0)
                Report(CDiffKind::Removed, m_api.NodeGetChild(a, pair.oldIndex), nullptr, a, pair.oldIndex, nullptr,
                       -1);
            else if (pair.oldIndex < 0)
                Report(CDiffKind::Added, nullptr, m_api.NodeGetChild(b, pair.newIndex), a, nextA, b,
                       pair.newIndex);
            else
                Compare(m_api.NodeGetChild(a, pair.oldIndex), m_api.NodeGetChild(b, pair.newIndex), a,
                        pair.oldIndex, b, pair.newIndex);
            m_path.resize(depth);
        }
    }

    void AppendPathKey(KsNodeRef dict, int32_t index)
    {
        int32_t length = 0;
        const char *key = m_api.NodeGetKey(dict, index, &length);
        ::AppendPathKey(key, length, m_path);
    }

    const CWalkApi &m_api;
    CListComparison &m_out;
    std::string m_path;
};

}  // namespace

// Escapes the two characters that have a meaning in a path, as JSON Pointer does, so a slash in a
// key is not taken for a separator: the key a/b~c adds /a~1b~0c. An empty key adds the slash
// alone.
void AppendPathKey(const char *key, int32_t length, std::string &path)
{
    path += '/';
    for (int32_t i = 0; i < length; ++i) {
        if (key[i] == '~')
            path += "~0";
        else if (key[i] == '/')
            path += "~1";
        else
            path += key[i];
    }
}

CListComparison CompareLists(const CWalkApi &api, KsNodeRef oldRoot, KsNodeRef newRoot)
{
    CListComparison result;
    // The roots have no parent, which null and -1 stand for in a difference reported at the root.
    CComparer(api, result).Compare(oldRoot, newRoot, nullptr, -1, nullptr, -1);
    return result;
}

// Equal means what CompareLists means by it. The walk does not stop at the first difference, so
// unequal values cost a full comparison.
bool SameValue(const CWalkApi &api, KsNodeRef a, KsNodeRef b)
{
    return CompareLists(api, a, b).differences.empty();
}
