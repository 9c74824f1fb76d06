#pragma once
// Starts the real application object the way main() does, without the
// message loop, and takes it down again.
#include "QuorvelApp.h"

#include <QStringList>
#include <memory>

class CMainFrame;
class CQuorvelDoc;

class CAppHarness {
public:
    // Runs the start-up with these command-line arguments.
    explicit CAppHarness(const QStringList &arguments = {});
    ~CAppHarness();

    bool started = false;
    std::unique_ptr<CQuorvelApp> app;

    CQuorvelDoc *Doc() const;
    CMainFrame *Frame() const;
    // The update request of a command along the frame's routing.
    bool IsEnabled(unsigned id) const;
    // Runs pending events, so idle updates and deferred work happen.
    static void ProcessEvents();
};
