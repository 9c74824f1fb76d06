#include "TreeReader.h"

#include "ListText.h"

#include <climits>
#include <new>

namespace {

// The byte offset of a 1-based line and column, the column counted in
// characters as the runtime counts them.
long OffsetOf(std::string_view text, long line, long column)
{
    size_t at = 0;
    for (long l = 1; l < line && at < text.size(); ++at)
        if (text[at] == '\n')
            ++l;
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
    if (!g_ks.KsPropertyListCreateFromXMLDataWithRanges || text.size() > size_t(INT32_MAX))
        return reading;
    CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
    KsStringRef message = nullptr;
    if (data)
        reading.list = CKsRef(g_ks.KsPropertyListCreateFromXMLDataWithRanges(nullptr, data.get(), 0, &message));
    CKsRef messageRef(message);
    if (messageRef)
        reading.error = KsErrorText(messageRef.get()).value_or(QString());
    if (const std::optional<CTextPlace> place = ErrorPlace(reading.error); place && !reading.list)
        reading.errorOffset = OffsetOf(text, place->line, place->column);
    return reading;
}

CTreeReader::CTreeReader(QObject *parent) : QObject(parent), m_thread([this] { Run(); })
{
}

CTreeReader::~CTreeReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
        m_waiting.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

void CTreeReader::Read(uint64_t ticket, CTextSnapshot text)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting = Job{ticket, std::move(text)};
    }
    m_wake.notify_one();
}

std::optional<CTreeReading> CTreeReader::Take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_result, std::nullopt);
}

std::optional<CTreeReading> CTreeReader::Wait(uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    const auto coming = [this, ticket] {
        return (m_waiting && m_waiting->ticket == ticket) || m_reading == ticket;
    };
    m_done.wait(lock, [&] { return (m_result && m_result->ticket == ticket) || !coming(); });
    if (m_result && m_result->ticket == ticket)
        return std::exchange(m_result, std::nullopt);
    return std::nullopt;
}

void CTreeReader::Run()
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
            m_reading = job.ticket;
        }
        std::optional<CTreeReading> reading;
        try {
            reading = ReadTree(job.ticket, std::string_view(job.text.bytes.get(), job.text.size));
        } catch (const std::bad_alloc &) {
            // No memory for the reading: the tree stays as it is shown, and
            // the next change asks again.
        }
        // The list has its own copy of everything; two of a large text
        // need not be held while the old list goes.
        job.text = {};
        const bool done = reading.has_value();
        {
            std::lock_guard lock(m_mutex);
            m_reading.reset();
            // An older reading not taken yet is of no more use.
            if (done)
                m_result = std::move(reading);
        }
        m_done.notify_all();
        // Delivered on this object's thread; dropped if it is gone by then.
        if (done)
            QMetaObject::invokeMethod(this, [this] { emit ready(); }, Qt::QueuedConnection);
    }
}
