#pragma once
// Work that would hold the window still for a while (the runtime writing a
// large list): it runs on a thread of its own while the user-interface
// thread waits for it as a long operation does, repainting, showing
// progress after a moment and holding off the user's input meanwhile.
#include <atomic>
#include <functional>

class QString;

struct CBackgroundProgress {
    std::atomic<double> fraction{0.0};  // set by the work, 0..1
    std::atomic<bool> cancelled{false}; // set once the user pressed Esc
};

// Returns once work has returned; an exception it threw is thrown here.
// text is the long operation's (a %1 in it stands for the percentage).
void RunInBackground(const QString &text, const std::function<void(CBackgroundProgress &)> &work);
