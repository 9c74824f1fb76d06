#include "SlicedTextCopy.h"

#include "ScintillaWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <new>
#include <utility>

namespace {
// A slice is copied in well under a millisecond.
constexpr size_t kSliceBytes = size_t(2) << 20;
} // namespace

CSlicedTextCopy::CSlicedTextCopy(Done done, QObject *parent) : QObject(parent), m_done(std::move(done))
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { CopySlice(false); });
}

bool CSlicedTextCopy::Start(CScintillaWnd &editor, uint64_t ticket)
{
    Stop();
    if (!editor.Editor())
        return false;
    const auto length = size_t(editor.Editor()->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // Not filled in here: the slices touch the memory as they copy.
    m_copy.bytes.reset(new (std::nothrow) char[length + 1]);
    if (!m_copy.bytes) {
        m_copy = {};
        return false;
    }
    m_copy.size = length;
    m_nCopied = 0;
    m_nTicket = ticket;
    m_pEditor = &editor;
    m_slices.start();
    return true;
}

void CSlicedTextCopy::Finish()
{
    if (IsRunning())
        CopySlice(true);
}

void CSlicedTextCopy::Stop()
{
    m_slices.stop();
    m_copy = {};
    m_nCopied = 0;
}

void CSlicedTextCopy::CopySlice(bool all)
{
    if (!m_pEditor) {
        Stop();
        return;
    }
    // Copied around the editor's gap, which stays where the user edits.
    const size_t end = all ? m_copy.size : std::min(m_copy.size, m_nCopied + kSliceBytes);
    if (end > m_nCopied)
        m_pEditor->CopyText(long(m_nCopied), long(end), m_copy.bytes.get() + m_nCopied);
    m_nCopied = end;
    if (m_nCopied < m_copy.size)
        return;
    m_slices.stop();
    CTextSnapshot copy = std::exchange(m_copy, {});
    m_done(m_nTicket, std::move(copy));
}
