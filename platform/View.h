#pragma once
// The framework's view: a child window attached to a document, created
// from a creation context, told of a new document by its initial update.
#include "CmdTarget.h"
#include "Wnd.h"

#include <memory>

class CDocument;
class CFrameWnd;
class CSingleDocTemplate;
class QPainter;
class QPrinter;

struct CCreateContext {
    const CRuntimeClass *m_pNewViewClass = nullptr;
    CDocument *m_pCurrentDoc = nullptr;
    CSingleDocTemplate *m_pNewDocTemplate = nullptr;
    class CView *m_pLastView = nullptr;
    CFrameWnd *m_pCurrentFrame = nullptr;
};

class CView : public CWnd, public CCmdTarget {
    friend class CDocument;

public:
    CView();
    ~CView() override;

    CDocument *GetDocument() const { return m_pDocument; }
    CFrameWnd *GetParentFrame() const;
    unsigned GetDlgCtrlID() const { return m_nID; }

    // Creates the view's window as a child of parent with the given id; the
    // context's document gets the view. False when OnCreate refuses.
    bool Create(QWidget *parent, unsigned id, CCreateContext *context);

    virtual void OnInitialUpdate() {}
    virtual void OnDraw(QPainter *) {}
    // Called on the view that becomes (or stops being) the frame's active view.
    virtual void OnActivateView(bool activate, CView *activateView, CView *deactiveView);

    // The framework's print commands: with the print dialog, straight to
    // the run's printer, and the print preview. All start from the printer
    // and page of the application's print setup.
    void OnFilePrint();
    void OnFilePrintDirect() { PrintDirect(); }
    void OnFilePrintPreview();
    // Prints without a dialog; false, and the user told why, when there is
    // no printer or printing failed.
    bool PrintDirect();

protected:
    // The printer the view prints on; views that print something of their
    // own return their own kind.
    virtual std::unique_ptr<QPrinter> CreatePrinter();
    // Prints every page onto printer.
    virtual void OnPrint(QPrinter &printer);

    // Window creation; -1 fails it.
    virtual int OnCreate(CCreateContext *context);
    void paintEvent(QPaintEvent *event) override;

private:
    CDocument *m_pDocument = nullptr;
    unsigned m_nID = 0;
};
