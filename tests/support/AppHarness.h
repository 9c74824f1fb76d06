#pragma once
// Starts the real application object the way main() does, without the
// message loop, and takes it down again.
#include "QuorvelApp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;
class CQuorvelDoc;

// A menu caption as the user reads it: without its access key ("文件(&F)"
// and "&File" read "文件" and "File"); the keys after a tab stay.
QString PlainCaption(const QString &caption);

class CAppHarness {
public:
    // Runs the start-up with these command-line arguments.
    explicit CAppHarness(const QStringList &arguments = {});
    ~CAppHarness();

    bool started = false;
    std::unique_ptr<CQuorvelApp> app;

    CQuorvelDoc *Doc() const;
    // The text the editor shows; empty when there is no editor.
    QByteArray ShownText() const;
    // The runtime's own XML text of the list in file, read through the
    // runtime the program has loaded; empty when it reads none.
    static QByteArray RuntimeXmlText(const QString &file);
    CMainFrame *Frame() const;
    // The update request of a command along the frame's routing.
    bool IsEnabled(unsigned id) const;
    // Runs pending events, so idle updates and deferred work happen.
    static void ProcessEvents();
};
