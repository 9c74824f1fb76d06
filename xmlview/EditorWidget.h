#pragma once
// The editing component's widget as this program uses it: it colours only
// what it is about to show, and gives assistive tools an interface that
// costs nothing while none listens.
#include "ChangeJournal.h"
#include "ViewportStyler.h"

#include <Qsci/qsciscintillabase.h>

#include <functional>

class CEditorWidget : public QsciScintillaBase {
    Q_OBJECT

public:
    explicit CEditorWidget(QWidget *parent = nullptr);

    CViewportStyler &Styler() { return m_styler; }

    // The component lets std::bad_alloc out of its event handlers (a paste,
    // a drop, a key, the undo of a large step), and no exception may pass
    // through Qt's event loop: the handler is told instead, once the event
    // is over.
    // The handler gets the changes the failed action made.
    void OnOutOfMemory(std::function<void(const CChangeJournal &)> handler) { m_outOfMemory = std::move(handler); }
    // The changes of the action under way; also for actions that do not
    // come as events (a menu's paste).
    CChangeJournal &Journal() { return m_journal; }

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    // Alt with a character is the menus' (an access key) or no one's: the
    // component would type the character into the text.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A dropped file opens the way a file dropped anywhere on the window
    // does; a dropped text is the component's own text drop.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void outOfMemory();

    // First: the styler's construction already sends this widget an event.
    CChangeJournal m_journal;
    CViewportStyler m_styler;
    std::function<void(const CChangeJournal &)> m_outOfMemory;
    bool m_bRecoveryQueued = false;
};
