#include "UnsavedRecovery.h"

#include "RecoveryFolder.h"
#include "ScintillaWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <QDateTime>

#include <utility>

CUnsavedRecovery::CUnsavedRecovery(Source source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_strPath(CRecoverySession::ThisRun().KeptPath()),
      m_writer(m_strPath), m_copy([this](uint64_t ticket, CTextSnapshot copy) { OnCopied(ticket, std::move(copy)); })
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    m_longest.setSingleShot(true);
    m_longest.setInterval(kLongestMs);
    connect(&m_quiet, &QTimer::timeout, this, &CUnsavedRecovery::BeginCopy);
    connect(&m_longest, &QTimer::timeout, this, [this] {
        m_bDue = true;
        BeginCopy();
    });
    connect(&m_writer, &CRecoveryWriter::written, this, &CUnsavedRecovery::OnWritten);
}

CUnsavedRecovery::~CUnsavedRecovery()
{
    // A copy half taken is of a text the writer never sees; what it was
    // last given it still writes.
    m_copy.Stop();
}

void CUnsavedRecovery::SetDelays(int quietMs, int longestMs)
{
    m_quiet.setInterval(quietMs);
    m_longest.setInterval(longestMs);
}

void CUnsavedRecovery::Watch(CScintillaWnd &editor)
{
    m_pEditor = &editor;
    QsciScintillaBase *sci = editor.Editor();
    if (!sci || sci == m_pWatched)
        return;
    m_pWatched = sci;
    // The notices before a change are the ones the editor asks for.
    connect(sci, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char *, int, int, int, int, int, int, int) {
                if (type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
                    OnChanged();
            });
}

void CUnsavedRecovery::OnChanged()
{
    if (m_strPath.isEmpty()) {
        // Without a folder of the user's own nothing can be kept: the user
        // is told once, at the first change.
        if (!m_bFailed && m_source.tell)
            m_source.tell(CRecoverySession::ThisRun().Problem());
        m_bFailed = true;
        return;
    }
    // A copy under way is of a text that is gone.
    ++m_nTicket;
    m_copy.Stop();
    // Once the longest wait is over, the copy starts at the first moment
    // the window is idle, between two keys.
    m_quiet.start(m_bDue ? 0 : m_quiet.interval());
    if (!m_longest.isActive() && !m_bDue)
        m_longest.start();
}

void CUnsavedRecovery::BeginCopy()
{
    m_quiet.stop();
    if (!m_pEditor)
        return;
    // Undone back to what is saved: nothing to keep.
    if (m_source.modified && !m_source.modified()) {
        Forget();
        return;
    }
    m_header = m_source.header ? m_source.header() : CKeptHeader();
    m_header.savedAt = QDateTime::currentMSecsSinceEpoch();
    // Without room for a copy now, the next change tries again.
    m_copy.Start(*m_pEditor, m_nTicket);
}

void CUnsavedRecovery::OnCopied(uint64_t ticket, CTextSnapshot copy)
{
    if (ticket != m_nTicket)
        return;
    m_bDue = false;
    m_longest.stop();
    m_writer.Write(ticket, m_header, std::move(copy));
}

void CUnsavedRecovery::OnWritten(quint64, const QString &error)
{
    // A failure is told once, until a write works again: the user should
    // know the edits are not kept, not be told so at every pause.
    if (!error.isEmpty() && !m_bFailed && m_source.tell)
        m_source.tell(error);
    m_bFailed = !error.isEmpty();
    emit kept(error);
}

void CUnsavedRecovery::Forget()
{
    ++m_nTicket;
    m_quiet.stop();
    m_longest.stop();
    m_copy.Stop();
    m_bDue = false;
    m_writer.Remove();
}
