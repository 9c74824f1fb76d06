// Interoperation with independent peers run as processes: python3's plistlib
// and libplist's plistutil. What we write, they read as the same values; what
// they write, we read as the same values.
#include <gtest/gtest.h>

#include <sstream>

#include "support.h"

using namespace kstest;

namespace {

const std::string kPeer = std::string(KESTRUNE_FIXTURES) + "/../plistlib_peer.py";

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// plistlib's view of each file, one line per file.
std::vector<std::string> canon(const std::vector<std::string> &files, bool asXml)
{
    std::vector<std::string> argv = {KESTRUNE_PYTHON, kPeer, "canon"};
    if (asXml)
        argv.push_back("--as-xml");
    argv.insert(argv.end(), files.begin(), files.end());
    std::string out;
    EXPECT_EQ(run(argv, &out), 0) << "plistlib could not read the files";
    return lines(out);
}

TEST(Plistlib, ReadsOurXmlAndBinaryAsTheValuesItReadsFromTheOriginals)
{
    TempDir dir;
    std::vector<std::string> originals, ourXml, ourBinary;
    int n = 0;
    for (const std::string &f : fixtureFiles()) {
        Parsed p = readFile(f);
        ASSERT_TRUE(p.list) << f << ": " << p.error;
        const std::string x = dir.file(std::to_string(n) + ".xml"), b = dir.file(std::to_string(n) + ".bin");
        ASSERT_GT(writeFile(p.list.get(), x, KS_FORMAT_XML), 0);
        ASSERT_GT(writeFile(p.list.get(), b, KS_FORMAT_BINARY), 0);
        originals.push_back(f);
        ourXml.push_back(x);
        ourBinary.push_back(b);
        ++n;
    }
    // plistlib keeps a UID only in binary files and whole seconds in XML, so
    // the XML comparison uses that view of the values.
    std::vector<std::string> expectedXml = canon(originals, true), gotXml = canon(ourXml, true);
    std::vector<std::string> gotBinaryAsXml = canon(ourBinary, true);
    ASSERT_EQ(expectedXml.size(), originals.size());
    size_t compared = 0;
    for (size_t k = 0; k < originals.size(); ++k) {
        EXPECT_EQ(gotXml[k].find("unreadable"), std::string::npos) << "plistlib cannot read our XML of " << originals[k];
        EXPECT_EQ(gotBinaryAsXml[k].find("unreadable"), std::string::npos)
            << "plistlib cannot read our binary of " << originals[k];
        // plistlib is stricter than the format about some originals (entity
        // declarations); for those only our outputs are checked.
        if (expectedXml[k].find("unreadable") != std::string::npos) {
            EXPECT_EQ(gotBinaryAsXml[k], gotXml[k]) << originals[k];
            continue;
        }
        ++compared;
        EXPECT_EQ(gotXml[k], expectedXml[k]) << originals[k];
        EXPECT_EQ(gotBinaryAsXml[k], expectedXml[k]) << originals[k];
    }
    EXPECT_GE(compared, 5u);
    // Binary originals were written by plistlib: ours must read back exactly,
    // UIDs and fractions of seconds included.
    std::vector<std::string> binaryOriginals, ours;
    for (size_t k = 0; k < originals.size(); ++k)
        if (originals[k].find(".bplist") != std::string::npos) {
            binaryOriginals.push_back(originals[k]);
            ours.push_back(ourBinary[k]);
        }
    ASSERT_FALSE(binaryOriginals.empty());
    EXPECT_EQ(canon(ours, false), canon(binaryOriginals, false));
}

TEST(Plistlib, OurXmlTextIsTheTextPlistlibWrites)
{
    TempDir dir;
    // The standard fixture holds no value whose spelling the two writers
    // choose differently (plistlib spells reals its own way).
    const std::string f = fixturePath("standard.plist");
    ASSERT_EQ(run({KESTRUNE_PYTHON, kPeer, "xml", f, dir.file("peer.xml")}), 0);
    Parsed p = readFile(f);
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(xmlOf(p.list.get()), slurp(dir.file("peer.xml")));
}

TEST(Plistlib, WhatItWritesWeReadAsTheSameValues)
{
    TempDir dir;
    const int count = 60;
    ASSERT_EQ(run({KESTRUNE_PYTHON, kPeer, "generate", "7", std::to_string(count), dir.path()}), 0);
    std::vector<std::string> peerFiles, ourFiles;
    for (int n = 0; n < count; ++n) {
        for (const char *ext : {".xml", ".bin"}) {
            const std::string in = dir.file(std::to_string(n) + ext);
            Parsed p = readFile(in);
            ASSERT_TRUE(p.list) << in << ": " << p.error;
            EXPECT_EQ(p.format, std::string(ext) == ".xml" ? KS_FORMAT_XML : KS_FORMAT_BINARY);
            const std::string out = dir.file("ours-" + std::to_string(n) + ext);
            // Written back in the form it came in, as the program saves.
            ASSERT_GT(writeFile(p.list.get(), out, p.format), 0);
            peerFiles.push_back(in);
            ourFiles.push_back(out);
        }
    }
    EXPECT_EQ(canon(ourFiles, false), canon(peerFiles, false));
}

// plistutil rounds fractions of seconds when it writes XML, so our binary
// goes through its binary writer, which keeps dates exactly.
TEST(Plistutil, ReadsOurBinaryAndWeReadItsBinary)
{
    TempDir dir;
    for (const std::string &f : fixtureFiles()) {
        Parsed p = readFile(f);
        ASSERT_TRUE(p.list) << f << ": " << p.error;
        const std::string ours = dir.file("ours.bin"), theirs = dir.file("theirs.bin");
        ASSERT_GT(writeFile(p.list.get(), ours, KS_FORMAT_BINARY), 0);
        ASSERT_EQ(run({KESTRUNE_PLISTUTIL, "-i", ours, "-o", theirs, "-f", "bin"}), 0) << f;
        Parsed back = readFile(theirs);
        ASSERT_TRUE(back.list) << f << ": " << back.error;
        EXPECT_EQ(xmlOf(back.list.get()), xmlOf(p.list.get())) << f;
    }
}

TEST(Plistutil, ReadsOurXmlAndWeReadItsBinary)
{
    TempDir dir;
    for (const std::string &f : fixtureFiles()) {
        Parsed p = readFile(f);
        ASSERT_TRUE(p.list) << f << ": " << p.error;
        const std::string ours = dir.file("ours.xml"), theirs = dir.file("theirs.bin");
        ASSERT_GT(writeFile(p.list.get(), ours, KS_FORMAT_XML), 0);
        ASSERT_EQ(run({KESTRUNE_PLISTUTIL, "-i", ours, "-o", theirs, "-f", "bin"}), 0) << f;
        Parsed back = readFile(theirs);
        ASSERT_TRUE(back.list) << f << ": " << back.error;
        EXPECT_EQ(back.format, KS_FORMAT_BINARY);
        EXPECT_EQ(xmlOf(back.list.get()), xmlOf(p.list.get())) << f;
    }
}

}  // namespace
