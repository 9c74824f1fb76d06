#pragma once
// A copy of the editor's text for a worker, made a slice at a time whenever
// the window's thread is idle, so a key pressed during the copy of a large
// text waits for one slice at most. The editor's buffer moves with every
// edit: a worker never reads it in place, and a copy of a text that changed
// meanwhile is of no use (the owner stops it).
#include "TextChecker.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

class CScintillaWnd;

class CSlicedTextCopy : public QObject {
public:
    // Gets the whole copy, with the ticket it was started with.
    using Done = std::function<void(uint64_t ticket, CTextSnapshot copy)>;

    explicit CSlicedTextCopy(Done done, QObject *parent = nullptr);

    // Starts a copy of editor's text as it is now, named ticket (an earlier
    // copy is given up). False when there was no memory for it.
    bool Start(CScintillaWnd &editor, uint64_t ticket);
    // Copies the rest now and hands the copy over.
    void Finish();
    void Stop();
    bool IsRunning() const { return m_slices.isActive(); }
    // The ticket of the copy running.
    uint64_t Ticket() const { return m_nTicket; }

private:
    void CopySlice(bool all);

    Done m_done;
    QTimer m_slices;  // one slice each time it fires
    QPointer<CScintillaWnd> m_pEditor;
    CTextSnapshot m_copy;
    size_t m_nCopied = 0;
    uint64_t m_nTicket = 0;
};
