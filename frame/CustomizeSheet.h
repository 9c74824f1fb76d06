#pragma once
// The customise dialog of the command bars, with four pages: toolbars
// (show, hide, make, rename, delete, reset), commands (dragged from here
// onto the bars, see CustomizeMode.h), keyboard (shortcut keys) and
// options. Changes take effect at once; the frame saves them with the
// command bars at close. Every text comes from the resources.
#include "CommandBars.h"

#include <QDialog>
#include <memory>
#include <vector>

class CCustomizeMode;
class CFrameWnd;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

class CCustomizeSheet : public QDialog {
public:
    CCustomizeSheet(CFrameWnd *frame, CCommandBars *bars);
    ~CCustomizeSheet() override;

    struct Item {
        CCommandBars::Control control;
        QString text;
    };
    struct Category {
        QString name;
        std::vector<Item> items;
    };
    // The commands page's categories: each popup of the menu, all
    // commands, the menus themselves, and a new menu.
    const std::vector<Category> &CommandCategories() const { return m_commandCategories; }
    CCustomizeMode *Mode() const { return m_pMode.get(); }

private:
    QWidget *createToolBarsPage();
    QWidget *createCommandsPage();
    QWidget *createKeyboardPage();
    QWidget *createOptionsPage();
    void showToolBars();
    unsigned selectedToolBar() const;
    // Asks the resource's question about the bar; true for yes.
    bool confirm(unsigned promptId, unsigned barId) const;
    void toolBarChecked(QListWidgetItem *item);
    void toolBarRenamed(QListWidgetItem *item);
    void newToolBar();
    void showCategory(int index);
    void showKeyCommands(int index);
    void showKeys();
    void showKeyOwner();
    void assignKey();
    void removeKey();
    void optionsChanged();
    unsigned selectedKeyCommand() const;
    QString commandText(unsigned id) const;

    CFrameWnd *m_pFrame;
    CCommandBars *m_pBars;
    std::unique_ptr<CCustomizeMode> m_pMode;
    std::vector<Category> m_commandCategories;
    std::vector<Category> m_keyCategories;
    bool m_bFilling = false;

    QTabWidget *m_pTabs = nullptr;
    QListWidget *m_pToolBars = nullptr;
    QListWidget *m_pCategories = nullptr;
    QListWidget *m_pCommands = nullptr;
    QLabel *m_pCommandDescription = nullptr;
    QComboBox *m_pKeyCategories = nullptr;
    QListWidget *m_pKeyCommands = nullptr;
    QListWidget *m_pCurrentKeys = nullptr;
    QKeySequenceEdit *m_pNewKey = nullptr;
    QLabel *m_pKeyOwner = nullptr;
    QLabel *m_pKeyDescription = nullptr;
    QCheckBox *m_pLargeIcons = nullptr;
    QCheckBox *m_pScreenTips = nullptr;
    QCheckBox *m_pKeysInTips = nullptr;
};
