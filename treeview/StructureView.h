#pragma once
// The container's second page: the list as a tree of keys, types and
// values beside the text. The editor's text stays the one truth: the tree is
// the runtime's reading of it, built again whenever the text has changed
// since the last build, and every edit in the tree is one replacement of a
// range of that text, one undo step of the editor. After an edit in the
// tree the text is read on a worker while the tree shown stays, taking no
// edit, until the new reading is swapped in.
#include "ComparisonReader.h"
#include "SlicedTextCopy.h"
#include "TreeEdits.h"
#include "View.h"

#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CScintillaWnd;
class CDifferenceList;
class CPlistTreeModel;
class QSplitter;
class QTimer;
class QLabel;
class QLineEdit;
class QMenu;
class CKeyValueFilter;
class CTreeReader;
class CTreeFilter;
struct CFilterRows;
struct CTreeReading;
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
    // How the page is brought to the front, when a comparison asked for is in.
    void SetShowPage(std::function<void()> showPage) { m_showPage = std::move(showPage); }

    // Builds the tree again when the text changed since the last build,
    // keeping expanded rows and the selection where their paths remain;
    // returns with the tree in step with the text (a reading on its way is
    // waited for, else the text is read here) and the commands given before
    // that waited for it done.
    void Refresh();
    // Whether the tree shown is the reading of the editor's text as it is
    // now; after an edit it is not until the new reading is in.
    bool IsInStep();
    // Shows the reading that is on its way for the text as it is now, once
    // it is done; nothing when none is.
    void FinishReading();
    // Shows the filter's rows that are on their way, once they are in.
    void FinishFiltering();
    // Selects the row of the element that holds byte offset of the text.
    void SelectAtOffset(long offset);
    // Puts the editor's caret on the selected row's element.
    void ShowInText();
    // After a search of the text: the tree, if it is in front, selects the
    // element at the caret.
    void FollowCaret();
    // Makes change in the editor's text as one undo step, or tells the user
    // why it is refused (once the caller has returned); false when the text
    // did not change.
    bool Apply(const CTreeChange &change);
    // The tree's context menu, with the frame's actions of its commands.
    QMenu *CreateContextMenu(QWidget *parent);

    // The comparison with another file (StructureViewCompare.cpp): its
    // differences beside the tree and marked in it, following every change
    // of the text until it is closed.
    // With bringForward, the page comes to the front once the differences
    // are in (not before: a first reading of a large list is the worker's).
    void CompareWith(const QString &path, bool bringForward = false);
    void CloseComparison();
    bool IsComparing() const { return !m_comparePath.isEmpty(); }
    // The comparison shown, and whether it is of the text as it is now.
    const CComparison *Comparison() const { return m_comparison ? &*m_comparison : nullptr; }
    bool IsComparisonInStep();
    // Waits for the comparison of the text as it is now.
    void FinishComparing();
    std::optional<size_t> CurrentDifference() const { return m_currentDifference; }
    CDifferenceList *Differences() const { return m_pDifferences; }

    QTreeView *Tree() const { return m_pTree; }
    QLineEdit *Filter() const { return m_pFilter; }
    QLabel *ErrorLabel() const { return m_pError; }
    CPlistTreeModel *Model() const { return m_pModel.get(); }
    bool IsShowingError() const;
    // Whether commands given before the tree was in step wait for its reading.
    bool HasPendingCommands() const { return !m_pending.empty(); }
    // Whether a filter typed is still being worked out: the rows shown are
    // those of the filter before until it is in.
    bool IsFilterPending() const { return m_filterPending; }
    // A row of the model as the tree shows it (through the filter), and back.
    QModelIndex ViewIndex(const QModelIndex &source) const { return viewIndex(source); }
    QModelIndex SourceIndex(const QModelIndex &view) const { return sourceIndex(view); }

    void OnActivateView(bool activate, CView *activateView, CView *deactiveView) override;
    void OnInitialUpdate() override;
    // A command of the window's (save, find, close) given behind the
    // tree's commands waiting comes after them.
    bool OnCmdMsg(unsigned id, CCmdUI *pUpdate) override;

protected:
    int OnCreate(CCreateContext *context) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CScintillaWnd *editor();
    bool upToDate();
    // Reads the text now when the tree is not its reading (Refresh without
    // the commands waiting).
    void readNow();
    // After a change: the text is read on the worker while the tree shown
    // stays (not editable) until the new reading is in.
    void rebuildSoon();
    // One slice of the copy for the worker; the last hands it over.
    void onRead();
    // On coming to the front: the caret's element, read again first if the
    // text changed.
    void selectCaretRow();
    void show(CTreeReading reading);
    void showReading(CTreeReading reading);
    void refuse(unsigned id, const QStringList &arguments);
    void tellRefusals();
    // The selected row, and whether there is one.
    QModelIndex current() const;
    CTreePlace currentPlace() const;
    void editCurrent();
    void editRow();
    void copyCurrent();
    void pasteAfterCurrent();
    void apply(CTreeChange (CTreeEdits::*edit)(const CTreePlace &) const);
    // A command of the tree's: run now when the tree shown is the reading
    // of the text and no command waits before it, else queued until the
    // reading is in. needsTree false: it only keeps its place in the order.
    void whenInStep(std::function<void()> command, bool needsTree = true);
    // The commands queued that can run now, in their order.
    void runPending();
    void showPending();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The filter (StructureViewFilter.cpp): the rows it keeps are worked
    // out on a worker for each text typed and each new reading, and shown
    // once they are in; the whole tree comes back as it was when the
    // filter is cleared.
    bool filtering() const;
    void applyFilter(const QString &text);
    void startFilter(std::shared_ptr<KsObject> list);
    void onFiltered();
    void showFiltered(std::shared_ptr<const CFilterRows> rows);
    void openInSight();
    void showWhole();
    void showModel(QAbstractItemModel *model);
    void restoreExpanded();
    void rememberFilterSelection();
    void selectPath(const QStringList &path);
    void goToError();
    QModelIndex viewIndex(const QModelIndex &source) const;
    QModelIndex sourceIndex(const QModelIndex &view) const;
    void registerCommands();
    void registerCompareCommands();
    // After a change: the text is compared again on the worker.
    void compareSoon();
    void compareNow();
    void onCompared();
    void showComparison(CComparison comparison);
    QString comparisonSummary() const;
    void stepDifference(int delta);
    void selectDifference(size_t index);
    void takeDifference();
    QVariant markOf(const QModelIndex &index, int role);

    std::function<CScintillaWnd *()> m_editor;
    std::function<void()> m_showText;
    std::function<void()> m_showPage;
    std::unique_ptr<CPlistTreeModel> m_pModel;
    std::unique_ptr<CKeyValueFilter> m_pProxy;
    QWidget *m_pPage = nullptr;
    QLineEdit *m_pFilter = nullptr;
    QStackedWidget *m_pStack = nullptr;
    QTreeView *m_pTree = nullptr;
    QLabel *m_pError = nullptr;
    long m_errorOffset = -1;
    // Changes of the editor's text, counted as the editor reports them; the
    // tree was built from the text after m_builtChanges of them.
    QPointer<CScintillaWnd> m_counted;
    quint64 m_changes = 0;
    quint64 m_builtChanges = 0;
    bool m_built = false;
    std::unique_ptr<CTreeReader> m_pReader;
    // The text being copied for the worker (it is stopped by any change).
    std::unique_ptr<CSlicedTextCopy> m_pCopy;
    std::optional<quint64> m_asked;  // the changes of the text the worker reads now
    QStringList m_selectAfter;     // the row an edit asks to select once the tree is rebuilt
    QStringList m_selectedAtEdit;  // the row selected when it asked: another chosen since wins
    QStringList m_pathOnActivate;  // the selection when the page came to the front
    bool m_selectCaret = false;    // the reading on its way selects the caret's element
    // Commands given while the tree shown was not yet the reading of the
    // text (a second Delete before the first one's reading is in): each
    // runs once it is, on the row selected then, as if the user had waited;
    // the window is not held meanwhile.
    struct CPendingCommand {
        bool needsTree = true;
        std::function<void()> run;
    };
    std::deque<CPendingCommand> m_pending;
    bool m_inCommand = false;      // one of them is taking its turn
    QSet<QString> m_expanded;      // paths of expanded rows, joined by kPathSeparator (of the whole tree)
    std::unique_ptr<CTreeFilter> m_pFilterWalk;
    uint64_t m_filterTicket = 0;   // names the rows asked for last; an older answer is dropped
    bool m_filterPending = false;
    // A reading that came in while filtering: swapped in with its rows.
    std::unique_ptr<CTreeReading> m_pHeldReading;
    QStringList m_filterSelect;    // the row to select once the rows are in, and when the filter is cleared
    QStringList m_filterSelected;  // the row the filter's rows were shown with: another chosen since wins
    std::vector<bool> m_opened;    // the containers kept that were opened once
    bool m_openSoon = false;
    QStringList m_refusals;        // the messages of refused edits not shown yet
    bool m_bTelling = false;       // one of them is being shown

    QSplitter *m_pSplit = nullptr;
    CDifferenceList *m_pDifferences = nullptr;
    std::unique_ptr<CComparisonReader> m_pComparer;
    QTimer *m_pCompareSoon = nullptr;  // a pause after typing, then compare again
    std::unique_ptr<CSlicedTextCopy> m_pCompareCopy;  // the text for the comparison's worker
    QString m_comparePath;             // the file compared with; empty when not comparing
    std::shared_ptr<const COtherList> m_other;
    std::optional<CComparison> m_comparison;  // the comparison shown
    std::optional<uint64_t> m_compareAsked;   // the changes of the text the worker compares now
    std::optional<size_t> m_currentDifference;
    std::optional<size_t> m_resumeAfter;  // a difference taken over: the step goes on from there
    bool m_bringForward = false;          // the page comes to the front with the comparison
};
