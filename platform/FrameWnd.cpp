#include "FrameWnd.h"

#include "CommandBars.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "View.h"
#include "WinApp.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {
// The views among a window's descendants. CView has no meta-object of its
// own, so findChildren<CView *> would hand back every widget cast blindly;
// each one is asked with dynamic_cast instead.
QList<CView *> viewsOf(const QWidget *window)
{
    QList<CView *> views;
    for (QWidget *child : window->findChildren<QWidget *>())
        if (auto *view = dynamic_cast<CView *>(child))
            views.append(view);
    return views;
}
}

CFrameWnd::CFrameWnd()
{
    // Menu items, buttons and panes follow the program's state whenever the
    // event loop is about to wait: that is when the program is idle.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { OnIdleUpdateCmdUI(); });
    for (unsigned id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        OnCommand(id, [this, id] { OnBarCheck(id); });
        OnUpdateCommand(id, [this](CCmdUI &ui) { OnUpdateControlBarMenu(ui); });
    }
}

CFrameWnd::~CFrameWnd()
{
    // Views are deleted with their windows below; they must not call back.
    m_pViewActive = nullptr;
    // A view inside another view goes with its parent.
    QList<QPointer<CView>> views;
    for (CView *view : viewsOf(this))
        views.append(view);
    // Deleting an outer view also deletes the views inside it; their QPointers turn null, so the
    // later delete does nothing instead of freeing them twice.
    for (const QPointer<CView> &view : views)
        delete view.data();
}

bool CFrameWnd::LoadFrame(unsigned resourceId, CCreateContext *context)
{
    // The menu and the accelerators go to the command bars, which the
    // frame's creation makes.
    m_strTitle = LoadResString(resourceId).section(QLatin1Char('\n'), 0, 0);
    setWindowTitle(m_strTitle);
    return OnCreate(context) != -1;
}

int CFrameWnd::OnCreate(CCreateContext *context)
{
    return OnCreateClient(context) ? 0 : -1;
}

// A frame without a context or a view class is valid and simply stays empty; only a view that was
// asked for and could not be made is a failure.
bool CFrameWnd::OnCreateClient(CCreateContext *context)
{
    if (!context || !context->m_pNewViewClass)
        return true;
    return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
}

// Needs a context with a view class. Until Create succeeds the new object belongs to this
// function, which deletes it on failure. Only the first pane becomes the central widget; the
// caller must place a view with another id.
CView *CFrameWnd::CreateView(CCreateContext *context, unsigned id)
{
    CObject *object = context->m_pNewViewClass->CreateObject();
    auto *view = dynamic_cast<CView *>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(this, id, context)) {
        delete view;
        return nullptr;
    }
    if (id == AFX_IDW_PANE_FIRST)
        setCentralWidget(view);
    return view;
}

// The new view is stored before either call, so a handler that asks for the active view already
// gets the new one. The old view is told first, and not at all when it is activated again.
void CFrameWnd::SetActiveView(CView *view, bool notify)
{
    CView *old = m_pViewActive;
    m_pViewActive = view;
    if (!notify)
        return;
    if (old && old != view)
        old->OnActivateView(false, view, old);
    if (view)
        view->OnActivateView(true, view, old);
}

CDocument *CFrameWnd::GetActiveDocument() const
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::ViewDestroyed(CView *view)
{
    if (m_pViewActive == view)
        m_pViewActive = nullptr;
}

CDocument *CFrameWnd::frameDocument() const
{
    // Before a view is active the frame still shows the template's document.
    if (CDocument *doc = GetActiveDocument())
        return doc;
    CWinApp *app = AfxGetApp();
    return app && app->GetDocTemplate() ? app->GetDocTemplate()->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle(bool addToTitle)
{
    CDocument *doc = frameDocument();
    // A document with unsaved changes is marked the way desktop editors
    // mark it: "name* - program".
    if (addToTitle && doc && !doc->GetTitle().isEmpty())
        setWindowTitle(doc->GetTitle() + (doc->IsModified() ? QStringLiteral("* - ") : QStringLiteral(" - "))
                       + m_strTitle);
    else
        setWindowTitle(m_strTitle);
}

void CFrameWnd::InitialUpdateFrame(CDocument *doc, bool makeVisible)
{
    // An active view that is already set is kept. Otherwise the view with the first pane's id is
    // chosen, without notice, since its initial update is still to come.
    if (!m_pViewActive)
        for (CView *view : viewsOf(this))
            if (view->GetDlgCtrlID() == AFX_IDW_PANE_FIRST) {
                SetActiveView(view, false);
                break;
            }
    // A null document means that no view is filtered out.
    for (CView *view : viewsOf(this))
        if (!doc || view->GetDocument() == doc)
            view->OnInitialUpdate();
    OnUpdateFrameTitle(true);
    if (makeVisible && isVisible())
        activateWindow();
}

bool CFrameWnd::OnCmdMsg(unsigned id, CCmdUI *pUpdate)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, pUpdate))
        return true;
    // A view that is a page of another view (a tab of a container) passes
    // what it does not handle to the view that holds it.
    for (QWidget *w = m_pViewActive ? m_pViewActive->parentWidget() : nullptr; w && w != this; w = w->parentWidget())
        if (auto *outer = dynamic_cast<CView *>(w); outer && outer->OnCmdMsg(id, pUpdate))
            return true;
    if (CDocument *doc = GetActiveDocument(); doc && doc->OnCmdMsg(id, pUpdate))
        return true;
    if (CCmdTarget::OnCmdMsg(id, pUpdate))
        return true;
    if (CWinApp *app = AfxGetApp(); app && app->OnCmdMsg(id, pUpdate))
        return true;
    return false;
}

CCmdUI CFrameWnd::UpdateCommand(unsigned id)
{
    CCmdUI ui(id);
    if (!OnCmdMsg(id, &ui))
        ui.Enable(false);  // nobody handles it: disabled
    return ui;
}

bool CFrameWnd::SendCommand(unsigned id)
{
    // A disabled command does not run, whichever way it was given.
    if (!UpdateCommand(id).m_bEnabled)
        return false;
    return OnCmdMsg(id, nullptr);
}

// Makes the action on first use and returns the same one afterwards, so its state is set in one
// place. A prompt "Save the file\nSave" gives the first part as status tip and the second as tool
// tip.
QAction *CFrameWnd::CommandAction(unsigned id)
{
    if (auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    auto *action = new QAction(this);
    action->setProperty("commandId", id);
    const QString prompt = LoadResString(id);
    if (!prompt.isEmpty()) {
        action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')));
        QString tip = prompt.section(QLatin1Char('\n'), 1);
        if (!tip.isEmpty())
            action->setToolTip(tip);
    }
    // Goes through SendCommand, which asks for the state afresh: the action's own enabled flag
    // dates from the last idle refresh.
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    addAction(action);  // shortcuts work anywhere in the window
    m_actions[id] = action;
    return action;
}

void CFrameWnd::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        QMenuBar *bar = menuBar();
        const QList<QAction *> titles = bar && bar->isVisible() ? bar->actions() : QList<QAction *>();
        for (QAction *title : titles)
            if (title->isVisible() && title->isEnabled() && !title->isSeparator()) {
                bar->setActiveAction(title);
                event->accept();
                return;
            }
    }
    QMainWindow::keyPressEvent(event);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (m_bInIdle)
        return;
    m_bInIdle = true;
    for (auto &[id, action] : m_actions) {
        CCmdUI ui = UpdateCommand(id);
        action->setEnabled(ui.m_bEnabled);
        action->setCheckable(ui.m_nCheck >= 0);
        if (ui.m_nCheck >= 0)
            action->setChecked(ui.m_nCheck > 0);
        if (ui.m_strText && action->text() != *ui.m_strText)
            action->setText(*ui.m_strText);
    }
    if (m_pCommandBars)
        m_pCommandBars->UpdatePopupStates();
    for (auto &[id, label] : m_panes) {
        CCmdUI ui = UpdateCommand(id);
        QString text = ui.m_bEnabled ? ui.m_strText.value_or(LoadResString(id)) : QString();
        if (label->text() != text)
            label->setText(text);
    }
    m_bInIdle = false;
}

bool CFrameWnd::CreateCommandBars()
{
    if (!m_pCommandBars)
        m_pCommandBars = std::make_unique<CCommandBars>(this);
    return true;
}

QMenuBar *CFrameWnd::menuBar() const
{
    return m_pCommandBars ? m_pCommandBars->GetMenuBar() : nullptr;
}

QWidget *CFrameWnd::controlBar(unsigned id) const
{
    // Without panes the status bar is not asked for, because QMainWindow::statusBar creates one
    // when there is none.
    if (id == ID_VIEW_STATUS_BAR)
        return m_panes.empty() ? nullptr : statusBar();
    return m_pCommandBars ? m_pCommandBars->GetToolBar(id) : nullptr;
}

void CFrameWnd::OnBarCheck(unsigned id)
{
    // isHidden is the bar's own flag. isVisible is also false while the whole window is hidden,
    // and the bar would then be switched the wrong way.
    if (QWidget *bar = controlBar(id))
        bar->setVisible(bar->isHidden());
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI &ui)
{
    QWidget *bar = controlBar(ui.m_nID);
    ui.Enable(bar != nullptr);
    ui.SetCheck(bar && !bar->isHidden() ? 1 : 0);
}

void CFrameWnd::SetIndicators(const std::vector<unsigned> &ids)
{
    QStatusBar *bar = statusBar();
    for (auto &[id, label] : m_panes)
        delete label;
    m_panes.clear();
    delete m_pMessagePane;
    m_pMessagePane = nullptr;
    for (unsigned id : ids) {
        auto *label = new QLabel(bar);
        if (id == ID_SEPARATOR) {
            m_pMessagePane = label;
            label->setText(IdleMessage());
            bar->addWidget(label, 1);
            continue;
        }
        // A pane is as wide as its resource string.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(LoadResString(id)) + 8);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        m_panes.emplace_back(id, label);
    }
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString &message) {
        if (m_pMessagePane)
            m_pMessagePane->setText(message.isEmpty() ? IdleMessage() : message);
    });
}

QString CFrameWnd::PaneText(unsigned id) const
{
    for (const auto &[paneId, label] : m_panes)
        if (paneId == id)
            return label->text();
    return {};
}

void CFrameWnd::SetMessageText(const QString &text)
{
    if (m_pMessagePane)
        m_pMessagePane->setText(text.isEmpty() ? IdleMessage() : text);
}

void CFrameWnd::SetIdleMessage(const QString &text)
{
    // Shown at once when the pane showed the idle text before.
    const bool idle = m_pMessagePane && m_pMessagePane->text() == IdleMessage();
    m_idleMessage = text;
    if (idle)
        m_pMessagePane->setText(IdleMessage());
}

QString CFrameWnd::IdleMessage() const
{
    return m_idleMessage.isEmpty() ? LoadResString(AFX_IDS_IDLEMESSAGE) : m_idleMessage;
}

QString CFrameWnd::MessageText() const
{
    return m_pMessagePane ? m_pMessagePane->text() : QString();
}

bool CFrameWnd::OnClose()
{
    CDocument *doc = frameDocument();
    // With no document there is nothing to save and the window may close.
    return !doc || doc->SaveModified();
}

void CFrameWnd::closeEvent(QCloseEvent *event)
{
    // From the exit prompt on, a file handed over would be dropped with
    // the window: later starts are refused and open their own, until the
    // user cancels the close.
    CWinApp *app = AfxGetApp();
    CInstanceChannel *channel = app && app->m_pMainWnd == this ? app->InstanceChannel() : nullptr;
    if (channel)
        channel->SetClosing(true);
    if (OnClose()) {
        event->accept();
        return;
    }
    if (channel)
        channel->SetClosing(false);
    event->ignore();
}

void CFrameWnd::DragAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
}

void CFrameWnd::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CFrameWnd::dropEvent(QDropEvent *event)
{
    if (DropFiles(event->mimeData()))
        event->acceptProposedAction();
}

QStringList CFrameWnd::DroppedFiles(const QMimeData *data)
{
    QStringList paths;
    // Web links are skipped: a drag with one local file and one http address gives one path.
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

bool CFrameWnd::DropFiles(const QMimeData *data)
{
    const QStringList paths = DroppedFiles(data);
    // Drops are checked here too, since a child widget may pass its own drop on without the
    // frame's drag events.
    if (paths.isEmpty() || !acceptDrops())
        return false;
    activateWindow();
    // After the drop has ended: the open may ask the user, and the dragging
    // program should not wait for that answer.
    QTimer::singleShot(0, this, [this, paths] { OnDropFiles(paths); });
    return true;
}

void CFrameWnd::OnDropFiles(const QStringList &paths)
{
    // Each dropped file opens in turn; the save prompt comes first.
    if (CWinApp *app = AfxGetApp())
        for (const QString &path : paths)
            app->OpenDocumentFile(path);
}

void CFrameWnd::changeEvent(QEvent *event)
{
    // The event comes when the window gains activation and when it loses it; only the gain goes
    // further.
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // Once the activation is over: the check may ask the user.
    QTimer::singleShot(0, this, [this] {
        // Asked again because the window may have lost the activation, or changed its document,
        // before the timer fired.
        if (CDocument *doc = frameDocument(); doc && isActiveWindow())
            doc->CheckFileOnDisk();
    });
}
