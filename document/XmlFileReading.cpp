#include "XmlFileReading.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Large enough that the editor takes few pieces, small enough that its
// load starts soon after the reading does.
constexpr size_t kPiece = size_t(4) << 20;
} // namespace

CXmlFileReading::CXmlFileReading(std::unique_ptr<QFile> file, size_t size)
    : m_pFile(std::move(file)), m_nSize(size), m_bytes(static_cast<char *>(std::malloc(size + 1)))
{
    if (!m_bytes)
        throw std::bad_alloc();
    m_thread = std::thread([this] { Run(); });
}

CXmlFileReading::~CXmlFileReading()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    // A stop is noticed only between pieces; a check already begun runs to its end before this
    // returns.
    m_thread.join();
}

void CXmlFileReading::Run()
{
    Outcome outcome = Outcome::NotRead;
    size_t read = 0;
    while (read < m_nSize) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStop)
                break;
        }
        const size_t want = std::min(kPiece, m_nSize - read);
        const qint64 got = m_pFile->read(m_bytes.get() + read, qint64(want));
        if (got <= 0)
            break;
        // The runtime takes a NUL inside a string, the editor's text ends at
        // one: such a file is shown as the runtime writes it.
        const bool nul = std::memchr(m_bytes.get() + read, '\0', size_t(got)) != nullptr;
        read += size_t(got);
        if (nul) {
            outcome = Outcome::HasNul;
            break;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_nRead = read;
        m_changed.notify_all();
    }
    const bool whole = read == m_nSize && outcome != Outcome::HasNul;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bReadEnded = true;
        if (!whole)
            m_nRead = m_nHandedOver;  // nothing more is handed over
        m_changed.notify_all();
    }
    CTextVerdict verdict;
    bool showable = false;
    std::exception_ptr error;
    if (whole) {
        m_bytes.get()[m_nSize] = '\0';
        outcome = Outcome::Checked;
        try {
            const std::string_view text(m_bytes.get(), m_nSize);
            verdict = CheckListText(text);
            // Asked only of a text the runtime refuses, here on this thread.
            if (!verdict.ok)
                showable = IsShowableText(text);
        } catch (const std::bad_alloc &) {
            error = std::current_exception();
        }
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_outcome = outcome;
    m_verdict = std::move(verdict);
    m_bShowable = showable;
    m_error = error;
    m_bFinished = true;
    m_changed.notify_all();
}

std::string_view CXmlFileReading::NextBytes()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_nRead > m_nHandedOver || m_bReadEnded; });
    const size_t from = m_nHandedOver;
    m_nHandedOver = m_nRead;
    // The view stays readable without the lock, because the worker writes only beyond m_nRead.
    return std::string_view(m_bytes.get() + from, m_nRead - from);
}

CXmlFileReading::Outcome CXmlFileReading::Finish(CTextVerdict &verdict, bool &showable)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_bFinished; });
    if (m_error)
        std::rethrow_exception(m_error);
    verdict = m_verdict;
    showable = m_bShowable;
    return m_outcome;
}

char *CXmlFileReading::Release()
{
    // The worker uses the buffer until m_bFinished is set, so Finish must have returned first.
    return m_bytes.release();
}
