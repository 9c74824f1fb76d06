// The text is checked while the user types: an error is marked in the text
// and the margin and named in the message pane, and F8 goes to it; Ctrl+G
// goes to a line.
#include "ViewFixture.h"

#include "Dialog.h"
#include "LiveCheck.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

namespace {

using Sci = QsciScintillaBase;

class LiveCheckTest : public ViewTest {
protected:
    void SetUp() override
    {
        Open(QStringLiteral("Settings.xml.plist"));
        check = Xml()->GetLiveCheck();
        ASSERT_NE(check, nullptr);
    }
    // Waits for the check that the last change started to be shown.
    bool WaitForVerdict()
    {
        QSignalSpy spy(check, &CLiveCheck::shown);
        const bool shown = spy.wait(10000);
        Settle();
        return shown;
    }
    bool MarkedAt(long position) const
    {
        return Send(Sci::SCI_INDICATORVALUEAT, CLiveCheck::kErrorIndicator, position) != 0;
    }
    bool MarkerOn(long line) const
    {
        return (Send(Sci::SCI_MARKERGET, static_cast<unsigned long>(line)) & (1 << CLiveCheck::kErrorMarker)) != 0;
    }
    long LineOf(long position) const { return Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)); }
    // Breaks the end tag of the integer 900 by deleting its slash; returns
    // where the slash was.
    long BreakAnEndTag()
    {
        const long slash = Text().indexOf("900</integer>") + 4;
        Wrapper()->MoveCaret(slash);
        Press(Qt::Key_Delete);
        return slash;
    }

    CLiveCheck *check = nullptr;
};

} // namespace

TEST_F(LiveCheckTest, AnErrorIsMarkedWhileTypingAndTheMarksGoWhenItIsMended)
{
    EXPECT_EQ(Pane(ID_INDICATOR_CHECK), QStringLiteral("有效"));
    const long slash = BreakAnEndTag();
    ASSERT_TRUE(WaitForVerdict());
    EXPECT_FALSE(check->IsValid());
    EXPECT_EQ(Pane(ID_INDICATOR_CHECK), QStringLiteral("有错误"));
    EXPECT_TRUE(check->Message().contains(QStringLiteral("line"))) << check->Message().toStdString();
    EXPECT_EQ(run->Frame()->MessageText(), check->Message());
    const long error = check->ErrorPosition();
    ASSERT_GE(error, 0);
    // The runtime finds the fault at the broken end tag's line.
    EXPECT_EQ(LineOf(error), LineOf(slash));
    EXPECT_TRUE(MarkedAt(error));
    EXPECT_TRUE(MarkerOn(LineOf(error)));
    EXPECT_FALSE(MarkedAt(0));

    Type(QStringLiteral("/"));
    ASSERT_TRUE(WaitForVerdict());
    EXPECT_TRUE(check->IsValid());
    EXPECT_EQ(Pane(ID_INDICATOR_CHECK), QStringLiteral("有效"));
    EXPECT_FALSE(MarkedAt(error));
    EXPECT_FALSE(MarkerOn(LineOf(error)));
    EXPECT_EQ(Send(Sci::SCI_MARKERNEXT, 0, 1 << CLiveCheck::kErrorMarker), -1);
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("就绪"));
}

TEST_F(LiveCheckTest, AVerdictOnATextChangedSinceIsNeverShown)
{
    check->SetQuietMs(0);
    std::vector<bool> verdicts;
    QObject::connect(check, &CLiveCheck::shown, [&] { verdicts.push_back(check->IsValid()); });
    // Broken, copied and handed to the check at once, then mended before
    // its verdict can be shown.
    BreakAnEndTag();
    Type(QStringLiteral("/"));
    ASSERT_TRUE(WaitForVerdict());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(verdicts, std::vector<bool>{true});
    EXPECT_TRUE(check->IsValid());
}

TEST_F(LiveCheckTest, F8GoesToTheErrorAndIsEnabledOnlyWhenThereIsOne)
{
    QAction *item = run->Frame()->CommandAction(ID_EDIT_GOTO_ERROR);
    const long before = Wrapper()->CaretPosition();
    EXPECT_FALSE(item->isEnabled());
    Press(Qt::Key_F8);
    EXPECT_EQ(prompt.beeps, 0);
    EXPECT_EQ(Wrapper()->CaretPosition(), before);

    BreakAnEndTag();
    // Until the check has found the error there is none to go to.
    EXPECT_FALSE(item->isEnabled());
    ASSERT_TRUE(WaitForVerdict());
    EXPECT_TRUE(item->isEnabled());
    Wrapper()->MoveCaret(0);
    Press(Qt::Key_F8);
    EXPECT_EQ(prompt.beeps, 0);
    EXPECT_EQ(Wrapper()->CaretPosition(), check->ErrorPosition());
    // Lines typed above move the error, and F8 follows it.
    Wrapper()->MoveCaret(0);
    Press(Qt::Key_Return);
    Press(Qt::Key_F8);
    EXPECT_EQ(LineOf(Wrapper()->CaretPosition()), LineOf(Text().indexOf("900<integer>")));

    // Mended: nothing to go to again.
    Wrapper()->MoveCaret(Text().indexOf("900<integer>") + 4);
    Type(QStringLiteral("/"));
    ASSERT_TRUE(WaitForVerdict());
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(LiveCheckTest, CtrlGGoesToTheLineTypedAndSaysSoOutsideTheText)
{
    const long lines = Wrapper()->LineCount();
    QStringList labels;
    QStringList messages;  // what the dialog says before each number typed
    // What the user types into the dialog, each answer in turn; the dialog
    // stays up after a number it cannot take.
    QStringList typed{QStringLiteral("0"), QString::number(lines + 1), QStringLiteral("12")};
    std::function<void()> answer = [&] {
        auto *dialog = dynamic_cast<CDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        if (labels.isEmpty())
            if (auto *label = qobject_cast<QLabel *>(dialog->GetDlgItem(IDC_GOTO_LINE_LABEL)))
                labels << label->text();
        if (auto *message = qobject_cast<QLabel *>(dialog->GetDlgItem(IDC_GOTO_LINE_MESSAGE)))
            messages << message->text();
        auto *edit = qobject_cast<QLineEdit *>(dialog->GetDlgItem(IDC_GOTO_LINE_NUMBER));
        ASSERT_NE(edit, nullptr);
        edit->setText(typed.takeFirst());
        QTest::keyClick(edit, Qt::Key_Return);
        if (!typed.isEmpty())
            QTimer::singleShot(0, answer);
    };
    QTimer::singleShot(0, answer);
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(prompt.beeps, 2);
    EXPECT_EQ(labels.value(0), QStringLiteral("行号 (1 - %1):").arg(lines));
    const QString range = QStringLiteral("行号必须是 1 到 %1 之间的数。").arg(lines);
    EXPECT_EQ(messages, QStringList({QString(), range, range}));
    EXPECT_EQ(Wrapper()->CaretLine(), 12);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
