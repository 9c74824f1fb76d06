#pragma once
// Work that may take long: after about 0.3 s the frame's message pane shows
// text with a percentage; Esc cancels; other user input is held off while it
// runs; the pane is restored at the end.
//
// The work runs on the user-interface thread and calls Step now and then;
// Step is cheap until the moment comes to show progress, and from then on
// lets the window repaint a few times a second. Input other than Esc is
// swallowed while the work runs, so no keystroke, click or close request
// acts on a document that is half way through a change. An operation begun
// while another runs shows nothing of its own and ends when that one is
// cancelled.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class CFrameWnd;
class QObject;

class CLongOperation {
public:
    // text: what runs, as the user is told; a %1 in it stands for the
    // percentage, else the percentage follows it.
    explicit CLongOperation(const QString &text);
    ~CLongOperation();
    CLongOperation(const CLongOperation &) = delete;
    CLongOperation &operator=(const CLongOperation &) = delete;

    bool Step(double fraction);   // 0..1; false once the user pressed Esc (then stop)
    bool Cancelled() const;

    // How long work runs before it shows progress; tests set 0, so that
    // progress shows, and Esc is seen, at the first step.
    static void SetShowAfterMs(int ms);

private:
    class CInputGate;

    void Show();
    void ShowPercent(int percent);

    QString m_strText;
    QElapsedTimer m_timer;
    qint64 m_nNextLookNs;          // when Step next looks at the clock's verdict
    int m_nPercent = -1;           // the percentage on show
    bool m_bShown = false;
    bool m_bCancelled = false;
    CLongOperation *m_pOuter;      // the operation this one runs inside
    QPointer<CFrameWnd> m_pFrame;  // whose pane shows the progress
    QString m_strPaneBefore;
    std::unique_ptr<CInputGate> m_pGate;
};
