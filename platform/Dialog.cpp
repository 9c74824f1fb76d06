#include "Dialog.h"

#include "FrameworkIds.h"
#include "ResourceManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace DialogStyle;

namespace {

// The dialog base units of a font: the average width of the Latin letters
// (rounded, as the system rounds it) and the line height.
QSize baseUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

int scale(int units, int base, int divisor)
{
    return int(std::lround(double(units) * base / divisor));
}

QRect toPixels(const QRect &units, const QSize &base)
{
    return QRect(scale(units.x(), base.width(), 4), scale(units.y(), base.height(), 8),
                 scale(units.width(), base.width(), 4), scale(units.height(), base.height(), 8));
}

QFont templateFont(const CDialogTemplate &tmpl)
{
    QFont font(tmpl.fontFace);
    font.setPointSize(tmpl.fontSize > 0 ? tmpl.fontSize : 8);
    return font;
}

// Whether a template gives a dialog the user can see and reach: a size of
// its own that fits on the screen, and every control inside it. A
// translation file can say anything; the program's own templates pass.
bool isUsable(const CDialogTemplate &tmpl)
{
    // Template coordinates are 16-bit on the original platform; anything
    // beyond is nonsense, and would overflow the conversion to pixels.
    constexpr int kMaxUnits = 0x7FFF;
    const QRect &frame = tmpl.position;
    if (frame.width() <= 0 || frame.height() <= 0 || frame.width() > kMaxUnits || frame.height() > kMaxUnits)
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(kMaxUnits, kMaxUnits);
    const QSize pixels = toPixels(QRect(QPoint(), frame.size()), baseUnits(templateFont(tmpl))).size();
    if (pixels.width() > room.width() || pixels.height() > room.height())
        return false;
    for (const CDialogControl &ctl : tmpl.controls) {
        const QRect &r = ctl.position;
        if (r.x() < 0 || r.y() < 0 || r.width() < 0 || r.height() < 0)
            return false;
        // A combo box's height is that of its open list, which may reach
        // beyond the dialog; only the closed box has to be inside.
        const bool combo = ctl.className.compare(QLatin1String("COMBOBOX"), Qt::CaseInsensitive) == 0;
        const int bottom = combo ? r.y() : r.y() + r.height();
        if (r.x() + r.width() > frame.width() || bottom > frame.height() || (combo && r.y() >= frame.height()))
            return false;
    }
    return true;
}

// The template of dialog id: the translation's when it is usable,
// otherwise the program's own.
const CDialogTemplate *findTemplate(unsigned id)
{
    const CDialogTemplate *tmpl = LoadResDialog(id);
    if (!tmpl || isUsable(*tmpl))
        return tmpl;
    return BuiltinResources().FindDialog(id);
}

} // namespace

void CComboBox::ResetContent()
{
    if (m_pBox)
        m_pBox->clear();
}

int CComboBox::AddString(const QString &text)
{
    return InsertString(GetCount(), text);
}

int CComboBox::InsertString(int index, const QString &text)
{
    if (!m_pBox)
        return -1;
    // Changing the list leaves what the user typed in the edit part alone.
    const QString typed = m_pBox->currentText();
    m_pBox->insertItem(index, text);
    if (m_pBox->isEditable())
        m_pBox->setEditText(typed);
    return index;
}

void CComboBox::DeleteString(int index)
{
    if (!m_pBox)
        return;
    const QString typed = m_pBox->currentText();
    m_pBox->removeItem(index);
    if (m_pBox->isEditable())
        m_pBox->setEditText(typed);
}

int CComboBox::GetCount() const
{
    return m_pBox ? m_pBox->count() : 0;
}

QString CComboBox::GetLBText(int index) const
{
    return m_pBox ? m_pBox->itemText(index) : QString();
}

QString CComboBox::GetWindowText() const
{
    return m_pBox ? m_pBox->currentText() : QString();
}

void CComboBox::SetWindowText(const QString &text)
{
    if (m_pBox && m_pBox->isEditable())
        m_pBox->setEditText(text);
}

CDialog::CDialog(unsigned templateId, QWidget *parent) : QDialog(parent), m_nTemplateId(templateId)
{
    OnCommand(IDOK, [this] { OnOK(); });
    OnCommand(IDCANCEL, [this] { OnCancel(); });
}

CDialog::~CDialog() = default;

bool CDialog::Create(unsigned templateId, QWidget *parent)
{
    if (m_bHasWindow)
        return false;
    const CDialogTemplate *tmpl = findTemplate(templateId);
    if (!tmpl)
        return false;
    m_nTemplateId = templateId;
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags());
    m_bModal = false;
    if (!BuildFromTemplate(*tmpl))
        return false;
    if (tmpl->style & WS_VISIBLE)
        show();
    return true;
}

int CDialog::DoModal()
{
    const CDialogTemplate *tmpl = m_bHasWindow ? nullptr : findTemplate(m_nTemplateId);
    if (!tmpl)
        return -1;
    m_bModal = true;
    if (!BuildFromTemplate(*tmpl))
        return -1;
    const int result = exec();
    DestroyWindow();
    return result;
}

bool CDialog::BuildFromTemplate(const CDialogTemplate &tmpl)
{
    const QFont font = templateFont(tmpl);
    setFont(font);
    const QSize base = baseUnits(font);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (tmpl.style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (tmpl.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(tmpl.caption);
    // The template's size is the client area; a modal frame does not resize.
    const QRect client = toPixels(tmpl.position, base);
    setFixedSize(client.size());

    // Radio buttons are exclusive within their group: from a control that
    // starts a group up to the next one.
    QButtonGroup *group = nullptr;
    for (const CDialogControl &ctl : tmpl.controls) {
        QWidget *widget = CreateControl(ctl, base);
        if (ctl.style & WS_GROUP)
            group = nullptr;
        if (auto *radio = qobject_cast<QRadioButton *>(widget)) {
            if (!group) {
                group = new QButtonGroup(widget);
                group->setExclusive(true);
            }
            group->addButton(radio);
        }
        m_controls.push_back({ctl.id, ctl.style, widget});
    }
    m_bHasWindow = true;
    if (!OnInitDialog()) {
        DestroyWindow();
        return false;
    }
    return true;
}

QWidget *CDialog::CreateControl(const CDialogControl &ctl, const QSize &base)
{
    const QString cls = ctl.className.toUpper();
    const unsigned style = ctl.style;
    QWidget *widget = nullptr;
    bool clickable = false;
    if (cls == QLatin1String("BUTTON")) {
        // Plain check boxes and radio buttons toggle like the automatic
        // ones: the program's dialogs use only those.
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            widget = new QCheckBox(ctl.caption, this);
            clickable = true;
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            widget = new QRadioButton(ctl.caption, this);
            clickable = true;
            break;
        case BS_GROUPBOX: {
            // A frame drawn behind the controls it surrounds; clicks go
            // through it to them.
            auto *box = new QGroupBox(ctl.caption, this);
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            widget = box;
            break;
        }
        default: {
            auto *button = new QPushButton(ctl.caption, this);
            button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            widget = button;
            clickable = true;
            break;
        }
        }
    } else if (cls == QLatin1String("EDIT")) {
        auto *edit = new QLineEdit(this);
        edit->setText(ctl.caption);
        widget = edit;
    } else if (cls == QLatin1String("COMBOBOX")) {
        auto *box = new QComboBox(this);
        const unsigned type = style & CBS_TYPEMASK;
        box->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
        // The list is the program's to fill; Enter does not add to it, and
        // what the user types stays as typed, with no completion from it.
        box->setInsertPolicy(QComboBox::NoInsert);
        if (box->isEditable())
            box->setCompleter(nullptr);
        widget = box;
    } else {
        auto *label = new QLabel(ctl.caption, this);
        const unsigned align = style & SS_TYPEMASK;
        label->setAlignment(Qt::AlignTop | (align == SS_CENTER  ? Qt::AlignHCenter
                                            : align == SS_RIGHT ? Qt::AlignRight
                                                                : Qt::AlignLeft));
        widget = label;
    }

    QRect rect = toPixels(ctl.position, base);
    // A combo box's height in the template is that of its open list; the
    // closed box is as high as its edit field.
    if (auto *box = qobject_cast<QComboBox *>(widget))
        rect.setHeight(box->sizeHint().height());
    widget->setGeometry(rect);
    if (!(style & WS_TABSTOP) && widget->focusPolicy() != Qt::NoFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
    widget->setEnabled(!(style & WS_DISABLED));
    widget->setVisible(style & WS_VISIBLE);
    if (qobject_cast<QGroupBox *>(widget))
        widget->lower();

    if (clickable) {
        const unsigned id = ctl.id;
        connect(static_cast<QAbstractButton *>(widget), &QAbstractButton::clicked, this,
                [this, id] { OnCmdMsg(id, nullptr); });
    }
    return widget;
}

QWidget *CDialog::GetDlgItem(unsigned id) const
{
    for (const Control &c : m_controls)
        if (c.id == id)
            return c.widget;
    return nullptr;
}

std::vector<QAbstractButton *> CDialog::RadioGroup(unsigned firstId) const
{
    std::vector<QAbstractButton *> buttons;
    auto it = std::find_if(m_controls.begin(), m_controls.end(), [firstId](const Control &c) { return c.id == firstId; });
    for (; it != m_controls.end(); ++it) {
        if (!buttons.empty() && (it->style & WS_GROUP))
            break;
        if (auto *radio = qobject_cast<QRadioButton *>(it->widget))
            buttons.push_back(radio);
    }
    return buttons;
}

void CDialog::DestroyWindow()
{
    if (!m_bHasWindow)
        return;
    m_bHasWindow = false;
    if (m_bModal && isVisible())
        QDialog::done(IDCANCEL);
    hide();
    // The control being clicked may be the one that asked for this: the
    // controls go once their events are over.
    for (const Control &c : m_controls)
        c.widget->deleteLater();
    m_controls.clear();
    PostNcDestroy();
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    if (!m_bHasWindow)
        return false;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange &)
{
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::PostNcDestroy()
{
}

void CDialog::EndDialog(int result)
{
    if (m_bModal)
        QDialog::done(result);
    else
        hide();
}

void CDialog::accept()
{
    OnCmdMsg(IDOK, nullptr);
}

void CDialog::reject()
{
    OnCmdMsg(IDCANCEL, nullptr);
}

void DDX_Control(CDataExchange &dx, unsigned id, CComboBox &box)
{
    if (!box.IsBound())
        box.Attach(qobject_cast<QComboBox *>(dx.m_pDlgWnd->GetDlgItem(id)));
}

void DDX_Text(CDataExchange &dx, unsigned id, QString &value)
{
    QWidget *widget = dx.m_pDlgWnd->GetDlgItem(id);
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (dx.m_bSaveAndValidate)
            value = edit->text();
        else
            edit->setText(value);
    } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
        if (dx.m_bSaveAndValidate)
            value = box->currentText();
        else if (box->isEditable())
            box->setEditText(value);
        else
            box->setCurrentIndex(box->findText(value));
    } else if (widget && !dx.m_bSaveAndValidate) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(value);
    }
}

void DDX_Check(CDataExchange &dx, unsigned id, bool &value)
{
    auto *button = qobject_cast<QAbstractButton *>(dx.m_pDlgWnd->GetDlgItem(id));
    if (!button)
        return;
    if (dx.m_bSaveAndValidate)
        value = button->isChecked();
    else
        button->setChecked(value);
}

void DDX_Radio(CDataExchange &dx, unsigned id, int &value)
{
    const std::vector<QAbstractButton *> group = dx.m_pDlgWnd->RadioGroup(id);
    if (group.empty())
        return;
    if (dx.m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked())
                value = int(i);
        return;
    }
    // An exclusive group cannot be cleared button by button.
    QButtonGroup *exclusive = group.front()->group();
    if (exclusive)
        exclusive->setExclusive(false);
    for (size_t i = 0; i < group.size(); ++i)
        group[i]->setChecked(int(i) == value);
    if (exclusive)
        exclusive->setExclusive(true);
}
