#pragma once
// The comparison of the document with another file, worked out on a thread
// of its own so the window goes on while a large pair is read and compared:
// the other file is read once (any form, then as XML text with ranges, so
// each of its values has an element to take over), and the document's text
// is read again from a copy after every change, as the tree reads it. One
// comparison at a time; of the texts waiting only the newest is kept.
//
// A difference names its place in the document's text by byte offsets: the
// tree is a reading of its own of the same text, and offsets are what both
// readings share.
#include "KestruneRef.h"
#include "ListCompare.h"
#include "NewestJobWorker.h"
#include "TextChecker.h"
#include "TreeReader.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The other file's list, as XML text and read with ranges. Never changes
// once read, so the window's thread and the worker share it.
struct COtherList {
    QString path;
    CKsRef list;
    CKsRef text;  // the XML data the ranges refer to
    std::string_view Text() const;
};

struct CShownDifference {
    CDiffKind kind;
    std::string line;    // as the command line prints it, cut when very long
    // The document's element: the value, or for an entry only the other has,
    // the container it would go in; -1 when it has no place.
    int32_t start = -1;
    int32_t end = -1;
    int32_t index = -1;  // the entry's index there (for an added one, where it would go)
    KsNodeRef other = nullptr;        // the other list's value (null for Removed)
    KsNodeRef otherParent = nullptr;  // and its container there
    int32_t otherIndex = -1;
};

struct CComparison {
    uint64_t ticket = 0;
    std::shared_ptr<const COtherList> other;
    QString error;  // why there is no comparison
    std::vector<CShownDifference> differences;
    int64_t counts[4] = {0, 0, 0, 0};
    // The first difference at each element start, for the tree's marks.
    std::unordered_map<int32_t, size_t> byStart;
    // The document's text as the comparison read it: the tree's own reading
    // of that text, for a tree that has none of it yet.
    std::optional<CTreeReading> reading;
};

class CComparisonReader : public QObject {
    Q_OBJECT

public:
    explicit CComparisonReader(QObject *parent = nullptr);
    // Waits for the comparison that runs (the worker's end): the runtime
    // may not be unloaded under it.

    // Compares text (ticket names it) with other, or with the file at
    // otherPath when other is null.
    void Compare(uint64_t ticket, CTextSnapshot text, std::shared_ptr<const COtherList> other,
                 const QString &otherPath);
    // Forgets the job waiting; one running still ends, unseen.
    void Cancel();
    std::optional<CComparison> Take();
    // The comparison of ticket's text, waiting for it; nothing when that
    // text is not (or no longer) compared.
    std::optional<CComparison> Wait(uint64_t ticket);

signals:
    void ready();

private:
    struct Job {
        CTextSnapshot text;
        std::shared_ptr<const COtherList> other;
        QString otherPath;
    };
    CNewestJobWorker<Job, CComparison> m_worker;
};

// The work of one job, on the thread that calls it.
CComparison CompareText(uint64_t ticket, std::string_view text, std::shared_ptr<const COtherList> other,
                        const QString &otherPath);
