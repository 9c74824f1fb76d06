#pragma once
// A started program with a file open, and the ways a user reaches it: keys
// pressed in the editor, the commands, the status panes.
#include "AppHarness.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "ScintillaWnd.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "XmlView.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ViewTest : public ::testing::Test {
protected:
    void Start(const QStringList &args = {})
    {
        run = std::make_unique<CAppHarness>(args);
        ASSERT_TRUE(run->started) << prompt.LastMessage().toStdString();
        run->Frame()->resize(800, 600);
        QApplication::setActiveWindow(run->Frame());
        Settle();
    }
    void Open(const QString &fixture) { Start({FixturePath(fixture)}); }

    CQuorvelView *Container() const { return dynamic_cast<CQuorvelView *>(run->Doc()->GetFirstView()); }
    CXmlView *Xml() const { return Container()->GetXmlView(); }
    CScintillaWnd *Wrapper() const { return Xml()->GetEditor(); }
    QsciScintillaBase *Editor() const { return Wrapper()->Editor(); }
    long Send(unsigned msg, unsigned long w = 0, long l = 0) const { return Editor()->SendScintilla(msg, w, l); }
    QByteArray Text() const
    {
        std::unique_ptr<char[]> text(Container()->GetXmlText());
        return QByteArray(text.get());
    }

    // A key as the user presses it, in the editor, with the window's
    // shortcuts seeing it first.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Editor(), Qt::Key(key), modifiers);
        Settle();
    }
    void Type(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(Editor(), c.toLatin1());
            } else {
                // Keys of an input method: no key code, just the text.
                QTest::sendKeyEvent(QTest::Press, Editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, Editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
        Settle();
    }
    void Settle()
    {
        QApplication::processEvents();
        run->Frame()->OnIdleUpdateCmdUI();
    }
    QString Pane(unsigned id) const { return run->Frame()->PaneText(id); }

    // What a real message box showed before the user answered it.
    struct CShownBox {
        bool seen = false;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    // The next real message box (prompt.realMessageBoxes) is answered with
    // a click on button, once it is up, from the event loop it runs.
    void AnswerNextBox(QMessageBox::StandardButton button, CShownBox &shown)
    {
        boxTimer = std::make_unique<QTimer>();
        boxTimer->setInterval(10);
        QObject::connect(boxTimer.get(), &QTimer::timeout, [this, button, &shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxTimer->stop();
            shown.seen = true;
            shown.text = box->text();
            shown.buttons = box->standardButtons();
            if (QAbstractButton *target = box->button(button))
                QTest::mouseClick(target, Qt::LeftButton);
            else
                box->reject();
        });
        boxTimer->start();
    }
    std::unique_ptr<QTimer> boxTimer;

    CTestPrompt prompt;
    std::unique_ptr<CAppHarness> run;
};
