// The round-trip promise, over generated lists and every fixture: a list's
// XML text reads back to a list with the same XML text, and its binary form
// reads back to the same list and the same bytes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>

#include "support.h"

using namespace kstest;

namespace {

// Three trips start from the list: through XML, through the binary form, and through XML and then
// binary. All must end in the same XML text, but bytes are compared only for the second. An ASSERT
// here leaves only this function, so a caller that wants to stop has to check HasFailure itself.
void expectRoundTrip(KsPropertyListRef list, const std::string &what)
{
    const std::string xml = xmlOf(list);
    Parsed again = parseXml(xml);
    ASSERT_TRUE(again.list) << what << ": " << again.error;
    EXPECT_EQ(xmlOf(again.list.get()), xml) << what;

    const std::string binary = binaryOf(list);
    Parsed fromBinary = readBytes(binary);
    ASSERT_TRUE(fromBinary.list) << what << ": " << fromBinary.error;
    EXPECT_EQ(fromBinary.format, KS_FORMAT_BINARY);
    EXPECT_EQ(xmlOf(fromBinary.list.get()), xml) << what;
    EXPECT_EQ(binaryOf(fromBinary.list.get()), binary) << what;

    // The XML text's own binary form reads back to the same text too.
    Parsed viaBoth = readBytes(binaryOf(again.list.get()));
    ASSERT_TRUE(viaBoth.list) << what << ": " << viaBoth.error;
    EXPECT_EQ(xmlOf(viaBoth.list.get()), xml) << what;
}

// Writes random lists as XML text, in the varied spellings a reader meets.
class Generator {
public:
    // All choices draw on this one engine and each draw advances it, so adding or removing a draw
    // changes the rest of the text for a given seed.
    explicit Generator(uint64_t seed) : rng_(seed) {}

    std::string document()
    {
        std::string s = pick(2) ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
        s += "<plist version=\"1.0\">";
        value(s, 0);
        return s + "</plist>\n";
    }

private:
    uint64_t next() { return rng_(); }
    // True once in n draws on average; n must not be 0.
    bool pick(unsigned n) { return next() % n == 0; }
    void space(std::string &s)
    {
        static const char *const spaces[] = {"", "\n", "\t", " \r\n  ", "<!-- note -->"};
        s += spaces[next() % 5];
    }

    // The ranges keep each reference a valid character. Case 2 goes from 80 to D77F in hex, below
    // the surrogates at D800, and case 3 from 10000 to 10FFFE, within the Unicode limit of 10FFFF.
    // Case 1 takes in the control characters from 0 to 31, NUL included.
    void text(std::string &s)
    {
        size_t n = next() % 12;
        for (size_t k = 0; k < n; ++k) {
            switch (next() % 10) {
            case 0: s += "&amp;"; break;
            case 1: s += "&#" + std::to_string(next() % 0x20) + ";"; break;  // control characters
            case 2: s += "&#x" + hex(0x80 + next() % 0xD700) + ";"; break;
            case 3: s += "&#x" + hex(0x10000 + next() % 0xFFFFF) + ";"; break;
            case 4: s += "<![CDATA[<&>]]>"; break;
            case 5: s += "é"; break;
            case 6: s += "&lt;&gt;&quot;&apos;"; break;
            default: s += char('a' + next() % 26);
            }
        }
    }

    static std::string hex(uint64_t v)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%" PRIX64, v);
        return b;
    }

    void value(std::string &s, int depth)
    {
        space(s);
        // Kinds 8 to 10 hold further values and are drawn only at depths 0 to 5. At depth 6 only
        // the eight kinds that do not recurse are left, which ends the recursion.
        unsigned kind = unsigned(next() % (depth < 6 ? 11 : 8));
        switch (kind) {
        case 0:
            s += "<string>";
            text(s);
            s += "</string>";
            break;
        case 1: {
            // The same 64 bits are written as signed, unsigned or hex, so values above the signed
            // range occur too. The last form covers -500 to 499; its cast comes before the
            // subtraction because unsigned arithmetic would wrap below zero.
            uint64_t v = next();
            switch (next() % 4) {
            case 0: s += "<integer>" + std::to_string(int64_t(v)) + "</integer>"; break;
            case 1: s += "<integer>" + std::to_string(v) + "</integer>"; break;
            case 2: s += "<integer>0x" + hex(v) + "</integer>"; break;
            default: s += "<integer>" + std::to_string(int64_t(v % 1000) - 500) + "</integer>"; break;
            }
            break;
        }
        case 2: {
            double d;
            // Random bits reach tiny and huge numbers, and can form infinity or NaN. Seventeen
            // significant digits identify any finite double exactly. The other branch writes plain
            // values from -1000.000 to 999.999.
            uint64_t bits = next();
            std::memcpy(&d, &bits, 8);
            char b[64];
            if (pick(3))
                std::snprintf(b, sizeof b, "%.3f", double(int64_t(next() % 2000000) - 1000000) / 1000);
            else
                std::snprintf(b, sizeof b, "%.17g", d);
            s += std::string("<real>") + b + "</real>";
            break;
        }
        case 3:
            s += pick(2) ? "<true/>" : "<false/>";
            break;
        case 4: {
            // Now and then a date at an end of the range, with a fraction
            // that may round it out of the range.
            static const char *const edges[] = {"9999-12-31T23:59:59.99999999Z", "9999-12-31T23:59:59.9Z",
                                                "0001-01-01T00:00:00.999999Z", "9999-12-31T23:59:59Z"};
            if (pick(4)) {
                s += std::string("<date>") + edges[next() % 4] + "</date>";
                break;
            }
            char b[64];
            // Days stop at 28, so that the day drawn exists in each month, February included.
            std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d%sZ", int(1 + next() % 9999),
                          int(1 + next() % 12), int(1 + next() % 28), int(next() % 24), int(next() % 60),
                          int(next() % 60), pick(2) ? ".5" : "");
            s += std::string("<date>") + b + "</date>";
            break;
        }
        case 5: {
            static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            // Whole groups of four characters decode to three bytes each, so no padding is needed.
            // The 39 groups possible make 117 bytes, and none at all makes empty data.
            size_t groups = next() % 40;
            s += "<data>";
            for (size_t k = 0; k < groups; ++k) {
                for (int c = 0; c < 4; ++c)
                    s += alphabet[next() % 64];
                if (pick(10))
                    s += "\n\t";
            }
            s += "</data>";
            break;
        }
        case 6:
            s += "<dict><key>CF$UID</key><integer>" + std::to_string(next() % 100000) + "</integer></dict>";
            break;
        case 7:
            s += pick(2) ? "<array/>" : "<dict/>";
            break;
        case 8:
        case 9: {
            s += "<array>";
            size_t n = next() % 6;
            for (size_t k = 0; k < n; ++k)
                value(s, depth + 1);
            space(s);
            s += "</array>";
            break;
        }
        default: {
            s += "<dict>";
            size_t n = next() % 6;
            for (size_t k = 0; k < n; ++k) {
                space(s);
                // The index keeps keys unique within the dictionary.
                s += "<key>" + std::to_string(k);
                text(s);
                s += "</key>";
                value(s, depth + 1);
            }
            space(s);
            s += "</dict>";
        }
        }
    }

    std::mt19937_64 rng_;
};

TEST(RoundTrip, HoldsForGeneratedLists)
{
    // Every list the reader accepts makes the trip: none is read that a
    // writer then refuses. Only a date rounded past the range is refused.
    int refused = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        Generator g(seed);
        const std::string text = g.document();
        Parsed p = parseXml(text);
        // Only this one date may be refused, and the error has to quote it; any other error fails
        // the test and shows the seed and the text.
        if (!p.list && p.error.find("date out of range \"9999-12-31T23:59:59.99999999Z\"") != std::string::npos) {
            ++refused;
            continue;
        }
        ASSERT_TRUE(p.list) << "seed " << seed << ": " << p.error << "\n" << text;
        expectRoundTrip(p.list.get(), "seed " + std::to_string(seed));
        // Stops at the first bad seed, as a fatal failure inside expectRoundTrip does not end this
        // loop.
        if (HasFailure())
            break;
    }
    EXPECT_GT(refused, 0) << "the generator makes dates that round out of the range";
    EXPECT_LT(refused, 200) << "and far more lists that read";
}

TEST(RoundTrip, HoldsForEveryFixture)
{
    std::vector<std::string> files = fixtureFiles();
    // Without this, a nearly empty fixture folder would pass with hardly a trip made.
    ASSERT_GE(files.size(), 6u);
    for (const std::string &f : files) {
        if (f.size() > 3 && f.substr(f.size() - 3) == ".py")
            continue;
        Parsed p = readFile(f);
        ASSERT_TRUE(p.list) << f << ": " << p.error;
        // The path decides the expected format: .bplist anywhere in it means binary and anything
        // else means XML, so a fixture in the old-style form would fail here.
        EXPECT_EQ(p.format, f.find(".bplist") != std::string::npos ? KS_FORMAT_BINARY : KS_FORMAT_XML) << f;
        expectRoundTrip(p.list.get(), f);
    }
}

}  // namespace
