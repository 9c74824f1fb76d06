// Every kind of tree edit through the real model, view and commands on the
// real editor: the text becomes exactly the expected text (so the rest stays
// byte for byte and the new part is laid out like its neighbours), the
// runtime reads it, the document is modified, and one Ctrl+Z from either
// page takes it back. What the list cannot take leaves the text alone and
// tells the user why.
#include "ViewFixture.h"

#include "ListText.h"
#include "PlistTreeModel.h"
#include "StructureView.h"
#include "TreeItemDelegate.h"
#include "TreeReader.h"

#include <QAbstractItemDelegate>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTreeView>

#include <functional>

namespace {

// The list most tests open, and the base from which Expected() builds its results. The comment,
// the character reference &#x26; and the four-space indentation are there to show up any edit that
// writes out more than its own part. The number 12 stands in it twice, as the integer under count
// and as a string in items, so a replacement has to name the element and not just the digits.
const char kList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "    <!-- kept as typed -->\n"
    "    <key>名字</key>\n"
    "    <string>张三 &#x26; 李四</string>\n"
    "    <key>count</key>\n"
    "    <integer>12</integer>\n"
    "    <key>when</key>\n"
    "    <date>2020-01-02T03:04:05Z</date>\n"
    "    <key>blob</key>\n"
    "    <data>AAEC/w==</data>\n"
    "    <key>on</key>\n"
    "    <true/>\n"
    "    <key>items</key>\n"
    "    <array>\n"
    "        <real>1.5</real>\n"
    "        <string>12</string>\n"
    "    </array>\n"
    "    <key>empty</key>\n"
    "    <dict/>\n"
    "</dict>\n"
    "</plist>\n";

// The name of the top row. It is the first part of each path that P() builds.
const QString R = QStringLiteral("根");

// Builds a tree path from UTF-8 names. Dictionary entries go by key and array items by position,
// so P({"items", "0"}) is 根/items/0, and P({}) is the top row alone.
QStringList P(std::initializer_list<const char *> parts)
{
    QStringList path{R};
    for (const char *p : parts)
        path << QString::fromUtf8(p);
    return path;
}

// Opens a fresh copy of the list for each test and starts on the tree page. Select, Command,
// PressInTree and EditWith end in Settle(), so after them the tree has caught up with the text. A
// test that wants to see the tree before that has to call the model, the view or the frame
// directly.
class TreeEditTest : public ViewTest {
public:
    // Public, for the table's cases that act through it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.plist"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Initial() is virtual, so a derived fixture can open another text with the same set-up.
        // The file is closed before Start() so that the whole text is on disk when the program
        // opens it.
        f.write(Initial());
        f.close();
        Start({path});
        ShowTree();
    }
    // The list the test opens.
    virtual QByteArray Initial() const { return kList; }
    CStructureView *View() const { return Container()->GetStructureView(); }
    CPlistTreeModel *Model() const { return View()->Model(); }
    QTreeView *TreeWidget() const { return View()->Tree(); }
    void ShowTree()
    {
        // Page 1 is the tree and page 0 the XML text.
        Container()->m_wndTabControl.setCurrentIndex(1);
        Settle();
    }
    void ShowXml()
    {
        Container()->m_wndTabControl.setCurrentIndex(0);
        Settle();
    }
    // The row is looked up anew on each call, so a path can be used again after an edit has
    // changed the tree.
    QModelIndex At(const QStringList &path) { return Model()->IndexOfPath(path); }
    void Select(const QStringList &path)
    {
        const QModelIndex at = At(path);
        // A failed ASSERT leaves only this helper, and the calling test goes on. The path is
        // printed because the failures that follow from it would not name the missing row.
        ASSERT_TRUE(at.isValid()) << path.join('/').toStdString();
        TreeWidget()->setCurrentIndex(at);
        Settle();
    }
    void Command(unsigned id)
    {
        // Goes through the frame's command routing, as a menu or toolbar would. SendCommand()
        // returns without waiting for the tree, and the Settle() after it does the waiting.
        run->Frame()->SendCommand(id);
        Settle();
    }
    // A key as the user presses it in the tree, the window's shortcuts first.
    void PressInTree(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The focus has to be in the tree before the key is sent, because shortcuts such as Ctrl+V
        // depend on which widget has it.
        TreeWidget()->setFocus();
        QTest::keyClick(TreeWidget(), Qt::Key(key), modifiers);
        Settle();
    }
    // The selected row's path; through the filter when it is in use.
    QStringList Selected()
    {
        // While a filter is set, the view's current index belongs to the filter's model and not to
        // the list's. SourceIndex() turns it into the row that PathOf() knows.
        return Model()->PathOf(View()->SourceIndex(TreeWidget()->currentIndex()));
    }
    // The expected text: kList with each from replaced by its to.
    static QByteArray Expected(const std::vector<std::pair<QByteArray, QByteArray>> &changes)
    {
        // The changes are made in order, each on the text the one before it left, and each at the
        // first match only. A move is therefore two changes: the entry is taken out, then put in
        // at the new place. Where the first match could be the wrong one, from carries some of its
        // surroundings, as in "<dict/>\n</dict>".
        QByteArray text(kList);
        for (const auto &[from, to] : changes) {
            const qsizetype at = text.indexOf(from);
            EXPECT_GE(at, 0) << from.toStdString();
            text.replace(at, from.size(), to);
        }
        return text;
    }
    // Through the typed editor of the value at path, as the view opens it.
    void EditWith(const QStringList &path, const std::function<void(QWidget *)> &type)
    {
        // Names are in column 0 and values in ValueColumn, so the index has to move to the value's
        // cell before the delegate is asked for an editor.
        const QModelIndex cell = At(path).siblingAtColumn(CPlistTreeModel::ValueColumn);
        QAbstractItemDelegate *delegate = TreeWidget()->itemDelegateForIndex(cell);
        QStyleOptionViewItem option;
        option.rect = TreeWidget()->visualRect(cell);
        // The view did not open this editor and will not close it, so the unique_ptr deletes it at
        // the end, after setModelData() has read it.
        std::unique_ptr<QWidget> editor(delegate->createEditor(TreeWidget()->viewport(), option, cell));
        ASSERT_TRUE(editor);
        delegate->setEditorData(editor.get(), cell);
        type(editor.get());
        // Stores the editor's content directly, without focus changes or an Enter key. What
        // happens when the focus leaves an editor is tested separately, with one that the view
        // opens.
        delegate->setModelData(editor.get(), Model(), cell);
        Settle();
    }

    // The window's events, then the tree's new reading if one is on its
    // way: the checks look at the tree of the text as it is now.
    void Settle()
    {
        // Three steps: the pending events run first, since they may ask for a new reading; then
        // the reading and the filtering are brought to their end; then the events that these have
        // caused run. The check of run lets this be called while no window exists.
        ViewTest::Settle();
        if (CQuorvelView *container = run ? Container() : nullptr; container && container->GetStructureView()) {
            container->GetStructureView()->FinishReading();
            container->GetStructureView()->FinishFiltering();
            ViewTest::Settle();
        }
    }
    using ViewTest::prompt;

    // Holds list.plist, which the program opens and saves, and meant.plist, which the table test
    // writes for comparison. The directory and its files go with the fixture.
    QTemporaryDir dir;
};

// One row of the table: the edit, the text changes it should amount to, as pairs of from and to
// for Expected(), and where the selection should be afterwards.
struct EditCase {
    const char *name;
    std::function<void(TreeEditTest &)> edit;
    std::vector<std::pair<QByteArray, QByteArray>> changes;
    QStringList selected;  // the row selected afterwards
};

}  // namespace

// Each case runs on the freshly opened list; the table is walked in one
// test so every case also shows that the previous one's undo left nothing.
TEST_F(TreeEditTest, EachEditIsExactlyItsTextOneUndoStepFromEitherPage)
{
    // The id of a type command is ID_TREE_TYPE_FIRST plus the type's KS_TYPE_ constant minus one,
    // so the commands have to stay in the order of those constants. The cases share one window and
    // one undo history, and each has to find the list as kList again.
    const std::vector<EditCase> cases = {
        {"add a child to an array",
         [](TreeEditTest &t) { t.Select(P({"items"})); t.Command(ID_TREE_ADD_CHILD); },
         {{"<string>12</string>\n", "<string>12</string>\n        <string></string>\n"}},
         P({"items", "2"})},
        {"add a child to an empty dictionary",
         [](TreeEditTest &t) { t.Select(P({"empty"})); t.Command(ID_TREE_ADD_CHILD); },
         {{"<dict/>\n</dict>", "<dict>\n        <key>新键</key>\n        <string></string>\n    </dict>\n</dict>"}},
         P({"empty", "新键"})},
        {"add a sibling after a dictionary entry",
         [](TreeEditTest &t) { t.Select(P({"count"})); t.Command(ID_TREE_ADD_SIBLING); },
         {{"<integer>12</integer>\n", "<integer>12</integer>\n    <key>新键</key>\n    <string></string>\n"}},
         P({"新键"})},
        {"delete a dictionary entry (Del)",
         [](TreeEditTest &t) { t.Select(P({"count"})); t.PressInTree(Qt::Key_Delete); },
         {{"    <key>count</key>\n    <integer>12</integer>\n", ""}},
         P({"when"})},
        {"delete an array item",
         [](TreeEditTest &t) { t.Select(P({"items", "0"})); t.Command(ID_EDIT_CLEAR); },
         {{"        <real>1.5</real>\n", ""}},
         P({"items", "0"})},
        {"duplicate a value",
         [](TreeEditTest &t) { t.Select(P({"count"})); t.Command(ID_TREE_DUPLICATE); },
         {{"<integer>12</integer>\n", "<integer>12</integer>\n    <key>count 2</key>\n    <integer>12</integer>\n"}},
         P({"count 2"})},
        {"duplicate a container",
         [](TreeEditTest &t) { t.Select(P({"items"})); t.Command(ID_TREE_DUPLICATE); },
         {{"    </array>\n", "    </array>\n    <key>items 2</key>\n    <array>\n        <real>1.5</real>\n"
                              "        <string>12</string>\n    </array>\n"}},
         P({"items 2"})},
        {"move an entry up past the comment's neighbour",
         [](TreeEditTest &t) { t.Select(P({"count"})); t.Command(ID_TREE_MOVE_UP); },
         {{"    <key>count</key>\n    <integer>12</integer>\n", ""},
          {"    <key>名字</key>", "    <key>count</key>\n    <integer>12</integer>\n    <key>名字</key>"}},
         P({"count"})},
        {"move an array item down",
         [](TreeEditTest &t) { t.Select(P({"items", "0"})); t.Command(ID_TREE_MOVE_DOWN); },
         {{"        <real>1.5</real>\n        <string>12</string>\n",
           "        <string>12</string>\n        <real>1.5</real>\n"}},
         P({"items", "1"})},
        {"change a string that holds a number to an integer",
         [](TreeEditTest &t) { t.Select(P({"items", "1"})); t.Command(ID_TREE_TYPE_FIRST + KS_TYPE_INTEGER - 1); },
         {{"<string>12</string>", "<integer>12</integer>"}},
         P({"items", "1"})},
        {"change a date to a string",
         [](TreeEditTest &t) { t.Select(P({"when"})); t.Command(ID_TREE_TYPE_FIRST + KS_TYPE_STRING - 1); },
         {{"<date>2020-01-02T03:04:05Z</date>", "<string>2020-01-02T03:04:05Z</string>"}},
         P({"when"})},
        {"change an empty dictionary to an array",
         [](TreeEditTest &t) { t.Select(P({"empty"})); t.Command(ID_TREE_TYPE_FIRST + KS_TYPE_ARRAY - 1); },
         {{"<dict/>\n</dict>", "<array/>\n</dict>"}},
         P({"empty"})},
        {"paste XML text after a row (Ctrl+V)",
         [](TreeEditTest &t) {
             // A bare value has no key of its own, so pasted into a dictionary it gets the new key
             // 新键. Its one-line layout stays as it was copied.
             QApplication::clipboard()->setText(QStringLiteral("<dict><key>a</key><true/></dict>"));
             t.Select(P({"count"}));
             t.PressInTree(Qt::Key_V, Qt::ControlModifier);
         },
         {{"<integer>12</integer>\n",
           "<integer>12</integer>\n    <key>新键</key>\n    <dict><key>a</key><true/></dict>\n"}},
         P({"新键"})},
        {"paste a whole list: its top value",
         [](TreeEditTest &t) {
             // The declaration and the plist element around the value are not pasted, only the
             // integer 7. It comes after the selected item 0 and so becomes item 1, with no key
             // because its new parent is an array.
             QApplication::clipboard()->setText(QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n"
                                                               "<integer>7</integer>\n</plist>\n"));
             t.Select(P({"items", "0"}));
             t.Command(ID_EDIT_PASTE);
         },
         {{"<real>1.5</real>\n", "<real>1.5</real>\n        <integer>7</integer>\n"}},
         P({"items", "1"})},
        {"copy a dictionary's entry (Ctrl+C), paste it beside another: its key kept where free, re-indented",
         [](TreeEditTest &t) {
             t.Select(P({"items"}));
             t.PressInTree(Qt::Key_C, Qt::ControlModifier);
             // The copied text starts at the left margin: the array loses its four spaces and its
             // items go from eight to four. That lets a paste indent it to any depth.
             EXPECT_EQ(QApplication::clipboard()->text(),
                       QStringLiteral("<key>items</key>\n<array>\n    <real>1.5</real>\n    <string>12</string>\n</array>"));
             // The neighbour is in the same dictionary, where items is still taken, so the pasted
             // entry is named "items 2".
             t.Select(P({"empty"}));
             t.Command(ID_EDIT_PASTE);
         },
         {{"<dict/>\n</dict>", "<dict/>\n    <key>items 2</key>\n    <array>\n        <real>1.5</real>\n"
                               "        <string>12</string>\n    </array>\n</dict>"}},
         P({"items 2"})},
        {"paste a copied entry into an array: the key stays behind",
         [](TreeEditTest &t) {
             t.Select(P({"items"}));
             t.Command(ID_EDIT_COPY);
             // The paste goes after item 1, one level deeper than the place it was copied from.
             // The array's own line is now indented by eight spaces and its items by twelve, and
             // the copied key is dropped because an array has none.
             t.Select(P({"items", "1"}));
             t.Command(ID_EDIT_PASTE);
         },
         {{"<string>12</string>\n", "<string>12</string>\n        <array>\n            <real>1.5</real>\n"
                                    "            <string>12</string>\n        </array>\n"}},
         P({"items", "2"})},
        {"drag an item into an empty dictionary",
         [](TreeEditTest &t) {
             // mimeData() gives the caller a new object to own, so it is held here for as long as
             // the drop needs it.
             std::unique_ptr<QMimeData> data(t.Model()->mimeData({t.At(P({"items", "0"}))}));
             // Row -1 with a valid parent is Qt's way of saying "on the item itself" rather than
             // between two of its children.
             ASSERT_TRUE(t.Model()->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, t.At(P({"empty"}))));
             ASSERT_TRUE(t.Model()->dropMimeData(data.get(), Qt::MoveAction, -1, 0, t.At(P({"empty"}))));
             // The model was called directly, so nothing has yet waited for the new tree, which
             // the loop reads next.
             t.Settle();
         },
         {{"        <real>1.5</real>\n", ""},
          {"<dict/>\n</dict>", "<dict>\n        <key>新键</key>\n        <real>1.5</real>\n    </dict>\n</dict>"}},
         P({"empty", "新键"})},
        {"drag an entry between two items of an array",
         [](TreeEditTest &t) {
             std::unique_ptr<QMimeData> data(t.Model()->mimeData({t.At(P({"count"}))}));
             // Row 1 means before the item that is now at 1, so between the two. The entry leaves
             // its key behind and becomes items/1. Removing it from the dictionary belongs to the
             // same undo step.
             ASSERT_TRUE(t.Model()->dropMimeData(data.get(), Qt::MoveAction, 1, 0, t.At(P({"items"}))));
             t.Settle();
         },
         {{"    <key>count</key>\n    <integer>12</integer>\n", ""},
          {"        <string>12</string>", "        <integer>12</integer>\n        <string>12</string>"}},
         P({"items", "1"})},
        {"a date through its editor, in UTC",
         [](TreeEditTest &t) {
             t.EditWith(P({"when"}), [](QWidget *editor) {
                 auto *edit = qobject_cast<QDateTimeEdit *>(editor);
                 ASSERT_TRUE(edit);
                 // Both times are given in UTC, so the result does not depend on the time zone of
                 // the machine. An editor working in local time would be off by the zone's offset
                 // here and in the text it writes.
                 EXPECT_EQ(edit->dateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
                 edit->setDateTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
             });
         },
         {{"<date>2020-01-02T03:04:05Z</date>", "<date>2021-03-04T05:06:07Z</date>"}},
         P({"when"})},
        {"data through its editor in hex, its size shown",
         [](TreeEditTest &t) {
             t.EditWith(P({"blob"}), [](QWidget *editor) {
                 auto *edit = qobject_cast<CDataEditor *>(editor);
                 ASSERT_TRUE(edit);
                 // AAEC/w== stands for the four bytes 00 01 02 ff, which the editor shows in hex
                 // at first.
                 EXPECT_EQ(edit->Text()->toPlainText(), QStringLiteral("00 01 02 ff"));
                 EXPECT_EQ(edit->Size()->text(), QStringLiteral("4 字节"));
                 edit->Text()->setPlainText(QStringLiteral("de ad be"));
                 // The size follows the typing, before anything is stored. The three bytes de ad
                 // be fill one base64 group exactly, so the text gets 3q2+ without padding.
                 EXPECT_EQ(edit->Size()->text(), QStringLiteral("3 字节"));
             });
         },
         {{"<data>AAEC/w==</data>", "<data>3q2+</data>"}},
         P({"blob"})},
        {"data through its editor in base64",
         [](TreeEditTest &t) {
             t.EditWith(P({"blob"}), [](QWidget *editor) {
                 auto *edit = qobject_cast<CDataEditor *>(editor);
                 ASSERT_TRUE(edit);
                 // Switching to base64 turns the text that is shown into the other form and leaves
                 // the value alone. What is typed after that is taken as base64: AAE= is the two
                 // bytes 00 01.
                 edit->SetBase64(true);
                 EXPECT_EQ(edit->Text()->toPlainText(), QStringLiteral("AAEC/w=="));
                 edit->Text()->setPlainText(QStringLiteral("AAE="));
             });
         },
         {{"<data>AAEC/w==</data>", "<data>AAE=</data>"}},
         P({"blob"})},
        {"a string over several lines through its editor",
         [](TreeEditTest &t) {
             t.EditWith(P({"名字"}), [](QWidget *editor) {
                 auto *edit = qobject_cast<QPlainTextEdit *>(editor);
                 ASSERT_TRUE(edit);
                 // The editor shows the value and not its markup, so &#x26; appears as a plain &.
                 // Once the string has changed it is written anew: & becomes &amp;, and < and >
                 // become &lt; and &gt;, while the line break stays a real one.
                 EXPECT_EQ(edit->toPlainText(), QStringLiteral("张三 & 李四"));
                 edit->setPlainText(QStringLiteral("第一行\n第二行 & <b>"));
             });
         },
         {{"<string>张三 &#x26; 李四</string>", "<string>第一行\n第二行 &amp; &lt;b&gt;</string>"}},
         P({"名字"})},
        {"a boolean through its 是/否 choice",
         [](TreeEditTest &t) {
             t.EditWith(P({"on"}), [](QWidget *editor) {
                 auto *box = qobject_cast<QComboBox *>(editor);
                 ASSERT_TRUE(box);
                 EXPECT_EQ(box->currentText(), QStringLiteral("是"));
                 // Chosen by its text, so the test does not depend on the order of the two
                 // entries.
                 box->setCurrentIndex(box->findText(QStringLiteral("否")));
             });
         },
         {{"<true/>", "<false/>"}},
         P({"on"})},
    };
    const QByteArray before(kList);
    for (size_t k = 0; k < cases.size(); ++k) {
        const EditCase &c = cases[k];
        SCOPED_TRACE(c.name);
        // Stops the whole test when the previous case has left something behind, as all later
        // expectations start from this text.
        ASSERT_EQ(Text(), before);
        // The prompt collects messages over the whole test, so each case clears it to see only its
        // own.
        prompt.messages.clear();
        c.edit(*this);
        const QByteArray expected = Expected(c.changes);
        EXPECT_EQ(Text().toStdString(), expected.toStdString());
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
        if (!c.changes.empty()) {
            // The edited text also has to parse, not just match the expected bytes. A mistake in
            // the table that is no valid list would be caught here.
            const CParsedText read = ParseListText(std::string_view(Text().constData(), size_t(Text().size())));
            EXPECT_TRUE(read.list) << read.error.value_or(QString()).toStdString();
            EXPECT_TRUE(run->Doc()->IsModified());
            // Saved, the file is what plistlib reads from the text the edit
            // was meant to give.
            const QString meant = dir.filePath(QStringLiteral("meant.plist"));
            ASSERT_TRUE(WriteFileBytes(meant, expected));
            // The save also puts a save point between the edit and its undo, so the undo below has
            // to work across it.
            Command(ID_FILE_SAVE);
            EXPECT_FALSE(run->Doc()->IsModified());
            const QString meantRead = PlistlibRead(meant);
            // Two failed readings would both be empty and so equal. This makes sure that the
            // comparison after it compares something.
            EXPECT_FALSE(meantRead.isEmpty());
            EXPECT_EQ(PlistlibRead(run->Doc()->GetPathName()), meantRead);
        }
        EXPECT_FALSE(View()->IsShowingError());
        EXPECT_EQ(Selected(), c.selected);
        // One Ctrl+Z, pressed in the tree for every other case and in the
        // text for the rest, takes the whole edit back.
        if (k % 2 == 0) {
            // Even cases undo from the tree and odd ones from the text, so a new case put in the
            // middle of the table swaps the page for all that follow it.
            PressInTree(Qt::Key_Z, Qt::ControlModifier);
        } else {
            ShowXml();
            Press(Qt::Key_Z, Qt::ControlModifier);
            ShowTree();
        }
        // A case without changes has no text to take back, and undo and redo are not checked for
        // it.
        if (c.changes.empty())
            continue;
        EXPECT_EQ(Text().toStdString(), before.toStdString());
        // And Ctrl+Y brings it back, from the tree.
        PressInTree(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Text().toStdString(), expected.toStdString());
        // The redo has put the edit back, so it is undone once more to give the next case the
        // original list.
        Command(ID_EDIT_UNDO);
        ASSERT_EQ(Text().toStdString(), before.toStdString());
    }
}

// Each refusal has to leave the text and the modified mark alone and to show exactly one message.
// No undo is needed between the cases, since none of them may change anything.
TEST_F(TreeEditTest, WhatTheListCannotTakeLeavesTheTextAndSaysWhy)
{
    struct Refusal {
        const char *name;
        std::function<void(TreeEditTest &)> edit;
        QString message;  // what the message box says, in part
    };
    const std::vector<Refusal> cases = {
        {"a key that the dictionary has",
         [](TreeEditTest &t) {
             // Setting column 0 renames the entry. The dictionary already has the key 名字, and a
             // second one would make the entry ambiguous.
             t.Model()->setData(t.At(P({"count"})), QStringLiteral("名字"), Qt::EditRole);
         },
         QStringLiteral("键“名字”已存在")},
        {"a string that is no number, to an integer",
         [](TreeEditTest &t) { t.Select(P({"名字"})); t.Command(ID_TREE_TYPE_FIRST + KS_TYPE_INTEGER - 1); },
         QStringLiteral("字符串“张三 & 李四”不能转换为整数")},
        {"an array with items, to a dictionary",
         [](TreeEditTest &t) { t.Select(P({"items"})); t.Command(ID_TREE_TYPE_FIRST + KS_TYPE_DICTIONARY - 1); },
         QStringLiteral("不能转换为字典")},
        {"a real with a fraction, to an integer",
         [](TreeEditTest &t) { t.Select(P({"items", "0"})); t.Command(ID_TREE_TYPE_FIRST + KS_TYPE_INTEGER - 1); },
         QStringLiteral("实数“1.5”不能转换为整数")},
        {"pasted text that is no value, with the runtime's reason",
         [](TreeEditTest &t) {
             // A key without a value is well-formed XML but not a property list, so the refusal
             // has to come from reading the list.
             QApplication::clipboard()->setText(QStringLiteral("<dict><key>a</key></dict>"));
             t.Select(P({"count"}));
             t.Command(ID_EDIT_PASTE);
         },
         QStringLiteral("粘贴的文本不是属性列表的值：")},
        {"pasted text that is no XML at all",
         [](TreeEditTest &t) {
             QApplication::clipboard()->setText(QStringLiteral("just words"));
             t.Select(P({"items"}));
             t.Command(ID_EDIT_PASTE);
         },
         QStringLiteral("粘贴的文本不是属性列表的值：")},
        {"pasted text of two entries",
         [](TreeEditTest &t) {
             // Two complete entries, which are well formed on their own. The message gives the
             // count it found, 2.
             QApplication::clipboard()->setText(QStringLiteral("<key>a</key><true/><key>b</key><false/>"));
             t.Select(P({"count"}));
             t.Command(ID_EDIT_PASTE);
         },
         QStringLiteral("粘贴的文本有 2 个键：一次只能粘贴一项。")},
        {"a container dragged into itself",
         [](TreeEditTest &t) {
             std::unique_ptr<QMimeData> data(t.Model()->mimeData({t.At(P({"items"}))}));
             // The parent of the drop is the very row that is dragged. The return value is not
             // looked at, because the message is what this table checks.
             t.Model()->dropMimeData(data.get(), Qt::MoveAction, -1, 0, t.At(P({"items"})));
         },
         QStringLiteral("不能移到它自己里面")},
        {"data typed as hex that is none",
         [](TreeEditTest &t) {
             t.EditWith(P({"blob"}), [](QWidget *editor) {
                 auto *edit = qobject_cast<CDataEditor *>(editor);
                 ASSERT_TRUE(edit);
                 // a, b and c are all hex digits, but three of them do not make whole bytes.
                 edit->Text()->setPlainText(QStringLiteral("abc"));
             });
         },
         QStringLiteral("“abc”不是十六进制数据")},
        {"a date typed as text that is none",
         [](TreeEditTest &t) { t.Model()->setData(t.At(P({"when"})).siblingAtColumn(2), QStringLiteral("soon"), Qt::EditRole); },
         QStringLiteral("“soon”不是日期")},
    };
    const QByteArray before(kList);
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        prompt.messages.clear();
        c.edit(*this);
        // The message comes once the refused edit has returned.
        Settle();
        EXPECT_EQ(Text(), before);
        EXPECT_FALSE(run->Doc()->IsModified());
        // Exactly one message: none would leave the user guessing, and two would mean that the
        // same refusal was reported twice. The ASSERT also guards the access to the first element
        // below.
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_TRUE(prompt.messages[0].text.contains(c.message)) << prompt.messages[0].text.toStdString();
    }
    // The runtime's own reason follows the program's words.
    QApplication::clipboard()->setText(QStringLiteral("<integer>1</integer><integer>2</integer>"));
    prompt.messages.clear();
    Command(ID_EDIT_PASTE);
    ASSERT_EQ(prompt.messages.size(), 1u);
    // Longer than the program's own words alone, so something has been added after them.
    EXPECT_GT(prompt.messages[0].text.size(), QStringLiteral("粘贴的文本不是属性列表的值：").size());
    // Its place is in the pasted text: the second value starts at column 21.
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("line 1, column 21")))
        << prompt.messages[0].text.toStdString();
}

TEST_F(TreeEditTest, AnEditorClosedOnItsValueLeavesTheTextAsWritten)
{
    // Every type's editor, opened and closed without a change: the string
    // keeps its character reference, the date its layout.
    for (const char *key : {"名字", "count", "when", "blob", "on"}) {
        SCOPED_TRACE(key);
        // Doing nothing still stores the value that setEditorData() put in, as closing an editor
        // does. The store has to notice that the value is the same and write nothing; otherwise
        // &#x26; would turn into &amp;.
        EditWith(P({key}), [](QWidget *) {});
        EXPECT_EQ(Text(), QByteArray(kList));
        EXPECT_FALSE(run->Doc()->IsModified());
        EXPECT_TRUE(prompt.messages.empty());
    }
    EditWith(P({"items", "0"}), [](QWidget *editor) {
        auto *line = qobject_cast<QLineEdit *>(editor);
        ASSERT_TRUE(line);
        // The comparison is by value and not by spelling: 1.50 equals 1.5, so the text keeps the
        // 1.5 it had.
        line->setText(QStringLiteral("1.50"));  // the same real, typed otherwise
    });
    EXPECT_EQ(Text(), QByteArray(kList));
}

TEST_F(TreeEditTest, NewKeysNeverRepeatOneThatIsThere)
{
    Select(P({}));
    Command(ID_TREE_ADD_CHILD);
    // Adding a child moves the selection to the new row, a string that can have no children, so
    // the top row has to be selected again.
    Select(P({}));
    Command(ID_TREE_ADD_CHILD);
    Select(P({"count"}));
    Command(ID_TREE_DUPLICATE);
    // Back to count itself, not to the copy that is selected now. "count 2" is taken this time, so
    // the new key is "count 3".
    Select(P({"count"}));
    Command(ID_TREE_DUPLICATE);
    QStringList keys;
    const QModelIndex root = At(P({}));
    for (int r = 0; r < Model()->rowCount(root); ++r)
        keys << Model()->index(r, 0, root).data().toString();
    // Each copy goes directly after its original, so the later "count 3" comes before "count 2".
    // The added children go to the end, as 新键 and 新键 2.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("名字"), QStringLiteral("count"), QStringLiteral("count 3"),
                                 QStringLiteral("count 2"), QStringLiteral("when"), QStringLiteral("blob"),
                                 QStringLiteral("on"), QStringLiteral("items"), QStringLiteral("empty"),
                                 QStringLiteral("新键"), QStringLiteral("新键 2")}));
}

TEST_F(TreeEditTest, TheEditorsCheckNumbersAsTheyAreTyped)
{
    // Intermediate means that more typing could still make the text valid, so the editor lets it
    // stand; Invalid means that the keystroke is refused.
    struct Typed {
        QString text;
        QValidator::State integer, real;
    };
    // The integers run from the smallest signed to the largest unsigned 64-bit number. One step
    // beyond either end is refused as an integer but is still a good real. "1e" is the start of a
    // real, as in 1e5, and can never become an integer.
    const CIntegerValidator integer;
    const CRealValidator real;
    for (const Typed &t : std::vector<Typed>{
             {QStringLiteral(""), QValidator::Intermediate, QValidator::Intermediate},
             {QStringLiteral("-"), QValidator::Intermediate, QValidator::Intermediate},
             {QStringLiteral("-9223372036854775808"), QValidator::Acceptable, QValidator::Acceptable},
             {QStringLiteral("-9223372036854775809"), QValidator::Invalid, QValidator::Acceptable},
             {QStringLiteral("18446744073709551615"), QValidator::Acceptable, QValidator::Acceptable},
             {QStringLiteral("18446744073709551616"), QValidator::Invalid, QValidator::Acceptable},
             {QStringLiteral("1e"), QValidator::Invalid, QValidator::Intermediate},
             {QStringLiteral("1.5e-3"), QValidator::Invalid, QValidator::Acceptable},
             {QStringLiteral("inf"), QValidator::Invalid, QValidator::Acceptable},
             {QStringLiteral("12a"), QValidator::Invalid, QValidator::Invalid},
         }) {
        // validate() takes the text and the cursor by reference and may change them, so it works
        // on a copy and the table's text stays as given for the failure message.
        QString text = t.text;
        int pos = 0;
        EXPECT_EQ(integer.validate(text, pos), t.integer) << t.text.toStdString();
        EXPECT_EQ(real.validate(text, pos), t.real) << t.text.toStdString();
    }
}

TEST_F(TreeEditTest, EnterEditsTheRowAndTheMenusCarryTheTreesCommands)
{
    Select(P({"count"}));
    PressInTree(Qt::Key_Return);
    // Enter has opened an editor and moved the focus into it. The focus widget is asked for
    // instead of a known object, since that is where the user's next key would go.
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("12"));
    EXPECT_TRUE(TreeWidget()->isAncestorOf(line));
    // Escape closes the editor without storing, so the rest of the test goes on with the list
    // unchanged.
    QTest::keyClick(line, Qt::Key_Escape);
    Settle();

    // The context menu: the frame's actions, so they are enabled as the
    // row allows and run through the same routing.
    Select(P({"items", "0"}));
    // The caller owns the menu, but the actions in it are the frame's and outlive it.
    std::unique_ptr<QMenu> menu(View()->CreateContextMenu(TreeWidget()));
    QStringList shown;
    QAction *showInXml = nullptr;
    for (QAction *action : menu->actions()) {
        shown << PlainCaption(action->text());
        // Compared by address: the menu has to hold the frame's own action, because only that one
        // is enabled and run through the routing.
        if (action == run->Frame()->CommandAction(ID_TREE_SHOW_IN_XML))
            showInXml = action;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("更改类型"))) << shown.join('|').toStdString();
    ASSERT_TRUE(showInXml);
    EXPECT_TRUE(showInXml->isEnabled());
    EXPECT_FALSE(run->Frame()->CommandAction(ID_TREE_ADD_CHILD)->isEnabled());  // a real has no children
    showInXml->trigger();
    Settle();
    EXPECT_EQ(Container()->m_wndTabControl.GetSelectedIndex(), 0);
    // The caret counts bytes of UTF-8, as indexOf() on the byte array does. Six Chinese characters
    // of three bytes each stand before this element, so an offset in characters would come out 12
    // too small.
    EXPECT_EQ(Wrapper()->CaretPosition(), long(Text().indexOf("<real>1.5")));
    // On the text's page the tree's commands are nobody's, so disabled.
    EXPECT_FALSE(run->Frame()->UpdateCommand(ID_TREE_SHOW_IN_XML).m_bEnabled);
}

TEST_F(TreeEditTest, AFindFromTheTreePageSearchesTheTextAndTheTreeFollows)
{
    Select(P({"count"}));
    // The last argument gives the direction, 1 for down and 0 for up. The hit lies inside the
    // <real> element, and the tree selects the row whose element holds it.
    ASSERT_TRUE(Container()->FindInXml(QStringLiteral("1.5"), 0, 1));
    Settle();
    EXPECT_EQ(Selected(), P({"items", "0"}));
    // Backwards from there, the next hit up.
    ASSERT_TRUE(Container()->FindInXml(QStringLiteral("张三"), 0, 0));
    Settle();
    EXPECT_EQ(Selected(), P({"名字"}));
    // Both searches ran in the text without leaving the tree page.
    EXPECT_EQ(Container()->m_wndTabControl.GetSelectedIndex(), 1);
}

namespace {

// Lists laid out otherwise: what an edit adds copies their line breaks and
// indentation, or their lack of them.
const char kCrlfTabs[] = "<plist version=\"1.0\">\r\n<dict>\r\n\t<key>a</key>\r\n\t<array/>\r\n\t<key>b</key>\r\n"
                         "\t<integer>1</integer>\r\n</dict>\r\n</plist>\r\n";
const char kOneLine[] = "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer><key>b</key><true/></dict></plist>";

// Runs the same edits once per layout. Only the text to open differs, and the rest of the set-up
// is inherited.
class TreeLayoutTest : public TreeEditTest, public ::testing::WithParamInterface<const char *> {
public:
    // Called from SetUp(), when the parameter is already set.
    QByteArray Initial() const override { return GetParam(); }
};

}  // namespace

TEST_P(TreeLayoutTest, EditsFollowTheLayoutAroundThem)
{
    // Each case has one list of changes per layout. An empty list means that the case does not
    // apply to that layout.
    struct Case {
        const char *name;
        QStringList path;
        unsigned command;
        std::vector<std::pair<QByteArray, QByteArray>> crlf, oneLine;
    };
    // With line breaks, an entry is removed or moved as whole lines, with its tab and its \r\n. In
    // the one-line list the elements are joined directly and no white space may appear.
    const std::vector<Case> cases = {
        {"add a child to an empty array", P({"a"}), ID_TREE_ADD_CHILD,
         {{"<array/>", "<array>\r\n\t\t<string></string>\r\n\t</array>"}},
         {}},
        {"add a sibling", P({"a"}), ID_TREE_ADD_SIBLING,
         {{"\t<array/>\r\n", "\t<array/>\r\n\t<key>新键</key>\r\n\t<string></string>\r\n"}},
         {{"<integer>1</integer>", "<integer>1</integer><key>新键</key><string></string>"}}},
        {"delete", P({"a"}), ID_EDIT_CLEAR,
         {{"\t<key>a</key>\r\n\t<array/>\r\n", ""}},
         {{"<key>a</key><integer>1</integer>", ""}}},
        {"move up", P({"b"}), ID_TREE_MOVE_UP,
         {{"\t<key>b</key>\r\n\t<integer>1</integer>\r\n", ""},
          {"\t<key>a</key>", "\t<key>b</key>\r\n\t<integer>1</integer>\r\n\t<key>a</key>"}},
         {{"<key>a</key><integer>1</integer><key>b</key><true/>", "<key>b</key><true/><key>a</key><integer>1</integer>"}}},
    };
    const QByteArray before = Initial();
    // The parameter carries no name, so the layout is told from the text: only the first one has
    // \r in it.
    const bool crlf = before.contains('\r');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto &changes = crlf ? c.crlf : c.oneLine;
        if (changes.empty())
            continue;  // a one-line list has no empty container
        Select(c.path);
        Command(c.command);
        QByteArray expected = before;
        for (const auto &[from, to] : changes) {
            const qsizetype at = expected.indexOf(from);
            // An ASSERT, because replacing at -1 would make no sense of the comparison below.
            ASSERT_GE(at, 0) << from.toStdString();
            expected.replace(at, from.size(), to);
        }
        EXPECT_EQ(Text().toStdString(), expected.toStdString());
        EXPECT_FALSE(View()->IsShowingError());
        // Takes the edit back so that the next case starts from the same text again. The ASSERT
        // after it stops the test if that fails.
        Command(ID_EDIT_UNDO);
        ASSERT_EQ(Text(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TreeLayoutTest, ::testing::Values(kCrlfTabs, kOneLine));

TEST_F(TreeEditTest, ARowDroppedOnAContainerInTheViewMovesIntoIt)
{
    // The drop as the view receives it at the end of a drag: on the middle
    // of the "empty" row, which takes drops.
    std::unique_ptr<QMimeData> data(Model()->mimeData({At(P({"count"}))}));
    // The position decides what a drop means: the middle of a row is on it, while near its edge it
    // would be between two rows.
    const QRect target = TreeWidget()->visualRect(At(P({"empty"})));
    // A row that is not shown has an empty rectangle, and the events below would then go to a
    // meaningless place.
    ASSERT_FALSE(target.isEmpty());
    // The events come in the order of a real drag: enter, move, drop. They go to the viewport,
    // since that is the widget that receives them in a scrolling view.
    QDragEnterEvent enter(target.center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(TreeWidget()->viewport(), &enter);
    QDragMoveEvent move(target.center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(TreeWidget()->viewport(), &move);
    // The view accepts the move only where a drop is possible, so this checks the answer the user
    // sees as the mouse cursor.
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(target.center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(TreeWidget()->viewport(), &drop);
    Settle();
    EXPECT_EQ(Text().toStdString(),
              Expected({{"    <key>count</key>\n    <integer>12</integer>\n", ""},
                        {"<dict/>\n</dict>", "<dict>\n        <key>count</key>\n        <integer>12</integer>\n    </dict>\n</dict>"}})
                  .toStdString());
    // The entry keeps its key in the new dictionary, because count is still free there. An array
    // item dropped at the same place has to be given a new one.
    EXPECT_EQ(Selected(), P({"empty", "count"}));
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Text(), QByteArray(kList));
}

TEST_F(TreeEditTest, EditsWorkOnTheFilteredTree)
{
    // Both items, 1.5 and 12, contain a 1, so both stay visible and the move has a neighbour to
    // pass.
    View()->Filter()->setText(QStringLiteral("1"));
    Settle();
    QAbstractItemModel *shown = TreeWidget()->model();
    // With the filter on, the view works on another model than the list's, so indexes from At()
    // must not be given to the view here.
    ASSERT_NE(shown, static_cast<QAbstractItemModel *>(Model()));
    // The shown rows are the filter's: the command acts on the row behind.
    const QModelIndex items = View()->Tree()->model()->match(shown->index(0, 0), Qt::DisplayRole,
                                                             QStringLiteral("items"), 1, Qt::MatchRecursive)
                                  .value(0);
    ASSERT_TRUE(items.isValid());
    // The index is made from the filter's own model: the first row shown under items, which is
    // 1.5.
    TreeWidget()->setCurrentIndex(shown->index(0, 0, items));
    Settle();
    Command(ID_TREE_MOVE_DOWN);
    EXPECT_EQ(Text().toStdString(), Expected({{"        <real>1.5</real>\n        <string>12</string>\n",
                                               "        <string>12</string>\n        <real>1.5</real>\n"}})
                                        .toStdString());
    // The edit has not switched the filter off, and the moved row is still selected and in sight,
    // with its parent open.
    EXPECT_EQ(TreeWidget()->model(), shown);
    EXPECT_EQ(Selected(), P({"items", "1"}));
    EXPECT_TRUE(TreeWidget()->isExpanded(TreeWidget()->currentIndex().parent()));
}

TEST_F(TreeEditTest, TheDataEditorCommitsWhenTheKeyboardLeavesIt)
{
    const QModelIndex cell = At(P({"blob"})).siblingAtColumn(CPlistTreeModel::ValueColumn);
    TreeWidget()->setCurrentIndex(cell);
    TreeWidget()->edit(cell);
    Settle();
    // This time the view opens the editor itself, so its focus handling is at work. indexWidget()
    // gives the editor that is open on the cell.
    auto *editor = qobject_cast<CDataEditor *>(TreeWidget()->indexWidget(cell));
    ASSERT_TRUE(editor);
    editor->Text()->setFocus();
    editor->Text()->setPlainText(QStringLiteral("01 02"));
    // The check box is part of the editor: the edit goes on.
    editor->findChild<QCheckBox *>()->setFocus();
    Settle();
    EXPECT_EQ(Text(), QByteArray(kList));
    // The filter box is outside the editor, so now the value is stored: the bytes 01 02 are AQI=
    // in base64.
    View()->Filter()->setFocus();
    Settle();
    EXPECT_EQ(Text().toStdString(), Expected({{"<data>AAEC/w==</data>", "<data>AQI=</data>"}}).toStdString());
}

// After a tree edit the text is read again on a worker: the window goes on
// at once with the tree it shows, which takes no edit and gives no range
// until the new reading is in.
class TreeReadingTest : public TreeEditTest {
public:
    // Events until the tree is the reading of the text, as the window runs
    // them; false when it never gets there.
    bool WaitForTree()
    {
        // The limit of ten seconds turns a reading that never comes in into a failed check instead
        // of a hanging test. FinishReading() is not used here, because the tree should arrive
        // through the events alone.
        QElapsedTimer timer;
        timer.start();
        while (!View()->IsInStep() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return View()->IsInStep();
    }
    QString Value(const QStringList &path)
    {
        return Model()->data(At(path).siblingAtColumn(CPlistTreeModel::ValueColumn), Qt::DisplayRole).toString();
    }
};

TEST_F(TreeReadingTest, TheTreeShownMeanwhileTakesNoEditAndGivesNoRange)
{
    const QModelIndex count = At(P({"count"})).siblingAtColumn(CPlistTreeModel::ValueColumn);
    // Calls the model directly. Command() or EditWith() would settle, and the state between the
    // edit and its reading could not be seen.
    ASSERT_TRUE(Model()->setData(count, QStringLiteral("13"), Qt::EditRole));
    EXPECT_EQ(Text(), Expected({{"<integer>12</integer>", "<integer>13</integer>"}}));
    // The edit has returned; the old tree is still shown, out of step.
    EXPECT_FALSE(View()->IsInStep());
    EXPECT_EQ(Value(P({"count"})), QStringLiteral("12"));
    const QModelIndex name = At(P({"名字"})).siblingAtColumn(CPlistTreeModel::ValueColumn);
    EXPECT_FALSE(Model()->flags(name) & Qt::ItemIsEditable);
    EXPECT_FALSE(Model()->flags(At(P({"名字"}))) & Qt::ItemIsDragEnabled);
    // The refusal also has to hold for a caller that does not ask flags() first. The text is
    // compared again below to show that nothing was written.
    EXPECT_FALSE(Model()->setData(name, QStringLiteral("王五"), Qt::EditRole));
    int32_t start = -1, end = -1;
    EXPECT_FALSE(Model()->RangeOf(At(P({"on"})), start, end));
    EXPECT_EQ(Text(), Expected({{"<integer>12</integer>", "<integer>13</integer>"}}));

    ASSERT_TRUE(WaitForTree());
    EXPECT_EQ(Value(P({"count"})), QStringLiteral("13"));
    EXPECT_EQ(Selected(), P({"count"}));
    EXPECT_TRUE(Model()->flags(At(P({"名字"})).siblingAtColumn(CPlistTreeModel::ValueColumn)) & Qt::ItemIsEditable);
    ASSERT_TRUE(Model()->RangeOf(At(P({"on"})), start, end));
    // The range is in bytes, with the end not included. It covers the value alone and not the key
    // before it, here the 7 bytes of <true/>.
    EXPECT_EQ(Text().mid(start, end - start), QByteArray("<true/>"));
}

TEST_F(TreeReadingTest, ACommandWhileTheTreeIsReadWaitsForItAndUsesItsRanges)
{
    // Two deletes as fast as the keys come: the second row is chosen in
    // the tree shown meanwhile, and its element is found in the new text.
    TreeWidget()->setCurrentIndex(At(P({"count"})));
    run->Frame()->SendCommand(ID_EDIT_CLEAR);
    ASSERT_FALSE(View()->IsInStep());
    // This row comes from the old tree. Without count the text is 47 bytes shorter, 21 for the
    // key's line and 26 for the value's, so the old offsets of "on" would now point 47 bytes too
    // far.
    TreeWidget()->setCurrentIndex(At(P({"on"})));
    run->Frame()->SendCommand(ID_EDIT_CLEAR);
    const QByteArray both = Expected({{"    <key>count</key>\n    <integer>12</integer>\n", ""},
                                      {"    <key>on</key>\n    <true/>\n", ""}});
    // Checked before WaitForTree(), as the command itself has to wait for the reading and finish
    // its edit before it returns.
    EXPECT_EQ(Text(), both);
    ASSERT_TRUE(WaitForTree());
    // Seven entries less the two deleted ones.
    EXPECT_EQ(Model()->rowCount(At({R})), 5);
    EXPECT_FALSE(At(P({"on"})).isValid());
    // The same with a copy: the clipboard gets the row's element from the
    // text it stands in, never bytes at the old offsets.
    TreeWidget()->setCurrentIndex(At(P({"名字"})));
    run->Frame()->SendCommand(ID_EDIT_CLEAR);
    TreeWidget()->setCurrentIndex(At(P({"items"})));
    run->Frame()->SendCommand(ID_EDIT_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("<key>items</key>\n<array>\n    <real>1.5</real>\n    <string>12</string>\n</array>"));
}

TEST_F(TreeReadingTest, ARowChosenMeanwhileIsShownInTheTextAsItIsNow)
{
    const QModelIndex count = At(P({"count"})).siblingAtColumn(CPlistTreeModel::ValueColumn);
    // Six digits in place of two push everything after count back by four bytes, so a caret placed
    // by the old tree would miss <true/> by that much.
    ASSERT_TRUE(Model()->setData(count, QStringLiteral("123456"), Qt::EditRole));
    ASSERT_FALSE(View()->IsInStep());
    TreeWidget()->setCurrentIndex(At(P({"on"})));
    View()->ShowInText();
    // The base class's Settle() only runs the window's events and does not finish the reading, so
    // finding the right place is left to ShowInText().
    ViewTest::Settle();
    EXPECT_EQ(Container()->m_wndTabControl.GetSelectedIndex(), 0);
    EXPECT_EQ(Wrapper()->CaretPosition(), long(Text().indexOf("<true/>")));
    EXPECT_EQ(Selected(), P({"on"}));
}

TEST_F(TreeReadingTest, TheTreeInStepIsAlwaysTheReadingOfTheTextAsItIs)
{
    const QModelIndex count = At(P({"count"})).siblingAtColumn(CPlistTreeModel::ValueColumn);
    ASSERT_TRUE(Model()->setData(count, QStringLiteral("13"), Qt::EditRole));
    // The text changes again, not through the tree, before that reading
    // is in (or even asked for).
    const long at = long(Text().indexOf("<integer>13</integer>"));
    // Changes the text behind the tree's back, so the reading of 13 is out of date even if it is
    // already on its way.
    Wrapper()->ReplaceRange(at, at + long(qstrlen("<integer>13</integer>")), "<integer>14</integer>");
    QElapsedTimer timer;
    timer.start();
    // Looks at the tree again and again for 300 ms. At each look it must either be in step and
    // show 14, or be out of step and take no edit. A late reading of 13 must not pass for the
    // current one.
    while (timer.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (View()->IsInStep())
            ASSERT_EQ(Value(P({"count"})), QStringLiteral("14"));
        else
            ASSERT_FALSE(Model()->flags(count) & Qt::ItemIsEditable);
    }
    // Refresh() has to bring the tree in step before it returns, which is why no events are run
    // between the two lines.
    View()->Refresh();
    EXPECT_TRUE(View()->IsInStep());
    EXPECT_EQ(Value(P({"count"})), QStringLiteral("14"));
}

TEST_F(TreeReadingTest, TheReaderKeepsOnlyTheNewestTextAndSaysWhenOneIsGone)
{
    CTreeReader reader;
    // Makes a snapshot that owns its bytes, as the reader works on another thread while the
    // caller's text may change or go. No zero byte is added, so size alone marks the end.
    const auto snapshot = [](const QByteArray &text) {
        CTextSnapshot copy;
        copy.bytes.reset(new char[size_t(text.size())]);
        std::copy(text.begin(), text.end(), copy.bytes.get());
        copy.size = size_t(text.size());
        return copy;
    };
    // The numbers rise with each newer text. The three calls follow each other at once, so the
    // first two may be dropped before they are read, and the checks below allow for either.
    reader.Read(1, snapshot("<plist><integer>1</integer></plist>"));
    reader.Read(2, snapshot("<plist><integer>2</integer></plist>"));
    // The array is not closed, so the newest text is one that cannot be read. The failure has to
    // come back as a reading of its own, with the message and the place, and not as an older list
    // that was good.
    reader.Read(3, snapshot("<plist><array><true/></plist>"));
    std::optional<CTreeReading> newest = reader.Wait(3);
    ASSERT_TRUE(newest);
    EXPECT_FALSE(newest->list);
    EXPECT_TRUE(newest->error.contains(QStringLiteral("line 1"))) << newest->error.toStdString();
    EXPECT_GE(newest->errorOffset, 0);
    // Read (or dropped unread) and not kept: nothing to wait for.
    EXPECT_FALSE(reader.Wait(1));
    EXPECT_FALSE(reader.Wait(2));
    // Wait(3) has handed the reading over, so nothing is left to take.
    EXPECT_FALSE(reader.Take());
    // After a failed text the reader goes on working with the next one.
    reader.Read(4, snapshot("<plist><integer>4</integer></plist>"));
    std::optional<CTreeReading> four = reader.Wait(4);
    ASSERT_TRUE(four && four->list);
    int64_t value = 0;
    // The root node belongs to the list, so the reading in four has to stay alive while the node
    // is used.
    ASSERT_TRUE(g_ks.KsNodeGetInteger(g_ks.KsPropertyListGetRoot(four->list.get()), &value, nullptr));
    EXPECT_EQ(value, 4);
}
