// Folding from the keyboard and the View menu: every block, every block
// open again, and the block the caret is in; the keys can be changed like
// any command's.
#include "CommandBars.h"
#include "LongOperation.h"
#include "ViewFixture.h"

#include <QCoreApplication>
#include <QTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {
using Sci = QsciScintillaBase;

class FoldCommandsTest : public ViewTest {
protected:
    // The lines shown, 0-based.
    std::vector<long> VisibleLines() const
    {
        std::vector<long> lines;
        for (long line = 0; line < Send(Sci::SCI_GETLINECOUNT); ++line)
            if (Send(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)))
                lines.push_back(line);
        return lines;
    }
    bool Expanded(long line) const { return Send(Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line)) != 0; }
    long CaretLineIndex() const { return Wrapper()->CaretLine() - 1; }
    void CaretTo(long line) { Wrapper()->MoveCaret(Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + 2); }
};

constexpr int kFoldKeys = Qt::ControlModifier | Qt::AltModifier;
} // namespace

TEST_F(FoldCommandsTest, KeysFoldEveryBlockUnfoldThemAndFoldTheBlockAtTheCaret)
{
    // Settings.xml.plist: <plist> on line 1, the root <dict> on 2, <data>
    // on 16, <array> on 20, the inner <dict> on 26 to 33.
    Open(QStringLiteral("Settings.xml.plist"));
    const long lines = Send(Sci::SCI_GETLINECOUNT);
    CaretTo(28);

    Press(Qt::Key_BracketLeft, Qt::KeyboardModifiers(kFoldKeys));
    EXPECT_EQ(VisibleLines(), (std::vector<long>{0, 1, lines - 1}));
    // The inner blocks are folded too, and the caret is where it can be seen.
    for (long header : {1L, 2L, 16L, 20L, 26L})
        EXPECT_FALSE(Expanded(header)) << header;
    EXPECT_EQ(CaretLineIndex(), 1);

    Press(Qt::Key_BracketRight, Qt::KeyboardModifiers(kFoldKeys));
    EXPECT_EQ(long(VisibleLines().size()), lines);
    for (long header : {1L, 2L, 16L, 20L, 26L})
        EXPECT_TRUE(Expanded(header)) << header;

    // Inside the inner dictionary: that block folds, the caret goes to its
    // first line, and the same key opens it again.
    CaretTo(28);
    Press(Qt::Key_F, Qt::KeyboardModifiers(kFoldKeys));
    EXPECT_FALSE(Expanded(26));
    EXPECT_TRUE(Expanded(2));
    EXPECT_FALSE(Send(Sci::SCI_GETLINEVISIBLE, 28));
    EXPECT_EQ(CaretLineIndex(), 26);
    Press(Qt::Key_F, Qt::KeyboardModifiers(kFoldKeys));
    EXPECT_TRUE(Expanded(26));
    EXPECT_EQ(long(VisibleLines().size()), lines);
}

// In a list shown only at its end, the block of a caret far below its
// first line, and every block, come from the fold levels a full styling
// gives, not from the few lines styled so far.
TEST_F(FoldCommandsTest, BlocksFarAboveWhatIsShownAreFoundWhole)
{
    // An array from line 4, a dictionary in it from line 105 to the end.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>Many</key>\n\t<array>\n";
    for (int i = 0; i < 100; ++i)
        text += "\t\t<string>item " + QByteArray::number(i) + "</string>\n";
    text += "\t\t<dict>\n";
    for (int i = 0; i < 3000; ++i)
        text += "\t\t\t<key>k" + QByteArray::number(i) + "</key>\n\t\t\t<true/>\n";
    text += "\t\t</dict>\n\t</array>\n</dict>\n</plist>\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("many.plist"));
    ASSERT_TRUE(WriteFileBytes(path, text));
    const long array = 4;
    const long dict = 105;
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "fold all" : "the block at the caret");
        Start({path});
        Press(Qt::Key_End, Qt::ControlModifier);
        const long lines = Send(Sci::SCI_GETLINECOUNT);
        CaretTo(lines - 10);
        if (all) {
            Press(Qt::Key_BracketLeft, Qt::KeyboardModifiers(kFoldKeys));
            EXPECT_EQ(VisibleLines(), (std::vector<long>{0, 1, lines - 1}));
            EXPECT_FALSE(Expanded(dict));
        } else {
            Press(Qt::Key_F, Qt::KeyboardModifiers(kFoldKeys));
            EXPECT_FALSE(Expanded(dict));
            EXPECT_TRUE(Expanded(array));
            EXPECT_EQ(CaretLineIndex(), dict);
            EXPECT_FALSE(Send(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(lines - 10)));
        }
        run.reset();
    }
}

TEST_F(FoldCommandsTest, TheCommandsAreInTheViewMenuAndTheirKeysCanBeChanged)
{
    Open(QStringLiteral("Settings.xml.plist"));
    CCommandBars *bars = run->Frame()->GetCommandBars();
    std::vector<unsigned> view;
    for (const CCommandBars::Control &item : bars->Items({CCommandBars::kMenuBar, {2}}))
        view.push_back(item.id);
    for (unsigned id : {ID_VIEW_FOLD_ALL, ID_VIEW_UNFOLD_ALL, ID_VIEW_TOGGLE_FOLD}) {
        EXPECT_NE(std::find(view.begin(), view.end(), id), view.end()) << id;
        EXPECT_TRUE(run->IsEnabled(id)) << id;
    }
    EXPECT_EQ(bars->CommandCaption(ID_VIEW_FOLD_ALL), QStringLiteral("全部折叠(&O)\tCtrl+Alt+["));

    bars->AssignShortcut(ID_VIEW_FOLD_ALL, QKeySequence(QStringLiteral("Ctrl+Alt+0")));
    Settle();
    Press(Qt::Key_0, Qt::KeyboardModifiers(kFoldKeys));
    EXPECT_FALSE(Expanded(1));
    EXPECT_FALSE(Send(Sci::SCI_GETLINEVISIBLE, 2));
}

// Fold all styles the whole text, which takes seconds on a large list: the
// message pane shows how far it is, and Esc stops it with nothing folded.
TEST_F(FoldCommandsTest, FoldAllShowsItsProgressAndEscStopsIt)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const long lines = Send(Sci::SCI_GETLINECOUNT);
    CLongOperation::SetShowAfterMs(0);
    QString during;
    QTimer::singleShot(0, [&] { during = run->Frame()->MessageText(); });
    // Pressed while it runs: the key waits until the work looks at events.
    QCoreApplication::postEvent(Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Press(Qt::Key_BracketLeft, Qt::KeyboardModifiers(kFoldKeys));
    CLongOperation::SetShowAfterMs(300);
    EXPECT_TRUE(during.startsWith(QStringLiteral("正在折叠… "))) << during.toStdString();
    EXPECT_EQ(long(VisibleLines().size()), lines);
    EXPECT_TRUE(Expanded(1));
    // Without Esc it folds.
    Press(Qt::Key_BracketLeft, Qt::KeyboardModifiers(kFoldKeys));
    EXPECT_FALSE(Expanded(1));
}
