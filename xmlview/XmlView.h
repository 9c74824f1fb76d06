#pragma once
// The view that shows and edits the XML text of the open property list.
// Before any text is loaded it paints a welcome banner instead.
#include "MarkupContext.h"
#include "ScintillaWnd.h"
#include "View.h"

#include <memory>

class CLiveCheck;
class CLoadedText;

class CXmlView : public CView, public CMarkupContext {
    DECLARE_DYNCREATE(CXmlView)

public:
    CXmlView();
    ~CXmlView() override;

    virtual CScintillaWnd *GetEditor();
    // The check of the text while the user types; null before creation.
    CLiveCheck *GetLiveCheck() const { return m_pLiveCheck.get(); }

    void OnInitialUpdate() override;
    void OnDraw(QPainter *painter) override;

    bool IsShowingBanner() const { return m_bShowBanner; }
    bool HasNoText() const { return m_bNoText; }
    const CMarkupUIElement *Banner() const { return m_pBanner.get(); }

    // The banner's markup, parsed once at creation.
    static const char *BannerMarkup();

protected:
    int OnCreate(CCreateContext *context) override;
    void OnPrint(QPrinter &printer) override;

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The set-up and the document's text into the editor; false when
    // memory ran out on the way.
    bool loadText(const char *text, CLoadedText *loaded);
    void registerCommands();
    void onHyperlinkClick(CMarkupElement *sender, CMarkupRoutedEventArgs *args);
    void onEditorCommand(unsigned id);
    void toggleBookmark();
    void chooseStyleColour();
    void goToLine();
    void goToError();

    CScintillaWnd m_wndEditor;
    std::unique_ptr<CMarkupUIElement> m_pBanner;
    std::unique_ptr<CLiveCheck> m_pLiveCheck;
    bool m_bShowBanner = true;
    bool m_bNoText = true;
};
