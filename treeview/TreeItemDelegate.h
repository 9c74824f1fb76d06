#pragma once
// The tree's editors, one for each type of value: several lines for a
// string, integers and reals checked as they are typed, a 是/否 choice for a
// boolean, a date and time in UTC, and data as hex (or base64 on request)
// with its size. What an editor commits goes to the model, which turns it
// into the value's new element in the text.
#include <QStyledItemDelegate>
#include <QValidator>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

// Accepts the integers a list holds (signed 64-bit, unsigned up to 2^64-1)
// and what can still become one.
class CIntegerValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Accepts a real number, and what can still become one.
class CRealValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Data as hex digits or base64, with the count of bytes they make.
class CDataEditor : public QWidget {
    Q_OBJECT

public:
    explicit CDataEditor(QWidget *parent = nullptr);

    void SetBytes(const QByteArray &bytes);
    // The bytes typed; nothing while the text is no hex or base64.
    std::optional<QByteArray> Bytes() const;
    void SetBase64(bool on);
    bool IsBase64() const;
    QPlainTextEdit *Text() const { return m_pText; }
    QLabel *Size() const { return m_pSize; }

signals:
    // The keyboard went to a widget outside the editor: the user is done.
    void editingFinished();

private:
    void showSize();

    QPlainTextEdit *m_pText = nullptr;
    QCheckBox *m_pBase64 = nullptr;
    QLabel *m_pSize = nullptr;
    bool m_bBase64 = false;
};

class CTreeItemDelegate : public QStyledItemDelegate {
public:
    // refuse tells the user why typed text was not taken.
    CTreeItemDelegate(std::function<void(unsigned id, const QString &argument)> refuse, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    std::function<void(unsigned id, const QString &argument)> m_refuse;
};
