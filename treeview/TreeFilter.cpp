#include "TreeFilter.h"

#include "ElementText.h"

#include <QMetaObject>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <new>

namespace {

// A container with this many entries is walked by a few threads at once.
constexpr int32_t kSplitAt = 4096;
constexpr unsigned kMostThreads = 4;
// How often a walk looks whether it is still wanted, in values.
constexpr size_t kStopEvery = 4096;

struct CStopped {};

// Whether a row's text holds the filter's, case aside, as QString's
// case-insensitive search has it. Most keys and values are ASCII: two ASCII
// texts are compared byte by byte; any other text is decoded into a buffer
// the walk keeps, so no value costs an allocation.
class CMatcher {
public:
    explicit CMatcher(const QString &text) : m_text(text)
    {
        m_ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (m_ascii)
            for (QChar c : text)
                m_lower.push_back(lower(char(c.unicode())));
    }

    // A walk's own buffer for decoding.
    struct Scratch {
        QStringDecoder decoder{QStringDecoder::Utf8};
        std::vector<QChar> buffer;
    };

    bool Holds(const char *p, size_t n, Scratch &scratch) const
    {
        bool ascii = true;
        if (m_ascii && holdsAscii(p, n, ascii))
            return true;
        // A match of ASCII bytes is a match of their characters; without
        // one, a text beyond ASCII may still hold the filter's (a Kelvin
        // sign is a k, case aside), as QString compares them.
        if (m_ascii && ascii)
            return false;
        // A UTF-8 byte makes at most one UTF-16 unit.
        scratch.buffer.resize(std::max<size_t>(n, 1));
        scratch.decoder.resetState();
        const QChar *end = scratch.decoder.appendToBuffer(scratch.buffer.data(), QByteArrayView(p, qsizetype(n)));
        return Holds(QStringView(scratch.buffer.data(), end - scratch.buffer.data()));
    }
    bool Holds(QStringView shown) const { return shown.contains(m_text, Qt::CaseInsensitive); }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    // The filter's ASCII text in p, case aside, in one pass that also
    // tells whether p is all ASCII.
    bool holdsAscii(const char *p, size_t n, bool &ascii) const
    {
        const size_t m = m_lower.size();
        const char first = m_lower[0];
        for (size_t at = 0; at < n; ++at) {
            const char c = p[at];
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                continue;
            }
            if (lower(c) != first || at + m > n)
                continue;
            size_t k = 1;
            while (k < m && lower(p[at + k]) == m_lower[k])
                ++k;
            if (k == m)
                return true;
        }
        return false;
    }

    QString m_text;
    bool m_ascii = false;
    std::string m_lower;
};

// A date as its row shows it (ISO 8601, UTC, whole seconds), for the years
// 1 to 9999; nothing outside them, where the row's own text is asked for.
std::optional<std::string> IsoDate(double seconds)
{
    constexpr int64_t kEpoch2001 = 978307200;
    if (!std::isfinite(seconds) || std::fabs(seconds) > 4e11)
        return std::nullopt;
    const int64_t t = kEpoch2001 + int64_t(std::floor(seconds));
    int64_t days = t / 86400, rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(year), int(month), int(day),
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return std::string(text);
}

using Container = CFilterRows::Container;
// The parent of a part's top rows while a large container is walked in parts.
constexpr int32_t kSplitParent = -2;

// Walks values depth first. The rows a container keeps wait on a stack
// until its last entry is walked, then go to the flat arrays in one piece:
// nothing is allocated for a container of its own.
class CWalker {
public:
    CWalker(const CMatcher &matcher, const CRowWords &words, const std::atomic<bool> &stop, bool split,
            const CFilterRows *within)
        : m_matcher(matcher), m_words(words), m_stop(stop), m_split(split), m_within(within)
    {
    }

    std::vector<Container> out;
    std::vector<int32_t> kept, children;  // the containers' rows, as in CFilterRows

    // Whether node's row is kept, its key holding the text or not; a kept
    // container is left in out, its index in *container (else -1). Within
    // rows kept before, within is node's container there (-1: it kept none).
    bool Visit(KsNodeRef node, bool keyHolds, int32_t parent, int32_t sourceRow, int32_t within, int32_t *container)
    {
        if (++m_visited % kStopEvery == 0 && m_stop.load(std::memory_order_relaxed))
            throw CStopped();
        *container = -1;
        const int32_t type = g_ks.KsNodeGetType(node);
        const bool holds = keyHolds || valueHolds(node, type);
        if (type != KS_TYPE_ARRAY && type != KS_TYPE_DICTIONARY)
            return holds;
        const int32_t self = int32_t(out.size());
        out.push_back({node, parent, 0, sourceRow, 0, 0});
        const size_t mark = m_stack.size();
        const int32_t count = entries(node, within);
        if (m_split && count >= kSplitAt)
            visitInParts(self, node, type, count, within);
        else
            for (int32_t e = 0; e < count; ++e)
                visitEntry(node, type, self, within, e);
        if (!holds && m_stack.size() == mark) {
            out.pop_back();  // nothing below it was kept either: it is the last
            return false;
        }
        Close(self, mark);
        *container = self;
        return true;
    }

    // Moves the rows of container self, those on the stack from mark, to
    // the flat arrays.
    void Close(int32_t self, size_t mark)
    {
        Container &c = out[size_t(self)];
        c.first = uint32_t(kept.size());
        c.count = uint32_t(m_stack.size() - mark);
        for (size_t at = mark; at < m_stack.size(); ++at) {
            const auto [k, child] = m_stack[at];
            if (child >= 0)
                out[size_t(child)].row = int32_t(at - mark);
            kept.push_back(k);
            children.push_back(child);
        }
        m_stack.resize(mark);
    }

    std::vector<std::pair<int32_t, int32_t>> m_stack;  // entry, its container

private:
    // The entries of node to look at: all of them, or those kept before.
    int32_t entries(KsNodeRef node, int32_t within) const
    {
        if (!m_within)
            return g_ks.KsNodeGetCount(node);
        return within < 0 ? 0 : int32_t(m_within->containers[size_t(within)].count);
    }
    // Entry e of those, its row kept on the stack when it is, as a row of parent.
    void visitEntry(KsNodeRef node, int32_t type, int32_t parent, int32_t within, int32_t e)
    {
        const int32_t k = m_within ? m_within->Kept(within, e) : e;
        const int32_t below = m_within ? m_within->Child(within, e) : -1;
        int32_t child = -1;
        if (Visit(g_ks.KsNodeGetChild(node, k), holdsKey(node, type, k), parent, k, below, &child))
            m_stack.emplace_back(k, child);
    }

    bool holdsKey(KsNodeRef parent, int32_t type, int32_t row)
    {
        if (type == KS_TYPE_DICTIONARY) {
            int32_t n = 0;
            const char *key = g_ks.KsNodeGetKey(parent, row, &n);
            return key && m_matcher.Holds(key, size_t(n), m_scratch);
        }
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
        return m_matcher.Holds(digits, size_t(end - digits), m_scratch);
    }

    // The value as its row shows it (ValueText), made
    // here without a QString for strings, numbers and dates.
    bool valueHolds(KsNodeRef node, int32_t type)
    {
        switch (type) {
        case KS_TYPE_STRING: {
            int32_t n = 0;
            const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
            return m_matcher.Holds(reinterpret_cast<const char *>(p), size_t(n), m_scratch);
        }
        case KS_TYPE_INTEGER:
        case KS_TYPE_UID: {
            int64_t i = 0;
            KsBoolean isUnsigned = 0;
            g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
            char digits[24];
            const auto end = isUnsigned ? std::to_chars(digits, digits + sizeof digits, uint64_t(i)).ptr
                                        : std::to_chars(digits, digits + sizeof digits, i).ptr;
            return m_matcher.Holds(digits, size_t(end - digits), m_scratch);
        }
        case KS_TYPE_REAL: {
            double d = 0;
            g_ks.KsNodeGetDouble(node, &d);
            const std::string shown = std::isnan(d) ? std::string("nan") : ShortestReal(d);
            return m_matcher.Holds(shown.data(), shown.size(), m_scratch);
        }
        case KS_TYPE_BOOLEAN:
            return g_ks.KsNodeGetBoolean(node) ? m_yesHolds : m_noHolds;
        case KS_TYPE_ARRAY:
        case KS_TYPE_DICTIONARY:
            if (m_items.size() < 2)
                break;
            return holdsCount(m_items, g_ks.KsNodeGetCount(node), {});
        case KS_TYPE_DATA: {
            if (m_bytes.size() < 2)
                break;
            int32_t n = 0;
            const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
            return holdsCount(m_bytes, n, QByteArrayView(p, std::min(n, kDataShown)),
                              n > kDataShown);
        }
        case KS_TYPE_DATE: {
            double d = 0;
            g_ks.KsNodeGetDouble(node, &d);
            if (const std::optional<std::string> shown = IsoDate(d))
                return m_matcher.Holds(shown->data(), shown->size(), m_scratch);
            return m_matcher.Holds(ValueText(node, m_words));
        }
        default:
            break;
        }
        return m_matcher.Holds(ValueText(node, m_words));
    }

    // A count in its words, as ValueText makes it for a container (the
    // words' %1 the count) and for data (then ": ", the first bytes in
    // hexadecimal, and " …" when there are more), built in the buffer.
    bool holdsCount(const QStringList &words, int32_t count, QByteArrayView bytes, bool more = false)
    {
        std::vector<QChar> &out = m_scratch.buffer;
        out.clear();
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (k > 0)
                for (const char *d = digits; d != end; ++d)
                    out.push_back(QLatin1Char(*d));
            out.insert(out.end(), words[k].begin(), words[k].end());
        }
        if (!bytes.isEmpty()) {
            static const char hex[] = "0123456789abcdef";
            out.push_back(QLatin1Char(':'));
            for (const char b : bytes) {
                out.push_back(QLatin1Char(' '));
                out.push_back(QLatin1Char(hex[static_cast<unsigned char>(b) >> 4]));
                out.push_back(QLatin1Char(hex[static_cast<unsigned char>(b) & 15]));
            }
            if (more) {
                out.push_back(QLatin1Char(' '));
                out.push_back(QChar(0x2026));
            }
        }
        return m_matcher.Holds(QStringView(out.data(), qsizetype(out.size())));
    }

    // A word with %1 for a count, split there; nothing (the row's own text
    // asked for) when it holds another %.
    static QStringList countParts(const QString &words)
    {
        const QStringList parts = words.split(QStringLiteral("%1"));
        const bool plain = std::none_of(parts.begin(), parts.end(), [](const QString &p) { return p.contains('%'); });
        return plain ? parts : QStringList();
    }

    // A large container's entries in parts, each on a thread of its own
    // into arrays of its own, joined in their order afterwards.
    void visitInParts(int32_t self, KsNodeRef node, int32_t type, int32_t count, int32_t within)
    {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
        struct Part {
            std::unique_ptr<CWalker> walker;
            bool stopped = false;
            bool failed = false;
        };
        std::vector<Part> parts(threads);
        std::vector<std::thread> running;
        for (unsigned t = 0; t < threads; ++t) {
            Part &part = parts[t];
            part.walker = std::make_unique<CWalker>(m_matcher, m_words, m_stop, false, m_within);
            const int32_t from = int32_t(int64_t(count) * t / threads), to = int32_t(int64_t(count) * (t + 1) / threads);
            const auto walk = [&part, node, type, from, to, within] {
                CWalker &w = *part.walker;
                try {
                    for (int32_t e = from; e < to; ++e)
                        w.visitEntry(node, type, kSplitParent, within, e);
                } catch (const CStopped &) {
                    part.stopped = true;
                } catch (const std::bad_alloc &) {
                    part.failed = true;
                }
            };
            if (t + 1 == threads)
                walk();  // this thread takes the last part
            else
                running.emplace_back(walk);
        }
        for (std::thread &thread : running)
            thread.join();
        for (const Part &part : parts) {
            if (part.stopped)
                throw CStopped();
            if (part.failed)
                throw std::bad_alloc();
        }
        for (Part &part : parts) {
            CWalker &w = *part.walker;
            const auto offset = int32_t(out.size());
            const auto flat = uint32_t(kept.size());
            for (Container &c : w.out) {
                c.parent = c.parent == kSplitParent ? self : c.parent + offset;
                c.first += flat;
                out.push_back(c);
            }
            kept.insert(kept.end(), w.kept.begin(), w.kept.end());
            for (int32_t child : w.children)
                children.push_back(child >= 0 ? child + offset : -1);
            for (const auto &[k, child] : w.m_stack)
                m_stack.emplace_back(k, child >= 0 ? child + offset : -1);
            part.walker.reset();
        }
    }

    const CMatcher &m_matcher;
    const CRowWords &m_words;
    const std::atomic<bool> &m_stop;
    const bool m_split;
    const CFilterRows *m_within;  // the rows a shorter text kept, or null: every row
    size_t m_visited = 0;
    CMatcher::Scratch m_scratch;
    // The two words a boolean shows, looked at once.
    bool m_yesHolds = m_matcher.Holds(m_words.yes);
    bool m_noHolds = m_matcher.Holds(m_words.no);
    const QStringList m_items = countParts(m_words.items), m_bytes = countParts(m_words.bytes);
};

}  // namespace

std::shared_ptr<const CFilterRows> FilterRows(KsPropertyListRef list, const QString &text, const CRowWords &words,
                                              const std::atomic<bool> &stop, const CFilterRows *within)
{
    auto rows = std::make_shared<CFilterRows>();
    rows->list = list;
    rows->text = text;
    KsNodeRef root = g_ks.KsPropertyListGetRoot(list);
    const CMatcher matcher(text);
    CWalker walker(matcher, words, stop, true, within);
    walker.out.push_back({});  // above the top value
    // Rows a shorter text did not keep hold no longer one either.
    const bool none = within && within->containers[0].count == 0;
    try {
        int32_t top = -1;
        if (root && !none && walker.Visit(root, matcher.Holds(words.root), 0, 0, within ? within->Child(0, 0) : -1, &top))
            walker.m_stack.emplace_back(0, top);
        walker.Close(0, 0);
    } catch (const CStopped &) {
        return nullptr;
    }
    rows->containers = std::move(walker.out);
    rows->kept = std::move(walker.kept);
    rows->children = std::move(walker.children);
    return rows;
}

CTreeFilter::CTreeFilter(QObject *parent) : QObject(parent), m_thread([this] { Run(); }) {}

CTreeFilter::~CTreeFilter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
        m_stop = true;
        m_waiting.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

void CTreeFilter::Start(uint64_t ticket, std::shared_ptr<KsObject> list, const QString &text,
                        std::shared_ptr<const CFilterRows> within)
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_result.reset();
        m_waiting = Job{ticket, std::move(list), text, CRowWords::Load(), std::move(within)};
    }
    m_wake.notify_one();
}

void CTreeFilter::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_waiting.reset();
        m_result.reset();
    }
    m_done.notify_all();
}

std::shared_ptr<const CFilterRows> CTreeFilter::Wait(uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    const auto coming = [this, ticket] { return (m_waiting && m_waiting->ticket == ticket) || m_running == ticket; };
    m_done.wait(lock, [&] { return (m_result && m_result->first == ticket) || !coming(); });
    if (m_result && m_result->first == ticket)
        return std::exchange(m_result, std::nullopt)->second;
    return nullptr;
}

std::optional<std::pair<uint64_t, std::shared_ptr<const CFilterRows>>> CTreeFilter::Take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_result, std::nullopt);
}

void CTreeFilter::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || m_waiting; });
            if (m_bStopping)
                return;
            job = std::move(*m_waiting);
            m_waiting.reset();
            m_running = job.ticket;
            m_stop = false;
        }
        std::shared_ptr<const CFilterRows> rows;
        try {
            rows = FilterRows(job.list.get(), job.text, job.words, m_stop, job.within.get());
        } catch (const std::bad_alloc &) {
            // No memory for the answer: the rows shown stay, and the next
            // key typed asks again.
        }
        // The list may be the last reference: it goes here, not under the lock.
        job.list.reset();
        bool done = false;
        {
            std::lock_guard lock(m_mutex);
            m_running.reset();
            if (rows && !m_stop) {
                m_result.emplace(job.ticket, std::move(rows));
                done = true;
            }
        }
        m_done.notify_all();
        if (done)
            QMetaObject::invokeMethod(this, [this] { emit ready(); }, Qt::QueuedConnection);
    }
}
