/*
 * Keeps the state of the Caps, Num and Scroll lights as a bit set that IsOn tests, read through
 * Xkb on a private X connection. The constructor finds each light's number and takes a first
 * reading; after that a socket notifier calls readEvents, which replaces the set with each newly
 * reported state. If the constructor returns early, the display stays null and the set stays 0.
 */
#include "KeyboardLocks.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#ifdef QUORVEL_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

struct CKeyboardLocks::Native {
#ifdef QUORVEL_HAVE_X11
    Display *display = nullptr;
    int xkbEvent = 0;
    // The indicator lights' numbers, -1 for one the keyboard lacks.
    int index[3] = {-1, -1, -1};
    std::unique_ptr<QSocketNotifier> notifier;

    ~Native()
    {
        // The notifier watches the connection's descriptor, so it must go before XCloseDisplay
        // closes that descriptor.
        notifier.reset();
        if (display)
            XCloseDisplay(display);
    }

    // Turns Xkb's mask of lights into Lock bits. With index {0, 1, 2}, lights 0b101 gives Caps |
    // Scroll, that is 5. The test for a negative index comes first, since shifting by -1 is
    // undefined.
    unsigned locksOf(unsigned lights) const
    {
        unsigned locks = 0;
        // Same order as names in the constructor, because both are indexed alongside index.
        const CKeyboardLocks::Lock order[3] = {Caps, Num, Scroll};
        for (int i = 0; i < 3; ++i)
            if (index[i] >= 0 && (lights & (1u << index[i])))
                locks |= order[i];
        return locks;
    }
#endif
};

CKeyboardLocks &CKeyboardLocks::Instance()
{
    static CKeyboardLocks *locks = new CKeyboardLocks;  // lives with the program's connection
    return *locks;
}

CKeyboardLocks::CKeyboardLocks() : m_pNative(std::make_unique<Native>())
{
#ifdef QUORVEL_HAVE_X11
    // Only on X11 itself: elsewhere (offscreen, Wayland) the lights are not
    // ours to read.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    Native &n = *m_pNative;
    int major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0, error = 0, reason = 0;
    // A connection of its own, so that the events asked for here never
    // mix with the toolkit's.
    n.display = XkbOpenDisplay(nullptr, &n.xkbEvent, &error, &major, &minor, &reason);
    if (!n.display)
        return;
    if (!XkbQueryExtension(n.display, &opcode, &n.xkbEvent, &error, &major, &minor)) {
        XCloseDisplay(n.display);
        // Null is what makes Available() false, and it keeps ~Native from closing the display a
        // second time.
        n.display = nullptr;
        return;
    }
    const char *names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i) {
        int index = -1;
        Bool on = False;
        const Atom atom = XInternAtom(n.display, names[i], True);
        if (atom != None && XkbGetNamedIndicator(n.display, atom, &index, &on, nullptr, nullptr))
            n.index[i] = index;
    }
    unsigned lights = 0;
    XkbGetIndicatorState(n.display, XkbUseCoreKbd, &lights);
    m_nState = n.locksOf(lights);
    XkbSelectEvents(n.display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
    // Sends the buffered event selection now; from here on the code only waits for the socket to
    // become readable.
    XFlush(n.display);
    n.notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(n.display), QSocketNotifier::Read);
    connect(n.notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
#endif
}

CKeyboardLocks::~CKeyboardLocks() = default;

bool CKeyboardLocks::Available() const
{
#ifdef QUORVEL_HAVE_X11
    return m_pNative->display != nullptr;
#else
    return false;
#endif
}

void CKeyboardLocks::readEvents()
{
#ifdef QUORVEL_HAVE_X11
    Native &n = *m_pNative;
    // One read can move several events into Xlib's own queue, where the notifier no longer sees
    // them, so the queue is emptied each time.
    while (XPending(n.display) > 0) {
        XEvent event;
        XNextEvent(n.display, &event);
        if (event.type != n.xkbEvent)
            continue;
        const auto *xkb = reinterpret_cast<const XkbEvent *>(&event);
        if (xkb->any.xkb_type == XkbIndicatorStateNotify)
            m_nState = n.locksOf(xkb->indicators.state);
    }
    // The panes follow at the idle pass that comes after this event.
#endif
}
