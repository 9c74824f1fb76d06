#pragma once
// The framework's dialog: a window built at run time from a dialog template
// found by number, so a translation file can change its texts and layout.
// Positions in the template are dialog units, turned into pixels with the
// metrics of the template's font. A translation's template that would give
// a dialog the user cannot see or reach (no size, larger than the screen,
// controls outside it) is passed over for the program's own. Controls keep
// their ids; a click on a button is a command with that id, handled
// through the command map.
#include "CmdTarget.h"

#include <QDialog>
#include <QString>
#include <vector>

class CDataExchange;
class QAbstractButton;
class QComboBox;
struct CDialogControl;
struct CDialogTemplate;

// Window and control style bits, with the values the templates use. The
// editor window takes the first two as well.
#ifndef WS_CHILD
#define WS_CHILD 0x40000000UL
#endif
#ifndef WS_VISIBLE
#define WS_VISIBLE 0x10000000UL
#endif
namespace DialogStyle {
constexpr unsigned WS_POPUP = 0x80000000;
constexpr unsigned WS_DISABLED = 0x08000000;
constexpr unsigned WS_CAPTION = 0x00C00000;
constexpr unsigned WS_VSCROLL = 0x00200000;
constexpr unsigned WS_SYSMENU = 0x00080000;
constexpr unsigned WS_GROUP = 0x00020000;
constexpr unsigned WS_TABSTOP = 0x00010000;
constexpr unsigned DS_MODALFRAME = 0x80;
constexpr unsigned DS_SETFONT = 0x40;

constexpr unsigned BS_TYPEMASK = 0xF;
constexpr unsigned BS_PUSHBUTTON = 0x0;
constexpr unsigned BS_DEFPUSHBUTTON = 0x1;
constexpr unsigned BS_CHECKBOX = 0x2;
constexpr unsigned BS_AUTOCHECKBOX = 0x3;
constexpr unsigned BS_RADIOBUTTON = 0x4;
constexpr unsigned BS_GROUPBOX = 0x7;
constexpr unsigned BS_AUTORADIOBUTTON = 0x9;

constexpr unsigned CBS_TYPEMASK = 0x3;
constexpr unsigned CBS_SIMPLE = 0x1;
constexpr unsigned CBS_DROPDOWN = 0x2;
constexpr unsigned CBS_DROPDOWNLIST = 0x3;
constexpr unsigned CBS_AUTOHSCROLL = 0x40;

constexpr unsigned SS_TYPEMASK = 0x3;
constexpr unsigned SS_CENTER = 0x1;
constexpr unsigned SS_RIGHT = 0x2;
}

// A combo box control bound to a dialog member by data exchange.
class CComboBox {
public:
    bool IsBound() const { return m_pBox != nullptr; }
    QComboBox *Box() const { return m_pBox; }
    void Attach(QComboBox *box) { m_pBox = box; }

    void ResetContent();
    int AddString(const QString &text);
    // index 0 puts the text at the top of the list.
    int InsertString(int index, const QString &text);
    void DeleteString(int index);
    int GetCount() const;
    QString GetLBText(int index) const;
    QString GetWindowText() const;
    void SetWindowText(const QString &text);

private:
    QComboBox *m_pBox = nullptr;
};

class CDialog : public QDialog, public CCmdTarget {
public:
    // parent: the window the dialog belongs to (it stays above it).
    explicit CDialog(unsigned templateId = 0, QWidget *parent = nullptr);
    ~CDialog() override;

    // Builds the window of template templateId as a modeless dialog, shown
    // only when its template says WS_VISIBLE. False when there is no such
    // template or the window exists already.
    bool Create(unsigned templateId, QWidget *parent = nullptr);
    // Builds the window, runs it modally and destroys it again; returns the
    // code EndDialog was given, or -1 when the window could not be built.
    int DoModal();
    // Takes the window down; PostNcDestroy follows.
    void DestroyWindow();
    bool HasWindow() const { return m_bHasWindow; }

    // The control with this id; null when the window has none.
    QWidget *GetDlgItem(unsigned id) const;
    // The buttons of the radio group that starts at the button firstId, in
    // tab order: up to the next control that starts a group.
    std::vector<QAbstractButton *> RadioGroup(unsigned firstId) const;

    // saveAndValidate: controls into members; otherwise members into
    // controls.
    bool UpdateData(bool saveAndValidate = true);

protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange &dx);
    virtual void OnOK();
    virtual void OnCancel();
    // Runs after the window is gone; a dialog allocated with new deletes
    // itself here.
    virtual void PostNcDestroy();
    // Ends a modal run with this result; hides a modeless dialog.
    void EndDialog(int result);

    // Enter without a default button, Esc and the close box arrive here.
    void accept() override;
    void reject() override;

private:
    struct Control {
        unsigned id;
        unsigned style;
        QWidget *widget;
    };

    bool BuildFromTemplate(const CDialogTemplate &tmpl);
    QWidget *CreateControl(const CDialogControl &ctl, const QSize &baseUnits);

    unsigned m_nTemplateId;
    bool m_bHasWindow = false;
    bool m_bModal = false;
    std::vector<Control> m_controls;  // in tab order
};

// The direction and owner of one data exchange.
class CDataExchange {
public:
    CDataExchange(CDialog *dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog *m_pDlgWnd;
    bool m_bSaveAndValidate;
};

// Data exchange between one control and one member, in dx's direction.
// A control the window does not have is left out.
void DDX_Control(CDataExchange &dx, unsigned id, CComboBox &box);
// The text of an edit control or of a combo box's edit part.
void DDX_Text(CDataExchange &dx, unsigned id, QString &value);
void DDX_Check(CDataExchange &dx, unsigned id, bool &value);
// The index of the checked button in the radio group starting at id, -1
// when none is checked.
void DDX_Radio(CDataExchange &dx, unsigned id, int &value);
