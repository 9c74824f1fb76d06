/*
 * Parses a property list's text through the runtime and turns a failure's line and column into a
 * byte offset. ReadTree does the work and uses no reader state, so it serves a direct caller as
 * well as the worker's job.
 */
#include "TreeReader.h"

#include "ListText.h"

#include <climits>

namespace {

// The byte offset of a 1-based line and column, the column counted in
// characters as the runtime counts them.
long OffsetOf(std::string_view text, long line, long column)
{
    size_t at = 0;
    for (long l = 1; l < line && at < text.size(); ++at)
        if (text[at] == '\n')
            ++l;
    // A column past the line's end stops at its newline.
    for (long c = 1; c < column && at < text.size() && text[at] != '\n'; ++c) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return long(at);
}

}  // namespace

CTreeReading ReadTree(uint64_t ticket, std::string_view text)
{
    CTreeReading reading;
    reading.ticket = ticket;
    // The size must fit the int32_t length passed below; this return leaves both list and error
    // empty.
    if (!g_ks.KsPropertyListCreateFromXMLDataWithRanges || text.size() > size_t(INT32_MAX))
        return reading;
    CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
    KsStringRef message = nullptr;
    if (data)
        reading.list = CKsRef(g_ks.KsPropertyListCreateFromXMLDataWithRanges(nullptr, data.get(), 0, &message));
    CKsRef messageRef(message);
    if (messageRef)
        reading.error = KsErrorText(messageRef.get()).value_or(QString());
    // A message that comes with a list leaves errorOffset at -1.
    if (const std::optional<CTextPlace> place = ErrorPlace(reading.error); place && !reading.list)
        reading.errorOffset = OffsetOf(text, place->line, place->column);
    return reading;
}

// The job only views the snapshot's bytes, so the snapshot must outlive the parse.
CTreeReader::CTreeReader(QObject *parent)
    : QObject(parent),
      m_worker([](uint64_t ticket, CTextSnapshot &text) { return ReadTree(ticket, std::string_view(text.bytes.get(), text.size)); },
               // Delivered on this object's thread; dropped if it is gone by then.
               [this] { QMetaObject::invokeMethod(this, [this] { emit ready(); }, Qt::QueuedConnection); })
{
}

void CTreeReader::Read(uint64_t ticket, CTextSnapshot text)
{
    m_worker.Give(ticket, std::move(text));
}

std::optional<CTreeReading> CTreeReader::Take()
{
    return m_worker.Take();
}

std::optional<CTreeReading> CTreeReader::Wait(uint64_t ticket)
{
    return m_worker.Wait(ticket);
}
