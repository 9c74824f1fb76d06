#pragma once
// The framework's frame window: the main window with its menu bar, command
// actions, status bar, the active view and command routing.
#include "CmdTarget.h"

#include <QMainWindow>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class CCommandBars;
class CDocument;
class CView;
class CSingleDocTemplate;
struct CCreateContext;
class QAction;
class QLabel;
class QMenuBar;
class QMimeData;

class CFrameWnd : public QMainWindow, public CCmdTarget {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame's contents from resource id (menu, accelerators)
    // and its client view from the context. False when creation failed.
    virtual bool LoadFrame(unsigned resourceId, CCreateContext *context);

    CView *GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView *view, bool notify = true);
    CDocument *GetActiveDocument() const;
    void ViewDestroyed(CView *view);

    // Title: "document - window title".
    virtual void OnUpdateFrameTitle(bool addToTitle);
    // Runs every view's initial update and activates the first view.
    virtual void InitialUpdateFrame(CDocument *doc, bool makeVisible);

    // The command's action, shared by its menu item, button and shortcuts.
    QAction *CommandAction(unsigned id);
    // Sends a command along the routing; false when nobody handled it.
    bool SendCommand(unsigned id);
    // Answers the update request of one command along the routing.
    CCmdUI UpdateCommand(unsigned id);
    // Refreshes every action and status pane; runs when the program is idle.
    virtual void OnIdleUpdateCmdUI();

    // The command bars (menu bar, toolbars, shortcuts); null until
    // CreateCommandBars.
    CCommandBars *GetCommandBars() const { return m_pCommandBars.get(); }
    // The menu bar lives among the command bars, not in the main window's
    // own menu slot; this hides QMainWindow::menuBar, which would put a
    // second, empty one there.
    QMenuBar *menuBar() const;

    void DragAcceptFiles(bool accept);
    // Files dropped on the window: each opens in turn.
    virtual void OnDropFiles(const QStringList &paths);
    // The local files a drag carries; empty when it carries none. Whatever
    // part of the window a file is dropped on opens it through here.
    static QStringList DroppedFiles(const QMimeData *data);
    // Opens the files of a drop that carries some, after bringing the
    // window forward; false when it carries none (or drops are off).
    bool DropFiles(const QMimeData *data);

    // Routing: active view, its document, the frame, the application.
    bool OnCmdMsg(unsigned id, CCmdUI *pUpdate) override;

    // Status bar panes by indicator id; pane 0 is the message pane.
    void SetIndicators(const std::vector<unsigned> &ids);
    QString PaneText(unsigned id) const;
    // An empty text brings the idle text back: "Ready", or what a view
    // asked to show there while nothing else is (SetIdleMessage, empty for
    // "Ready" again).
    void SetMessageText(const QString &text);
    QString MessageText() const;
    void SetIdleMessage(const QString &text);
    QString IdleMessage() const;

protected:
    virtual int OnCreate(CCreateContext *context);
    virtual bool OnCreateClient(CCreateContext *context);
    CView *CreateView(CCreateContext *context, unsigned id);
    // Close request: false keeps the window open.
    virtual bool OnClose();

    bool CreateCommandBars();
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Coming forward again: the document looks whether its file changed.
    void changeEvent(QEvent *event) override;
    // F10 that no command and no widget took goes to the menu bar.
    void keyPressEvent(QKeyEvent *event) override;

    QString m_strTitle;  // the template's window title

private:
    CDocument *frameDocument() const;
    // The toolbar and the status bar come and go with their commands.
    void OnBarCheck(unsigned id);
    void OnUpdateControlBarMenu(CCmdUI &ui);
    QWidget *controlBar(unsigned id) const;

    std::unique_ptr<CCommandBars> m_pCommandBars;
    CView *m_pViewActive = nullptr;
    std::map<unsigned, QAction *> m_actions;
    std::vector<std::pair<unsigned, QLabel *>> m_panes;
    QLabel *m_pMessagePane = nullptr;
    QString m_idleMessage;  // empty: the resources' "Ready"
    bool m_bInIdle = false;
};
