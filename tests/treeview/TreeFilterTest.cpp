// The structure view's filter on a generated list of records, typed with
// real keys: the window goes on at once and the rows come later, from a
// worker; they are the rows whose key or value holds the text (counted here
// from the model's own rows, independently of the filter's walk) with their
// parents; an answer for a text or a list that is gone is never shown; an
// edit made while the rows are worked out lands in the text and in the rows;
// clearing the filter brings the tree back as it was. And the page, coming
// to the front after the text changed, reads it on the worker too.
#include "ViewFixture.h"

#include "KeyValueFilter.h"
#include "PlistTreeModel.h"
#include "StructureView.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <set>
#include <thread>

namespace {

// Records enough for the filter's walk to split the records over threads.
constexpr int kRecords = 5000;

class TreeFilterTest : public ViewTest {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_list = s_dir->filePath(QStringLiteral("records"));
        QProcess generate;
        generate.start(QStringLiteral("python3"),
                       {QStringLiteral(QUORVEL_GENERATOR), QString::number(kRecords), s_list});
        ASSERT_TRUE(generate.waitForFinished(120000));
        ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        Start({s_list + QStringLiteral(".xml")});
        ShowTree();
    }

    CStructureView *View() const { return Container()->GetStructureView(); }
    CPlistTreeModel *Model() const { return View()->Model(); }
    QTreeView *TreeWidget() const { return View()->Tree(); }
    QAbstractItemModel *Shown() const { return TreeWidget()->model(); }
    QModelIndex At(const QStringList &path) { return View()->ViewIndex(Model()->IndexOfPath(path)); }
    static QStringList P(std::initializer_list<const char *> parts)
    {
        QStringList path{QStringLiteral("根")};
        for (const char *p : parts)
            path << QString::fromUtf8(p);
        return path;
    }
    void ShowTree()
    {
        Container()->m_wndTabControl.setCurrentIndex(1);
        Settle();
    }
    // The window's events, then whatever the workers still have on their way.
    void Settle()
    {
        ViewTest::Settle();
        if (run && Container() && View()) {
            View()->FinishReading();
            View()->FinishFiltering();
            ViewTest::Settle();
        }
    }
    // Keys into the filter as the user types them; the events they cause
    // are not run yet.
    void TypeInFilter(const QString &text)
    {
        QLineEdit *filter = View()->Filter();
        filter->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(filter, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Press, filter, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, filter, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    void ClearFilter()
    {
        QTest::keyClick(View()->Filter(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(View()->Filter(), Qt::Key_Backspace);
    }
    // Runs the window's events until the filter's rows are in.
    void WaitForRows()
    {
        const QDeadlineTimer deadline(30000);
        while (View()->IsFilterPending() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ViewTest::Settle();
    }

    // The paths the tree shows, every row at every depth, expanded or not.
    std::set<QString> ShownPaths()
    {
        std::set<QString> paths;
        QAbstractItemModel *shown = Shown();
        std::vector<QModelIndex> todo{QModelIndex()};
        while (!todo.empty()) {
            const QModelIndex parent = todo.back();
            todo.pop_back();
            for (int r = 0; r < shown->rowCount(parent); ++r) {
                const QModelIndex at = shown->index(r, 0, parent);
                paths.insert(Model()->PathOf(View()->SourceIndex(at)).join(QLatin1Char('/')));
                todo.push_back(at);
            }
        }
        return paths;
    }
    // The paths the filter must keep for text, from the model's own rows:
    // the key and the whole value as the rows show them.
    std::set<QString> Expected(const QString &text)
    {
        std::set<QString> paths;
        Keep(QModelIndex(), text, paths);
        return paths;
    }
    bool Keep(const QModelIndex &parent, const QString &text, std::set<QString> &paths)
    {
        bool any = false;
        for (int r = 0; r < Model()->rowCount(parent); ++r) {
            const QModelIndex at = Model()->index(r, 0, parent);
            const bool holds =
                Model()->data(at, Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive) ||
                Model()->data(at.siblingAtColumn(CPlistTreeModel::ValueColumn), Qt::ToolTipRole)
                    .toString()
                    .contains(text, Qt::CaseInsensitive);
            if (Keep(at, text, paths) || holds) {
                paths.insert(Model()->PathOf(at).join(QLatin1Char('/')));
                any = true;
            }
        }
        return any;
    }

    static QTemporaryDir *s_dir;
    static QString s_list;
};

QTemporaryDir *TreeFilterTest::s_dir = nullptr;
QString TreeFilterTest::s_list;

} // namespace

TEST_F(TreeFilterTest, EachKeyLeavesTheWindowAtOnceAndBringsTheRowsThatHoldTheText)
{
    // Most rows, a few, text beyond ASCII in another case, a date's (and
    // a day's, of dates before the runtime's epoch too), the
    // words of a boolean, of data (and its bytes) and of a container, an
    // array's index;
    // each then narrowed by a key (only the rows kept are looked at again)
    // and widened by Backspace past where it started.
    struct Case {
        const char *text, *more;
    };
    for (const Case &c : std::vector<Case>{{"e", "r"}, {"User 424", " "}, {"gRÖ", "ß"}, {"T0", "3"}, {"是", "x"},
                                           {"字节", ":"}, {"字节: ff", " "}, {"2 项", "x"}, {"4999", "0"}, {"-01T", "0"}}) {
        const QString text = QString::fromUtf8(c.text), more = QString::fromUtf8(c.more);
        QAbstractItemModel *before = Shown();
        const size_t rowsBefore = ShownPaths().size();
        TypeInFilter(text);
        // The keys are handled, the rows not worked out yet: the tree still
        // shows what it showed.
        EXPECT_TRUE(View()->IsFilterPending()) << c.text;
        EXPECT_EQ(Shown(), before) << c.text;
        EXPECT_EQ(ShownPaths().size(), rowsBefore) << c.text;
        WaitForRows();
        ASSERT_NE(Shown(), static_cast<QAbstractItemModel *>(Model())) << c.text;
        const std::set<QString> expected = Expected(text);
        EXPECT_FALSE(expected.empty()) << c.text;
        EXPECT_TRUE(ShownPaths() == expected) << c.text << ": " << ShownPaths().size() << " rows, " << expected.size()
                                              << " expected";
        // The rows at the top are open to the first match.
        const QModelIndex first = Shown()->index(0, 0, Shown()->index(0, 0));
        EXPECT_TRUE(TreeWidget()->isExpanded(Shown()->index(0, 0))) << c.text;
        if (Shown()->hasChildren(first)) {
            EXPECT_TRUE(TreeWidget()->isExpanded(first)) << c.text;
        }
        TypeInFilter(more);
        WaitForRows();
        EXPECT_TRUE(ShownPaths() == Expected(text + more)) << c.text << c.more;
        for (qsizetype k = 0; k <= more.size() && k < text.size() + more.size() - 1; ++k)
            QTest::keyClick(View()->Filter(), Qt::Key_Backspace);
        WaitForRows();
        EXPECT_TRUE(ShownPaths() == Expected(View()->Filter()->text())) << View()->Filter()->text().toStdString();
        ClearFilter();
        Settle();
    }
}

TEST_F(TreeFilterTest, ClearingTheFilterBringsBackTheExpandedRowsAndTheSelection)
{
    for (const QStringList &path : {P({"records"}), P({"records", "7"}), P({"records", "7", "address"})})
        TreeWidget()->expand(At(path));
    TreeWidget()->setCurrentIndex(At(P({"records", "7", "address", "city"})));
    Settle();
    TypeInFilter(QStringLiteral("city 1"));
    WaitForRows();
    ASSERT_NE(Shown(), static_cast<QAbstractItemModel *>(Model()));
    ClearFilter();
    Settle();
    ASSERT_EQ(Shown(), static_cast<QAbstractItemModel *>(Model()));
    for (const QStringList &path : {P({}), P({"records"}), P({"records", "7"}), P({"records", "7", "address"})})
        EXPECT_TRUE(TreeWidget()->isExpanded(At(path))) << path.join('/').toStdString();
    EXPECT_FALSE(TreeWidget()->isExpanded(At(P({"records", "8"}))));
    EXPECT_EQ(Model()->PathOf(TreeWidget()->currentIndex()), P({"records", "7", "address", "city"}));

    // A row chosen among the filter's is the one selected afterwards, its
    // parents opened; what was open stays open.
    TypeInFilter(QStringLiteral("User 4321 "));
    WaitForRows();
    const QModelIndex chosen = At(P({"records", "4321", "name"}));
    ASSERT_TRUE(chosen.isValid());
    TreeWidget()->scrollTo(chosen);
    QTest::mouseClick(TreeWidget()->viewport(), Qt::LeftButton, {}, TreeWidget()->visualRect(chosen).center());
    ClearFilter();
    Settle();
    EXPECT_EQ(Model()->PathOf(TreeWidget()->currentIndex()), P({"records", "4321", "name"}));
    EXPECT_TRUE(TreeWidget()->isExpanded(At(P({"records", "4321"}))));
    EXPECT_TRUE(TreeWidget()->isExpanded(At(P({"records", "7", "address"}))));
}

// The filter opens each kept container as it comes into sight, once: one
// the user closed stays closed when scrolled away and back.
TEST_F(TreeFilterTest, AKeptRowTheUserClosedStaysClosedWhenScrolledBackIntoSight)
{
    TypeInFilter(QStringLiteral("e"));
    WaitForRows();
    const QModelIndex row = At(P({"records", "0"}));
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(TreeWidget()->isExpanded(row));
    TreeWidget()->setCurrentIndex(row);
    QTest::keyClick(TreeWidget(), Qt::Key_Left);
    ASSERT_FALSE(TreeWidget()->isExpanded(row));
    QScrollBar *bar = TreeWidget()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    Settle();
    bar->setValue(0);
    Settle();
    EXPECT_FALSE(TreeWidget()->isExpanded(At(P({"records", "0"})))) << "a row the user closed opened again";
    ClearFilter();
    Settle();
}

TEST_F(TreeFilterTest, AnAnswerForATextThatIsGoneIsNeverShown)
{
    TypeInFilter(QStringLiteral("q"));
    WaitForRows();
    auto *filter = dynamic_cast<CKeyValueFilter *>(Shown());
    ASSERT_TRUE(filter);
    // Every set of rows the tree is given, by its size.
    std::vector<size_t> given;
    QObject::connect(filter, &QAbstractItemModel::modelReset, filter,
                     [&] { given.push_back(filter->Rows() ? filter->Rows()->Rows() : 0); });
    ClearFilter();
    TypeInFilter(QStringLiteral("U"));
    // The walk for "U" ends and its answer waits in the queue while the
    // user types on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    TypeInFilter(QStringLiteral("ser 12"));
    WaitForRows();
    const std::set<QString> expected = Expected(QStringLiteral("User 12"));
    EXPECT_TRUE(ShownPaths() == expected);
    for (size_t rows : given) {
        if (rows != 0) {
            EXPECT_EQ(rows, expected.size());
        }
    }

    // And one for a text cleared before it came: the whole tree stays.
    ClearFilter();
    Settle();
    TypeInFilter(QStringLiteral("x"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ClearFilter();
    Settle();
    EXPECT_FALSE(View()->IsFilterPending());
    EXPECT_EQ(Shown(), static_cast<QAbstractItemModel *>(Model()));
}

TEST_F(TreeFilterTest, AnEditWhileTheRowsAreWorkedOutLandsInTheTextAndTheRows)
{
    const QStringList notes = P({"records", "42", "notes"});
    TreeWidget()->expand(At(P({"records"})));
    TreeWidget()->expand(At(P({"records", "42"})));
    TreeWidget()->setCurrentIndex(At(notes));
    Settle();
    const QByteArray before = Text();
    int32_t start = 0, end = 0;
    ASSERT_TRUE(Model()->RangeOf(Model()->IndexOfPath(notes), start, end));
    TypeInFilter(QStringLiteral("User 42"));
    ASSERT_TRUE(View()->IsFilterPending());
    // Delete on the row shown while the rows for the text are on their way.
    run->Frame()->SendCommand(ID_EDIT_CLEAR);
    EXPECT_LT(Text().size(), before.size() - (end - start));
    Settle();
    WaitForRows();
    ASSERT_TRUE(View()->IsInStep());
    ASSERT_NE(Shown(), static_cast<QAbstractItemModel *>(Model()));
    EXPECT_FALSE(Model()->IndexOfPath(notes).isValid());
    EXPECT_TRUE(Model()->IndexOfPath(P({"records", "42", "counters"})).isValid());
    EXPECT_TRUE(Model()->IndexOfPath(P({"records", "43", "notes"})).isValid());
    EXPECT_TRUE(ShownPaths() == Expected(QStringLiteral("User 42")));
    // Undone, from the filtered tree: the text as it was, the rows again.
    run->Frame()->SendCommand(ID_EDIT_UNDO);
    Settle();
    WaitForRows();
    EXPECT_EQ(Text(), before);
    EXPECT_TRUE(ShownPaths() == Expected(QStringLiteral("User 42")));
}

TEST_F(TreeFilterTest, ComingToTheFrontAfterTypingReadsTheTextOnTheWorker)
{
    Container()->m_wndTabControl.setCurrentIndex(0);
    Settle();
    const long at = long(Text().indexOf("<string>User 100 ")) + 8;
    Wrapper()->MoveCaret(at);
    Type(QStringLiteral("x"));
    QTabBar *tabs = Container()->m_wndTabControl.tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // In front at once with the tree it showed; the new one is read meanwhile.
    EXPECT_EQ(Container()->m_wndTabControl.GetSelectedIndex(), 1);
    EXPECT_FALSE(View()->IsInStep());
    EXPECT_TRUE(Model()->HasList());
    Settle();
    ASSERT_TRUE(View()->IsInStep());
    EXPECT_EQ(Model()->PathOf(TreeWidget()->currentIndex()), P({"records", "100", "name"}));
    EXPECT_TRUE(Model()->data(TreeWidget()->currentIndex().siblingAtColumn(CPlistTreeModel::ValueColumn), Qt::DisplayRole)
                    .toString()
                    .startsWith(QStringLiteral("xUser 100 ")));
}

TEST_F(TreeFilterTest, AnotherListOpenedWhileTheRowsAreWorkedOutShowsItsOwn)
{
    TypeInFilter(QStringLiteral("e"));
    ASSERT_TRUE(View()->IsFilterPending());
    prompt.fileNames.push_back(FixturePath(QStringLiteral("Settings.binary.plist")));
    run->Frame()->SendCommand(ID_FILE_OPEN);
    Settle();
    WaitForRows();
    ASSERT_LT(Model()->rowCount(Model()->index(0, 0)), 100);
    const std::set<QString> expected = Expected(QStringLiteral("e"));
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(ShownPaths() == expected) << ShownPaths().size() << " rows, " << expected.size() << " expected";
}
