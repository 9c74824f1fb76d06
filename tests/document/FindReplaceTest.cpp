// Find and replace as the user drives them: the shortcuts, the dialogs'
// boxes and buttons, F3, the beeps, the histories and options kept in the
// settings across dialogs and starts.
#include "../views/ViewFixture.h"

#include "FindDlg.h"
#include "LongOperation.h"
#include "Profile.h"
#include "ResourceManager.h"
#include "ReplaceDlg.h"
#include "UserPrompt.h"
#include "WinApp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>

#include <cstring>

#include <functional>

namespace {

// Both dialogs answer to these ids through GetDlgItem, and the translation test at the end writes
// the same numbers into its XML. An id changed here has to be changed there too.
constexpr unsigned IDC_FIND_TEXT = 1013;
constexpr unsigned IDC_REPLACE_TEXT = 1011;
constexpr unsigned IDC_MATCH_CASE = 1014;
constexpr unsigned IDC_MATCH_WORDS = 1015;
constexpr unsigned IDC_REGEX = 1016;
constexpr unsigned IDC_UP = 1017;
constexpr unsigned IDC_DOWN = 1019;
constexpr unsigned IDC_REPLACE = 1010;
constexpr unsigned IDC_REPLACE_ALL = 1018;

// ClearSettings removes this section as a whole, so options and both histories have to live under
// it for a test to start clean.
const QString kSection = QStringLiteral("Settings");

// Tests open a fixture, clear the settings and only then open a dialog, because a dialog reads its
// options and history when it is built. After that they drive the real widgets and compare the
// text, the selection, the beep count, the message pane and the stored settings.
class FindReplaceTest : public ViewTest {
protected:
    // Hides the base class's Open, hence the qualified call. The helpers below dereference
    // run->Doc(), so a document must exist. A failed ASSERT leaves only this function, not the
    // test that called it.
    void Open(const QString &fixture = QStringLiteral("Settings.xml.plist"))
    {
        ViewTest::Open(fixture);
        ASSERT_NE(run->Doc(), nullptr);
    }
    // A test starts from no stored options or histories.
    void ClearSettings() { AfxGetApp()->Profile()->Remove(kSection); }

    // Reads the document's own pointer at each call instead of keeping a copy, so it turns null as
    // soon as the document forgets a closed dialog.
    CFindDlg *FindDlg() const { return run->Doc()->m_pFindDlg; }
    CReplaceDlg *ReplaceDlg() const { return run->Doc()->m_pReplaceDlg; }

    // Each command comes from the main window, as the user would use it.
    CFindDlg *OpenFind()
    {
        // An open dialog stays the active window after a search, so the main window has to be
        // activated before the shortcut is pressed. Returns null if the command opened nothing,
        // which callers check where it matters.
        QApplication::setActiveWindow(run->Frame());
        Press(Qt::Key_F, Qt::ControlModifier);
        return FindDlg();
    }
    CReplaceDlg *OpenReplace()
    {
        QApplication::setActiveWindow(run->Frame());
        Press(Qt::Key_H, Qt::ControlModifier);
        return ReplaceDlg();
    }

    // The cast gives null when the control is not a combo box. TypeInto and Items use the result
    // unchecked, so pass only ids of combo boxes the dialog really has: the replacement box, for
    // one, exists only in the replace dialog.
    static QComboBox *Combo(CDialog *dlg, unsigned id) { return qobject_cast<QComboBox *>(dlg->GetDlgItem(id)); }
    static QAbstractButton *Button(CDialog *dlg, unsigned id)
    {
        // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so
        // one lookup serves Click, SetCheck and the caption checks.
        return qobject_cast<QAbstractButton *>(dlg->GetDlgItem(id));
    }

    // Types into a combo box's edit part; letters outside ASCII come as an
    // input method sends them.
    void TypeInto(CDialog *dlg, unsigned id, const QString &text)
    {
        // Clearing first makes the box hold exactly the given text. With an empty string the loop
        // sends no key at all and the box is simply left empty, which the empty-search test
        // depends on.
        QLineEdit *edit = Combo(dlg, id)->lineEdit();
        edit->clear();
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                // keyClick works out the key from an ASCII character, which cannot be done for
                // others. Typing "x" comes through here; "中文" takes the other branch twice, once
                // per character.
                QTest::keyClick(edit, c.toLatin1());
            } else {
                // The key code says nothing here; the character travels in the event's text, and
                // that is what a line edit inserts.
                QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    // The user comes back to the main window for its own keys.
    void PressInMainWindow(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(run->Frame());
        Press(key, modifiers);
    }
    void Click(CDialog *dlg, unsigned id)
    {
        QAbstractButton *button = Button(dlg, id);
        ASSERT_NE(button, nullptr) << id;
        // A check box or radio button reacts only where its indicator and label are drawn, so the
        // centre of a wide one can miss. The click goes 4 pixels in from the left at half height:
        // for a control 20 pixels high, to (4, 10). Push buttons take the click in their centre.
        const bool box = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(4, button->height() / 2) : button->rect().center());
        Settle();
    }
    void SetCheck(CDialog *dlg, unsigned id, bool on)
    {
        // A click toggles a check box, so it is sent only when the state differs; a second click
        // would undo the setting. Going through the mouse rather than setChecked exercises the
        // dialog as a user does.
        if (Button(dlg, id)->isChecked() != on)
            Click(dlg, id);
    }
    void FindFromDialog(const QString &text)
    {
        // Needs an open find dialog. IDOK is its find-next button, so this searches and also
        // records the text in the history and, when it is not empty, in the document's
        // m_strSearch.
        TypeInto(FindDlg(), IDC_FIND_TEXT, text);
        Click(FindDlg(), IDOK);
    }
    // Deletions the dialogs asked for happen when the event loop next runs.
    static void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Scintilla positions are byte offsets into the UTF-8 text, the same offsets QByteArray uses,
    // so results of indexOf on Text() can be passed straight in. Select(0, 5) covers the five
    // bytes of "<?xml".
    void Select(long anchor, long caret) const { Send(QsciScintillaBase::SCI_SETSEL, anchor, caret); }
    QByteArray Selected() const
    {
        // Start and end are byte offsets as well, so the slice is taken from the UTF-8 bytes: a
        // selected "示例" gives six bytes, not two. With nothing selected the result is empty.
        const long start = Wrapper()->SelectionStart();
        return Text().mid(start, Wrapper()->SelectionEnd() - start);
    }
    long SelStart() const { return Wrapper()->SelectionStart(); }
    static QStringList Items(QComboBox *box)
    {
        // Order matters to the callers: index 0 is the top of the drop-down list, where the newest
        // text is expected.
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    static QStringList StoredHistory(const QString &format)
    {
        // The format's %1 becomes the slot number, 0 to 19, as in History0. The default "<absent>"
        // keeps a slot that was never written apart from one that was written as an empty string.
        QStringList values;
        for (int i = 0; i < 20; ++i)
            values << AfxGetApp()->GetProfileString(kSection, format.arg(i), QStringLiteral("<absent>"));
        return values;
    }
};

} // namespace

TEST_F(FindReplaceTest, CommandsWaitForAFile)
{
    Start();
    for (unsigned id : {ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_REPLACE})
        EXPECT_FALSE(run->IsEnabled(id)) << id;
    // The first run has to be gone before Open starts another one, this time with a file; the same
    // three commands are then expected to be enabled.
    run.reset();
    Open();
    for (unsigned id : {ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_REPLACE})
        EXPECT_TRUE(run->IsEnabled(id)) << id;
}

TEST_F(FindReplaceTest, CtrlFOpensOneFindDialogAndBringsItForwardAgain)
{
    Open();
    ClearSettings();
    CFindDlg *dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("寻找"));
    EXPECT_EQ(dlg->parentWidget(), run->Frame());
    // The find-next button carries IDOK and the close button IDCANCEL, which is why the other
    // tests click those two ids to search and to close.
    EXPECT_EQ(Button(dlg, IDOK)->text(), QStringLiteral("寻找下一个"));
    EXPECT_EQ(Button(dlg, IDCANCEL)->text(), QStringLiteral("关闭"));
    EXPECT_TRUE(Combo(dlg, IDC_FIND_TEXT)->currentText().isEmpty());
    // No settings: no options, searching down.
    EXPECT_FALSE(Button(dlg, IDC_MATCH_CASE)->isChecked());
    EXPECT_FALSE(Button(dlg, IDC_MATCH_WORDS)->isChecked());
    EXPECT_FALSE(Button(dlg, IDC_REGEX)->isChecked());
    EXPECT_TRUE(Button(dlg, IDC_DOWN)->isChecked());
    EXPECT_FALSE(Button(dlg, IDC_UP)->isChecked());

    // The typed word marks this very dialog: if the shortcut built a new one, its box would come
    // up empty, as was just checked for a first opening.
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("typed"));
    QApplication::setActiveWindow(run->Frame());
    EXPECT_EQ(OpenFind(), dlg);
    EXPECT_EQ(QApplication::activeWindow(), dlg);
    EXPECT_EQ(Combo(dlg, IDC_FIND_TEXT)->currentText(), QStringLiteral("typed"));
    // Counted before the replace dialog is opened, which would add a second one. A duplicate find
    // dialog would already show up here as 2.
    EXPECT_EQ(run->Frame()->findChildren<QDialog *>().size(), 1);

    // Find and replace can be open at the same time.
    CReplaceDlg *replace = OpenReplace();
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->windowTitle(), QStringLiteral("寻找替换"));
    EXPECT_EQ(FindDlg(), dlg);
    EXPECT_EQ(OpenReplace(), replace);
}

TEST_F(FindReplaceTest, FindNextSelectsTheMatchWithTheDialogsOptions)
{
    struct Case {
        const char *name;
        QString text;
        bool matchCase, words, regex;
        bool up;                // from the end of the text, up
        QByteArray expect;      // the text selected; empty: not found
        bool lastOccurrence;    // which occurrence of expect
    };
    // Rows come in pairs that differ in one option, so a failure points to that option. "WIDTH"
    // finds "Width" until match case is set; "Wid" is found until whole words are asked for;
    // "<integer>[0-9]+" finds "<integer>102" as a regular expression and nothing as plain text.
    const Case cases[] = {
        {"plain", QStringLiteral("integer"), false, false, false, false, "integer", false},
        {"any case", QStringLiteral("WIDTH"), false, false, false, false, "Width", false},
        {"match case", QStringLiteral("WIDTH"), true, false, false, false, "", false},
        {"part of a word", QStringLiteral("Wid"), false, false, false, false, "Wid", false},
        {"whole word", QStringLiteral("Wid"), false, true, false, false, "", false},
        {"whole word hit", QStringLiteral("Width"), false, true, false, false, "Width", false},
        {"regex", QStringLiteral("<integer>[0-9]+"), false, false, true, false, "<integer>102", false},
        {"regex text taken literally", QStringLiteral("<integer>[0-9]+"), false, false, false, false, "", false},
        {"Chinese", QStringLiteral("示例"), false, false, false, false, "示例", false},
        {"Chinese, up", QStringLiteral("第二"), false, false, false, true, "第二", true},
        {"up finds the last", QStringLiteral("integer"), false, false, false, true, "integer", true},
    };
    Open();
    const QByteArray text = Text();
    for (const Case &c : cases) {
        // Options stored by the previous row would otherwise be read by the dialog built for this
        // one, so the clearing has to come before OpenFind.
        ClearSettings();
        CFindDlg *dlg = OpenFind();
        ASSERT_NE(dlg, nullptr) << c.name;
        SetCheck(dlg, IDC_MATCH_CASE, c.matchCase);
        SetCheck(dlg, IDC_MATCH_WORDS, c.words);
        SetCheck(dlg, IDC_REGEX, c.regex);
        Click(dlg, c.up ? IDC_UP : IDC_DOWN);
        // Starting at the far end makes the first hit predictable: down from 0 gives the first
        // occurrence, up from the end of the text gives the last. There is no wrapping that would
        // make up for a wrong start.
        Wrapper()->MoveCaret(c.up ? text.size() : 0);
        const long caretBefore = Wrapper()->CaretPosition();
        const int beepsBefore = prompt.beeps;

        FindFromDialog(c.text);

        EXPECT_TRUE(prompt.messages.empty()) << c.name;
        if (c.expect.isEmpty()) {
            // A failed search is exactly one beep, an unmoved caret and a line in the message
            // pane. It opens no message box, as the check above requires for hits and misses
            // alike.
            EXPECT_EQ(prompt.beeps, beepsBefore + 1) << c.name;
            EXPECT_EQ(Wrapper()->CaretPosition(), caretBefore) << c.name;
            EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("找不到“%1”").arg(c.text)) << c.name;
        } else {
            EXPECT_EQ(prompt.beeps, beepsBefore) << c.name;
            EXPECT_EQ(Selected(), c.expect) << c.name;
            EXPECT_EQ(SelStart(), c.lastOccurrence ? text.lastIndexOf(c.expect) : text.indexOf(c.expect)) << c.name;
            // The caret ends the hit; the dialog keeps the keyboard.
            EXPECT_EQ(Wrapper()->CaretPosition(), Wrapper()->SelectionEnd()) << c.name;
            EXPECT_EQ(QApplication::activeWindow(), dlg) << c.name;
            EXPECT_TRUE(dlg->isAncestorOf(QApplication::focusWidget())) << c.name;
            EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("就绪")) << c.name;
        }
        // What the document remembers for F3.
        EXPECT_EQ(run->Doc()->m_strSearch, c.text) << c.name;
        // Direction is kept as 0 for up and 1 for down, the same values the settings use under
        // "Direction".
        EXPECT_EQ(run->Doc()->m_nSearchDirection, c.up ? 0 : 1) << c.name;
        // The bits are Scintilla's own search flags: 2 is SCFIND_WHOLEWORD, 4 is SCFIND_MATCHCASE
        // and 0x00200000 is SCFIND_REGEXP. The "whole word" row must therefore give 2 and the
        // "regex" row 0x00200000.
        EXPECT_EQ(run->Doc()->m_nSearchFlags, (c.words ? 2 : 0) | (c.matchCase ? 4 : 0) | (c.regex ? 0x00200000 : 0))
            << c.name;
        EXPECT_TRUE(dlg->isVisible()) << c.name;  // the dialog stays open
        Click(dlg, IDCANCEL);
        // The closed dialog is only scheduled for deletion, so the request is carried out here,
        // before the next row builds its own dialog.
        RunDeferredDeletes();
    }
}

TEST_F(FindReplaceTest, F3RepeatsTheLastSearchInItsDirectionWithoutWrapping)
{
    Open();
    ClearSettings();
    const QByteArray text = Text();
    const int count = text.count("<integer>");
    // The upward part below reads the second and third entries from the end of the list, so fewer
    // than three matches would index outside it.
    ASSERT_GE(count, 3);

    // Before any search, F3 looks for nothing and finds nothing: the caret
    // stays and the user hears it.
    Wrapper()->MoveCaret(0);
    // This beep is the first of the test; the later checks count on from it, so 1 after the hits
    // means that none of them beeped.
    Press(Qt::Key_F3);
    EXPECT_EQ(prompt.beeps, 1);
    EXPECT_EQ(Wrapper()->CaretPosition(), 0);

    OpenFind();
    FindFromDialog(QStringLiteral("<integer>"));
    // The dialog's own search supplies the first hit, which is why the loop starts at 1 and
    // presses F3 only count - 1 times.
    std::vector<long> found{SelStart()};
    for (int i = 1; i < count; ++i) {
        PressInMainWindow(Qt::Key_F3);
        found.push_back(SelStart());
    }
    std::vector<long> expected;
    // The expected offsets come from the text alone, each search starting one byte after the
    // previous hit, so a match that F3 skipped or visited twice makes the lists differ.
    for (long at = text.indexOf("<integer>"); at >= 0; at = text.indexOf("<integer>", at + 1))
        expected.push_back(at);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(prompt.beeps, 1);
    PressInMainWindow(Qt::Key_F3);  // past the last: no wrap
    EXPECT_EQ(prompt.beeps, 2);
    // A failed search leaves the selection on the last match. The upward search that follows
    // starts from there and so depends on it.
    EXPECT_EQ(SelStart(), expected.back());
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("找不到“<integer>”"));

    // Upwards from there, F3 goes up too.
    Click(FindDlg(), IDC_UP);
    Click(FindDlg(), IDOK);
    // Going up must not find the selected match again. With three matches selected at index 2, the
    // button goes to index 1 and the F3 after it to index 0.
    EXPECT_EQ(SelStart(), expected[expected.size() - 2]);
    PressInMainWindow(Qt::Key_F3);
    EXPECT_EQ(SelStart(), expected[expected.size() - 3]);
    EXPECT_TRUE(prompt.messages.empty());
}

// Enter in a dialog's search box goes from match to match; the dialog keeps
// the keyboard, so nothing is typed into the text.
TEST_F(FindReplaceTest, EnterStepsThroughTheMatchesInBothDialogs)
{
    Open();
    ClearSettings();
    const QByteArray text = Text();
    const long first = text.indexOf("Height");
    ASSERT_GE(first, 0);
    // Both dialogs are opened before the body first runs, the replace dialog last and therefore in
    // front. That is why each one is activated again inside the loop before its box gets any keys.
    for (CDialog *dlg : {static_cast<CDialog *>(OpenFind()), static_cast<CDialog *>(OpenReplace())}) {
        ASSERT_NE(dlg, nullptr);
        // The search of the first dialog left the caret further down; without going back to the
        // top, the second dialog would start from there.
        Wrapper()->MoveCaret(0);
        QApplication::setActiveWindow(dlg);
        TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("integer"));
        std::vector<long> found;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(Combo(dlg, IDC_FIND_TEXT)->lineEdit(), Qt::Key_Return);
            Settle();
            found.push_back(SelStart());
            EXPECT_EQ(Selected(), QByteArray("integer"));
        }
        // The second and third hits are worked out from the first, so each Enter has to move on by
        // exactly one occurrence.
        const long second = text.indexOf("integer", found[0] + 1);
        EXPECT_EQ(found, (std::vector<long>{found[0], second, long(text.indexOf("integer", second + 1))}));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), dlg);
        EXPECT_EQ(Text(), text);
        Click(dlg, IDCANCEL);
    }
    EXPECT_EQ(prompt.beeps, 0);
}

TEST_F(FindReplaceTest, DialogsDeleteThemselvesAndTheDocumentForgetsThem)
{
    struct Case {
        const char *how;
        // Three ways to close, each run on both dialogs. Only the first needs the fixture, since
        // Click is one of its members.
        std::function<void(CDialog *)> close;
    };
    const Case cases[] = {
        {"close button", [this](CDialog *d) { Click(d, IDCANCEL); }},
        {"Esc", [](CDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"close box", [](CDialog *d) { d->close(); }},
    };
    Open();
    ClearSettings();
    for (const Case &c : cases) {
        // A QPointer becomes null by itself when its object is destroyed, so it can still be
        // tested after the dialog is gone; a plain pointer would dangle.
        QPointer<CFindDlg> find = OpenFind();
        QPointer<CReplaceDlg> replace = OpenReplace();
        ASSERT_TRUE(find && replace) << c.how;
        c.close(find);
        Settle();
        // The document has to drop its pointer at closing time, before the object is really
        // deleted below. Otherwise a shortcut pressed in between would bring back a dialog about
        // to vanish. Closing one must leave the other's pointer alone.
        EXPECT_EQ(FindDlg(), nullptr) << c.how;
        EXPECT_EQ(ReplaceDlg(), replace.data()) << c.how;
        c.close(replace);
        Settle();
        EXPECT_EQ(ReplaceDlg(), nullptr) << c.how;
        RunDeferredDeletes();
        EXPECT_FALSE(find) << c.how;
        EXPECT_FALSE(replace) << c.how;
    }
    // The next command builds a new dialog that reads the settings again.
    AfxGetApp()->WriteProfileInt(kSection, QStringLiteral("Match Case"), 1);
    // The option was written while no dialog was open, so a ticked box proves that a new dialog
    // was built from the settings.
    CFindDlg *again = OpenFind();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Button(again, IDC_MATCH_CASE)->isChecked());
}

TEST_F(FindReplaceTest, OpenDialogsGoWithTheProgram)
{
    Open();
    QPointer<CFindDlg> find = OpenFind();
    QPointer<CReplaceDlg> replace = OpenReplace();
    ASSERT_TRUE(find && replace);
    // Ends the program with both dialogs still open. A dialog that merely asked to be deleted goes
    // with the deferred deletes on the next line, so only the QPointers may be looked at
    // afterwards.
    run.reset();
    RunDeferredDeletes();
    EXPECT_FALSE(find);
    EXPECT_FALSE(replace);
}

TEST_F(FindReplaceTest, HistoryKeepsEachTextOnceNewestOnTop)
{
    Open();
    ClearSettings();
    CFindDlg *dlg = OpenFind();
    for (const QString &t : {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("alpha"),
                             QStringLiteral("Alpha"), QString(), QStringLiteral("中文")})
        FindFromDialog(t);
    // Oldest first, the list grows as alpha; alpha, beta; beta, alpha; beta, alpha, Alpha; then
    // the empty text changes nothing, and 中文 goes to the end.
    QComboBox *box = Combo(dlg, IDC_FIND_TEXT);
    // Used again, "alpha" is the newest but one; letter case makes another
    // entry; an empty search is no entry.
    const QStringList newestFirst{QStringLiteral("中文"), QStringLiteral("Alpha"), QStringLiteral("alpha"),
                                  QStringLiteral("beta")};
    EXPECT_EQ(Items(box), newestFirst);
    // The array runs oldest first, the reverse of the combo box, and the settings follow the
    // array: History0 is the oldest text.
    EXPECT_EQ(dlg->m_arrHistory, (QStringList{QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("Alpha"),
                                              QStringLiteral("中文")}));
    QStringList stored = StoredHistory(QStringLiteral("History%1"));
    EXPECT_EQ(stored.mid(0, 4), dlg->m_arrHistory);
    // Unused slots must be stored as empty, not left unwritten, in which case "<absent>" would
    // come back. A list that became shorter thus leaves no old texts in the higher slots.
    for (int i = 4; i < 20; ++i)
        EXPECT_EQ(stored[i], QString()) << i;

    // A later dialog and a later start show the same list, edit part empty.
    Click(dlg, IDCANCEL);
    dlg = OpenFind();
    EXPECT_EQ(Items(Combo(dlg, IDC_FIND_TEXT)), newestFirst);
    EXPECT_TRUE(Combo(dlg, IDC_FIND_TEXT)->currentText().isEmpty());
    // Ending the run and opening again makes the list come from the stored settings rather than
    // from a dialog or document still in memory.
    run.reset();
    Open();
    dlg = OpenFind();
    EXPECT_EQ(Items(Combo(dlg, IDC_FIND_TEXT)), newestFirst);
}

TEST_F(FindReplaceTest, HistoryKeepsTheTwentyNewestTexts)
{
    Open();
    ClearSettings();
    CFindDlg *dlg = OpenFind();
    QStringList typed;
    for (int i = 0; i < 22; ++i) {
        typed << QStringLiteral("text%1").arg(i);
        FindFromDialog(typed.back());
    }
    // 22 texts, text0 to text21, against 20 places: text0 and text1 are gone and text2 is now the
    // oldest, next to be dropped.
    const QStringList kept = typed.mid(2);  // the two oldest dropped out
    EXPECT_EQ(dlg->m_arrHistory, kept);
    EXPECT_EQ(Combo(dlg, IDC_FIND_TEXT)->count(), 20);
    EXPECT_EQ(Combo(dlg, IDC_FIND_TEXT)->itemText(0), QStringLiteral("text21"));
    EXPECT_EQ(StoredHistory(QStringLiteral("History%1")), kept);

    // An old text used again is kept ahead of the others.
    FindFromDialog(QStringLiteral("text2"));
    FindFromDialog(QStringLiteral("text22"));
    EXPECT_TRUE(dlg->m_arrHistory.contains(QStringLiteral("text2")));
    // Using text2 again made it the newest, so text3 became the oldest and text22 pushed it out.
    // What remains, oldest first, is text4 to text21, text2, text22: 18 + 2 = 20.
    EXPECT_FALSE(dlg->m_arrHistory.contains(QStringLiteral("text3")));

    run.reset();
    Open();
    dlg = OpenFind();
    QStringList expected = Items(Combo(dlg, IDC_FIND_TEXT));
    ASSERT_EQ(expected.size(), 20);
    EXPECT_EQ(expected.front(), QStringLiteral("text22"));
    EXPECT_EQ(expected[1], QStringLiteral("text2"));
    EXPECT_EQ(expected.back(), QStringLiteral("text4"));
}

TEST_F(FindReplaceTest, OptionsAreStoredAndReadBackByBothDialogs)
{
    Open();
    ClearSettings();
    CFindDlg *find = OpenFind();
    SetCheck(find, IDC_MATCH_CASE, true);
    SetCheck(find, IDC_REGEX, true);
    Click(find, IDC_UP);
    FindFromDialog(QStringLiteral("Name"));
    // The default of -1 is a value no option has, so a setting that was never written cannot pass
    // for one stored as 0, such as "Match Words" below.
    EXPECT_EQ(AfxGetApp()->GetProfileInt(kSection, QStringLiteral("Match Case"), -1), 1);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(kSection, QStringLiteral("Match RegEx"), -1), 1);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(kSection, QStringLiteral("Match Words"), -1), 0);
    EXPECT_EQ(AfxGetApp()->GetProfileInt(kSection, QStringLiteral("Direction"), -1), 0);

    run.reset();
    Open();
    // Only the find dialog was used to set the options, yet the replace dialog must show them too:
    // both read the same keys, and the same search history.
    for (CDialog *dlg : {static_cast<CDialog *>(OpenFind()), static_cast<CDialog *>(OpenReplace())}) {
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(Button(dlg, IDC_MATCH_CASE)->isChecked());
        EXPECT_TRUE(Button(dlg, IDC_REGEX)->isChecked());
        EXPECT_FALSE(Button(dlg, IDC_MATCH_WORDS)->isChecked());
        EXPECT_TRUE(Button(dlg, IDC_UP)->isChecked());
        EXPECT_FALSE(Button(dlg, IDC_DOWN)->isChecked());
        EXPECT_EQ(Items(Combo(dlg, IDC_FIND_TEXT)), QStringList{QStringLiteral("Name")});
    }

    // A direction that is neither up nor down reads as down.
    AfxGetApp()->WriteProfileInt(kSection, QStringLiteral("Direction"), 7);
    // The find dialog still open was built before the value changed. It is closed so that the next
    // OpenFind has to build one that reads the 7.
    Click(FindDlg(), IDCANCEL);
    EXPECT_TRUE(Button(OpenFind(), IDC_DOWN)->isChecked());
}

TEST_F(FindReplaceTest, ReplaceReplacesTheSelectionAndFindsTheNextMatch)
{
    Open();
    ClearSettings();
    const QByteArray before = Text();
    CReplaceDlg *dlg = OpenReplace();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Button(dlg, IDC_REPLACE)->text(), QStringLiteral("替换"));
    EXPECT_EQ(Button(dlg, IDC_REPLACE_ALL)->text(), QStringLiteral("全部替换"));
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("integer"));
    Click(dlg, IDOK);
    EXPECT_EQ(SelStart(), before.indexOf("integer"));

    TypeInto(dlg, IDC_REPLACE_TEXT, QStringLiteral("整数"));
    Click(dlg, IDC_REPLACE);
    QByteArray expected = before;
    // Replaced by position and length, 7 bytes for "integer", because replacing by text would
    // change every occurrence. "整数" takes 6 bytes, so what follows moves up by one.
    expected.replace(before.indexOf("integer"), 7, QByteArray("整数"));
    EXPECT_EQ(Text(), expected);
    // The next match is the closing tag of the same element.
    EXPECT_EQ(Selected(), QByteArray("integer"));
    // In the changed text the first "integer" left is the one in the closing tag, so indexOf gives
    // the right place without any adding up of lengths.
    EXPECT_EQ(SelStart(), expected.indexOf("integer"));
    EXPECT_EQ(Items(Combo(dlg, IDC_REPLACE_TEXT)), QStringList{QStringLiteral("整数")});
    // Replacements are stored under Replace plus a slot number, apart from the searches under
    // History, so neither list drops entries of the other.
    EXPECT_EQ(AfxGetApp()->GetProfileString(kSection, QStringLiteral("Replace0")), QStringLiteral("整数"));
    EXPECT_EQ(prompt.beeps, 0);

    // Up from the last match: the selection is replaced and the search
    // goes on above it, to the opening tag of the same element.
    Click(dlg, IDC_UP);
    Wrapper()->MoveCaret(Text().size());
    Click(dlg, IDOK);
    // Kept from before the replacement, because the selection moves on with it. Text above this
    // offset does not change, so the same offset later shows the replacement and is the limit the
    // next match must stay below.
    const long at = SelStart();
    ASSERT_EQ(at, Text().lastIndexOf("integer"));
    Click(dlg, IDC_REPLACE);
    EXPECT_EQ(Text().mid(at, QByteArray("整数").size()), QByteArray("整数"));
    EXPECT_EQ(SelStart(), Text().lastIndexOf("integer"));
    EXPECT_LT(SelStart(), at);
    EXPECT_EQ(Selected(), QByteArray("integer"));
    EXPECT_EQ(prompt.beeps, 0);

    // The last match replaced, nothing is left below: the replacement is
    // made and the user hears that no further match was found.
    Click(dlg, IDC_DOWN);
    // The last "integer" left is now an opening tag whose closing tag already reads "整数". It is
    // selected by searching up from the end; turning to down afterwards keeps the selection, so
    // Replace changes it and then finds nothing below.
    Wrapper()->MoveCaret(Text().size());
    Click(dlg, IDC_UP);
    Click(dlg, IDOK);
    Click(dlg, IDC_DOWN);
    const long last = SelStart();
    Click(dlg, IDC_REPLACE);
    EXPECT_EQ(Text().mid(last, QByteArray("整数").size()), QByteArray("整数"));
    EXPECT_EQ(prompt.beeps, 1);
}

// Replace takes the boxes as they are; what is selected is replaced only
// when it is a match of that search, else the next match is selected first.
TEST_F(FindReplaceTest, ReplaceReplacesOnlyAMatchOfWhatTheDialogShows)
{
    Open();
    ClearSettings();
    const QByteArray before = Text();
    CReplaceDlg *dlg = OpenReplace();
    SetCheck(dlg, IDC_MATCH_CASE, true);
    Select(0, 5);  // "<?xml", no match
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("Version"));
    TypeInto(dlg, IDC_REPLACE_TEXT, QStringLiteral("Release"));
    Click(dlg, IDC_REPLACE);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Selected(), QByteArray("Version"));
    EXPECT_EQ(SelStart(), before.indexOf("Version"));
    EXPECT_EQ(run->Doc()->m_strSearch, QStringLiteral("Version"));
    EXPECT_EQ(Items(Combo(dlg, IDC_FIND_TEXT)), QStringList{QStringLiteral("Version")});

    // Now the selection is the match: it is replaced, and no other is left.
    Click(dlg, IDC_REPLACE);
    QByteArray expected = before;
    expected.replace("Version", "Release");
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(prompt.beeps, 1);
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("找不到“Version”"));

    // A selection the user made over a match counts as well, and a regular
    // expression's groups come from matching it again.
    SetCheck(dlg, IDC_REGEX, true);
    const long at = expected.indexOf("<integer>102");
    Select(at, at + 12);
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("<integer>([0-9]+)"));
    TypeInto(dlg, IDC_REPLACE_TEXT, QStringLiteral("<integer>#\\1"));
    Click(dlg, IDC_REPLACE);
    EXPECT_EQ(Text().mid(at, 13), QByteArray("<integer>#102"));
    EXPECT_TRUE(prompt.messages.empty());
}

// Repeated Replace replaces every match once, adjacent ones too.
TEST_F(FindReplaceTest, RepeatedReplaceReplacesAdjacentMatchesEachOnce)
{
    const struct {
        const char *text, *find, *replacement, *result;
        bool up;
    } cases[] = {
        {"aaaa", "a", "X", "XXXX", false},
        {"aaaa", "a", "X", "XXXX", true},
        {"中中中", "中", "文字", "文字文字文字", false},
        {"abab", "ab", "b", "bb", false},
    };
    Open();
    ClearSettings();
    CReplaceDlg *dlg = OpenReplace();
    for (const auto &c : cases) {
        Wrapper()->SetUtf8Text(c.text);
        // Caret positions count bytes, and strlen gives the UTF-8 length in bytes, so the upward
        // row starts exactly at the end of its text.
        Wrapper()->MoveCaret(c.up ? long(std::strlen(c.text)) : 0);
        Click(dlg, c.up ? IDC_UP : IDC_DOWN);
        TypeInto(dlg, IDC_FIND_TEXT, QString::fromUtf8(c.find));
        TypeInto(dlg, IDC_REPLACE_TEXT, QString::fromUtf8(c.replacement));
        // The beep marks the end of the matches and stops the loop. For "abab" the first press
        // selects "ab", the second gives "bab" with the next "ab" selected, the third gives "bb"
        // and beeps. "aaaa" needs five presses; the limit of 8 only ends a search that never runs
        // out.
        const int beeps = prompt.beeps;
        // The first press selects a match; each further one replaces one.
        for (int i = 0; i < 8 && prompt.beeps == beeps; ++i)
            Click(dlg, IDC_REPLACE);
        EXPECT_EQ(Text(), QByteArray(c.result)) << c.text << (c.up ? " up" : " down");
        // Exactly one more beep shows that the loop ended because the matches ran out, not because
        // it reached its limit.
        EXPECT_EQ(prompt.beeps, beeps + 1) << c.text;
    }
}

// An empty search text does nothing but beep, whichever way it is used.
TEST_F(FindReplaceTest, AnEmptySearchTextOnlyBeeps)
{
    Open();
    ClearSettings();
    const QByteArray before = Text();
    CFindDlg *find = OpenFind();
    // A real search first, so that there is a selection and a remembered text which the empty
    // searches could wrongly change.
    FindFromDialog(QStringLiteral("Name"));
    const long selected = SelStart();
    CReplaceDlg *replace = OpenReplace();
    // With "Name" selected and a replacement filled in, a Replace that ignored the empty search
    // box would show up as changed text.
    TypeInto(replace, IDC_REPLACE_TEXT, QStringLiteral("x"));
    const struct {
        const char *what;
        std::function<void()> act;
    } cases[] = {
        {"find", [&] { TypeInto(find, IDC_FIND_TEXT, QString()); Click(find, IDOK); }},
        {"replace", [&] { TypeInto(replace, IDC_FIND_TEXT, QString()); Click(replace, IDC_REPLACE); }},
        {"replace all", [&] { TypeInto(replace, IDC_FIND_TEXT, QString()); Click(replace, IDC_REPLACE_ALL); }},
    };
    for (const auto &c : cases) {
        const int beeps = prompt.beeps;
        c.act();
        EXPECT_EQ(prompt.beeps, beeps + 1) << c.what;
        EXPECT_EQ(Text(), before) << c.what;
        EXPECT_EQ(SelStart(), selected) << c.what;
        // The remembered text stays "Name", so F3 after an empty search still repeats the last
        // real one.
        EXPECT_EQ(run->Doc()->m_strSearch, QStringLiteral("Name")) << c.what;
    }
}

// A hit the dialog would cover moves the dialog out of the way.
TEST_F(FindReplaceTest, TheDialogMovesOffTheMatch)
{
    Open();
    ClearSettings();
    CFindDlg *dlg = OpenFind();
    FindFromDialog(QStringLiteral("Height"));
    // Screen coordinates, since the dialog's frame is compared with them. The rectangle is taken
    // from a first search so that the dialog can then be put on the very spot.
    const QRect hit = Wrapper()->SelectionScreenRect();
    ASSERT_FALSE(hit.isEmpty());
    // Puts the middle of the dialog on the middle of the hit. For a 400 by 200 frame and a hit
    // centred at (600, 500), the top left corner goes to (400, 400).
    dlg->move(hit.center() - QPoint(dlg->frameGeometry().width() / 2, dlg->frameGeometry().height() / 2));
    ASSERT_TRUE(dlg->frameGeometry().intersects(hit));

    // Back to the top, so that the same "Height" is found again and not a later one.
    Wrapper()->MoveCaret(0);
    Click(dlg, IDOK);
    // An unchanged rectangle means the view did not scroll between the two searches; only then
    // does comparing the dialog with the first rectangle say anything.
    EXPECT_EQ(Wrapper()->SelectionScreenRect(), hit);
    EXPECT_FALSE(dlg->frameGeometry().intersects(hit));
    // Moving aside must not push the dialog over the edge of the screen, so its whole frame has to
    // stay within the usable area.
    EXPECT_TRUE(dlg->screen()->availableGeometry().contains(dlg->frameGeometry()));
}

TEST_F(FindReplaceTest, ReplaceAllReplacesEveryMatchWithTheOptions)
{
    struct Case {
        const char *name;
        QString find, replace;
        bool matchCase, regex;
        std::function<QByteArray(QByteArray)> expect;
        std::function<int(const QByteArray &)> count;
    };
    const auto none = [](const QByteArray &) { return 0; };
    // Runs of x, each one match.
    const auto xRuns = [](const QByteArray &t) {
        int runs = 0;
        for (qsizetype i = 0; i < t.size(); ++i)
            runs += t[i] == 'x' && (i == 0 || t[i - 1] != 'x');
        return runs;
    };
    const Case cases[] = {
        {"any case", QStringLiteral("KEY"), QStringLiteral("k"), false, false,
         [](QByteArray t) { return t.replace("key", "k"); }, [](const QByteArray &t) { return int(t.count("key")); }},
        {"match case", QStringLiteral("KEY"), QStringLiteral("k"), true, false, [](QByteArray t) { return t; }, none},
        {"Chinese", QStringLiteral("示例"), QStringLiteral("样本"), false, false,
         [](QByteArray t) { return t.replace("示例", "样本"); }, [](const QByteArray &) { return 1; }},
        {"regex groups", QStringLiteral("<integer>([0-9]+)"), QStringLiteral("<integer>#\\1"), false, true,
         [](QByteArray t) { return t.replace("<integer>102", "<integer>#102").replace("<integer>900", "<integer>#900").replace("<integer>700", "<integer>#700"); }, [](const QByteArray &) { return 3; }},
        // A pattern that also matches nothing ends, one step per character;
        // the places where nothing is replaced by nothing do not count.
        {"empty matches", QStringLiteral("x*"), QStringLiteral(""), true, true,
         [](QByteArray t) { return t.replace("x", ""); }, xRuns},
    };
    for (const Case &c : cases) {
        Open();
        ClearSettings();
        const QByteArray before = Text();
        CReplaceDlg *dlg = OpenReplace();
        SetCheck(dlg, IDC_MATCH_CASE, c.matchCase);
        SetCheck(dlg, IDC_REGEX, c.regex);
        TypeInto(dlg, IDC_FIND_TEXT, c.find);
        TypeInto(dlg, IDC_REPLACE_TEXT, c.replace);
        const int beeps = prompt.beeps;
        Click(dlg, IDC_REPLACE_ALL);
        EXPECT_EQ(Text(), c.expect(before)) << c.name;
        // How many were replaced, or that nothing was found.
        if (const int count = c.count(before); count > 0) {
            EXPECT_EQ(prompt.beeps, beeps) << c.name;
            EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("已替换 %1 处").arg(count)) << c.name;
        } else {
            EXPECT_EQ(prompt.beeps, beeps + 1) << c.name;
            EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("找不到“%1”").arg(c.find)) << c.name;
        }
        EXPECT_TRUE(prompt.messages.empty()) << c.name;
        EXPECT_EQ(run->Doc()->m_strSearch, c.find) << c.name;
        // One undo takes all of them back.
        PressInMainWindow(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), before) << c.name;
        run.reset();
    }
}

// A replacement is an edit like any other: the document is modified, and
// closing the program asks, in the real message box, whether to keep it;
// Yes writes it to the file.
TEST_F(FindReplaceTest, ReplacementsModifyTheDocumentAndClosingAsksToSaveThem)
{
    struct Case {
        const char *name;
        unsigned button;
    };
    for (const Case &c : {Case{"replace", IDC_REPLACE}, Case{"replace all", IDC_REPLACE_ALL}}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Settings.xml.plist"));
        ASSERT_TRUE(WriteFileBytes(path, ReadFileBytes(FixturePath(QStringLiteral("Settings.xml.plist")))));
        Start({path});
        ClearSettings();
        ASSERT_FALSE(run->Doc()->IsModified()) << c.name;
        CReplaceDlg *dlg = OpenReplace();
        ASSERT_NE(dlg, nullptr);
        TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("示例"));
        TypeInto(dlg, IDC_REPLACE_TEXT, QStringLiteral("样本"));
        if (c.button == IDC_REPLACE)
            Click(dlg, IDOK);  // Replace takes the match Find Next selected
        Click(dlg, c.button);
        ASSERT_TRUE(Text().contains("样本")) << c.name;
        EXPECT_TRUE(run->Doc()->IsModified()) << c.name;

        QString asked;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && asked.isEmpty()) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        user.start(20);
        SetUserPrompt(nullptr);
        const bool closed = run->Frame()->close();
        SetUserPrompt(&prompt);
        user.stop();
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(asked, QStringLiteral("将更改文件保存到 Settings.xml.plist?")) << c.name;
        EXPECT_TRUE(ReadFileBytes(path).contains("样本")) << c.name;
        run.reset();
    }
}

// A replace-all that runs long shows its progress in the message pane and
// stops on Esc, the text then as it was.
TEST_F(FindReplaceTest, ALongReplaceAllShowsProgressAndEscTakesItBack)
{
    Open();
    ClearSettings();
    // With a threshold of 0 the progress is shown at once, so the test does not depend on how fast
    // the machine gets through 3000 matches.
    CLongOperation::SetShowAfterMs(0);
    const QByteArray text(3000, 'a');
    Wrapper()->SetUtf8Text(text.constData());
    CReplaceDlg *dlg = OpenReplace();
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
    TypeInto(dlg, IDC_REPLACE_TEXT, QStringLiteral("b"));
    QString during;
    // The timer can fire only when events are processed. The click does its work before it
    // returns, so to catch the progress text the work itself has to look at its events now and
    // then; otherwise the final message would be caught.
    QTimer::singleShot(0, [&] { during = run->Frame()->MessageText(); });
    Click(dlg, IDC_REPLACE_ALL);
    EXPECT_TRUE(during.startsWith(QStringLiteral("正在替换… "))) << during.toStdString();
    EXPECT_TRUE(during.endsWith(QStringLiteral("% (按 Esc 取消)"))) << during.toStdString();
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("已替换 3000 处"));
    EXPECT_EQ(Text(), QByteArray(3000, 'b'));

    PressInMainWindow(Qt::Key_Z, Qt::ControlModifier);
    // Brings the 3000 matches back for the second run; without them there would be no long work
    // left to cancel.
    ASSERT_EQ(Text(), text);
    const int beeps = prompt.beeps;
    // Pressed while it runs: the key waits in the queue until the work
    // looks at its events.
    QCoreApplication::postEvent(Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Click(dlg, IDC_REPLACE_ALL);
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(run->Frame()->MessageText(), QStringLiteral("全部替换已取消，文本未改变"));
    // Cancelling is the user's own choice and not a failed search, so it makes no sound, though it
    // too leaves the text unchanged.
    EXPECT_EQ(prompt.beeps, beeps);
    // The threshold belongs to the class, not to this run, and would stay at 0 for the tests that
    // follow in the same process.
    CLongOperation::SetShowAfterMs(300);
}

TEST_F(FindReplaceTest, F3AfterReplaceAllUsesItsTextWithTheLastFindsOptions)
{
    Open();
    ClearSettings();
    CFindDlg *find = OpenFind();
    // Up and match case are set in the find dialog on purpose: the replace dialog below uses the
    // opposite of both, so it is visible whose options F3 takes.
    Click(find, IDC_UP);
    SetCheck(find, IDC_MATCH_CASE, true);
    Wrapper()->MoveCaret(Text().size());
    FindFromDialog(QStringLiteral("Offset"));
    ASSERT_EQ(Selected(), QByteArray("Offset"));

    // Replace all, without match case and downwards: every "string" stays
    // "string", and "STRING" is the text remembered.
    const QByteArray before = Text();
    CReplaceDlg *replace = OpenReplace();
    SetCheck(replace, IDC_MATCH_CASE, false);
    Click(replace, IDC_DOWN);
    TypeInto(replace, IDC_FIND_TEXT, QStringLiteral("STRING"));
    TypeInto(replace, IDC_REPLACE_TEXT, QStringLiteral("string"));
    Click(replace, IDC_REPLACE_ALL);
    // "string" is replaced by itself, so the text and the offsets in it stay valid for the checks
    // below.
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(run->Doc()->m_strSearch, QStringLiteral("STRING"));
    // Still 0 for up and 4 for match case, as the find left them, although the replace dialog was
    // set to down without match case. Replace all hands over only its text.
    EXPECT_EQ(run->Doc()->m_nSearchDirection, 0);
    EXPECT_EQ(run->Doc()->m_nSearchFlags, 4);

    // F3 searches "STRING" with match case: there is none, above or below.
    for (long from : {0L, long(before.size())}) {
        QApplication::setActiveWindow(run->Frame());
        Wrapper()->MoveCaret(from);
        const int beeps = prompt.beeps;
        Press(Qt::Key_F3);
        EXPECT_EQ(prompt.beeps, beeps + 1) << from;
        // The caret must not move on a miss. The last round also leaves it at the end of the text,
        // which the upward search after the loop needs as its start.
        EXPECT_EQ(Wrapper()->CaretPosition(), from) << from;
    }
    // A find from the dialog without match case finds it upwards.
    SetCheck(FindDlg(), IDC_MATCH_CASE, false);
    FindFromDialog(QStringLiteral("STRING"));
    // The find dialog is still set to up and searches from the end, so ignoring case it meets the
    // last "string" first.
    EXPECT_EQ(SelStart(), before.lastIndexOf("string"));
}

TEST_F(FindReplaceTest, ReplaceHistoriesAreKeptApart)
{
    Open();
    ClearSettings();
    CReplaceDlg *dlg = OpenReplace();
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("Width"));
    TypeInto(dlg, IDC_REPLACE_TEXT, QStringLiteral("Breite"));
    Click(dlg, IDC_REPLACE_ALL);
    TypeInto(dlg, IDC_FIND_TEXT, QStringLiteral("Height"));
    // A plain find from the replace dialog adds to the search history only; the replacement list
    // checked below still has its single entry although "Breite" is in the box.
    Click(dlg, IDOK);
    EXPECT_EQ(Items(Combo(dlg, IDC_FIND_TEXT)), (QStringList{QStringLiteral("Height"), QStringLiteral("Width")}));
    EXPECT_EQ(Items(Combo(dlg, IDC_REPLACE_TEXT)), QStringList{QStringLiteral("Breite")});
    EXPECT_EQ(Combo(dlg, IDC_FIND_TEXT)->currentText(), QStringLiteral("Height"));

    Click(dlg, IDCANCEL);
    // The find dialog shares the search history; only the replace dialog
    // has replacements.
    EXPECT_EQ(Items(Combo(OpenFind(), IDC_FIND_TEXT)), (QStringList{QStringLiteral("Height"), QStringLiteral("Width")}));
    dlg = OpenReplace();
    EXPECT_EQ(Items(Combo(dlg, IDC_REPLACE_TEXT)), QStringList{QStringLiteral("Breite")});
    // The list is restored but the edit part starts empty, so an old replacement is never put in
    // without being chosen.
    EXPECT_TRUE(Combo(dlg, IDC_REPLACE_TEXT)->currentText().isEmpty());
}

TEST_F(FindReplaceTest, ATranslationsDialogReplacesTheBuiltInOne)
{
    // A stem of its own, so tests running at the same time never see it.
    const QString stem = QStringLiteral("QuorvelFindLang%1").arg(QCoreApplication::applicationPid());
    // The file goes next to the executable because LoadLanguageFile is later given the stem only,
    // without folder or ending.
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + stem + QStringLiteral(".lng");
    ASSERT_TRUE(WriteFileBytes(path, QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<resource LANGID=\"0x409\">\n"
        "  <dialog id=\"134\" caption=\"Find\" position=\"0 0 260 60\" style=\"0x80C800C0\" fontface=\"DejaVu Sans\" fontsize=\"8\">\n"
        "    <control class=\"STATIC\" caption=\"Find what:\" position=\"6 8 40 8\" style=\"0x50020000\"/>\n"
        "    <control id=\"1013\" class=\"COMBOBOX\" position=\"50 6 140 80\" style=\"0x50210042\"/>\n"
        "    <control id=\"1\" class=\"BUTTON\" caption=\"Find Next\" position=\"200 6 54 14\" style=\"0x50010001\"/>\n"
        "    <control id=\"2\" class=\"BUTTON\" caption=\"Close\" position=\"200 24 54 14\" style=\"0x50010000\"/>\n"
        "    <control id=\"1014\" class=\"BUTTON\" caption=\"Match case\" position=\"6 30 80 10\" style=\"0x50010003\"/>\n"
        "    <control id=\"1015\" class=\"BUTTON\" caption=\"Whole word\" position=\"6 42 80 10\" style=\"0x50010003\"/>\n"
        "    <control id=\"1016\" class=\"BUTTON\" caption=\"Regular expression\" position=\"90 30 90 10\" style=\"0x50010003\"/>\n"
        "    <control id=\"1017\" class=\"BUTTON\" caption=\"Up\" position=\"90 42 40 10\" style=\"0x50020009\"/>\n"
        "    <control id=\"1019\" class=\"BUTTON\" caption=\"Down\" position=\"135 42 40 10\" style=\"0x50000009\"/>\n"
        "  </dialog>\n"
        "</resource>\n")));
    // The destructor also runs when an ASSERT leaves the test early. Without it the file would
    // stay beside the program and the translation would remain set, and later tests expect the
    // built-in Chinese captions.
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); SetTranslation(nullptr); }
    } cleanup{path};

    Open();
    ClearSettings();
    // Loaded before the dialog is opened, since the captions and the layout are taken when it is
    // built.
    ASSERT_TRUE(run->app->LoadLanguageFile(stem));
    CFindDlg *dlg = OpenFind();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(Button(dlg, IDOK)->text(), QStringLiteral("Find Next"));
    EXPECT_EQ(Button(dlg, IDC_UP)->text(), QStringLiteral("Up"));
    // Its layout too: the button sits right of the box here.
    EXPECT_GT(Button(dlg, IDOK)->x(), Combo(dlg, IDC_FIND_TEXT)->geometry().right());
    // The file gives the dialog a height of 60 units and the button 14, a ratio of about 4.3, so a
    // height below six buttons holds whatever size the font gives a unit.
    EXPECT_LT(dlg->height(), Button(dlg, IDOK)->height() * 6);
    // The search works as in the built-in dialog because the controls are found by id; the
    // captions and positions in the file make no difference to it.
    FindFromDialog(QStringLiteral("Enabled"));
    EXPECT_EQ(Selected(), QByteArray("Enabled"));
    // The replace dialog is not in the file: the built-in one is used.
    EXPECT_EQ(OpenReplace()->windowTitle(), QStringLiteral("寻找替换"));
}

// Both dialogs say which regular expressions they take, so ( ) for groups
// and \1 in the replacement are not a guess.
TEST_F(FindReplaceTest, BothDialogsNameTheRegularExpressionSyntax)
{
    Open();
    for (CDialog *dlg : {static_cast<CDialog *>(OpenFind()), static_cast<CDialog *>(OpenReplace())}) {
        ASSERT_NE(dlg, nullptr);
        QStringList said;
        for (const QLabel *label : dlg->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(QStringLiteral("POSIX")))
                said << label->text();
        ASSERT_EQ(said.size(), 1) << dlg->windowTitle().toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("( )")) && said[0].contains(QStringLiteral("\\1"))) << said[0].toStdString();
    }
}
