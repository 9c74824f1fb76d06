// Dialogs built from templates: layout in dialog units, controls by class
// and style, data exchange, commands by control id, modal and modeless
// lifetimes. The templates come from a translation installed for the test.
#include "Dialog.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds dialogs from the XML templates below and drives them with simulated clicks and keys. The
// fixture installs the templates as a translation before each test, and SampleDlg ties its members
// to the controls through DoDataExchange. Create builds the window and loads the controls from the
// members, UpdateData(true) reads them back, and closing goes through OnCancel or OnOK. SampleDlg
// counts the calls it receives, so the tests can tell a hidden window from a destroyed one and a
// destroyed window from a deleted object.
constexpr unsigned kDialog = 9001;
constexpr unsigned kBigFont = 9002;

// The XML declaration must be the very first characters, so it follows the opening parenthesis
// directly. Radio buttons 1017 and 1040 carry a different style from the other three, and each
// starts a group that runs up to the next such button: 1017 to 1019, then 1040 and 1041.
const char kTemplates[] = R"(<?xml version="1.0" encoding="utf-8"?>
<resource LANGID="0x409">
  <dialog id="9001" caption="Sample" position="0 0 200 100" style="0x80C800C0" fontface="DejaVu Sans" fontsize="8">
    <control id="1013" class="COMBOBOX" position="30 4 120 80" style="0x50210042"/>
    <control id="1020" class="EDIT" caption="start" position="30 20 120 12" style="0x50010080"/>
    <control id="1014" class="BUTTON" caption="Check" position="10 40 60 10" style="0x50010003"/>
    <control id="1" class="BUTTON" caption="OK" position="150 4 40 14" style="0x50010001"/>
    <control id="2" class="BUTTON" caption="Cancel" position="150 20 40 14" style="0x50010000"/>
    <control id="1030" class="BUTTON" caption="Apply" position="150 36 40 14" style="0x50010000"/>
    <control class="STATIC" caption="Label:" position="4 6 24 8" style="0x50020000"/>
    <control class="BUTTON" caption="Frame" position="4 32 80 60" style="0x50000007"/>
    <control id="1017" class="BUTTON" caption="A" position="90 40 40 10" style="0x50030009"/>
    <control id="1018" class="BUTTON" caption="B" position="90 52 40 10" style="0x50000009"/>
    <control id="1019" class="BUTTON" caption="C" position="90 64 40 10" style="0x50000009"/>
    <control id="1040" class="BUTTON" caption="X" position="140 64 30 10" style="0x50030009"/>
    <control id="1041" class="BUTTON" caption="Y" position="140 76 30 10" style="0x50000009"/>
    <control id="1050" class="BUTTON" caption="Hidden" position="0 90 30 10" style="0x40010000"/>
  </dialog>
  <dialog id="9002" caption="Big" position="0 0 200 100" style="0x80C800C0" fontface="DejaVu Sans" fontsize="16">
    <control id="1" class="BUTTON" caption="OK" position="150 4 40 14" style="0x50010001"/>
  </dialog>
</resource>
)";

// A dialog with one member for each kind of exchange, plus counters and a switch that turns it
// into a modeless dialog which deletes itself.
class SampleDlg : public CDialog {
public:
    // deleted, if given, is set by the destructor. It must outlive the dialog, since the object
    // may be destroyed long after its window.
    explicit SampleDlg(bool *deleted = nullptr) : CDialog(kDialog), m_pDeleted(deleted)
    {
        // Reads the controls into the members on each click, so a test can see both that the
        // handler ran and what it found.
        OnCommand(1030, [this] { ++m_nApplied; UpdateData(true); });
    }
    ~SampleDlg() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }

    CComboBox m_cb;
    QString m_strCombo = QStringLiteral("typed");
    QString m_strEdit = QStringLiteral("from member");
    bool m_bCheck = true;
    // An index into the group that starts at 1017, counted from zero: 2 selects 1019.
    int m_nRadio = 2;
    // -1 means that no button of the group is selected.
    int m_nOther = -1;
    int m_nApplied = 0;
    int m_nPostNcDestroy = 0;
    bool m_bSelfDeleting = false;

protected:
    // Runs in both directions: from members to controls when the window is built, and back on
    // UpdateData(true). The same list serves both, so a control added here is loaded and read
    // alike. For a radio group just the id of its first button is named.
    void DoDataExchange(CDataExchange &dx) override
    {
        DDX_Control(dx, 1013, m_cb);
        DDX_Text(dx, 1013, m_strCombo);
        DDX_Text(dx, 1020, m_strEdit);
        DDX_Check(dx, 1014, m_bCheck);
        DDX_Radio(dx, 1017, m_nRadio);
        DDX_Radio(dx, 1040, m_nOther);
    }
    // A self-deleting dialog destroys its window here, which leads to PostNcDestroy. Otherwise the
    // base class decides: it hides a modeless dialog and ends a modal one with IDCANCEL.
    void OnCancel() override
    {
        if (m_bSelfDeleting)
            DestroyWindow();
        else
            CDialog::OnCancel();
    }
    void PostNcDestroy() override
    {
        ++m_nPostNcDestroy;
        // Deletion is queued and not done at once, because this runs inside the event that closed
        // the dialog, and the object is still in use further up the call stack.
        if (m_bSelfDeleting)
            deleteLater();
    }

private:
    bool *m_pDeleted;
};

// Gives null both for an unknown id and for a control of another class, so a non-null result also
// proves the type.
template <class T>
T *Item(CDialog &dlg, unsigned id)
{
    return qobject_cast<T *>(dlg.GetDlgItem(id));
}

// A click where the user clicks: on a push button's middle, on a check or
// radio button's box.
void Click(CDialog &dlg, unsigned id)
{
    auto *button = Item<QAbstractButton>(dlg, id);
    // A fatal assertion leaves just this helper. The calling test goes on and fails at its own
    // later checks.
    ASSERT_NE(button, nullptr) << id;
    // A check or radio button can be far wider than its box and text, so its middle may lie on
    // empty space that does not react.
    const bool box = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(4, button->height() / 2) : button->rect().center());
}

// Carries out the deletions queued by deleteLater. Asking for this event type by name delivers
// them at once, without a return to an event loop.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Installs the test templates around each test. In TearDown the queued deletions run first, so
// that self-deleting dialogs are gone before the translation they were built from is removed.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetBuiltinResourcePath(BuiltinResourcePath());
        auto translation = std::make_unique<CResourceManager>();
        // If the XML does not load, the test stops here instead of failing later on missing
        // controls.
        ASSERT_TRUE(translation->LoadData(QByteArray(kTemplates)));
        SetTranslation(std::move(translation));
    }
    void TearDown() override
    {
        FlushDeletes();
        SetTranslation(nullptr);
    }
};

// What the conversion is defined as: a quarter of the letters' average
// width across, an eighth of the line height down.
QRect Expected(const QFont &font, int x, int y, int w, int h)
{
    const QFontMetrics m(font);
    // The integer divisions are deliberate and must happen before the cast: they round the average
    // of the 52 letters to a whole pixel. An advance of 390 gives 15, then 16 / 2 = 8, where the
    // exact average is 7.5.
    const double cx = double((m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
    const double cy = m.height();
    // Each value is rounded by itself. With cx 8 and cy 16, the units 150, 4, 40, 14 become 300,
    // 8, 80, 28 pixels.
    return QRect(qRound(x * cx / 4), qRound(y * cy / 8), qRound(w * cx / 4), qRound(h * cy / 8));
}

} // namespace

TEST_F(DialogTest, PlacesControlsInDialogUnitsOfTheTemplateFont)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    EXPECT_FALSE(dlg.isVisible());  // the template is not WS_VISIBLE
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Sample"));
    EXPECT_EQ(dlg.font().family(), QStringLiteral("DejaVu Sans"));
    // Qt's size() leaves out the window frame, so the template's 200 by 100 units describe the
    // area inside it.
    EXPECT_EQ(dlg.size(), Expected(dlg.font(), 0, 0, 200, 100).size());

    struct Case {
        unsigned id;
        int x, y, w, h;
    };
    // Each case repeats the position written in the template, so a change there must be made here
    // as well.
    for (const Case c : {Case{1, 150, 4, 40, 14}, Case{1014, 10, 40, 60, 10}, Case{1019, 90, 64, 40, 10},
                         Case{1020, 30, 20, 120, 12}}) {
        ASSERT_NE(dlg.GetDlgItem(c.id), nullptr) << c.id;
        EXPECT_EQ(dlg.GetDlgItem(c.id)->geometry(), Expected(dlg.font(), c.x, c.y, c.w, c.h)) << c.id;
    }
    // The combo box's template height is its open list's.
    QWidget *combo = dlg.GetDlgItem(1013);
    EXPECT_EQ(combo->pos(), Expected(dlg.font(), 30, 4, 0, 0).topLeft());
    EXPECT_LT(combo->height(), Expected(dlg.font(), 0, 0, 0, 80).height());

    // A larger font makes a larger dialog from the same units.
    CDialog big(kBigFont);
    ASSERT_TRUE(big.Create(kBigFont));
    // Both templates are 200 by 100 units and place OK at the same units, so the difference can
    // come from the font alone.
    EXPECT_GT(big.width(), dlg.width());
    EXPECT_GT(big.GetDlgItem(1)->x(), dlg.GetDlgItem(1)->x());
}

TEST_F(DialogTest, BuildsEachControlFromItsClassAndStyle)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    // isVisible is false for each child of a hidden window, so the check on 1030 below needs the
    // dialog to be shown.
    dlg.show();

    auto *ok = Item<QPushButton>(dlg, IDOK);
    auto *cancel = Item<QPushButton>(dlg, IDCANCEL);
    ASSERT_TRUE(ok && cancel);
    // OK and Cancel have the same class and differ in their style, which is what makes OK the
    // default button.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    EXPECT_FALSE(ok->isCheckable());

    auto *check = Item<QCheckBox>(dlg, 1014);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("Check"));

    auto *combo = Item<QComboBox>(dlg, 1013);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());

    auto *edit = Item<QLineEdit>(dlg, 1020);
    ASSERT_NE(edit, nullptr);

    for (unsigned id : {1017u, 1018u, 1019u, 1040u, 1041u})
        EXPECT_NE(Item<QRadioButton>(dlg, id), nullptr) << id;

    // Controls without an id have no GetDlgItem, but are there.
    const auto labels = dlg.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Label:"));
    const auto frames = dlg.findChildren<QGroupBox *>();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0]->title(), QStringLiteral("Frame"));

    // Without WS_VISIBLE a control stays hidden; an unknown id has no item.
    EXPECT_FALSE(dlg.GetDlgItem(1050)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(1030)->isVisible());
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
}

TEST_F(DialogTest, AGroupBoxLetsClicksThroughToTheControlsItFrames)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.show();
    QWidget *check = dlg.GetDlgItem(1014);
    // The frame spans 4 to 84 units across and 32 to 92 down, the check box 10 to 70 and 40 to 50,
    // so the middle of the check box lies inside both.
    const QPoint inside = check->geometry().center();
    QWidget *hit = dlg.childAt(inside);
    ASSERT_NE(hit, nullptr);
    // The hit may also be a widget within the check box, which is just as good: what matters is
    // that it is not the frame.
    EXPECT_TRUE(hit == check || check->isAncestorOf(hit));

    // A click on the window at that point, routed as the window system
    // routes it, reaches the check box.
    ASSERT_NE(dlg.windowHandle(), nullptr);
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, inside);
    EXPECT_FALSE(static_cast<QCheckBox *>(check)->isChecked());  // it started checked
}

TEST_F(DialogTest, RadioButtonsAreExclusiveWithinTheirGroupOnly)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.show();
    EXPECT_TRUE(Item<QRadioButton>(dlg, 1019)->isChecked());  // m_nRadio = 2
    for (unsigned id : {1040u, 1041u})
        EXPECT_FALSE(Item<QRadioButton>(dlg, id)->isChecked()) << id;  // m_nOther = -1

    // One click in each group. If the groups were joined, the second click would clear the first,
    // and m_nOther could not come back as 1.
    Click(dlg, 1041);
    Click(dlg, 1018);
    // The members keep their old values until this call. 1018 is the second button of its group
    // and so gives 1, as does 1041.
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_nRadio, 1);
    EXPECT_EQ(dlg.m_nOther, 1);
    EXPECT_FALSE(Item<QRadioButton>(dlg, 1019)->isChecked());
    EXPECT_EQ(dlg.RadioGroup(1017).size(), 3u);
    EXPECT_EQ(dlg.RadioGroup(1040).size(), 2u);
}

TEST_F(DialogTest, DataExchangeLoadsControlsAtStartAndReadsThemBack)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.show();
    // The exchange run by Create has tied m_cb to the box, so the calls on it below act on the
    // real control.
    ASSERT_TRUE(dlg.m_cb.IsBound());
    EXPECT_EQ(dlg.m_cb.Box(), dlg.GetDlgItem(1013));
    EXPECT_EQ(Item<QComboBox>(dlg, 1013)->currentText(), QStringLiteral("typed"));
    EXPECT_EQ(Item<QLineEdit>(dlg, 1020)->text(), QStringLiteral("from member"));
    EXPECT_TRUE(Item<QCheckBox>(dlg, 1014)->isChecked());

    // Filling the list leaves the edit part as the user left it.
    dlg.m_cb.AddString(QStringLiteral("second"));
    // Inserted at 0, this goes ahead of the entry added just before, so index 0 reads back as
    // "first".
    dlg.m_cb.InsertString(0, QStringLiteral("first"));
    EXPECT_EQ(dlg.m_cb.GetCount(), 2);
    EXPECT_EQ(dlg.m_cb.GetLBText(0), QStringLiteral("first"));
    EXPECT_EQ(dlg.m_cb.GetWindowText(), QStringLiteral("typed"));

    Item<QLineEdit>(dlg, 1020)->setText(QStringLiteral("edited"));
    dlg.m_cb.SetWindowText(QStringLiteral("中文"));
    // The box started checked, so a single click clears it, and the exchange must then turn
    // m_bCheck from true to false.
    Click(dlg, 1014);
    Click(dlg, 1030);  // its handler reads the controls
    EXPECT_EQ(dlg.m_nApplied, 1);
    EXPECT_EQ(dlg.m_strEdit, QStringLiteral("edited"));
    EXPECT_EQ(dlg.m_strCombo, QStringLiteral("中文"));
    EXPECT_FALSE(dlg.m_bCheck);

    // Enter in the combo box's edit part presses the default button and
    // adds nothing to the list.
    dlg.m_cb.ResetContent();
    QTest::keyClick(Item<QComboBox>(dlg, 1013)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.m_cb.GetCount(), 0);
    EXPECT_FALSE(dlg.isVisible());  // OnOK ended it
}

TEST_F(DialogTest, CommandsGoToTheHandlerOfTheClickedControl)
{
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.show();
    Click(dlg, 1014);  // no handler: nothing but the check
    EXPECT_EQ(dlg.m_nApplied, 0);
    Click(dlg, 1030);
    Click(dlg, 1030);
    EXPECT_EQ(dlg.m_nApplied, 2);
    EXPECT_TRUE(dlg.isVisible());
    Click(dlg, IDCANCEL);  // the default OnCancel hides a modeless dialog
    EXPECT_FALSE(dlg.isVisible());
    // Hidden but not destroyed: the window still exists and PostNcDestroy has not run.
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_EQ(dlg.m_nPostNcDestroy, 0);
}

TEST_F(DialogTest, AModelessDialogThatDestroysItsWindowDeletesItselfAfterwards)
{
    struct Case {
        const char *how;
        std::function<void(SampleDlg &)> close;
    };
    // Three ways to close that must all end in OnCancel, and from there in DestroyWindow.
    const Case cases[] = {
        {"close button", [](SampleDlg &d) { Click(d, IDCANCEL); }},
        {"Esc", [](SampleDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](SampleDlg &d) { d.close(); }},
    };
    for (const Case &c : cases) {
        bool deleted = false;
        // QPointer turns null by itself when the object dies. Together with the flag it shows the
        // deletion in two independent ways.
        QPointer<SampleDlg> dlg = new SampleDlg(&deleted);
        // Has to be set before closing, because both OnCancel and PostNcDestroy look at it.
        dlg->m_bSelfDeleting = true;
        ASSERT_TRUE(dlg->Create(kDialog));
        dlg->show();
        c.close(*dlg);
        ASSERT_FALSE(deleted) << c.how;  // not while its own event runs
        ASSERT_TRUE(dlg) << c.how;
        EXPECT_FALSE(dlg->isVisible()) << c.how;
        EXPECT_FALSE(dlg->HasWindow()) << c.how;
        // The controls went with the window, although the dialog object itself is still alive.
        EXPECT_EQ(dlg->GetDlgItem(IDOK), nullptr) << c.how;
        EXPECT_EQ(dlg->m_nPostNcDestroy, 1) << c.how;
        FlushDeletes();
        EXPECT_TRUE(deleted) << c.how;
        EXPECT_FALSE(dlg) << c.how;
    }
}

TEST_F(DialogTest, DoModalReturnsTheEndCodeAndLeavesTheMembersRead)
{
    SampleDlg dlg;
    // DoModal blocks until the dialog ends, so the actions are queued beforehand and run once its
    // event loop is going, when the controls exist.
    QMetaObject::invokeMethod(&dlg, [&dlg] {
        Item<QLineEdit>(dlg, 1020)->setText(QStringLiteral("modal"));
        Click(dlg, IDOK);
    }, Qt::QueuedConnection);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The text was read before the window and its edit control were destroyed.
    EXPECT_EQ(dlg.m_strEdit, QStringLiteral("modal"));
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_EQ(dlg.m_nPostNcDestroy, 1);

    // The window can be built again; cancelling leaves the members alone.
    QMetaObject::invokeMethod(&dlg, [&dlg] {
        Item<QLineEdit>(dlg, 1020)->setText(QStringLiteral("dropped"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }, Qt::QueuedConnection);
    // Cancelling skips the read, so the member still holds "modal" from the first run and not
    // "dropped".
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strEdit, QStringLiteral("modal"));
}

TEST_F(DialogTest, AMissingTemplateBuildsNoWindow)
{
    CDialog dlg(4711);
    EXPECT_FALSE(dlg.Create(4711));
    // -1 sets a dialog that could not be built apart from the two end codes, IDOK and IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_FALSE(dlg.UpdateData(true));

    SampleDlg twice;
    ASSERT_TRUE(twice.Create(kDialog));
    // A second Create is refused while the first window exists.
    EXPECT_FALSE(twice.Create(kDialog));
}
