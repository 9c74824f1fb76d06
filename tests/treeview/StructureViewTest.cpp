// The structure page: the tree is the runtime's reading of the text, each
// tree edit changes exactly its element's text as one undo step, an invalid
// text shows the runtime's message with a way back to the place, and the
// filter keeps the matching rows with their parents.
#include "ViewFixture.h"

#include "KeyValueFilter.h"
#include "PlistTreeModel.h"
#include "StructureView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

const char kList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "    <!-- kept as typed -->\n"
    "    <key>名字</key>\n"
    "    <string>张三 &amp; 李四</string>\n"
    "    <key>count</key>\n"
    "    <integer>12</integer>\n"
    "    <key>items</key>\n"
    "    <array>\n"
    "        <real>1.5</real>\n"
    "        <true/>\n"
    "        <date>2020-01-02T03:04:05Z</date>\n"
    "        <data>AAEC/w==</data>\n"
    "    </array>\n"
    "</dict>\n"
    "</plist>\n";

// Keeps one list file per test in a temporary directory and reaches the page through the window's
// own container. Its Settle hides the one of ViewTest, so the helpers and tests here that call
// Settle by name also wait for the tree.
class StructureViewTest : public ViewTest {
protected:
    // Has to run before any other helper, since Start creates the window they use. A failed ASSERT
    // leaves only this function, not the test that called it.
    void OpenText(const QByteArray &text)
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("list.plist"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closed before the program opens it: QFile buffers its writes, and the file could
        // otherwise be read short.
        f.close();
        Start({path});
    }
    CStructureView *Tree() const { return Container()->GetStructureView(); }
    CPlistTreeModel *Model() const { return Tree()->Model(); }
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
    // A path starts at the root row 根, then names keys, or positions in an array as decimal
    // strings: 根, items, 0 is the real. Tests look an index up again after an edit rather than
    // keep it over a new reading.
    QModelIndex At(const QStringList &path) { return Model()->IndexOfPath(path); }
    // The window's events, then the tree's new reading if one is on its
    // way: the checks look at the tree of the text as it is now.
    void Settle()
    {
        ViewTest::Settle();
        // The null check lets this run before Start has made the window. The last round of events
        // handles what finishing the reading and the filtering has posted.
        if (CQuorvelView *container = run ? Container() : nullptr; container && container->GetStructureView()) {
            container->GetStructureView()->FinishReading();
            container->GetStructureView()->FinishFiltering();
            ViewTest::Settle();
        }
    }
    QString Cell(const QStringList &path, int column)
    {
        const QModelIndex row = At(path);
        return Model()->data(row.siblingAtColumn(column), Qt::DisplayRole).toString();
    }
    bool Edit(const QStringList &path, int column, const QVariant &value)
    {
        // Goes straight to the model without an item editor, so the result is the model's own yes
        // or no. It is kept before settling, which may bring in a new reading of the tree.
        const bool ok = Model()->setData(At(path).siblingAtColumn(column), value, Qt::EditRole);
        Settle();
        return ok;
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(StructureViewTest, TheTreeShowsTheRuntimesReadingOfTheText)
{
    OpenText(kList);
    ShowTree();
    EXPECT_EQ(Container()->m_wndTabControl.tabText(1), QStringLiteral("结构 查看  "));
    // An ASSERT, because the row checks below mean nothing while the page shows an error.
    ASSERT_FALSE(Tree()->IsShowingError());
    const QStringList root = {QStringLiteral("根")};
    // Three keys make three rows; the XML comment in the dictionary gets none.
    EXPECT_EQ(Model()->rowCount(At(root)), 3);
    EXPECT_EQ(Cell(root, CPlistTreeModel::ValueColumn), QStringLiteral("3 项"));
    EXPECT_EQ(Cell(root, CPlistTreeModel::TypeColumn), QStringLiteral("字典"));
    const QStringList keys = {Model()->data(Model()->index(0, 0, At(root)), Qt::DisplayRole).toString(),
                              Model()->data(Model()->index(1, 0, At(root)), Qt::DisplayRole).toString(),
                              Model()->data(Model()->index(2, 0, At(root)), Qt::DisplayRole).toString()};
    EXPECT_EQ(keys, (QStringList{QStringLiteral("名字"), QStringLiteral("count"), QStringLiteral("items")}));
    struct Row {
        QStringList path;
        QString type, value;
    };
    const QString r = QStringLiteral("根");
    // The value column shows the value and not its markup: &amp; reads as &, true as 是, and data
    // as its size and bytes in hex.
    for (const Row &row : std::vector<Row>{
             {{r, QStringLiteral("名字")}, QStringLiteral("字符串"), QStringLiteral("张三 & 李四")},
             {{r, QStringLiteral("count")}, QStringLiteral("整数"), QStringLiteral("12")},
             {{r, QStringLiteral("items"), QStringLiteral("0")}, QStringLiteral("实数"), QStringLiteral("1.5")},
             {{r, QStringLiteral("items"), QStringLiteral("1")}, QStringLiteral("布尔值"), QStringLiteral("是")},
             {{r, QStringLiteral("items"), QStringLiteral("2")}, QStringLiteral("日期"), QStringLiteral("2020-01-02T03:04:05Z")},
             {{r, QStringLiteral("items"), QStringLiteral("3")}, QStringLiteral("数据"), QStringLiteral("4 字节: 00 01 02 ff")},
         }) {
        EXPECT_EQ(Cell(row.path, CPlistTreeModel::TypeColumn), row.type) << row.path.join('/').toStdString();
        EXPECT_EQ(Cell(row.path, CPlistTreeModel::ValueColumn), row.value) << row.path.join('/').toStdString();
    }
}

TEST_F(StructureViewTest, AnEditReplacesOnlyItsElementAsOneUndoStepFromEitherPage)
{
    OpenText(kList);
    ShowTree();
    const QByteArray before = Text();
    const QString r = QStringLiteral("根");
    struct Case {
        QStringList path;
        int column;
        QVariant value;
        QByteArray from, to;
    };
    // The first case needs escapes: < and > become entities, and \r becomes &#13; because an XML
    // parser would turn a bare carriage return into a line feed. 18446744073709551615 is the
    // largest unsigned 64-bit integer, and -2e-3 is written back as -0.002.
    for (const Case &c : std::vector<Case>{
             {{r, QStringLiteral("名字")}, CPlistTreeModel::ValueColumn, QStringLiteral("a<b>\r"),
              "<string>张三 &amp; 李四</string>", "<string>a&lt;b&gt;&#13;</string>"},
             {{r, QStringLiteral("count")}, CPlistTreeModel::ValueColumn, QStringLiteral("18446744073709551615"),
              "<integer>12</integer>", "<integer>18446744073709551615</integer>"},
             {{r, QStringLiteral("items"), QStringLiteral("0")}, CPlistTreeModel::ValueColumn, QStringLiteral("-2e-3"),
              "<real>1.5</real>", "<real>-0.002</real>"},
             {{r, QStringLiteral("items"), QStringLiteral("1")}, CPlistTreeModel::ValueColumn, QStringLiteral("否"),
              "<true/>", "<false/>"},
             {{r, QStringLiteral("count")}, CPlistTreeModel::KeyColumn, QStringLiteral("数量"),
              "<key>count</key>", "<key>数量</key>"},
         }) {
        ASSERT_TRUE(Edit(c.path, c.column, c.value)) << c.value.toString().toStdString();
        QByteArray expected = before;
        // Only the one fragment is swapped in a copy of the old text, so a change of indentation,
        // comment or neighbouring element anywhere else fails the comparison.
        expected.replace(expected.indexOf(c.from), c.from.size(), c.to);
        EXPECT_EQ(Text().toStdString(), expected.toStdString());
        EXPECT_TRUE(run->Doc()->IsModified());
        EXPECT_FALSE(Tree()->IsShowingError());
        // Ctrl+Z of the tree page is the editor's undo: one step takes it back.
        run->Frame()->SendCommand(ID_EDIT_UNDO);
        Settle();
        // The next case builds its expected text from the same starting text, so the undo has to
        // restore it byte for byte.
        EXPECT_EQ(Text(), before);
    }
    // And from the text's page the same history.
    ASSERT_TRUE(Edit({r, QStringLiteral("count")}, CPlistTreeModel::ValueColumn, QStringLiteral("-7")));
    ShowXml();
    run->Frame()->SendCommand(ID_EDIT_UNDO);
    Settle();
    EXPECT_EQ(Text(), before);
}

TEST_F(StructureViewTest, WhatTheListCannotHoldIsRefusedWithAMessage)
{
    OpenText(kList);
    ShowTree();
    const QByteArray before = Text();
    const QString r = QStringLiteral("根");
    // One more than the largest integer accepted in the edit test, so the two together pin the
    // upper limit.
    EXPECT_FALSE(Edit({r, QStringLiteral("count")}, CPlistTreeModel::ValueColumn, QStringLiteral("18446744073709551616")));
    EXPECT_TRUE(prompt.LastMessage().contains(QStringLiteral("不是整数")));
    EXPECT_FALSE(Edit({r, QStringLiteral("count")}, CPlistTreeModel::ValueColumn, QStringLiteral("12abc")));
    EXPECT_FALSE(Edit({r, QStringLiteral("items"), QStringLiteral("0")}, CPlistTreeModel::ValueColumn, QStringLiteral("nan")));
    // Renaming count to items would give the dictionary the same key twice.
    EXPECT_FALSE(Edit({r, QStringLiteral("count")}, CPlistTreeModel::KeyColumn, QStringLiteral("items")));
    EXPECT_TRUE(prompt.LastMessage().contains(QStringLiteral("键“items”已存在")));
    EXPECT_EQ(Text(), before);
    // Equal text alone would not show an edit that was written and then taken back; the modified
    // flag should not have been set either.
    EXPECT_FALSE(run->Doc()->IsModified());
}

TEST_F(StructureViewTest, CaretAndSelectionFollowEachOtherBetweenThePages)
{
    OpenText(kList);
    // Text() is bytes, so this offset counts UTF-8 bytes as Scintilla's positions do; each Chinese
    // character before it counts as three.
    const long real = long(Text().indexOf("<real>1.5"));
    // `<real>` is six bytes, so the caret stands inside the number, between 1 and the point. A
    // caret within an element is enough to select its row.
    Wrapper()->MoveCaret(real + 7);
    ShowTree();
    EXPECT_EQ(Model()->PathOf(Tree()->Tree()->currentIndex()),
              (QStringList{QStringLiteral("根"), QStringLiteral("items"), QStringLiteral("0")}));
    Tree()->Tree()->setCurrentIndex(At({QStringLiteral("根"), QStringLiteral("count")}));
    Tree()->ShowInText();
    Settle();
    EXPECT_EQ(Container()->m_wndTabControl.GetSelectedIndex(), 0);
    // The caret goes to the start of the value's element, not to its key.
    EXPECT_EQ(Wrapper()->CaretPosition(), long(Text().indexOf("<integer>12")));
}

TEST_F(StructureViewTest, AnInvalidTextShowsTheMessageAndLeadsBackToThePlace)
{
    OpenText(kList);
    // The tree is shown once while the text is valid, so the error has to replace a good reading.
    ShowTree();
    ShowXml();
    const long at = long(Text().indexOf("</integer>"));
    Wrapper()->MoveCaret(at + 1);
    Press(Qt::Key_Delete);  // </integer> becomes <integer>
    ShowTree();
    ASSERT_TRUE(Tree()->IsShowingError());
    EXPECT_TRUE(Tree()->ErrorLabel()->text().contains(QStringLiteral("line 8")));
    emit Tree()->ErrorLabel()->linkActivated(QStringLiteral("#"));
    Settle();
    EXPECT_EQ(Container()->m_wndTabControl.GetSelectedIndex(), 0);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Wrapper()->CaretPosition())), 7);
    // The deletion was at this offset and nothing before it changed, so a slash typed here
    // restores the closing tag.
    Wrapper()->MoveCaret(at + 1);
    Type(QStringLiteral("/"));
    ShowTree();
    EXPECT_FALSE(Tree()->IsShowingError());
}

TEST_F(StructureViewTest, TheFilterKeepsMatchingRowsWithTheirParents)
{
    OpenText(kList);
    ShowTree();
    // Only the data's shown value, ending in 02 ff, contains this; no key or other value does.
    Tree()->Filter()->setText(QStringLiteral("ff"));
    Settle();
    // The view's own model holds the filtered rows, while Model() is the whole tree.
    QAbstractItemModel *shown = Tree()->Tree()->model();
    ASSERT_EQ(shown->rowCount(), 1);
    const QModelIndex root = shown->index(0, 0);
    ASSERT_EQ(shown->rowCount(root), 1);
    const QModelIndex items = shown->index(0, 0, root);
    EXPECT_EQ(shown->data(items).toString(), QStringLiteral("items"));
    ASSERT_EQ(shown->rowCount(items), 1);
    // The row is now the first under items but keeps its label 3, its position in the array and
    // not among the rows shown.
    EXPECT_EQ(shown->data(shown->index(0, 0, items)).toString(), QStringLiteral("3"));
    Tree()->Filter()->clear();
    Settle();
    EXPECT_EQ(Tree()->Tree()->model()->rowCount(Tree()->Tree()->model()->index(0, 0)), 3);
}
