#pragma once
// Plain-text search over UTF-8 bytes at memory speed. The editor's own
// search walks its text one character at a time through an accessor and
// folds only ASCII letters; on a list of tens of megabytes that takes
// seconds and "ä" never finds "Ä". This one works on a contiguous span of
// bytes, as the editor hands out, skims for the bytes a match can start
// with, and checks each candidate character by character with Unicode's
// simple case folding.
//
// Characters are read the way the editor reads them: a byte that does not
// begin a well-formed UTF-8 sequence is one character of its own.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTextPattern {
public:
    struct Match {
        std::size_t offset;
        std::size_t length;
        bool operator==(const Match &) const = default;
    };
    // The last word on a candidate (whole words): offset and length in the
    // span searched.
    using Accept = std::function<bool(std::size_t offset, std::size_t length)>;

    // text is UTF-8. With matchCase false, letters match whatever their
    // case, as far as simple case folding relates them (ä/Ä, σ/ς/Σ, but not
    // ß/SS, which needs a change of length).
    CTextPattern(std::string_view text, bool matchCase);

    bool IsEmpty() const { return m_text.empty(); }
    // The bytes a match can span: a text whose letters have variants of
    // other lengths (k and the Kelvin sign) can match more or fewer bytes
    // than it has itself.
    std::size_t MinMatchLength() const { return m_minLength; }
    std::size_t MaxMatchLength() const { return m_maxLength; }

    // The match with the lowest offset lying wholly in [data, data + size).
    std::optional<Match> First(const char *data, std::size_t size, const Accept &accept = {}) const;
    // The match with the highest offset lying wholly in the span.
    std::optional<Match> Last(const char *data, std::size_t size, const Accept &accept = {}) const;
    // The length of the match that starts at data and ends within size
    // bytes; 0 when none starts there.
    std::size_t MatchAt(const char *data, std::size_t size) const;

private:
    std::optional<Match> FirstExact(const char *data, std::size_t size, const Accept &accept) const;
    std::optional<Match> LastExact(const char *data, std::size_t size, const Accept &accept) const;
    bool Candidate(const unsigned char *p) const { return m_firstByte[p[0]] && m_secondByte[p[1]]; }
    // The first (last) position in [from, to) that passes the sieve, or
    // npos; every position there has a byte after it.
    std::size_t NextCandidate(const unsigned char *data, std::size_t from, std::size_t to) const;
    std::size_t PrevCandidate(const unsigned char *data, std::size_t from, std::size_t to) const;

    std::string m_text;
    // Compared byte for byte: case matters, or no letter of the text has
    // another case.
    bool m_bExact = true;
    std::vector<char32_t> m_folded;  // the text's characters, folded
    std::size_t m_minLength = 0;
    std::size_t m_maxLength = 0;
    // The bytes a match can begin with, and the bytes that can follow
    // them; a cheap sieve before the character-by-character check.
    bool m_firstByte[256] = {};
    bool m_secondByte[256] = {};
    // The same sieve as lists, for comparing sixteen positions at a time
    // when both are short.
    std::vector<unsigned char> m_firstList;
    std::vector<unsigned char> m_secondList;
};
