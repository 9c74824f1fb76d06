// Comparing the open list with another file in the window, through the real
// commands, keys and views: the differences beside the tree and marked on its
// rows, the counts in the status bar, F7 and Shift+F7 in the tree and in the
// text, and each difference taken over from the other file as one
// replacement (the rest of the text byte for byte) and one undo step, the
// comparison following every change until it is closed.
#include "ViewFixture.h"

#include "DifferenceList.h"
#include "DifferenceMarks.h"
#include "PlistTreeModel.h"
#include "StructureView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

namespace {

const char kHere[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "    <key>name</key>\n"
    "    <string>a</string>\n"
    "    <key>gone</key>\n"
    "    <integer>1</integer>\n"
    "    <key>items</key>\n"
    "    <array>\n"
    "        <string>x</string>\n"
    "        <string>y</string>\n"
    "    </array>\n"
    "    <key>kind</key>\n"
    "    <integer>5</integer>\n"
    "</dict>\n"
    "</plist>\n";

// The other file, binary, written by plistlib: its keys in another order.
const char kThere[] =
    "import plistlib, sys\n"
    "plistlib.dump({'items': ['x', 'new', 'y'], 'kind': '5', 'name': 'b', 'added': {'k': True}},\n"
    "              open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY, sort_keys=False)\n";

const QStringList kLines{
    QStringLiteral("~ /name: \"a\" -> \"b\""),
    QStringLiteral("- /gone: 1"),
    QStringLiteral("+ /items/1: \"new\""),
    QStringLiteral("! /kind: 5 -> \"5\""),
    QStringLiteral("+ /added: {\"k\": true}"),
};

const QString R = QStringLiteral("根");

double Luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

class CompareViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        here = dir.filePath(QStringLiteral("here.plist"));
        there = dir.filePath(QStringLiteral("there.plist"));
        QFile f(here);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHere);
        f.close();
        ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kThere), there}), 0);
        Start({here});
    }
    CStructureView *View() const { return Container()->GetStructureView(); }
    CPlistTreeModel *Model() const { return View()->Model(); }
    QModelIndex At(std::initializer_list<const char *> parts)
    {
        QStringList path{R};
        for (const char *p : parts)
            path << QString::fromUtf8(p);
        return Model()->IndexOfPath(path);
    }
    QStringList Selected() { return Model()->PathOf(View()->SourceIndex(View()->Tree()->currentIndex())); }
    void ShowTree()
    {
        Container()->m_wndTabControl.setCurrentIndex(1);
        Settle();
    }
    void ShowXml()
    {
        Container()->m_wndTabControl.setCurrentIndex(0);
        Settle();
    }
    // The comparison of the text as it is now, once the worker has it.
    bool Compared()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            Settle();
            if (View()->IsComparisonInStep())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // File > Compare... by its shortcut, the file dialog answered.
    void CompareByKeys()
    {
        prompt.fileNames.push_back(there);
        Press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(Compared());
    }
    // The menu of the menu bar, at any depth, that holds the command.
    QMenu *MenuHolding(unsigned id) const
    {
        for (QMenu *menu : run->Frame()->menuBar()->findChildren<QMenu *>())
            if (menu->actions().contains(run->Frame()->CommandAction(id)))
                return menu;
        return nullptr;
    }
    QStringList Listed()
    {
        QStringList lines;
        QAbstractItemModel *list = View()->Differences()->List()->model();
        for (int r = 0; r < list->rowCount(); ++r)
            lines << list->index(r, 0).data().toString();
        return lines;
    }
    QByteArray SelectedText()
    {
        const QByteArray text = Text();
        const long start = Send(QsciScintillaBase::SCI_GETSELECTIONSTART), end = Send(QsciScintillaBase::SCI_GETSELECTIONEND);
        return text.mid(start, end - start);
    }

    QTemporaryDir dir;
    QString here, there;
};

TEST_F(CompareViewTest, ShowsMarksCountsAndStepsInTreeAndText)
{
    CompareByKeys();
    EXPECT_EQ(Listed(), kLines);
    EXPECT_TRUE(View()->Differences()->isVisibleTo(View()));
    EXPECT_TRUE(run->Frame()->MessageText().contains(QStringLiteral("5 处差异"))) << run->Frame()->MessageText().toStdString();

    ShowTree();
    const QColor base = View()->Tree()->palette().color(QPalette::Base);
    const auto mark = [&](const QModelIndex &at) { return at.data(Qt::BackgroundRole).value<QColor>(); };
    EXPECT_EQ(mark(At({"name"})), MarkBackground(CDiffKind::Changed, View()->Tree()->palette()));
    EXPECT_EQ(mark(At({"gone"})), MarkBackground(CDiffKind::Removed, View()->Tree()->palette()));
    EXPECT_EQ(mark(At({"kind"})), MarkBackground(CDiffKind::TypeChanged, View()->Tree()->palette()));
    // An item added marks the container it goes in; the same rows stay plain.
    EXPECT_EQ(mark(At({"items"})), MarkBackground(CDiffKind::Added, View()->Tree()->palette()));
    EXPECT_FALSE(At({"items", "0"}).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(At({"name"}).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_NE(mark(At({"name"})), base);

    // F7 and Shift+F7 in the tree select each difference's row, round the end.
    View()->Tree()->setFocus();
    QTest::keyClick(View()->Tree(), Qt::Key_F7);
    Settle();
    EXPECT_EQ(Selected(), (QStringList{R, QStringLiteral("name")}));
    QTest::keyClick(View()->Tree(), Qt::Key_F7);
    Settle();
    EXPECT_EQ(Selected(), (QStringList{R, QStringLiteral("gone")}));
    EXPECT_TRUE(run->Frame()->MessageText().startsWith(QStringLiteral("2/5")));
    QTest::keyClick(View()->Tree(), Qt::Key_F7, Qt::ShiftModifier);
    QTest::keyClick(View()->Tree(), Qt::Key_F7, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(Selected(), (QStringList{R}));  // the last, /added, marks the top
    EXPECT_EQ(View()->CurrentDifference(), std::optional<size_t>(4));

    // On the text's page the same keys select the difference in the text.
    ShowXml();
    Press(Qt::Key_F7);  // round to the first
    EXPECT_EQ(SelectedText(), QByteArray("<string>a</string>"));
    Press(Qt::Key_F7);
    Press(Qt::Key_F7);
    Press(Qt::Key_F7);
    EXPECT_EQ(SelectedText(), QByteArray("<integer>5</integer>"));

    // Closed, nothing is marked and the commands that step are off.
    run->Frame()->SendCommand(ID_COMPARE_CLOSE);
    Settle();
    EXPECT_FALSE(View()->IsComparing());
    EXPECT_FALSE(View()->Differences()->isVisibleTo(View()));
    EXPECT_FALSE(At({"name"}).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(run->Frame()->UpdateCommand(ID_COMPARE_NEXT).m_bEnabled);
}

TEST_F(CompareViewTest, TakesEachDifferenceOverAsOneUndoStepAndFollowsEdits)
{
    CompareByKeys();
    ShowTree();
    // Each taken over in turn: the difference stepped to is the next one
    // left, as the comparison of the changed text has it.
    const std::vector<std::pair<QByteArray, QByteArray>> takes{
        {"    <string>a</string>\n", "    <string>b</string>\n"},
        {"    <key>gone</key>\n    <integer>1</integer>\n", ""},
        {"        <string>y</string>\n", "        <string>new</string>\n        <string>y</string>\n"},
        {"    <integer>5</integer>\n", "    <string>5</string>\n"},
        {"    <string>5</string>\n",
         "    <string>5</string>\n    <key>added</key>\n    <dict>\n        <key>k</key>\n        <true/>\n    </dict>\n"},
    };
    QByteArray expected(kHere);
    int left = 5;
    for (const auto &[from, to] : takes) {
        SCOPED_TRACE(from.toStdString());
        View()->Tree()->setFocus();
        QTest::keyClick(View()->Tree(), Qt::Key_F7);
        Settle();
        run->Frame()->SendCommand(ID_COMPARE_TAKE);
        Settle();
        const qsizetype at = expected.indexOf(from);
        ASSERT_GE(at, 0);
        expected.replace(at, from.size(), to);
        EXPECT_EQ(Text().toStdString(), expected.toStdString());
        ASSERT_TRUE(Compared());
        EXPECT_EQ(Listed().size(), --left);
    }
    EXPECT_TRUE(run->Frame()->MessageText().contains(QStringLiteral("没有差异"))) << run->Frame()->MessageText().toStdString();
    EXPECT_TRUE(run->Doc()->IsModified());

    // One undo step each, from either page; the comparison follows.
    for (int undo = 0; undo < 5; ++undo)
        run->Frame()->SendCommand(ID_EDIT_UNDO);
    Settle();
    EXPECT_EQ(Text(), QByteArray(kHere));
    ASSERT_TRUE(Compared());
    EXPECT_EQ(Listed(), kLines);

    // Typing in the text is compared again too, a moment later.
    ShowXml();
    const long at = QByteArray(kHere).indexOf("<string>a") + 8;
    Wrapper()->MoveCaret(at + 1);
    Press(Qt::Key_Backspace);
    Type(QStringLiteral("b"));
    ASSERT_TRUE(Compared());
    EXPECT_EQ(Listed(), kLines.mid(1));
}

// File > Compare... has its access key, shortcut and toolbar image; the
// differences' commands sit in Edit > Differences (so the bars' customising
// offers them), a menu that opens only while there is a comparison.
TEST_F(CompareViewTest, TheCommandsSitInTheMenusAndTheToolbarButtonCompares)
{
    QAction *compare = run->Frame()->CommandAction(ID_FILE_COMPARE);
    ASSERT_NE(compare, nullptr);
    QMenu *file = MenuHolding(ID_FILE_COMPARE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->menuAction(), run->Frame()->menuBar()->actions().value(0));
    EXPECT_TRUE(compare->text().startsWith(QStringLiteral("比较(&C)..."))) << compare->text().toStdString();
    EXPECT_TRUE(compare->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+D"))));

    QMenu *differences = MenuHolding(ID_COMPARE_NEXT);
    ASSERT_NE(differences, nullptr);
    for (const unsigned id : {ID_COMPARE_PREVIOUS, ID_COMPARE_TAKE, ID_COMPARE_CLOSE})
        EXPECT_EQ(MenuHolding(id), differences) << id;
    EXPECT_TRUE(run->Frame()->CommandAction(ID_COMPARE_NEXT)->shortcuts().contains(QKeySequence(Qt::Key_F7)));
    EXPECT_TRUE(run->Frame()->CommandAction(ID_COMPARE_PREVIOUS)->shortcuts().contains(QKeySequence(Qt::SHIFT | Qt::Key_F7)));
    EXPECT_FALSE(differences->menuAction()->isEnabled());

    // The toolbar's button: an image of its own, and a click on it compares
    // and brings the tree with the differences to the front.
    QToolButton *button = nullptr;
    for (QToolBar *bar : run->Frame()->findChildren<QToolBar *>())
        if (bar->actions().contains(compare))
            button = qobject_cast<QToolButton *>(bar->widgetForAction(compare));
    ASSERT_NE(button, nullptr);
    const QImage image = compare->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(image.isNull());
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 128;
    EXPECT_GT(inked, 30);
    const QImage open = run->Frame()->CommandAction(ID_FILE_OPEN)->icon().pixmap(16, 16).toImage();
    EXPECT_NE(image, open);

    EXPECT_EQ(Container()->m_wndTabControl.currentIndex(), 0);
    prompt.fileNames.push_back(there);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(Compared());
    EXPECT_EQ(Listed(), kLines);
    EXPECT_EQ(Container()->m_wndTabControl.currentIndex(), 1);
    EXPECT_TRUE(View()->Differences()->isVisible());
    EXPECT_TRUE(differences->menuAction()->isEnabled());
}

// The counts are the status bar's idle text while the comparison is open:
// a menu's prompts come and go, and the counts come back after them.
TEST_F(CompareViewTest, TheCountsStayInTheStatusBarUntilClosed)
{
    CompareByKeys();
    const QString counts = run->Frame()->MessageText();
    EXPECT_TRUE(counts.contains(QStringLiteral("5 处差异"))) << counts.toStdString();
    QMenu *file = MenuHolding(ID_FILE_COMPARE);
    ASSERT_NE(file, nullptr);
    file->popup(run->Frame()->mapToGlobal(QPoint(10, 10)));
    Settle();
    emit file->hovered(run->Frame()->CommandAction(ID_FILE_OPEN));
    EXPECT_NE(run->Frame()->MessageText(), counts);
    file->hide();
    Settle();
    EXPECT_EQ(run->Frame()->MessageText(), counts);

    run->Frame()->SendCommand(ID_COMPARE_CLOSE);
    Settle();
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("就绪"));
    file->popup(run->Frame()->mapToGlobal(QPoint(10, 10)));
    Settle();
    file->hide();
    Settle();
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("就绪"));
}

// A difference stepped to on the text's page is the tree's row when the
// tree comes to the front; a click in the list beside the tree selects its row.
TEST_F(CompareViewTest, TheTextsStepAndTheListsClickSelectTheRow)
{
    CompareByKeys();
    ShowXml();
    Press(Qt::Key_F7);
    Press(Qt::Key_F7);
    EXPECT_EQ(SelectedText(), QByteArray("<integer>1</integer>"));
    ShowTree();
    EXPECT_EQ(Selected(), (QStringList{R, QStringLiteral("gone")}));

    QListView *list = View()->Differences()->List();
    const QRect row = list->visualRect(list->model()->index(3, 0));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    Settle();
    EXPECT_EQ(Selected(), (QStringList{R, QStringLiteral("kind")}));
    EXPECT_EQ(View()->CurrentDifference(), std::optional<size_t>(3));
}

// Under every skin the marked rows, as the tree paints them, keep the text
// legible, stand apart from the rows left plain and from one another, and
// each icon's edge stands out from its row.
TEST_F(CompareViewTest, TheMarksAreLegibleUnderEverySkin)
{
    CompareByKeys();
    ShowTree();
    View()->Tree()->expand(View()->ViewIndex(At({"items"})));
    View()->Tree()->setCurrentIndex(QModelIndex());
    Settle();
    const std::pair<const char *, CDiffKind> marked[] = {
        {"name", CDiffKind::Changed}, {"gone", CDiffKind::Removed},
        {"items", CDiffKind::Added}, {"kind", CDiffKind::TypeChanged}};
    for (unsigned skin = ID_SKIN_FIRST; skin < ID_SKIN_FIRST + 8; ++skin) {
        SCOPED_TRACE(skin);
        run->Frame()->SendCommand(skin);
        Settle();
        QTreeView *tree = View()->Tree();
        tree->viewport()->repaint();
        const QImage shown = tree->viewport()->grab().toImage();
        const QColor text = tree->palette().color(QPalette::Text);
        // The background at the far end of a row's value cell, past its text.
        const auto ground = [&](const QModelIndex &at) {
            const QRect cell = tree->visualRect(View()->ViewIndex(at.siblingAtColumn(CPlistTreeModel::ValueColumn)));
            return shown.pixelColor(std::min(cell.right(), shown.width() - 1) - 2, cell.center().y());
        };
        const QColor plain = ground(At({"items", "0"}));
        std::vector<QColor> grounds;
        for (const auto &[key, kind] : marked) {
            const QColor g = ground(At({key}));
            EXPECT_GE(Contrast(g, text), 4.5) << key << " " << g.name().toStdString() << " " << text.name().toStdString();
            EXPECT_GE(std::abs(g.red() - plain.red()) + std::abs(g.green() - plain.green()) + std::abs(g.blue() - plain.blue()), 24)
                << key << " " << g.name().toStdString() << " on " << plain.name().toStdString();
            const QImage icon = MarkIcon(kind).pixmap(16, 16).toImage();
            const QColor disc = icon.pixelColor(5, 3), ring = icon.pixelColor(8, 0);
            EXPECT_GE(std::max(Contrast(disc, g), Contrast(ring, g)), 3.0) << key;
            for (const QColor &other : grounds)
                EXPECT_NE(g, other) << key;
            grounds.push_back(g);
        }
    }
    run->Frame()->SendCommand(ID_SKIN_FIRST + 2);
}

// The marks keep the text legible on light and dark backgrounds alike.
TEST(CompareMarks, KeepTheTextReadableOnEveryBackground)
{
    for (const auto &[base, text] : {std::pair{QColor(255, 255, 255), QColor(0, 0, 0)},
                                     std::pair{QColor(30, 30, 30), QColor(230, 230, 230)},
                                     std::pair{QColor(240, 244, 250), QColor(20, 40, 80)}}) {
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        for (const CDiffKind kind : {CDiffKind::Removed, CDiffKind::Added, CDiffKind::Changed, CDiffKind::TypeChanged}) {
            EXPECT_GE(Contrast(MarkBackground(kind, palette), text), 4.5) << base.name().toStdString();
            EXPECT_NE(MarkBackground(kind, palette), base);
        }
    }
}

}  // namespace
