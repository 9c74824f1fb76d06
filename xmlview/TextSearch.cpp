/*
 * Finds one fixed text in a span of UTF-8 bytes, from either end, with or without regard to case.
 * The constructor settles the mode: exact, where memmem looks for the text's own bytes, or folded,
 * where the case variants of its characters give length bounds and a sieve of first and second
 * bytes. In folded mode First and Last take positions from NextCandidate and PrevCandidate,
 * MatchAt decodes and folds the characters there, and the caller's accept decides last. The
 * searches only read the pattern's members; the folding table is shared by all patterns.
 */
#include "TextSearch.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// width is the number of bytes ch was read from and at least 1, so a loop stepping by it moves on
// even over malformed bytes.
struct Decoded {
    char32_t ch;
    unsigned width;
};

constexpr char32_t kReplacement = 0xFFFD;

// One character at p, as the editor reads it: a byte that does not begin a
// well-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short by the end) stands alone.
Decoded DecodeAt(const unsigned char *p, std::size_t avail)
{
    // Read without a check, so avail must be at least 1.
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return {lead, 1};
    unsigned width;
    char32_t ch;
    // C0 and C1 could begin only overlong forms of ASCII, and F5 and above only values past
    // 0x10FFFF; they end in the last branch together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        width = 2;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        width = 3;
        ch = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        width = 4;
        ch = lead & 0x07;
    } else {
        return {kReplacement, 1};
    }
    // Tested before the loop, which would otherwise read past the end of the span.
    if (avail < width)
        return {kReplacement, 1};
    for (unsigned i = 1; i < width; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return {kReplacement, 1};
        // Each continuation byte adds six bits: C3 A4 gives 0x03, then 0x03 << 6 | 0x24 = 0xE4,
        // which is ä.
        ch = (ch << 6) | (p[i] & 0x3F);
    }
    // Some bad sequences pass the bit tests above: E0 80 80 decodes to 0, for instance. Two-byte
    // forms need no such test, since the smallest lead, C2, already yields at least 0x80.
    if ((width == 3 && ch < 0x800) || (width == 4 && (ch < 0x10000 || ch > 0x10FFFF))
        || (ch >= 0xD800 && ch <= 0xDFFF))
        return {kReplacement, 1};
    return {ch, width};
}

// The reverse of DecodeAt for a valid character: 0xE4 becomes 0xC0 | 3 and 0x80 | 0x24, that is C3
// A4. Surrogates and values above 0x10FFFF are not checked for, so callers must not pass them.
std::string Utf8Of(char32_t ch)
{
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

// Maps one character to one character. The table, the constructor and MatchAt all fold through
// here and must go on doing so, or the sieve would drop positions that MatchAt accepts.
char32_t Fold(char32_t ch)
{
    if (ch < 0x80)
        return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch;
    return QChar::toCaseFolded(ch);
}

// Every character that folds to the key, other than the key itself. Built
// once, on the first search that ignores case, from Qt's folding table.
const std::unordered_map<char32_t, std::vector<char32_t>> &FoldedFrom()
{
    // The language makes initialisation of a local static thread-safe, so searches starting
    // together wait for a single build.
    static const auto table = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> map;
        for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
            if (ch >= 0xD800 && ch <= 0xDFFF)
                continue;
            const char32_t folded = Fold(ch);
            if (folded != ch)
                map[folded].push_back(ch);
        }
        return map;
    }();
    return table;
}

// The UTF-8 forms of every character that folds as ch does.
std::vector<std::string> VariantsOf(char32_t ch)
{
    // Folding first makes k and K give the same list: k itself, then what the table holds for it,
    // K and the Kelvin sign. The folded form is added here because the table leaves it out.
    const char32_t folded = Fold(ch);
    std::vector<std::string> variants{Utf8Of(folded)};
    const auto &from = FoldedFrom();
    if (auto it = from.find(folded); it != from.end())
        for (char32_t other : it->second)
            variants.push_back(Utf8Of(other));
    return variants;
}

// Backward search without a reverse memmem: blocks from the end, each
// searched forwards for its last match, growing so that a distant match
// costs few rounds and a near one little reading.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 8 * 1024 * 1024;

constexpr std::size_t kNpos = static_cast<std::size_t>(-1);

#if defined(__SSE2__)
// Sieve bytes compared at once; longer lists go byte by byte.
constexpr std::size_t kVectorList = 4;

// Each of the list's bytes in every lane, the list padded with its first.
struct ByteSet {
    // Needs between one and four bytes: bytes[0] serves as padding, and entries past the fourth
    // would be ignored. Repeating a byte does not change what In finds.
    explicit ByteSet(const std::vector<unsigned char> &bytes)
    {
        for (std::size_t i = 0; i < kVectorList; ++i)
            lanes[i] = _mm_set1_epi8(static_cast<char>(bytes[i < bytes.size() ? i : 0]));
    }
    // A lane of all ones where v holds one of the bytes.
    __m128i In(__m128i v) const
    {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lanes[0]), _mm_cmpeq_epi8(v, lanes[1])),
                            _mm_or_si128(_mm_cmpeq_epi8(v, lanes[2]), _mm_cmpeq_epi8(v, lanes[3])));
    }
    __m128i lanes[kVectorList];
};

// Bit i set where position i of the sixteen at p passes the sieve.
inline unsigned SieveMask(const unsigned char *p, const ByteSet &first, const ByteSet &second)
{
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Shifted by one byte, so lane i holds the byte that follows lane i of the first load, and the
    // AND tests both bytes of one position.
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first.In(here), second.In(next))));
}
#endif

} // namespace

CTextPattern::CTextPattern(std::string_view text, bool matchCase) : m_text(text)
{
    m_minLength = m_maxLength = m_text.size();
    if (matchCase || m_text.empty())
        return;

    std::vector<std::vector<std::string>> variants;
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data());
    for (std::size_t at = 0; at < m_text.size();) {
        const Decoded d = DecodeAt(bytes + at, m_text.size() - at);
        variants.push_back(VariantsOf(d.ch));
        m_folded.push_back(Fold(d.ch));
        // A single character with another case form is enough to leave exact mode. A text such as
        // "123" stays exact even when case is ignored and keeps the speed of memmem.
        if (variants.back().size() > 1)
            m_bExact = false;
        at += d.width;
    }
    if (m_bExact)
        return;

    // Summed per character over its forms: "ok" has one-byte forms for o and one or three bytes
    // for k, so a match spans 2 to 4 bytes.
    m_minLength = m_maxLength = 0;
    for (const auto &forms : variants) {
        std::size_t shortest = forms.front().size(), longest = shortest;
        for (const std::string &form : forms) {
            shortest = std::min(shortest, form.size());
            longest = std::max(longest, form.size());
        }
        m_minLength += shortest;
        m_maxLength += longest;
    }
    // The second byte comes from the same form when that has several bytes, otherwise from the
    // start of the next character. For "ok" the first bytes are o and O, the second k, K and E2.
    // The two tables are independent, so a pair that passes may still fit no variant.
    for (const std::string &form : variants[0]) {
        m_firstByte[static_cast<unsigned char>(form[0])] = true;
        if (form.size() > 1) {
            m_secondByte[static_cast<unsigned char>(form[1])] = true;
        } else if (variants.size() > 1) {
            for (const std::string &next : variants[1])
                m_secondByte[static_cast<unsigned char>(next[0])] = true;
        } else {
            // A one-byte match has no second byte to sieve on.
            std::fill(std::begin(m_secondByte), std::end(m_secondByte), true);
        }
    }
    // Built from the tables, so each byte is listed once and the list sizes count distinct bytes.
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (m_firstByte[byte])
            m_firstList.push_back(static_cast<unsigned char>(byte));
        if (m_secondByte[byte])
            m_secondList.push_back(static_cast<unsigned char>(byte));
    }
}

// The lowest set bit is the earliest position: mask 0b1000 gives from + 3. Fewer than sixteen
// positions left over, or long lists, go through the plain loop. data[to] must be readable.
std::size_t CTextPattern::NextCandidate(const unsigned char *data, std::size_t from, std::size_t to) const
{
#if defined(__SSE2__)
    if (m_firstList.size() <= kVectorList && m_secondList.size() <= kVectorList) {
        const ByteSet first(m_firstList), second(m_secondList);
        // Sixteen positions read seventeen bytes, all before the end.
        for (; from + 16 <= to; from += 16)
            if (const unsigned mask = SieveMask(data + from, first, second))
                return from + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; from < to; ++from)
        if (Candidate(data + from))
            return from;
    return kNpos;
}

std::size_t CTextPattern::PrevCandidate(const unsigned char *data, std::size_t from, std::size_t to) const
{
#if defined(__SSE2__)
    if (m_firstList.size() <= kVectorList && m_secondList.size() <= kVectorList) {
        const ByteSet first(m_firstList), second(m_secondList);
        // Blocks are taken from the top, and the highest set bit wins: for mask 0b1001, 31 - 28 =
        // 3. The count of leading zeros is undefined for 0, which the condition rules out.
        for (; to >= from + 16; to -= 16)
            if (const unsigned mask = SieveMask(data + to - 16, first, second))
                return to - 16 + static_cast<std::size_t>(31 - __builtin_clz(mask));
    }
#endif
    while (to > from)
        if (Candidate(data + --to))
            return to;
    return kNpos;
}

std::size_t CTextPattern::MatchAt(const char *data, std::size_t size) const
{
    if (m_text.empty())
        return 0;
    if (m_bExact)
        return size >= m_text.size() && std::memcmp(data, m_text.data(), m_text.size()) == 0 ? m_text.size() : 0;
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *end = begin + size;
    const auto *p = begin;
    // Compares characters, not bytes, and returns the bytes actually read: the text "k" on a
    // Kelvin sign gives 3.
    for (const char32_t folded : m_folded) {
        if (p >= end)
            return 0;
        char32_t ch;
        unsigned width;
        if (*p < 0x80) {
            ch = Fold(*p);
            width = 1;
        } else {
            const Decoded d = DecodeAt(p, static_cast<std::size_t>(end - p));
            ch = Fold(d.ch);
            width = d.width;
        }
        if (ch != folded)
            return 0;
        p += width;
    }
    return static_cast<std::size_t>(p - begin);
}

std::optional<CTextPattern::Match> CTextPattern::FirstExact(const char *data, std::size_t size,
                                                              const Accept &accept) const
{
    const std::size_t n = m_text.size();
    for (std::size_t from = 0; from + n <= size;) {
        const void *hit = memmem(data + from, size - from, m_text.data(), n);
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char *>(hit) - data);
        if (!accept || accept(at, n))
            return Match{at, n};
        // One byte on, not n: with "aa" in "aaa", refusing offset 0 must still leave offset 1 to
        // try.
        from = at + 1;
    }
    return std::nullopt;
}

std::optional<CTextPattern::Match> CTextPattern::LastExact(const char *data, std::size_t size,
                                                             const Accept &accept) const
{
    const std::size_t n = m_text.size();
    std::size_t blockEnd = size;
    std::size_t block = kFirstBlock;
    while (blockEnd >= n) {
        const std::size_t blockStart = blockEnd > block ? blockEnd - block : 0;
        std::optional<Match> last;
        // Runs through the whole block, since a later accepted match replaces an earlier one.
        // accept is therefore asked about matches that are not returned.
        for (std::size_t from = blockStart; from + n <= blockEnd;) {
            const void *hit = memmem(data + from, blockEnd - from, m_text.data(), n);
            if (!hit)
                break;
            const auto at = static_cast<std::size_t>(static_cast<const char *>(hit) - data);
            if (!accept || accept(at, n))
                last = Match{at, n};
            from = at + 1;
        }
        if (last || blockStart == 0)
            return last;
        // Matches starting before this block end at most n - 1 bytes into it.
        blockEnd = blockStart + n - 1;
        block = std::min(block * 2, kLargestBlock);
    }
    return std::nullopt;
}

std::optional<CTextPattern::Match> CTextPattern::First(const char *data, std::size_t size,
                                                         const Accept &accept) const
{
    // Also keeps the unsigned subtractions below from wrapping, as m_minLength is at least 1 for a
    // text that is not empty.
    if (m_text.empty() || size < m_minLength)
        return std::nullopt;
    if (m_bExact)
        return FirstExact(data, size, accept);
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    // Hands MatchAt all the bytes left rather than m_minLength, because a match may be longer than
    // the shortest one.
    const auto tryAt = [&](std::size_t at) -> std::optional<Match> {
        const std::size_t length = MatchAt(data + at, size - at);
        if (length && (!accept || accept(at, length)))
            return Match{at, length};
        return std::nullopt;
    };
    // Every position but the last has a byte after it for the sieve.
    const std::size_t to = std::min(size - m_minLength + 1, size - 1);
    // With size 10 and a shortest match of 3, to is 8 and offsets 0 to 7 are tried; with 1 it is
    // 9, leaving offset 9 to the test below.
    for (std::size_t at = NextCandidate(begin, 0, to); at != kNpos; at = NextCandidate(begin, at + 1, to))
        if (auto match = tryAt(at))
            return match;
    // Only a one-byte match fits at the last position, so its first byte is the whole sieve there.
    if (m_minLength == 1 && m_firstByte[begin[size - 1]])
        return tryAt(size - 1);
    return std::nullopt;
}

std::optional<CTextPattern::Match> CTextPattern::Last(const char *data, std::size_t size,
                                                        const Accept &accept) const
{
    if (m_text.empty() || size < m_minLength)
        return std::nullopt;
    if (m_bExact)
        return LastExact(data, size, accept);
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto tryAt = [&](std::size_t at) -> std::optional<Match> {
        const std::size_t length = MatchAt(data + at, size - at);
        if (length && (!accept || accept(at, length)))
            return Match{at, length};
        return std::nullopt;
    };
    // The last position has no byte after it for the sieve.
    if (m_minLength == 1 && m_firstByte[begin[size - 1]])
        if (auto match = tryAt(size - 1))
            return match;
    const std::size_t to = std::min(size - m_minLength + 1, size - 1);
    // The end is exclusive, so passing at drops the refused position and goes on below it.
    for (std::size_t at = PrevCandidate(begin, 0, to); at != kNpos; at = PrevCandidate(begin, 0, at))
        if (auto match = tryAt(at))
            return match;
    return std::nullopt;
}
