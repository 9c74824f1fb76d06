// The comparison of two lists against python3's plistlib: each pair of the
// peer's table, written in the forms it names, is read by the runtime and
// compared, and its lines must be those the peer worked out from plistlib's
// values, in the same order.
#include <gtest/gtest.h>

#include "DiffLine.h"
#include "LinkedWalk.h"
#include "ListCompare.h"
#include "support.h"

#include <sstream>

using namespace kstest;

namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ListCompare, EveryPairDiffersAsPlistlibValuesDo)
{
    TempDir dir;
    std::string names;
    ASSERT_EQ(run({"python3", COMPARE_PEER, "cases", dir.path()}, &names), 0);
    const CWalkApi api = LinkedWalk();
    int cases = 0;
    for (const std::string &name : Lines(names)) {
        SCOPED_TRACE(name);
        const Parsed a = readFile(dir.file(name + ".a.plist"));
        const Parsed b = readFile(dir.file(name + ".b.plist"));
        ASSERT_TRUE(a.list && b.list) << a.error << b.error;
        const CListComparison comparison =
            CompareLists(api, KsPropertyListGetRoot(a.list.get()), KsPropertyListGetRoot(b.list.get()));
        std::vector<std::string> got;
        for (const CDifference &difference : comparison.differences)
            got.push_back(DifferenceLine(api, difference));
        EXPECT_EQ(got, Lines(slurp(dir.file(name + ".expected"))));
        int64_t counted = 0;
        for (const int64_t count : comparison.counts)
            counted += count;
        EXPECT_EQ(counted, int64_t(comparison.differences.size()));
        ++cases;
    }
    EXPECT_GT(cases, 10);
}

// The places a difference gives the window: where each value stands, and
// where an item only the other list has would go.
TEST(ListCompare, DifferencesNameTheirContainersAndPlaces)
{
    const Parsed a = parseXml(document("<dict>\n\t<key>k</key>\n\t<array>\n\t\t<string>x</string>\n"
                                       "\t\t<string>y</string>\n\t</array>\n\t<key>gone</key>\n\t<true/>\n</dict>\n"));
    const Parsed b = parseXml(document("<dict>\n\t<key>k</key>\n\t<array>\n\t\t<string>x</string>\n"
                                       "\t\t<string>new</string>\n\t\t<string>y</string>\n\t</array>\n"
                                       "\t<key>added</key>\n\t<integer>1</integer>\n</dict>\n"));
    ASSERT_TRUE(a.list && b.list);
    const CWalkApi api = LinkedWalk();
    KsNodeRef rootA = KsPropertyListGetRoot(a.list.get()), rootB = KsPropertyListGetRoot(b.list.get());
    const CListComparison comparison = CompareLists(api, rootA, rootB);
    ASSERT_EQ(comparison.differences.size(), 3u);
    const CDifference &inserted = comparison.differences[0];
    EXPECT_EQ(inserted.kind, CDiffKind::Added);
    EXPECT_EQ(inserted.path, "/k/1");
    EXPECT_EQ(inserted.oldParent, KsNodeGetChild(rootA, 0));
    EXPECT_EQ(inserted.oldIndex, 1);  // before "y"
    EXPECT_EQ(inserted.newNode, KsNodeGetChild(KsNodeGetChild(rootB, 0), 1));
    const CDifference &removed = comparison.differences[1];
    EXPECT_EQ(removed.kind, CDiffKind::Removed);
    EXPECT_EQ(removed.oldNode, KsNodeGetChild(rootA, 1));
    EXPECT_EQ(removed.oldParent, rootA);
    EXPECT_EQ(removed.oldIndex, 1);
    const CDifference &added = comparison.differences[2];
    EXPECT_EQ(added.kind, CDiffKind::Added);
    EXPECT_EQ(added.oldParent, rootA);
    EXPECT_EQ(added.oldIndex, 2);  // at the end
    EXPECT_EQ(comparison.counts[size_t(CDiffKind::Added)], 2);
    EXPECT_EQ(comparison.counts[size_t(CDiffKind::Removed)], 1);
}

}  // namespace
