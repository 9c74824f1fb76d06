#include "TreeItemDelegate.h"

#include "ElementText.h"
#include "KestruneRef.h"
#include "PlistTreeModel.h"
#include "TreeEdits.h"
#include "ResourceManager.h"
#include "resource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// A string editor shows this many rows of the tree at once.
constexpr int kStringRows = 5;
// The data editor's rows.
constexpr int kDataRows = 4;
// What a date editor showed when it opened.
const char kShownProperty[] = "quorvelShown";

int TypeOf(const QModelIndex &index)
{
    return index.data(CPlistTreeModel::TypeRole).toInt();
}

bool IsValueColumn(const QModelIndex &index)
{
    return index.column() == CPlistTreeModel::ValueColumn;
}

}  // namespace

QValidator::State CIntegerValidator::validate(QString &input, int &) const
{
    const QString t = input.trimmed();
    // Nothing or a lone sign may still become a number. Invalid would make the line edit reject
    // the keystroke, so the field could not even be cleared.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return Intermediate;
    if (IntegerElement(t))
        return Acceptable;
    // Digits beyond the range, or anything but digits, cannot become one.
    return Invalid;
}

QValidator::State CRealValidator::validate(QString &input, int &) const
{
    const QString t = input.trimmed();
    // This comes first because a finished number such as 1.5 also matches the pattern below and
    // would count as half typed.
    if (RealElement(t))
        return Acceptable;
    // Every prefix of a number written in C notation, or of inf.
    static const QRegularExpression partial(
        QStringLiteral("^[+-]?((\\d*\\.?\\d*([eE][+-]?\\d*)?)|i|in|inf|infi|infin|infini|infinit|infinity)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Each part after the sign may be missing, so the empty text, "-" and "1e+" all match and
    // typing can go on.
    return partial.match(t).hasMatch() ? Intermediate : Invalid;
}

CDataEditor::CDataEditor(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_pText = new QPlainTextEdit(this);
    m_pText->setTabChangesFocus(true);
    layout->addWidget(m_pText, 1);
    auto *row = new QHBoxLayout;
    m_pBase64 = new QCheckBox(LoadResString(IDS_TREE_BASE64), this);
    m_pSize = new QLabel(this);
    row->addWidget(m_pBase64);
    row->addStretch(1);
    row->addWidget(m_pSize);
    layout->addLayout(row);
    // The view gives the focus to the widget it made; the proxy passes it on to the text, so
    // typing can start at once.
    setFocusProxy(m_pText);
    connect(m_pText, &QPlainTextEdit::textChanged, this, [this] { showSize(); });
    connect(m_pBase64, &QCheckBox::toggled, this, [this](bool on) { SetBase64(on); });
    // The view sees the focus leave only the widget it made, not the text
    // and check box inside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Going from the text to the check box stays inside and emits nothing. A null now, as when
        // the application loses the focus, counts as outside and ends the editing.
        const auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) && !inside(now))
            emit editingFinished();
    });
}

void CDataEditor::SetBytes(const QByteArray &bytes)
{
    // The bytes 0A FF are shown as "0a ff" in hex. Setting the text also fires textChanged, so the
    // size label follows.
    m_pText->setPlainText(m_bBase64 ? QString::fromLatin1(bytes.toBase64())
                                    : QString::fromLatin1(bytes.toHex(' ')));
}

std::optional<QByteArray> CDataEditor::Bytes() const
{
    QByteArray typed = m_pText->toPlainText().toLatin1();
    // White space may stand anywhere, so "0a ff" and "0aff" are the same bytes, and the blanks
    // that SetBytes puts in do no harm.
    typed.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
    if (m_bBase64) {
        // Without this option the decoder would skip characters it does not know and return other
        // bytes than the user meant.
        auto decoded = QByteArray::fromBase64Encoding(typed, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    // fromHex skips what is not a hex digit, so the pattern has to refuse it beforehand. Digits
    // must come in pairs: "abc" fails, while an empty text is valid and gives no bytes.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(QString::fromLatin1(typed)).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(typed);
}

void CDataEditor::SetBase64(bool on)
{
    if (on == m_bBase64)
        return;
    // The bytes stay what they are; only how they are written changes.
    const std::optional<QByteArray> bytes = Bytes();
    // Bytes reads the text by this flag and SetBytes writes by it, so the flag must change between
    // the two calls.
    m_bBase64 = on;
    {
        // The call may come from code as well as from the check box; the blocker keeps setChecked
        // from calling back in here.
        const QSignalBlocker block(m_pBase64);
        m_pBase64->setChecked(on);
    }
    // Text that was not valid in the old notation is left as typed and read in the new one from
    // now on. As textChanged does not fire then, showSize is called below.
    if (bytes)
        SetBytes(*bytes);
    showSize();
}

bool CDataEditor::IsBase64() const
{
    return m_bBase64;
}

void CDataEditor::showSize()
{
    const std::optional<QByteArray> bytes = Bytes();
    m_pSize->setText(bytes ? LoadResString(IDS_TREE_BYTES).arg(bytes->size())
                           : LoadResString(IDS_TREE_NOT_DATA));
}

CTreeItemDelegate::CTreeItemDelegate(std::function<void(unsigned, const QString &)> refuse, QObject *parent)
    : QStyledItemDelegate(parent), m_refuse(std::move(refuse))
{
}

QWidget *CTreeItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (!IsValueColumn(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (TypeOf(index)) {
    case KS_TYPE_STRING: {
        auto *edit = new QPlainTextEdit(parent);
        edit->setTabChangesFocus(true);
        return edit;
    }
    case KS_TYPE_INTEGER: {
        auto *edit = new QLineEdit(parent);
        edit->setValidator(new CIntegerValidator(edit));
        return edit;
    }
    case KS_TYPE_REAL: {
        auto *edit = new QLineEdit(parent);
        edit->setValidator(new CRealValidator(edit));
        return edit;
    }
    case KS_TYPE_BOOLEAN: {
        auto *box = new QComboBox(parent);
        box->addItem(LoadResString(IDS_TREE_YES), true);
        box->addItem(LoadResString(IDS_TREE_NO), false);
        return box;
    }
    case KS_TYPE_DATE: {
        auto *edit = new QDateTimeEdit(parent);
        // A list's dates are UTC, written to the second.
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        // The earliest the editor can show; an earlier date is left as it is
        // unless the user picks another one.
        edit->setMinimumDate(QDate(100, 1, 1));
        edit->setCalendarPopup(true);
        return edit;
    }
    case KS_TYPE_DATA: {
        auto *data = new CDataEditor(parent);
        auto *self = const_cast<CTreeItemDelegate *>(this);
        connect(data, &CDataEditor::editingFinished, self, [self, data, at = QPersistentModelIndex(index)] {
            // Only while the view still holds it: an editor closed otherwise
            // (Esc, Ctrl+Enter) loses the keyboard as it goes.
            const auto *view = qobject_cast<QAbstractItemView *>(self->parent());
            if (view && view->indexWidget(at) != data)
                return;
            emit self->commitData(data);
            emit self->closeEditor(data);
        });
        return data;
    }
    default:
        return nullptr;
    }
}

void CTreeItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
        text->setPlainText(value.toString());
    else if (auto *box = qobject_cast<QComboBox *>(editor))
        box->setCurrentIndex(value.toBool() ? 0 : 1);
    else if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
        date->setDateTime(value.toDateTime().toUTC());
        // Read back from the editor after it was set, so this is the date as fitted to the
        // editor's range. A date in the year 50 is shown and stored here as one in the year 100,
        // and setModelData sees no change.
        date->setProperty(kShownProperty, date->dateTime());
    }
    else if (auto *data = qobject_cast<CDataEditor *>(editor))
        data->SetBytes(value.toByteArray());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void CTreeItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor)) {
        model->setData(index, text->toPlainText(), Qt::EditRole);
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, box->currentData().toBool(), Qt::EditRole);
    } else if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
        // A date the editor cannot show was shown as its nearest; only a
        // date the user chose replaces it.
        if (date->dateTime() != date->property(kShownProperty).toDateTime())
            model->setData(index, date->dateTime().toUTC(), Qt::EditRole);
    } else if (auto *data = qobject_cast<CDataEditor *>(editor)) {
        const std::optional<QByteArray> bytes = data->Bytes();
        if (!bytes) {
            // The message follows the notation in use and quotes the start of the text; the model
            // keeps its old value.
            m_refuse(data->IsBase64() ? IDS_TREE_BAD_BASE64 : IDS_TREE_BAD_HEX, Abbreviated(data->Text()->toPlainText()));
            return;
        }
        model->setData(index, *bytes, Qt::EditRole);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // A number still being typed goes to the model, which refuses it
        // with its message.
        model->setData(index, line->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void CTreeItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QRect r = option.rect;
    // Editors in other columns get type 0 and so keep the size of their cell.
    const int type = IsValueColumn(index) ? TypeOf(index) : 0;
    if (type == KS_TYPE_STRING || type == KS_TYPE_DATA) {
        // Room for several lines, within what the view shows.
        const int rows = type == KS_TYPE_STRING ? kStringRows : kDataRows + 1;
        // With a row 20 pixels high both kinds get 100: five rows for a string, four and one for
        // the check box line for data. The editor's own minimum wins when it is larger.
        r.setHeight(std::max(r.height() * rows, editor->minimumSizeHint().height()));
        // In a view 300 pixels high, an editor of 100 is moved up to end at pixel 299. One of 400
        // ends at 399, so its top stands at 0 and its beginning stays in sight.
        if (const QWidget *view = editor->parentWidget(); view && r.bottom() > view->height())
            r.moveBottom(std::max(view->height(), r.height()) - 1);
    }
    editor->setGeometry(r);
}

bool CTreeItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A string's editor takes Enter as a new line of the string; Ctrl+Enter
    // commits it, as it commits the data editor, whose text passes that key
    // on to the editor's own handling.
    auto *text = qobject_cast<QPlainTextEdit *>(object);
    if (text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            emit commitData(text);
            emit closeEditor(text, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
