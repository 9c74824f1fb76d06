#include "TreeFilter.h"

#include "ElementText.h"

#include <QMetaObject>

#include <algorithm>
#include <charconv>
#include <cmath>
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
// texts are compared byte by byte, without making a QString of every value.
class CMatcher {
public:
    explicit CMatcher(const QString &text) : m_text(text)
    {
        m_ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (m_ascii)
            for (QChar c : text)
                m_lower.push_back(lower(char(c.unicode())));
    }

    bool Holds(const char *p, size_t n) const
    {
        if (m_ascii && std::all_of(p, p + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return holdsAscii(p, n);
        return Holds(QString::fromUtf8(p, qsizetype(n)));
    }
    bool Holds(const QString &shown) const { return shown.contains(m_text, Qt::CaseInsensitive); }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    bool holdsAscii(const char *p, size_t n) const
    {
        const size_t m = m_lower.size();
        if (m > n)
            return false;
        for (size_t at = 0; at + m <= n; ++at) {
            size_t k = 0;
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

// A container as the walk makes it, its rows in vectors of its own; the
// answer lays them out in two flat arrays, so dropping it is cheap.
struct Container {
    KsNodeRef node = nullptr;
    int32_t parent = -1;
    int32_t row = 0;
    int32_t sourceRow = 0;
    std::vector<int32_t> kept;
    std::vector<int32_t> children;
};
// The parent of a part's top rows while a large container is walked in parts.
constexpr int32_t kSplitParent = -2;

class CWalker {
public:
    CWalker(const CMatcher &matcher, const CRowWords &words, const std::atomic<bool> &stop, bool split)
        : m_matcher(matcher), m_words(words), m_stop(stop), m_split(split)
    {
    }

    std::vector<Container> out;

    // Whether node's row is kept, its key holding the text or not; a kept
    // container is left in out, its index in *container (else -1).
    bool Visit(KsNodeRef node, bool keyHolds, int32_t parent, int32_t sourceRow, int32_t *container)
    {
        if (++m_visited % kStopEvery == 0 && m_stop.load(std::memory_order_relaxed))
            throw CStopped();
        *container = -1;
        const int32_t type = g_ks.KsNodeGetType(node);
        const bool holds = keyHolds || valueHolds(node, type);
        if (type != KS_TYPE_ARRAY && type != KS_TYPE_DICTIONARY)
            return holds;
        const int32_t self = int32_t(out.size());
        out.push_back({node, parent, 0, sourceRow, {}, {}});
        const int32_t count = g_ks.KsNodeGetCount(node);
        if (m_split && count >= kSplitAt)
            visitInParts(self, node, type, count);
        else
            for (int32_t k = 0; k < count; ++k)
                visitChild(self, node, type, k);
        if (!holds && out[size_t(self)].kept.empty()) {
            out.pop_back();  // nothing below it was kept either: it is the last
            return false;
        }
        *container = self;
        return true;
    }

private:
    bool keyHolds(KsNodeRef parent, int32_t type, int32_t row) const
    {
        if (type == KS_TYPE_DICTIONARY) {
            int32_t n = 0;
            const char *key = g_ks.KsNodeGetKey(parent, row, &n);
            return key && m_matcher.Holds(key, size_t(n));
        }
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
        return m_matcher.Holds(digits, size_t(end - digits));
    }

    // The value as its row shows it (CPlistTreeModel::ValueText), made
    // here without a QString for strings and numbers.
    bool valueHolds(KsNodeRef node, int32_t type) const
    {
        switch (type) {
        case KS_TYPE_STRING: {
            int32_t n = 0;
            const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
            return m_matcher.Holds(reinterpret_cast<const char *>(p), size_t(n));
        }
        case KS_TYPE_INTEGER:
        case KS_TYPE_UID: {
            int64_t i = 0;
            KsBoolean isUnsigned = 0;
            g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
            char digits[24];
            const auto end = isUnsigned ? std::to_chars(digits, digits + sizeof digits, uint64_t(i)).ptr
                                        : std::to_chars(digits, digits + sizeof digits, i).ptr;
            return m_matcher.Holds(digits, size_t(end - digits));
        }
        case KS_TYPE_REAL: {
            double d = 0;
            g_ks.KsNodeGetDouble(node, &d);
            const std::string shown = std::isnan(d) ? std::string("nan") : ShortestReal(d);
            return m_matcher.Holds(shown.data(), shown.size());
        }
        default:
            return m_matcher.Holds(CPlistTreeModel::ValueText(node, m_words));
        }
    }

    void visitChild(int32_t self, KsNodeRef node, int32_t type, int32_t k)
    {
        int32_t child = -1;
        if (Visit(g_ks.KsNodeGetChild(node, k), keyHolds(node, type, k), self, k, &child))
            keep(self, k, child);
    }

    void keep(int32_t self, int32_t k, int32_t child)
    {
        Container &c = out[size_t(self)];
        if (child >= 0)
            out[size_t(child)].row = int32_t(c.kept.size());
        c.kept.push_back(k);
        c.children.push_back(child);
    }

    // A large container's entries in parts, each on a thread of its own
    // into a list of its own, joined in their order afterwards.
    void visitInParts(int32_t self, KsNodeRef node, int32_t type, int32_t count)
    {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
        struct Part {
            std::unique_ptr<CWalker> walker;
            std::vector<std::pair<int32_t, int32_t>> kept;  // entry, its container in the part
            bool stopped = false;
            bool failed = false;
        };
        std::vector<Part> parts(threads);
        std::vector<std::thread> running;
        for (unsigned t = 0; t < threads; ++t) {
            Part &part = parts[t];
            part.walker = std::make_unique<CWalker>(m_matcher, m_words, m_stop, false);
            const int32_t from = int32_t(int64_t(count) * t / threads), to = int32_t(int64_t(count) * (t + 1) / threads);
            const auto walk = [&part, node, type, from, to] {
                try {
                    for (int32_t k = from; k < to; ++k) {
                        int32_t child = -1;
                        if (part.walker->Visit(g_ks.KsNodeGetChild(node, k), part.walker->keyHolds(node, type, k),
                                               kSplitParent, k, &child))
                            part.kept.emplace_back(k, child);
                    }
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
            const int32_t offset = int32_t(out.size());
            for (Container &c : part.walker->out) {
                c.parent = c.parent == kSplitParent ? self : c.parent + offset;
                for (int32_t &child : c.children)
                    if (child >= 0)
                        child += offset;
                out.push_back(std::move(c));
            }
            for (const auto &[k, child] : part.kept)
                keep(self, k, child >= 0 ? child + offset : -1);
        }
    }

    const CMatcher &m_matcher;
    const CRowWords &m_words;
    const std::atomic<bool> &m_stop;
    const bool m_split;
    size_t m_visited = 0;
};

}  // namespace

std::shared_ptr<const CFilterRows> FilterRows(KsPropertyListRef list, const QString &text, const CRowWords &words,
                                              const std::atomic<bool> &stop)
{
    auto rows = std::make_shared<CFilterRows>();
    KsNodeRef root = g_ks.KsPropertyListGetRoot(list);
    const CMatcher matcher(text);
    CWalker walker(matcher, words, stop, true);
    walker.out.push_back({});  // above the top value
    try {
        int32_t top = -1;
        if (root && walker.Visit(root, matcher.Holds(words.root), 0, 0, &top)) {
            walker.out[0].kept.push_back(0);
            walker.out[0].children.push_back(top);
        }
    } catch (const CStopped &) {
        return nullptr;
    }
    size_t total = 0;
    for (const Container &c : walker.out)
        total += c.kept.size();
    rows->containers.reserve(walker.out.size());
    rows->kept.reserve(total);
    rows->children.reserve(total);
    rows->byNode.reserve(walker.out.size());
    for (size_t k = 0; k < walker.out.size(); ++k) {
        Container &c = walker.out[k];
        rows->containers.push_back({c.node, c.parent, c.row, c.sourceRow, uint32_t(rows->kept.size()),
                                    uint32_t(c.kept.size())});
        rows->kept.insert(rows->kept.end(), c.kept.begin(), c.kept.end());
        rows->children.insert(rows->children.end(), c.children.begin(), c.children.end());
        if (k > 0)
            rows->byNode.emplace_back(c.node, int32_t(k));
        c = {};
    }
    std::sort(rows->byNode.begin(), rows->byNode.end());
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

void CTreeFilter::Start(uint64_t ticket, std::shared_ptr<KsObject> list, const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_result.reset();
        m_waiting = Job{ticket, std::move(list), text, CRowWords::Load()};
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
            rows = FilterRows(job.list.get(), job.text, job.words, m_stop);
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
