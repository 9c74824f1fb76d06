// Commands given in the tree faster than its reading after an edit comes
// in, on a generated list of records, by real keys: each takes its turn
// once the reading is in, without holding the window meanwhile, and the
// text ends as it ends when the user waits between the keys.
#include "ViewFixture.h"

#include "PlistTreeModel.h"
#include "StructureView.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>
#include <vector>

namespace {

constexpr int kRecords = 2000;

class TreeCommandOrderTest : public ViewTest {
public:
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

    CStructureView *View() const { return Container()->GetStructureView(); }
    CPlistTreeModel *Model() const { return View()->Model(); }
    QTreeView *TreeWidget() const { return View()->Tree(); }
    QTabBar *Tabs() const { return Container()->m_wndTabControl.tabBar(); }
    static QStringList P(std::initializer_list<const char *> parts)
    {
        QStringList path{QStringLiteral("根")};
        for (const char *p : parts)
            path << QString::fromUtf8(p);
        return path;
    }
    QStringList Selected() const { return Model()->PathOf(View()->SourceIndex(TreeWidget()->currentIndex())); }

    // A fresh copy of the list opened (a sequence may save it), its tree in
    // front with row selected.
    void OpenAt(const QStringList &row)
    {
        const QString copy = s_dir->filePath(QStringLiteral("copy.xml"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(s_list + QStringLiteral(".xml"), copy));
        Start({copy});
        Container()->m_wndTabControl.setCurrentIndex(1);
        Wait();
        for (int n = 2; n < row.size(); ++n)
            TreeWidget()->expand(View()->ViewIndex(Model()->IndexOfPath(row.mid(0, n))));
        TreeWidget()->setCurrentIndex(View()->ViewIndex(Model()->IndexOfPath(row)));
        TreeWidget()->setFocus();
        Wait();
    }
    // A key to whatever has the keyboard, the window's shortcuts first, and
    // what the window does at once after it: the calls it posted (an item
    // editor's commit) and the commands' state, as before it waits for the
    // next key. The copy of the text and the reading wait for later passes.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCoreApplication::sendPostedEvents();
        run->Frame()->OnIdleUpdateCmdUI();
    }
    // What a user waiting sees: the window's events until no command waits
    // and the tree, when in front, is the reading of the text.
    void Wait()
    {
        const QDeadlineTimer deadline(30000);
        const auto busy = [this] {
            const bool treeInFront = Container()->m_wndTabControl.GetSelectedIndex() == 1;
            return View()->HasPendingCommands() || (treeInFront && !View()->IsInStep());
        };
        do
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        while (busy() && !deadline.hasExpired());
        Settle();
    }
    // The item editor open in the tree once the command that opens it has
    // had its turn.
    QWidget *EditorOpened()
    {
        Wait();
        QWidget *editor = QApplication::focusWidget();
        return editor && TreeWidget()->viewport()->isAncestorOf(editor) ? editor : nullptr;
    }

    // Whether the editor's text is expected, else where it first differs
    // (a diff of the whole list would take the test's time).
    ::testing::AssertionResult TextIs(const QByteArray &expected) const
    {
        const QByteArray text = Text();
        if (text == expected)
            return ::testing::AssertionSuccess();
        qsizetype at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at])
            ++at;
        return ::testing::AssertionFailure() << "the text differs at byte " << at << " (" << text.size() << " bytes, "
                                             << expected.size() << " expected): "
                                             << text.mid(std::max<qsizetype>(0, at - 40), 120).toStdString() << "\n"
                                             << expected.mid(std::max<qsizetype>(0, at - 40), 120).toStdString();
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_list;
};

}  // namespace

// Each sequence of keys, given at once and given with a wait after each:
// the same text, the same row selected, nothing waiting at the end.
TEST_F(TreeCommandOrderTest, KeysFasterThanTheReadingActAsWithAWaitBetween)
{
    const QStringList record = P({"records", "7"});
    const QStringList id = P({"records", "7", "id"});
    struct Sequence {
        const char *name;
        QStringList row;
        bool changes;  // whether the text ends changed
        bool queued;   // whether commands still wait once the keys are given: none of them held the window
        std::vector<std::function<void(TreeCommandOrderTest &)>> steps;
    };
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [key, modifiers](TreeCommandOrderTest &t) { t.Key(key, modifiers); };
    };
    // Enter opens the row's editor (once the tree is read), the value is
    // typed and committed with Enter.
    const auto commit = [](const char *value) {
        return [value](TreeCommandOrderTest &t) {
            t.Key(Qt::Key_Return);
            QWidget *editor = t.EditorOpened();
            ASSERT_TRUE(editor);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromLatin1(value));
            t.Key(Qt::Key_Return);
        };
    };
    const auto clickRow = [](const QStringList &row) {
        return [row](TreeCommandOrderTest &t) {
            const QModelIndex at = t.View()->ViewIndex(t.Model()->IndexOfPath(row));
            QTest::mouseClick(t.TreeWidget()->viewport(), Qt::LeftButton, {}, t.TreeWidget()->visualRect(at).center());
            QCoreApplication::sendPostedEvents();
        };
    };
    // The filter typed and its rows waited for, the keys back in the tree.
    const auto filterBy = [](const char *text) {
        return [text](TreeCommandOrderTest &t) {
            QTest::keyClicks(t.View()->Filter(), QString::fromLatin1(text));
            t.Wait();
            while (t.View()->IsFilterPending())
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            t.TreeWidget()->setFocus();
        };
    };
    const auto clickTab = [](int index) {
        return [index](TreeCommandOrderTest &t) {
            QTest::mouseClick(t.Tabs(), Qt::LeftButton, {}, t.Tabs()->tabRect(index).center());
            QCoreApplication::sendPostedEvents();
        };
    };
    const std::vector<Sequence> sequences = {
        {"Delete, Delete", record, true, true, {press(Qt::Key_Delete), press(Qt::Key_Delete)}},
        {"Delete three times", id, true, true, {press(Qt::Key_Delete), press(Qt::Key_Delete), press(Qt::Key_Delete)}},
        {"Delete, Ctrl+Z", record, false, false, {press(Qt::Key_Delete), press(Qt::Key_Z, Qt::ControlModifier)}},
        {"Delete, Delete, Ctrl+Z, Ctrl+Y", record, true, true,
         {press(Qt::Key_Delete), press(Qt::Key_Delete), press(Qt::Key_Z, Qt::ControlModifier),
          press(Qt::Key_Y, Qt::ControlModifier)}},
        {"two value commits in a row", id, true, false, {commit("4711"), press(Qt::Key_Down), commit("4712")}},
        // Keys and clicks of the tree's own and the window's commands
        // behind those waiting act after them.
        {"Delete, Delete, Down, Delete", record, true, true,
         {press(Qt::Key_Delete), press(Qt::Key_Delete), press(Qt::Key_Down), press(Qt::Key_Delete)}},
        {"Delete, Delete, a click on a row above, Delete", record, true, false,
         {press(Qt::Key_Delete), press(Qt::Key_Delete), clickRow(P({"records", "3"})), press(Qt::Key_Delete)}},
        // The same on the filter's rows: the new reading waits for its
        // rows before the click lands.
        {"with a filter, Delete, Delete, a click on a row above, Delete", record, true, false,
         {filterBy("User"), press(Qt::Key_Delete), press(Qt::Key_Delete), clickRow(P({"records", "3"})),
          press(Qt::Key_Delete)}},
        {"Delete, Delete, Ctrl+End, Delete", record, true, false,
         {press(Qt::Key_Delete), press(Qt::Key_Delete), press(Qt::Key_End, Qt::ControlModifier),
          press(Qt::Key_Delete)}},
        {"Delete, Delete, Ctrl+S", record, true, false,
         {press(Qt::Key_Delete), press(Qt::Key_Delete), press(Qt::Key_S, Qt::ControlModifier)}},
        // The tree comes to the front on the row at the caret; the deletes
        // leave that path selected, so only they move the caret.
        {"to the text and back, Delete, Delete, a click on the XML tab and a letter", record, true, false,
         {clickTab(0), clickTab(1), press(Qt::Key_Delete), press(Qt::Key_Delete), clickTab(0), press(Qt::Key_X)}},
        {"Delete, then Ctrl+Tab and a letter in the text", record, true, false,
         {press(Qt::Key_Delete), press(Qt::Key_Delete), press(Qt::Key_Tab, Qt::ControlModifier), press(Qt::Key_X)}},
    };
    for (const Sequence &s : sequences) {
        SCOPED_TRACE(s.name);
        OpenAt(s.row);
        const QByteArray opened = Text();
        for (const auto &step : s.steps) {
            step(*this);
            Wait();
        }
        const QByteArray waited = Text();
        const QStringList waitedRow = Selected();
        const bool waitedModified = run->Doc()->IsModified();
        ASSERT_EQ(waited != opened, s.changes);

        OpenAt(s.row);
        bool leftToTheWorker = true, edited = false;
        const QByteArray reopened = Text();
        for (const auto &step : s.steps) {
            step(*this);
            // The first key that edits found the tree in step and left its
            // reading to the worker; a key after it that queued its command
            // returned without reading (a click, a save or a page switch
            // has those waiting done first).
            if (!edited && Text() != reopened) {
                edited = true;
                leftToTheWorker = !View()->IsInStep();
            }
        }
        EXPECT_TRUE(leftToTheWorker);
        EXPECT_EQ(View()->HasPendingCommands(), s.queued);
        Wait();
        EXPECT_TRUE(TextIs(waited));
        EXPECT_EQ(Selected(), waitedRow);
        EXPECT_EQ(run->Doc()->IsModified(), waitedModified);
        EXPECT_FALSE(View()->HasPendingCommands());
    }
}

// Ctrl+Z at once after Delete gives back the text as it was, byte for byte,
// before the reading of the deletion is in; Ctrl+Y at once deletes again.
TEST_F(TreeCommandOrderTest, UndoAtOnceAfterDeleteRestoresTheText)
{
    OpenAt(P({"records", "1999"}));
    const QByteArray opened = Text();
    Key(Qt::Key_Delete);
    const QByteArray deleted = Text();
    ASSERT_LT(deleted.size(), opened.size());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(TextIs(opened));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(TextIs(deleted));
    Key(Qt::Key_Z, Qt::ControlModifier);
    Wait();
    EXPECT_TRUE(TextIs(opened));
    EXPECT_FALSE(run->Doc()->IsModified());
}
