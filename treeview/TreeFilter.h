#pragma once
// Which rows of a list a filter text keeps: every row whose key or value, as
// the row shows it, holds the text (case aside), and the rows above them, so
// a match is seen where it stands. On a list of millions of values that is
// a walk of all of them, so it is worked out on a thread of its own from
// the runtime's walk (which allocates nothing and may run beside the
// window), split over a few threads where a container is large; the window
// goes on with the rows it shows until the answer is in. One walk at a time:
// a newer text stops the walk for the older one, whose answer is of no use.
#include "PlistTreeModel.h"
#include "ShownValue.h"

#include <QObject>

#include <algorithm>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The kept rows as the containers that keep any, each with the rows it
// keeps (their indexes in the list, ascending). Container 0 stands above
// the list's top value, whose row is its only one.
struct CFilterRows {
    KsPropertyListRef list = nullptr;  // the list and the text they were worked out for
    QString text;

    struct Container {
        KsNodeRef node = nullptr;
        int32_t parent = -1;     // the container it is a row of
        int32_t row = 0;         // its place among the rows its parent keeps
        int32_t sourceRow = 0;   // its index in its parent's value
        uint32_t first = 0;      // its rows kept: kept and children from here
        uint32_t count = 0;
    };
    std::vector<Container> containers;
    std::vector<int32_t> kept;      // each row kept, as its index in its container
    std::vector<int32_t> children;  // for each row kept, its container, or -1

    size_t Rows() const { return kept.size(); }
    int32_t Kept(int32_t container, int32_t row) const { return kept[containers[size_t(container)].first + size_t(row)]; }
    int32_t Child(int32_t container, int32_t row) const
    {
        return children[containers[size_t(container)].first + size_t(row)];
    }
    // The row kept of container whose index in it is sourceRow; -1 when none is.
    int32_t RowOf(int32_t container, int32_t sourceRow) const
    {
        const Container &c = containers[size_t(container)];
        const auto begin = kept.begin() + c.first, end = begin + c.count;
        const auto at = std::lower_bound(begin, end, sourceRow);
        return at != end && *at == sourceRow ? int32_t(at - begin) : -1;
    }
};

// The rows of list that text keeps; null when stop was set on the way.
// words are the resource words rows show, loaded by the caller. Given the
// rows within that a text text holds kept of the same list, only those are
// looked at: a row that does not hold the shorter text cannot hold text.
std::shared_ptr<const CFilterRows> FilterRows(KsPropertyListRef list, const QString &text, const CRowWords &words,
                                              const std::atomic<bool> &stop, const CFilterRows *within = nullptr);

class CTreeFilter : public QObject {
    Q_OBJECT

public:
    explicit CTreeFilter(QObject *parent = nullptr);
    // Stops the walk that runs and waits for it.
    ~CTreeFilter() override;

    // Works out the rows list keeps for text on the worker; ticket names
    // the answer. Stops the walk for any earlier ticket. within: as for
    // FilterRows, the rows of the same list for a text that text holds.
    void Start(uint64_t ticket, std::shared_ptr<KsObject> list, const QString &text,
               std::shared_ptr<const CFilterRows> within = nullptr);
    // Stops whatever runs or waits: no answer comes for it.
    void Cancel();
    // The answer for ticket, waiting for it if it is on its way; null when
    // ticket is not (or no longer) being worked out.
    std::shared_ptr<const CFilterRows> Wait(uint64_t ticket);
    // The newest answer done, and its ticket, when one waits to be taken.
    std::optional<std::pair<uint64_t, std::shared_ptr<const CFilterRows>>> Take();

signals:
    // On this object's thread, once an answer is done: Take() has it.
    void ready();

private:
    struct Job {
        uint64_t ticket = 0;
        std::shared_ptr<KsObject> list;
        QString text;
        CRowWords words;
        std::shared_ptr<const CFilterRows> within;
    };
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<Job> m_waiting;
    std::optional<uint64_t> m_running;
    std::atomic<bool> m_stop{false};  // the walk that runs is of no more use
    std::optional<std::pair<uint64_t, std::shared_ptr<const CFilterRows>>> m_result;
    bool m_bStopping = false;
    std::thread m_thread;  // last: started once the rest exists
};
