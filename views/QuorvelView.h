#pragma once
// The frame's client view: a tab control that fills it and holds the XML
// view as its one page. It gives the document the editor's text for saving
// and the editor's search for find and replace.
#include "TabControl.h"
#include "View.h"

class CQuorvelView : public CView {
    DECLARE_DYNCREATE(CQuorvelView)

public:
    CQuorvelView();
    ~CQuorvelView() override;

    // Creates a view of viewClass as the new last tab page.
    bool AddView(const CRuntimeClass *viewClass, const QString &caption, int image);

    // The XML view's whole text as a new NUL-terminated UTF-8 copy, which
    // the caller releases with delete[]; null when no memory is available.
    char *GetXmlText();

    // Searches of the XML view's editor. flags are the editor's search
    // flags; direction 1 searches forwards, anything else backwards.
    bool FindInXml(const QString &text, int flags, int direction);
    bool ReplaceInXml(const QString &findText, const QString &replaceText, int flags, int direction);
    bool ReplaceAllInXml(const QString &findText, const QString &replaceText, int flags);

    // The XML view of page 0.
    class CXmlView *GetXmlView() const;

    void OnDraw(QPainter *painter) override;

    CTabControl m_wndTabControl;

protected:
    int OnCreate(CCreateContext *context) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onTabChanged(int index);
    class CScintillaWnd *editorForSearch(int flags);
};
