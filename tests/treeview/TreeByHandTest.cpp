// The structure page driven by hand: real keys and clicks into the real item
// editors, the real message boxes answered as a user answers them while
// each runs its own event loop, and the pages switched by a click on a tab,
// Ctrl+Tab and the commands, after which the next key lands on the page in
// front.
#include "ViewFixture.h"

#include "PlistTreeModel.h"
#include "StructureView.h"
#include "TreeItemDelegate.h"
#include "UserPrompt.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

const char kList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "    <key>名字</key>\n"
    "    <string>张三 &amp; 李四</string>\n"
    "    <key>count</key>\n"
    "    <integer>12</integer>\n"
    "    <key>ratio</key>\n"
    "    <real>1.5</real>\n"
    "    <key>blob</key>\n"
    "    <data>AAEC/w==</data>\n"
    "    <key>note</key>\n"
    "    <string>第一行\n第二行</string>\n"
    "    <key>items</key>\n"
    "    <array>\n"
    "        <integer>1</integer>\n"
    "        <true/>\n"
    "    </array>\n"
    "</dict>\n"
    "</plist>\n";

const QString R = QStringLiteral("根");

QStringList P(std::initializer_list<const char *> parts)
{
    QStringList path{R};
    for (const char *p : parts)
        path << QString::fromUtf8(p);
    return path;
}

// The user in front of the real message boxes: while one runs its own
// event loop, a timer finds it and answers it with Enter or a click on its
// button, as a hand would. The program's own boxes are shown meanwhile,
// not the test's stand-in.
class CBoxAnswerer {
public:
    enum How { Enter, Click };
    explicit CBoxAnswerer(How how) : m_how(how), m_previous(&UserPrompt())
    {
        SetUserPrompt(nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(20);
    }
    ~CBoxAnswerer() { SetUserPrompt(m_previous); }

    QStringList shown;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!modal || !modal->isVisible())
            return;
        if (!box) {
            // Another dialog the case opened: closed with Esc once the
            // message shown over it has been answered.
            if (!shown.isEmpty())
                QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
            return;
        }
        // A box the answer did not close is closed all the same, so a
        // failing case fails rather than hangs.
        if (box == m_last && ++m_tries > 10) {
            shown << QStringLiteral("(not answered)");
            box->done(0);
            return;
        }
        if (box != m_last) {
            m_last = box;
            m_tries = 0;
            shown << box->text();
        }
        QPointer<QWidget> owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        if (m_how == Enter) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        } else {
            ASSERT_FALSE(box->buttons().isEmpty());
            QAbstractButton *button = box->buttons().front();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        // The window under the box is active again, as a window manager
        // makes it.
        QTimer::singleShot(0, [owner] {
            if (owner)
                QApplication::setActiveWindow(owner);
        });
    }

    How m_how;
    CUserPrompt *m_previous;
    QPointer<QMessageBox> m_last;
    int m_tries = 0;
    QTimer m_timer;
};

// Qt's warnings while a case runs: the item views' own say the view was
// handed an editor it had already let go of, or was asked to edit a row
// while it still had one open.
class CViewWarnings {
public:
    CViewWarnings() { s_seen = &seen; s_previous = qInstallMessageHandler(record); }
    ~CViewWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_seen = nullptr;
    }
    QStringList seen;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The offscreen platform's own notes on what it cannot do are not
        // the program's.
        if (s_seen && type >= QtWarningMsg && !message.startsWith(QLatin1String("This plugin does not support")))
            *s_seen << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList *s_seen = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

class TreeByHandTest : public ViewTest {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.plist"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kList);
        f.close();
        Start({path});
        ClickTab(1);
    }
    CStructureView *View() const { return Container()->GetStructureView(); }
    CPlistTreeModel *Model() const { return View()->Model(); }
    QTreeView *TreeWidget() const { return View()->Tree(); }
    QTabBar *Tabs() const { return Container()->m_wndTabControl.tabBar(); }
    int Page() const { return Container()->m_wndTabControl.GetSelectedIndex(); }
    QModelIndex At(const QStringList &path) { return Model()->IndexOfPath(path); }
    QStringList Selected() { return Model()->PathOf(TreeWidget()->currentIndex()); }

    void ClickTab(int index)
    {
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(index).center());
        Settle();
    }
    void ClickCell(const QStringList &path, int column)
    {
        const QModelIndex cell = At(path).siblingAtColumn(column);
        TreeWidget()->scrollTo(cell);
        QTest::mouseClick(TreeWidget()->viewport(), Qt::LeftButton, {}, TreeWidget()->visualRect(cell).center());
        Settle();
    }
    // A double-click on the cell: the editor it opens, which has the keys.
    QWidget *DoubleClick(const QStringList &path, int column)
    {
        const QModelIndex cell = At(path).siblingAtColumn(column);
        TreeWidget()->scrollTo(cell);
        const QPoint at = TreeWidget()->visualRect(cell).center();
        QTest::mouseClick(TreeWidget()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(TreeWidget()->viewport(), Qt::LeftButton, {}, at);
        Settle();
        QWidget *editor = QApplication::focusWidget();
        return editor && TreeWidget()->viewport()->isAncestorOf(editor) ? editor : nullptr;
    }
    // The item editor open in the tree, if any.
    QWidget *OpenEditor() const
    {
        for (QWidget *w : TreeWidget()->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Keys as the user presses them: to whatever has the keyboard, the
    // window's shortcuts first.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        Settle();
    }
    void Keys(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
        Settle();
    }
    // The window's events, then the tree's new reading if one is on its way.
    void Settle()
    {
        ViewTest::Settle();
        if (CQuorvelView *container = run ? Container() : nullptr; container && container->GetStructureView()) {
            container->GetStructureView()->FinishReading();
            ViewTest::Settle();
        }
    }

    using ViewTest::run;
    QTemporaryDir dir;
};

}  // namespace

// Whatever the user typed into whichever editor, and however the message
// box is answered: the text stays as it was, unmodified, the editor is
// closed (or, for a number still being typed, stays open on it until Esc),
// the tree has the keys again, and the window goes on.
TEST_F(TreeByHandTest, ARefusalThroughAnyEditorLeavesTheTextAndTheWindowGoesOn)
{
    struct Refusal {
        const char *name;
        CBoxAnswerer::How how;
        std::function<void(TreeByHandTest &)> act;
        QString message;       // in part; empty: no message at all
        bool staysOpen = false;
    };
    const auto renameCountTo = [](const char *key) {
        return [key](TreeByHandTest &t) {
            ASSERT_TRUE(t.DoubleClick(P({"count"}), CPlistTreeModel::KeyColumn));
            t.Key(Qt::Key_A, Qt::ControlModifier);
            t.Keys(QString::fromUtf8(key));
        };
    };
    const std::vector<Refusal> cases = {
        {"a key the dictionary has, Enter, the box answered by Enter", CBoxAnswerer::Enter,
         [&](TreeByHandTest &t) { renameCountTo("items")(t); t.Key(Qt::Key_Return); },
         QStringLiteral("键“items”已存在。")},
        {"a key the dictionary has, Enter, the box answered by 确定", CBoxAnswerer::Click,
         [&](TreeByHandTest &t) { renameCountTo("名字")(t); t.Key(Qt::Key_Enter); },
         QStringLiteral("键“名字”已存在。")},
        {"a key the dictionary has, confirmed by a click on another row", CBoxAnswerer::Enter,
         [&](TreeByHandTest &t) { renameCountTo("ratio")(t); t.ClickCell(P({"note"}), CPlistTreeModel::TypeColumn); },
         QStringLiteral("键“ratio”已存在。")},
        {"a key the dictionary has, confirmed by Tab", CBoxAnswerer::Click,
         [&](TreeByHandTest &t) { renameCountTo("blob")(t); t.Key(Qt::Key_Tab); },
         QStringLiteral("键“blob”已存在。")},
        {"a key the dictionary has, left for a dialog that opens over it", CBoxAnswerer::Enter,
         [&](TreeByHandTest &t) { renameCountTo("note")(t); t.run->Frame()->SendCommand(ID_APP_ABOUT); },
         QStringLiteral("键“note”已存在。")},
        {"data that is no hex, Ctrl+Enter", CBoxAnswerer::Enter,
         [](TreeByHandTest &t) {
             ASSERT_TRUE(t.DoubleClick(P({"blob"}), CPlistTreeModel::ValueColumn));
             t.Key(Qt::Key_A, Qt::ControlModifier);
             t.Keys(QStringLiteral("abc"));
             t.Key(Qt::Key_Return, Qt::ControlModifier);
         },
         QStringLiteral("“abc”不是十六进制数据")},
        {"data that is no base64, left by a click on another row", CBoxAnswerer::Click,
         [](TreeByHandTest &t) {
             auto *data = qobject_cast<CDataEditor *>(t.DoubleClick(P({"blob"}), CPlistTreeModel::ValueColumn)
                                                          ->parentWidget());
             ASSERT_TRUE(data);
             QCheckBox *base64 = data->findChild<QCheckBox *>();
             QTest::mouseClick(base64, Qt::LeftButton, {}, base64->rect().center());
             QTest::mouseClick(data->Text()->viewport(), Qt::LeftButton);
             t.Key(Qt::Key_A, Qt::ControlModifier);
             t.Keys(QStringLiteral("@@"));
             t.ClickCell(P({"名字"}), CPlistTreeModel::TypeColumn);
         },
         QStringLiteral("“@@”不是 Base64 数据。")},
        {"an integer still being typed, Enter", CBoxAnswerer::Enter,
         [](TreeByHandTest &t) {
             ASSERT_TRUE(t.DoubleClick(P({"count"}), CPlistTreeModel::ValueColumn));
             t.Key(Qt::Key_A, Qt::ControlModifier);
             t.Keys(QStringLiteral("-"));
             t.Key(Qt::Key_Return);
         },
         {}, true},
        {"a real still being typed, Enter", CBoxAnswerer::Click,
         [](TreeByHandTest &t) {
             ASSERT_TRUE(t.DoubleClick(P({"ratio"}), CPlistTreeModel::ValueColumn));
             t.Key(Qt::Key_A, Qt::ControlModifier);
             t.Keys(QStringLiteral("1e"));
             t.Key(Qt::Key_Return);
         },
         {}, true},
        // The type changes quote the value as the row shows it.
        {"a string that is no number, to an integer", CBoxAnswerer::Enter,
         [](TreeByHandTest &t) {
             t.ClickCell(P({"名字"}), CPlistTreeModel::KeyColumn);
             t.run->Frame()->CommandAction(ID_TREE_TYPE_FIRST + KS_TYPE_INTEGER - 1)->trigger();
         },
         QStringLiteral("字符串“张三 & 李四”不能转换为整数。")},
        {"a string of two lines, to a real", CBoxAnswerer::Click,
         [](TreeByHandTest &t) {
             t.ClickCell(P({"note"}), CPlistTreeModel::KeyColumn);
             t.run->Frame()->CommandAction(ID_TREE_TYPE_FIRST + KS_TYPE_REAL - 1)->trigger();
         },
         QStringLiteral("字符串“第一行 ↵”不能转换为实数。")},
        {"an array with items, to a dictionary", CBoxAnswerer::Enter,
         [](TreeByHandTest &t) {
             t.ClickCell(P({"items"}), CPlistTreeModel::KeyColumn);
             t.run->Frame()->CommandAction(ID_TREE_TYPE_FIRST + KS_TYPE_DICTIONARY - 1)->trigger();
         },
         QStringLiteral("数组“2 项”不能转换为字典。")},
    };
    const QByteArray before(kList);
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        CViewWarnings warnings;
        {
            CBoxAnswerer answer(c.how);
            c.act(*this);
            // The box, if any, runs its loop within these events.
            for (int k = 0; k < 5; ++k)
                QTest::qWait(20);
            Settle();
            shown = answer.shown;
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
            EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
        }
        EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join('|').toStdString();
        QWidget *open = OpenEditor();
        EXPECT_EQ(bool(open), c.staysOpen);
        if (open) {
            EXPECT_TRUE(open->isAncestorOf(QApplication::focusWidget()) || open == QApplication::focusWidget());
            Key(Qt::Key_Escape);
            EXPECT_FALSE(OpenEditor());
        }
        EXPECT_EQ(Text().toStdString(), before.toStdString());
        EXPECT_FALSE(run->Doc()->IsModified());
        EXPECT_FALSE(QApplication::activeModalWidget());
        EXPECT_EQ(run->Frame()->focusWidget(), TreeWidget());
        QApplication::setActiveWindow(run->Frame());
        Settle();
    }
}

// A value committed by its editor's own key lands in the text as one undo
// step, and that key ends there: the tree has the keyboard again with no
// editor open and no warning of Qt's, and the commit's key opens nothing
// once the tree is read again.
TEST_F(TreeByHandTest, ACommitByItsKeyEndsInTheEditorItClosed)
{
    struct Commit {
        const char *name;
        QStringList path;
        int column;
        QString typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *written;  // in the text afterwards
    };
    const std::vector<Commit> cases = {
        {"a key, Enter", P({"count"}), CPlistTreeModel::KeyColumn, QStringLiteral("amount"), Qt::Key_Return, {},
         "<key>amount</key>"},
        {"an integer, Enter", P({"count"}), CPlistTreeModel::ValueColumn, QStringLiteral("13"), Qt::Key_Return, {},
         "<integer>13</integer>"},
        {"a real, Enter of the keypad", P({"ratio"}), CPlistTreeModel::ValueColumn, QStringLiteral("2.5"),
         Qt::Key_Enter, Qt::KeypadModifier, "<real>2.5</real>"},
        {"a string, Ctrl+Enter", P({"名字"}), CPlistTreeModel::ValueColumn, QStringLiteral("王五"), Qt::Key_Return,
         Qt::ControlModifier, "<string>王五</string>"},
        {"data, Ctrl+Enter", P({"blob"}), CPlistTreeModel::ValueColumn, QStringLiteral("0a0b"), Qt::Key_Return,
         Qt::ControlModifier, "<data>Cgs=</data>"},
    };
    const QByteArray before(kList);
    for (const Commit &c : cases) {
        SCOPED_TRACE(c.name);
        CViewWarnings warnings;
        ASSERT_TRUE(DoubleClick(c.path, c.column));
        Key(Qt::Key_A, Qt::ControlModifier);
        Keys(c.typed);
        Key(c.key, c.modifiers);
        // The reading after the edit is in, and whatever it let run.
        for (int k = 0; k < 3; ++k)
            QTest::qWait(10);
        Settle();
        EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join('|').toStdString();
        EXPECT_TRUE(Text().contains(c.written)) << Text().toStdString();
        EXPECT_FALSE(OpenEditor());
        EXPECT_EQ(QApplication::focusWidget(), TreeWidget());
        EXPECT_FALSE(View()->HasPendingCommands());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text().toStdString(), before.toStdString());
    }
}

// However the page changes, the next key goes to the page in front: the
// text's caret, shown where the key lands (at the element of the row chosen
// in the tree), or the tree's current row (the element at the caret). The
// window's shortcuts act there too, never on the page behind.
TEST_F(TreeByHandTest, TheNextKeyGoesToThePageInFront)
{
    struct Switch {
        const char *name;
        int from;
        std::function<void(TreeByHandTest &)> act;
    };
    const std::vector<Switch> cases = {
        {"a click on the XML tab", 1, [](TreeByHandTest &t) { t.ClickTab(0); }},
        {"a click on the tree's tab", 0, [](TreeByHandTest &t) { t.ClickTab(1); }},
        {"Ctrl+Tab from the tree", 1, [](TreeByHandTest &t) { t.Key(Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+Tab from the text", 0, [](TreeByHandTest &t) { t.Key(Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+Shift+Tab from the text", 0,
         [](TreeByHandTest &t) { t.Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"在 XML 中显示 from the tree's menu", 1,
         [](TreeByHandTest &t) { t.run->Frame()->CommandAction(ID_TREE_SHOW_IN_XML)->trigger(); t.Settle(); }},
        {"a click on the XML tab while the filter has the keys", 1,
         [](TreeByHandTest &t) {
             QTest::mouseClick(t.View()->Filter(), Qt::LeftButton);
             t.ClickTab(0);
         }},
    };
    const QByteArray before(kList);
    const long count = long(before.indexOf("<integer>12"));
    const long ratio = long(before.indexOf("<real>1.5"));
    for (const Switch &c : cases) {
        SCOPED_TRACE(c.name);
        // The page it starts from, as the user left it: the caret clicked
        // into the count's element, or the ratio's row clicked in the tree.
        if (c.from == 0) {
            ClickTab(0);
            const int x = int(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, count + 3));
            const int y = int(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, count + 3));
            QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, {}, QPoint(x, y + 2));
            Settle();
            ASSERT_EQ(Wrapper()->CaretPosition(), count + 3);
        } else {
            ClickTab(1);
            ClickCell(P({"ratio"}), CPlistTreeModel::KeyColumn);
            ASSERT_EQ(Selected(), P({"ratio"}));
        }
        c.act(*this);
        ASSERT_EQ(Page(), 1 - c.from);
        if (c.from == 1) {
            EXPECT_EQ(QApplication::focusWidget(), Editor());
            EXPECT_TRUE(Send(QsciScintillaBase::SCI_GETFOCUS));
            const long caret = Wrapper()->CaretPosition();
            EXPECT_EQ(caret, ratio);
            const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
            const long first = Send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
            EXPECT_GE(line, first);
            EXPECT_LT(line, first + Send(QsciScintillaBase::SCI_LINESONSCREEN));
            Keys(QStringLiteral("x"));
            EXPECT_EQ(Text().toStdString(), QByteArray(before).insert(caret, 'x').toStdString());
        } else {
            EXPECT_EQ(QApplication::focusWidget(), TreeWidget());
            EXPECT_EQ(Selected(), P({"count"}));
            Key(Qt::Key_Delete);
            EXPECT_EQ(Text().toStdString(),
                      QByteArray(before).replace("    <key>count</key>\n    <integer>12</integer>\n", "").toStdString());
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Text().toStdString(), before.toStdString());
    }
}

// A string of several lines: its row shows the first line and a mark that
// more follows; its editor takes Enter as a new line, commits on Ctrl+Enter
// as the data editor does, and Esc leaves the string as it was.
TEST_F(TreeByHandTest, AStringOfSeveralLinesIsShownMarkedAndEditedByItsKeys)
{
    const QModelIndex note = At(P({"note"})).siblingAtColumn(CPlistTreeModel::ValueColumn);
    EXPECT_EQ(Model()->data(note, Qt::DisplayRole).toString(), QStringLiteral("第一行 ↵"));
    EXPECT_EQ(Model()->data(note, Qt::ToolTipRole).toString(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(Model()->data(At(P({"名字"})).siblingAtColumn(CPlistTreeModel::ValueColumn), Qt::DisplayRole).toString(),
              QStringLiteral("张三 & 李四"));

    const QByteArray before(kList);
    ASSERT_TRUE(DoubleClick(P({"note"}), CPlistTreeModel::ValueColumn));
    Keys(QStringLiteral("y"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(OpenEditor());
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(run->Doc()->IsModified());

    auto *edit = qobject_cast<QPlainTextEdit *>(DoubleClick(P({"note"}), CPlistTreeModel::ValueColumn));
    ASSERT_TRUE(edit);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Return);
    Keys(QStringLiteral("x"));
    EXPECT_EQ(OpenEditor(), edit);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一行\n第二行\nx"));
    EXPECT_EQ(Text(), before);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(OpenEditor());
    EXPECT_EQ(Text().toStdString(),
              QByteArray(before).replace("第二行</string>", "第二行\nx</string>").toStdString());
    EXPECT_EQ(QApplication::focusWidget(), TreeWidget());
}
