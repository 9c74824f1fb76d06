#pragma once
// The program's own objects as main() starts them (application, frame,
// document, XML view and its editor), on the offscreen platform, with
// settings and the one-instance socket in folders of their own and a prompt that answers the open
// dialog and ends the run on any message: nothing waits for a user.
#include "QuorvelApp.h"

#include <QString>
#include <QTemporaryDir>

class CQuorvelDoc;
class CFrameWnd;
class QsciScintillaBase;

class CProgramSession {
public:
    // Before the QApplication exists: the platform and the settings folders
    // are read when it starts.
    static void PrepareEnvironment(const QTemporaryDir &home);

    CProgramSession();
    ~CProgramSession();

    // The start-up; false when it failed.
    bool Start();
    // The open command with path chosen in its dialog; false when the
    // document did not open.
    bool Open(const QString &path);
    // The save command; returns once the document no longer counts as
    // modified, false when that did not happen.
    bool Save();

    // The file the next open dialog answers with (empty: it is cancelled).
    void AnswerOpenDialog(const QString &path);

    CFrameWnd *Frame() const;
    CQuorvelDoc *Document() const;
    // The XML view's editing component; null before the view exists.
    QsciScintillaBase *Editor() const;

private:
    CQuorvelApp m_app;
    bool m_bStarted = false;
};
