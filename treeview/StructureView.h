#pragma once
// The container's second page: the list as a tree of keys, types and
// values beside the text. The editor's text stays the one truth: the tree is
// the runtime's reading of it, built again whenever the text has changed
// since the last build, and every edit in the tree is one replacement of a
// range of that text, one undo step of the editor.
#include "View.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class CScintillaWnd;
class CPlistTreeModel;
class QLabel;
class QLineEdit;
class QModelIndex;
class CKeyValueFilter;
class QStackedWidget;
class QTreeView;

class CStructureView : public CView {
    DECLARE_DYNCREATE(CStructureView)

public:
    CStructureView();
    ~CStructureView() override;

    // Set by the container: the editor whose text the tree shows, and how
    // to bring the text's page to the front.
    void SetEditor(std::function<CScintillaWnd *()> editor, std::function<void()> showText);

    // Builds the tree again when the text changed since the last build,
    // keeping expanded rows and the selection where their paths remain.
    void Refresh();
    // Selects the row of the element that holds byte offset of the text.
    void SelectAtOffset(long offset);
    // Puts the editor's caret on the selected row's element.
    void ShowInText();

    QTreeView *Tree() const { return m_pTree; }
    QLineEdit *Filter() const { return m_pFilter; }
    QLabel *ErrorLabel() const { return m_pError; }
    CPlistTreeModel *Model() const { return m_pModel.get(); }
    bool IsShowingError() const;

    void OnActivateView(bool activate, CView *activateView, CView *deactiveView) override;
    void OnInitialUpdate() override;

protected:
    int OnCreate(CCreateContext *context) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool replaceText(int32_t start, int32_t end, const std::string &text);
    void refuse(unsigned id, const QString &argument);
    void applyFilter(const QString &text);
    void goToError();
    QModelIndex viewIndex(const QModelIndex &source) const;
    QModelIndex sourceIndex(const QModelIndex &view) const;
    void registerCommands();

    std::function<CScintillaWnd *()> m_editor;
    std::function<void()> m_showText;
    std::unique_ptr<CPlistTreeModel> m_pModel;
    std::unique_ptr<CKeyValueFilter> m_pProxy;
    QWidget *m_pPage = nullptr;
    QLineEdit *m_pFilter = nullptr;
    QStackedWidget *m_pStack = nullptr;
    QTreeView *m_pTree = nullptr;
    QLabel *m_pError = nullptr;
    long m_errorOffset = -1;
    size_t m_builtHash = 0;
    size_t m_builtLength = 0;
    bool m_built = false;
    QStringList m_pathOnActivate;  // the selection when the page came to the front
    QSet<QString> m_expanded;      // paths of expanded rows, joined by kPathSeparator
};
