// Long work on the user-interface thread: progress in the frame's message
// pane once it has run a while, Esc to stop it, other input held off, the
// pane as it was afterwards, and work inside other work.
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "LongOperation.h"
#include "ResourceManager.h"
#include "WinApp.h"
#include "resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Gives each test a shown frame with a focused edit field and the pane text "before", and makes
// the frame the application's main window. The tests post keys to the field, run a CLongOperation
// in a scope of its own and call Step with a fraction from 0 to 1. They then look at the pane, at
// Step's result and at which keys reached the field. The delay before progress shows is shared by
// all operations, so TearDown sets it back.
class LongOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetBuiltinResourcePath(BuiltinResourcePath());
        m_frame.SetIndicators({ID_SEPARATOR});
        // The frame takes ownership of the edit field, so m_edit is never deleted here.
        m_frame.setCentralWidget(m_edit = new QLineEdit);
        m_app.m_pMainWnd = &m_frame;
        m_frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
        m_edit->setFocus();
        m_frame.SetMessageText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        CLongOperation::SetShowAfterMs(300);
        // m_frame is declared after m_app and so is destroyed before it. Clearing the pointer
        // keeps m_app from holding a dead frame.
        m_app.m_pMainWnd = nullptr;
    }
    // The key is queued, not delivered: it reaches the field when something next processes events.
    // The queue owns the event object.
    void Post(Qt::Key key, const QString &text = {})
    {
        QCoreApplication::postEvent(m_edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    }

    CWinApp m_app;
    CFrameWnd m_frame;
    QLineEdit *m_edit = nullptr;
};

TEST_F(LongOperation, ShortWorkShowsNothingAndLetsNoEventsIn)
{
    Post(Qt::Key_A, QStringLiteral("a"));
    {
        CLongOperation work(QStringLiteral("working %1%"));
        // A hundred steps finish well within the delay of 300 ms, so none of them may touch the
        // pane or let the waiting key through.
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(work.Step(i / 100.0));
        EXPECT_EQ(m_frame.MessageText(), QStringLiteral("before"));
        EXPECT_FALSE(work.Cancelled());
    }
    // Typed before or during short work, a key arrives afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_edit->text(), QStringLiteral("a"));
}

TEST_F(LongOperation, ProgressShowsAfterAWhileAndThePaneComesBack)
{
    {
        CLongOperation work(QStringLiteral("working %1% (Esc)"));
        QElapsedTimer clock;
        clock.start();
        // Work that runs longer than the delay.
        while (clock.elapsed() < 400) {
            EXPECT_TRUE(work.Step(clock.elapsed() / 1000.0));
            QThread::msleep(5);
        }
        // The fraction is the elapsed milliseconds over 1000, so a step at 350 ms reports 0.35 and
        // the text begins with "working 3".
        EXPECT_TRUE(m_frame.MessageText().startsWith(QStringLiteral("working 3")));
        EXPECT_TRUE(m_frame.MessageText().endsWith(QStringLiteral("% (Esc)")));
        EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                  Qt::BusyCursor);
    }
    EXPECT_EQ(m_frame.MessageText(), QStringLiteral("before"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LongOperation, ATextWithoutAPlaceForThePercentageGetsItAtTheEnd)
{
    CLongOperation::SetShowAfterMs(0);
    CLongOperation work(QStringLiteral("saving"));
    EXPECT_TRUE(work.Step(0.25));
    EXPECT_EQ(m_frame.MessageText(), QStringLiteral("saving 25%"));
}

TEST_F(LongOperation, EscStopsItAndOtherInputIsHeldOff)
{
    CLongOperation::SetShowAfterMs(0);
    // The Esc sits between two letters, to show that keys on either side of it are held off.
    Post(Qt::Key_A, QStringLiteral("a"));
    Post(Qt::Key_Escape);
    Post(Qt::Key_B, QStringLiteral("b"));
    {
        CLongOperation work(QStringLiteral("working %1%"));
        // The first step already finds the Esc in the queue, since the delay is 0.
        EXPECT_FALSE(work.Step(0.1));
        EXPECT_TRUE(work.Cancelled());
        // Once cancelled it stays so, without looking again.
        EXPECT_FALSE(work.Step(0.2));

        // The window is not closed from under the work.
        QCloseEvent close;
        QApplication::sendEvent(&m_frame, &close);
        EXPECT_FALSE(close.isAccepted());
    }
    QCoreApplication::processEvents();
    // Both letters are gone for good, unlike the key in the short work above, which arrived late.
    EXPECT_EQ(m_edit->text(), QString());
    EXPECT_TRUE(m_frame.isVisible());
    EXPECT_EQ(m_frame.MessageText(), QStringLiteral("before"));
}

TEST_F(LongOperation, WorkInsideOtherWorkShowsNothingOfItsOwnAndStopsWithIt)
{
    CLongOperation::SetShowAfterMs(0);
    CLongOperation outer(QStringLiteral("outer %1%"));
    EXPECT_TRUE(outer.Step(0.5));
    {
        CLongOperation inner(QStringLiteral("inner %1%"));
        EXPECT_TRUE(inner.Step(0.9));
        // The inner step of 0.9 leaves the outer text and its percentage alone.
        EXPECT_EQ(m_frame.MessageText(), QStringLiteral("outer 50%"));
        Post(Qt::Key_Escape);
        QThread::msleep(120);
        // The outer step takes the Esc, and the inner operation counts as cancelled too without
        // having seen the key itself.
        EXPECT_FALSE(outer.Step(0.6));
        EXPECT_TRUE(inner.Cancelled());
        EXPECT_FALSE(inner.Step(0.95));
    }
    // The step that returned false still updated the pane, from 50% to 60%, and the end of the
    // inner work did not restore an older text.
    EXPECT_EQ(m_frame.MessageText(), QStringLiteral("outer 60%"));
}

} // namespace
