// On a real X server the CAP, NUM and SCRL panes follow the keyboard's
// lock lights, changed here from another client as a key press would.
#include "AppHarness.h"
#include "FrameHelpers.h"
#include "KeyboardLocks.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using FrameLockKeys = FreshFrameSettings;

namespace {

// Another client of the same server: what it locks, the keyboard has locked.
class Keyboard {
public:
    Keyboard()
    {
        int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
        m_display = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason);
    }
    ~Keyboard()
    {
        if (m_display) {
            XkbLockModifiers(m_display, XkbUseCoreKbd, 0xFF, 0);
            setScrollLight(false);
            XCloseDisplay(m_display);
        }
    }
    bool Open() const { return m_display != nullptr; }
    unsigned MaskOf(KeySym key) const { return XkbKeysymToModifiers(m_display, key); }
    void Lock(unsigned mask, bool on)
    {
        XkbLockModifiers(m_display, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(m_display, False);
    }
    // The Scroll Lock light is commonly tied to no modifier; it is set
    // as such, as the keyboard's own key would.
    bool setScrollLight(bool on)
    {
        const Atom name = XInternAtom(m_display, "Scroll Lock", False);
        const bool done = XkbSetNamedIndicator(m_display, name, True, on, False, nullptr);
        XSync(m_display, False);
        return done;
    }

private:
    Display *m_display = nullptr;
};

// Waits until the pane shows text, or a few seconds have gone.
bool PaneShows(CMainFrame *frame, unsigned id, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        // A loop that waits, as the program's does: the panes follow when
        // it is about to.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        if (frame->PaneText(id) == text)
            return true;
    }
    return false;
}

} // namespace

TEST_F(FrameLockKeys, CapsNumAndScrollPanesFollowTheKeyboard)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.Open());
    keyboard.Lock(0xFF, false);
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    ASSERT_TRUE(CKeyboardLocks::Instance().Available());
    for (unsigned id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL})
        EXPECT_TRUE(PaneShows(frame, id, QString())) << id;

    keyboard.Lock(LockMask, true);
    EXPECT_TRUE(PaneShows(frame, ID_INDICATOR_CAPS, QStringLiteral("CAP")));
    EXPECT_EQ(frame->PaneText(ID_INDICATOR_NUM), QString());
    keyboard.Lock(LockMask, false);
    EXPECT_TRUE(PaneShows(frame, ID_INDICATOR_CAPS, QString()));

    const unsigned num = keyboard.MaskOf(XK_Num_Lock);
    ASSERT_NE(num, 0u);
    keyboard.Lock(num, true);
    EXPECT_TRUE(PaneShows(frame, ID_INDICATOR_NUM, QStringLiteral("NUM")));
    keyboard.Lock(num, false);
    EXPECT_TRUE(PaneShows(frame, ID_INDICATOR_NUM, QString()));

    ASSERT_TRUE(keyboard.setScrollLight(true));
    EXPECT_TRUE(PaneShows(frame, ID_INDICATOR_SCRL, QStringLiteral("SCRL")));
    keyboard.setScrollLight(false);
    EXPECT_TRUE(PaneShows(frame, ID_INDICATOR_SCRL, QString()));
}
