/*
 * Compares the document's text with another property list and gives each difference a line to show
 * and its place in the document as byte offsets. CompareText does one whole job: the other file,
 * unless already read, is read on a second thread while the calling thread reads the document, and
 * the two lists are compared once both are there. CComparisonReader hands such jobs to its worker
 * and emits ready(); the result is then fetched with Take or Wait.
 */
#include "ComparisonReader.h"

#include "ListFile.h"
#include "TreeEdits.h"
#include "TreeReader.h"
#include "DiffLine.h"

#include "ResourceManager.h"
#include "resource.h"

#include <QFile>

#include <climits>
#include <new>
#include <thread>

namespace {

// A difference line for the list beside the tree: a whole array added
// would make a line of megabytes that no one reads.
constexpr size_t kLongestLine = 400;

// An XML file is read with ranges from its own bytes: writing it out and
// reading that again would triple the work for a large file.
std::shared_ptr<const COtherList> ReadOwnXml(const QString &path)
{
    // A null from here is no error: ReadOther then goes the general way. The size limit is that of
    // the int32_t length passed on below.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > INT32_MAX)
        return nullptr;
    // Peeking leaves the file at byte 0, so readAll still gets the whole text. With a byte order
    // mark and a newline first, at goes from 3 to 4 and head[4] must be '<'.
    const QByteArray head = file.peek(64);
    qsizetype at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    if (at >= head.size() || head[at] != '<')
        return nullptr;
    const QByteArray bytes = file.readAll();
    CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), int32_t(bytes.size())));
    if (!data || !g_ks.KsPropertyListCreateFromXMLDataWithRanges)
        return nullptr;
    CKsRef list(g_ks.KsPropertyListCreateFromXMLDataWithRanges(nullptr, data.get(), 0, nullptr));
    if (!list)
        return nullptr;
    auto other = std::make_shared<COtherList>();
    other->path = path;
    other->list = std::move(list);
    other->text = std::move(data);
    return other;
}

// Sets error only when it returns null.
std::shared_ptr<const COtherList> ReadOther(const QString &path, QString &error)
{
    if (std::shared_ptr<const COtherList> own = ReadOwnXml(path))
        return own;
    // Any other form, or XML the runtime refuses (for its message).
    CListFile file = ReadListFile(path);
    if (!file.list) {
        error = file.error;
        return nullptr;
    }
    CRangedList ranged = WithRanges(file.list);
    if (!ranged.list) {
        error = ranged.error;
        return nullptr;
    }
    auto other = std::make_shared<COtherList>();
    other->path = path;
    other->list = std::move(ranged.list);
    other->text = std::move(ranged.text);
    return other;
}

}  // namespace

// The view points into the data that text holds, so it lasts no longer than this object.
std::string_view COtherList::Text() const
{
    return {reinterpret_cast<const char *>(g_ks.KsDataGetBytePtr(text.get())), size_t(g_ks.KsDataGetLength(text.get()))};
}

CComparison CompareText(uint64_t ticket, std::string_view text, std::shared_ptr<const COtherList> other,
                        const QString &otherPath)
{
    CComparison result;
    result.ticket = ticket;
    // The other file is read beside the document's text.
    QString otherError;
    std::thread reader;
    // The thread writes other and otherError by reference; neither may be touched here before the
    // join.
    if (!other)
        reader = std::thread([&] {
            // An exception leaving a thread's function would end the program, so running out of
            // memory becomes a message, and other stays null.
            try {
                other = ReadOther(otherPath, otherError);
            } catch (const std::bad_alloc &) {
                otherError = LoadResString(IDS_NO_DICTIONARY);
            }
        });
    std::optional<CTreeReading> read;
    try {
        read = ReadTree(ticket, text);
    } catch (...) {
        // Destroying a joinable thread ends the program too, and this one still uses locals of
        // this call.
        if (reader.joinable())
            reader.join();
        throw;
    }
    if (reader.joinable())
        reader.join();
    CTreeReading &reading = *read;
    result.error = otherError;
    // Set before the document's own errors are looked at, so a file once read can be reused even
    // when the document can't be read.
    result.other = other;
    if (!other)
        return result;
    if (!reading.list) {
        result.error = reading.error;
        return result;
    }
    const CWalkApi api = WalkApiOf(g_ks);
    const CListComparison comparison = CompareLists(api, g_ks.KsPropertyListGetRoot(reading.list.get()),
                                                    g_ks.KsPropertyListGetRoot(other->list.get()));
    for (size_t k = 0; k < 4; ++k)
        result.counts[k] = comparison.counts[k];
    result.differences.reserve(comparison.differences.size());
    for (const CDifference &difference : comparison.differences) {
        CShownDifference shown;
        shown.kind = difference.kind;
        shown.line = DifferenceLine(api, difference);
        // line[cut] is the first byte dropped. If a two-byte character lies at 399 and 400, byte
        // 400 is a continuation byte, cut goes back to 399 and the whole character goes.
        if (shown.line.size() > kLongestLine) {
            size_t cut = kLongestLine;
            while (cut > 0 && (static_cast<unsigned char>(shown.line[cut]) & 0xC0) == 0x80)
                --cut;  // not inside a character
            shown.line.resize(cut);
            shown.line += "\xE2\x80\xA6";
        }
        // An added entry has no node in the document, so its container's range stands in for it.
        const KsNodeRef here = difference.kind == CDiffKind::Added ? difference.oldParent : difference.oldNode;
        ValueRange(reading.list.get(), text, here, &shown.start, &shown.end);
        shown.index = difference.oldIndex;
        shown.other = difference.newNode;
        shown.otherParent = difference.newParent;
        shown.otherIndex = difference.newIndex;
        // Two entries added to one container share its start; emplace keeps the first. The index
        // stored is the one push_back is about to fill.
        if (shown.start >= 0)
            result.byStart.emplace(shown.start, result.differences.size());
        result.differences.push_back(std::move(shown));
    }
    // Moved last, because reading refers into read and the loop needs its list.
    result.reading = std::move(read);
    return result;
}

CComparisonReader::CComparisonReader(QObject *parent)
    : QObject(parent),
      m_worker(
          [](uint64_t ticket, Job &job) {
              return CompareText(ticket, std::string_view(job.text.bytes.get(), job.text.size), std::move(job.other),
                                 job.otherPath);
          },
          [this] { QMetaObject::invokeMethod(this, [this] { emit ready(); }, Qt::QueuedConnection); })
{
}

void CComparisonReader::Compare(uint64_t ticket, CTextSnapshot text, std::shared_ptr<const COtherList> other,
                                const QString &otherPath)
{
    // The job owns the snapshot, so the view CompareText gets of it holds while the job runs.
    m_worker.Give(ticket, Job{std::move(text), std::move(other), otherPath});
}

void CComparisonReader::Cancel()
{
    m_worker.Cancel();
}

std::optional<CComparison> CComparisonReader::Take()
{
    return m_worker.Take();
}

std::optional<CComparison> CComparisonReader::Wait(uint64_t ticket)
{
    return m_worker.Wait(ticket);
}
