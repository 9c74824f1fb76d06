#pragma once
// The customise dialog of the command bars: a commands page that puts
// commands, the menu bar's menus and new menus on the toolbar, and a
// keyboard page that gives commands their shortcut keys. Changes take
// effect at once; the frame saves them with the command bars at close.
#include "CommandBars.h"

#include <QDialog>
#include <vector>

class CFrameWnd;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

class CCustomizeSheet : public QDialog {
public:
    CCustomizeSheet(CFrameWnd *frame, CCommandBars *bars, unsigned toolBarId);

    struct Item {
        CCommandBars::Button button;
        QString text;
    };
    struct Category {
        QString name;
        std::vector<Item> items;
    };
    // The commands page's categories: each popup of the menu, all
    // commands, the menus themselves, and a new menu.
    const std::vector<Category> &CommandCategories() const { return m_commandCategories; }

private:
    QWidget *createCommandsPage();
    QWidget *createKeyboardPage();
    void showCategory(int index);
    void showToolBar();
    void addToToolBar();
    void removeFromToolBar();
    void showKeyCommands(int index);
    void showKeys();
    void showKeyOwner();
    void assignKey();
    void removeKey();
    unsigned selectedKeyCommand() const;
    QString commandText(unsigned id) const;

    CFrameWnd *m_pFrame;
    CCommandBars *m_pBars;
    unsigned m_nToolBarId;
    std::vector<Category> m_commandCategories;
    std::vector<Category> m_keyCategories;

    QTabWidget *m_pTabs = nullptr;
    QListWidget *m_pCategories = nullptr;
    QListWidget *m_pCommands = nullptr;
    QListWidget *m_pToolBarButtons = nullptr;
    QComboBox *m_pKeyCategories = nullptr;
    QListWidget *m_pKeyCommands = nullptr;
    QListWidget *m_pCurrentKeys = nullptr;
    QKeySequenceEdit *m_pNewKey = nullptr;
    QLabel *m_pKeyOwner = nullptr;
};
