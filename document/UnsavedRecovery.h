#pragma once
// Keeps the document's unsaved text on disk, so that a crash, a kill or a
// power cut loses at most the last moment's typing. Three quarters of a
// second after the last change, and at the latest every twenty seconds
// while typing goes on, the editor's text is copied a slice at a time
// between events (the copy the other workers use), and a thread of its own
// writes it, with the form, path and caret, to this run's kept-edits file
// (RecoveryFile.h), replacing the one before in one step. A change during the copy starts it
// again. Once nothing is unsaved (saved, given up, another list) the file
// goes.
#include "RecoveryFile.h"
#include "RecoveryWriter.h"
#include "SlicedTextCopy.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class CScintillaWnd;
class QsciScintillaBase;

class CUnsavedRecovery : public QObject {
    Q_OBJECT

public:
    // What the document tells about itself when a copy is taken.
    struct Source {
        std::function<bool()> modified;
        std::function<CKeptHeader()> header;
        // Where a failure to keep the edits is told; may be empty.
        std::function<void(const QString &)> tell;
    };

    explicit CUnsavedRecovery(Source source, QObject *parent = nullptr);
    // The writer finishes what it was asked last; edits still unsaved stay
    // on disk for the next start.
    ~CUnsavedRecovery() override;

    // The editor that holds the document's text; its changes are watched
    // from now on (once for each editor).
    void Watch(CScintillaWnd &editor);
    // Nothing is unsaved any more: no copy is taken, and the file goes.
    void Forget();
    // Waits for the writer (tests and benchmarks).
    void WaitForWriter() { m_writer.Wait(); }

    QString KeptPath() const { return m_strPath; }
    // Sessions whose kept edits the user chose to keep for later: not
    // offered again in this run; the next start offers them.
    QSet<QString> &KeptForLater() { return m_keptForLater; }

    // How long the text must rest before it is kept, and the longest it
    // goes unkept while typing goes on; tests and benchmarks may shorten
    // them.
    static constexpr int kQuietMs = 750;
    static constexpr int kLongestMs = 20000;
    void SetDelays(int quietMs, int longestMs);

signals:
    // A copy is on disk (or failed: error not empty).
    void kept(const QString &error);

private:
    void OnChanged();
    void BeginCopy();
    void OnCopied(uint64_t ticket, CTextSnapshot copy);
    void OnWritten(quint64 ticket, const QString &error);

    Source m_source;
    const QString m_strPath;
    CRecoveryWriter m_writer;
    QPointer<CScintillaWnd> m_pEditor;
    QPointer<QsciScintillaBase> m_pWatched;
    QTimer m_quiet;    // from the last change to the copy
    QTimer m_longest;  // from the first change not kept yet
    uint64_t m_nTicket = 0;   // counts the changes: the text a copy is of
    bool m_bDue = false;      // the longest wait is over: copy at the first pause
    bool m_bFailed = false;   // the last write failed, and the user was told
    CKeptHeader m_header;     // of the copy being taken
    QSet<QString> m_keptForLater;
    CSlicedTextCopy m_copy;   // after the writer, which it hands the copy to
};
