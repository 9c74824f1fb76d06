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
    // flags; direction 1 searches forwards, anything else backwards. Each
    // is true when it selected a match.
    bool FindInXml(const QString &text, int flags, int direction);
    // Replaces the selection only when it is a match of findText, then
    // selects the next match; a selection that is no match is left as it
    // is and the next match selected. Only a match is ever replaced.
    bool ReplaceInXml(const QString &findText, const QString &replaceText, int flags, int direction);
    // The number of replacements; -1 when the user cancelled them, the
    // text then as before.
    int ReplaceAllInXml(const QString &findText, const QString &replaceText, int flags);
    // The last search stopped because the user cancelled it.
    bool SearchCancelled() const;

    // The XML view of page 0.
    class CXmlView *GetXmlView() const;
    // The structure view of page 1.
    class CStructureView *GetStructureView() const;
    // Compares the document's list with the list in the file at path (of
    // any form), read again after every change of the text until the
    // comparison is closed: the differences beside the tree, its page
    // brought to the front once they are in. What File > Compare... does
    // once the file is chosen.
    void CompareWith(const QString &path);

    void OnDraw(QPainter *painter) override;

    CTabControl m_wndTabControl;

protected:
    int OnCreate(CCreateContext *context) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onTabChanged(int index);
    // The structure page, when in front, selects the element at the caret.
    void followCaret();
    class CScintillaWnd *editorForSearch(int flags);
};
