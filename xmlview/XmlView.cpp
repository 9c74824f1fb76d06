/*
 * Shows a document's XML text in an editor that fills the view, or a clickable banner when there
 * is no text to show. OnCreate builds the editor, the live check and the banner, and has to run
 * before OnInitialUpdate, which uses all three. OnInitialUpdate takes the text from the document,
 * loads it and picks what is visible; m_bShowBanner then steers painting, and m_bNoText the state
 * of the commands. In the other direction the editor's save point signals set the document's
 * modified flag. Colours chosen for a style, and links clicked in the banner, are passed on to the
 * main frame.
 */
#include "XmlView.h"

#include "FrameWnd.h"
#include "GoToLineDlg.h"
#include "LiveCheck.h"
#include "LoadedText.h"
#include "MainFrame.h"
#include "MarkupInlines.h"
#include "MemoryGuard.h"
#include "QuorvelDoc.h"
#include "ResourceManager.h"
#include "TextPrinter.h"
#include "UserPrompt.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>

#include <new>
#include <optional>

IMPLEMENT_DYNCREATE(CXmlView)

const char *CXmlView::BannerMarkup()
{
    // Adjacent literals join into one string, so a missing quote or closing tag breaks the whole
    // banner. The attributes use single quotes to need no escaping in C++. OnCreate decodes the
    // bytes as UTF-8, and a link's Tag is what onHyperlinkClick opens.
    return "<Border Padding='4' BorderThickness='1' BorderBrush='#767676' Background='#ffffff'>"
           "<StackPanel TextBlock.FontFamily='Tahoma'>"
           "<StackPanel Margin='1, 7, 0, 3' Orientation='Horizontal'>"
           "<TextBlock Margin='7, 0, 0, 0' FontSize='16' VerticalAlignment='Center' FontWeight='Bold'>"
           "开始使用......      </TextBlock></StackPanel>"
           "<Border Height='1' Background='#9ebbdd'/>"
           "<TextBlock Padding='9, 6, 6, 7' TextWrapping='Wrap'>首先点击  "
           "<TextBlock FontWeight='Bold'>主菜单      -&gt; 文件 -&gt; 打开 </TextBlock>"
           " 选择一个.plist文件.         </TextBlock>"
           "<TextBlock Padding='9, 6, 6, 7' TextWrapping='Wrap'></TextBlock>"
           "<Border Height='1' Background='#9ebbdd'/>"
           "<TextBlock Padding='1, 3, 1, 3' FontWeight='Bold'>"
           "<Hyperlink Tag='http://www.example.com/' ToolTip='欢迎访问官方网站,了解更多的软件信息. '>"
           "更多的软件信息           </Hyperlink></TextBlock>"
           "<TextBlock Padding='1, 3, 1, 3' FontWeight='Bold'>"
           "<Hyperlink Tag='http://blog.example.com/' ToolTip='欢迎您来访问Veskora博客. '>"
           "软件开发者博客         </Hyperlink></TextBlock>"
           "</StackPanel></Border>";
}

CXmlView::CXmlView()
{
    setMouseTracking(true);  // the banner's links follow the mouse
    // The handlers capture only this and look at the members when they run, so they can be
    // registered before OnCreate has made the live check.
    registerCommands();
}

CXmlView::~CXmlView() = default;

CScintillaWnd *CXmlView::GetEditor()
{
    return &m_wndEditor;
}

int CXmlView::OnCreate(CCreateContext *context)
{
    if (CView::OnCreate(context) == -1)
        return -1;
    // Created with an empty rectangle; resizeEvent gives the editor its real size.
    if (!m_wndEditor.Create(QStringLiteral("Title"), WS_CHILD | WS_VISIBLE, QRect(0, 0, 0, 0), this, IDC_EDITOR))
        return -1;
    // The modified flag follows the editor's save point rather than counting edits: undoing back
    // to the saved state clears it again.
    connect(&m_wndEditor, &CScintillaWnd::savePointLeft, this, [this] {
        if (CDocument *doc = GetDocument())
            doc->SetModifiedFlag(true);
    });
    connect(&m_wndEditor, &CScintillaWnd::savePointRestored, this, [this] {
        if (CDocument *doc = GetDocument())
            doc->SetModifiedFlag(false);
    });
    connect(&m_wndEditor, &CScintillaWnd::updateUi, this, [this] { m_wndEditor.HighlightBraces(); });
    connect(&m_wndEditor, &CScintillaWnd::marginClicked, this,
            [this](int margin, long position) { m_wndEditor.HandleMarginClick(margin, position); });
    // The frame is asked for through a callback at the time it is needed, not fetched once here.
    m_pLiveCheck = std::make_unique<CLiveCheck>(m_wndEditor, [this] { return GetParentFrame(); });
    // The live check is the receiver, so it has to exist before this connection is made, and Qt
    // drops the connection when it is destroyed.
    connect(&m_wndEditor, &CScintillaWnd::textReplaced, m_pLiveCheck.get(), &CLiveCheck::TextReplaced);

    m_pBanner = Parse(QString::fromUtf8(BannerMarkup()));
    update();
    AddHandler(CMarkupRoutedEvent::Click,
               [this](CMarkupElement *sender, CMarkupRoutedEventArgs *args) { onHyperlinkClick(sender, args); });
    return 0;
}

void CXmlView::onHyperlinkClick(CMarkupElement *sender, CMarkupRoutedEventArgs *args)
{
    // Clicks from any other kind of element are left unhandled.
    auto *link = dynamic_cast<CMarkupHyperlink *>(sender);
    if (!link)
        return;
    const QString tag = link->GetTag();
    if (tag.left(7) == QLatin1String("http://"))
        if (auto *frame = dynamic_cast<CMainFrame *>(GetParentFrame()))
            frame->OpenUrl(tag, SW_SHOW, QStringLiteral(".htm"));
    args->SetHandled();
}

void CXmlView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    auto *doc = dynamic_cast<CQuorvelDoc *>(GetDocument());
    // A null pointer has two meanings, told apart just below: the text has already gone to the
    // editor, or the document has none.
    const char *text = doc ? doc->m_pszXml : nullptr;
    // Shown once already, the document's text is the editor's, edits and
    // all: nothing to load again, and nothing to mark saved.
    if (!text && doc && doc->IsTextShown())
        return;
    // Taken over from the document and owned here until the function ends; loadText only borrows
    // it.
    const std::unique_ptr<CLoadedText> loaded = doc ? doc->TakeLoadedText() : nullptr;
    if (text && !loadText(text, loaded.get())) {
        // No half-loaded text stays behind: the open is refused as a failed
        // open of a modified document is, and the file was only read.
        m_wndEditor.DiscardText();
        TellOutOfMemory(IDS_NO_MEMORY_TO_SHOW);
        // doc can't be null here, since text came from it. Clearing text afterwards sends control
        // into the banner branch below.
        doc->OnNewDocument();
        text = nullptr;
    }
    if (text) {
        // The editor holds the text from now on.
        doc->TextShown();
        // These two flags change together with the editor's visibility, here and in the other
        // branch. If they disagreed, the banner would be left unpainted or commands would be
        // offered without a text.
        m_bShowBanner = false;
        m_bNoText = false;
        m_wndEditor.setEnabled(true);
        m_wndEditor.show();
        // Qt gives no focus to a disabled widget, so this follows setEnabled.
        m_wndEditor.Editor()->setFocus(Qt::OtherFocusReason);
        // event() goes on offering events to the banner while the text is shown, so the element
        // itself is hidden as well as not painted.
        if (m_pBanner)
            m_pBanner->SetVisibility(CMarkupVisibility::Hidden);
        // A text opened for repair: the runtime's verdict is marked as any
        // check's is, and the caret waits at the error.
        if (const std::optional<QString> refusal = doc->TakeOpenedRefusal()) {
            // Has to follow loadText, whose call of Loaded() marks the text as valid. GoToError in
            // turn needs the error that Show has set.
            m_pLiveCheck->Show(false, *refusal);
            m_pLiveCheck->GoToError();
        }
    } else {
        m_bShowBanner = true;
        m_bNoText = true;
        m_wndEditor.setEnabled(false);
        m_wndEditor.hide();
        if (m_pBanner)
            m_pBanner->SetVisibility(CMarkupVisibility::Visible);
    }
    // Loading can raise savePointLeft and so set the flag; clearing it comes last for that reason.
    if (doc)
        doc->SetModifiedFlag(false);
    update();
}

bool CXmlView::loadText(const char *text, CLoadedText *loaded)
{
    // Only running out of memory becomes false; other exceptions pass through. Whatever was loaded
    // by then stays in the editor, and the caller has to discard it.
    try {
        m_wndEditor.ApplyXmlSettings();
        // The skin's colours go over the set-up's.
        if (auto *frame = dynamic_cast<CMainFrame *>(GetParentFrame()))
            frame->ApplyEditorScheme(m_wndEditor);
        if (loaded)
            m_wndEditor.LoadXmlText(*loaded);
        else
            m_wndEditor.LoadXmlText(text);
        // The runtime's own text: valid as it comes.
        m_pLiveCheck->Loaded();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void CXmlView::OnDraw(QPainter *)
{
    // The editor draws the text; the banner is painted in paintEvent.
}

bool CXmlView::event(QEvent *e)
{
    // The banner sees each event first. One it reports as handled never reaches CView::event, and
    // so not the resize and paint handlers either.
    if (m_pBanner && OnWndMsg(this, e, m_pBanner.get()))
        return true;
    return CView::event(e);
}

void CXmlView::resizeEvent(QResizeEvent *e)
{
    CView::resizeEvent(e);
    // Done while the editor is hidden too, so it already has the right size when a text is shown.
    m_wndEditor.setGeometry(0, 0, e->size().width(), e->size().height());
}

void CXmlView::paintEvent(QPaintEvent *)
{
    if (!m_bShowBanner)
        return;
    // Drawn off screen first so resizing does not flicker.
    QPixmap buffer(size() * devicePixelRatioF());
    // The pixmap is sized in device pixels, and this lets the painter work in the view's own
    // units: at a ratio of 2, a 400 by 300 view gets 800 by 600 pixels but is still drawn as 400
    // by 300.
    buffer.setDevicePixelRatio(devicePixelRatioF());
    {
        // The inner scope ends this painter before the pixmap is drawn to the view.
        QPainter painter(&buffer);
        // A new pixmap has undefined contents, so all of it is filled first.
        painter.fillRect(rect(), palette().color(QPalette::Base));
        if (m_pBanner) {
            // Layout is redone on each paint, so the banner follows the view's current size;
            // Render relies on the Arrange before it.
            m_pBanner->Measure(QSizeF(size()));
            m_pBanner->Arrange(QRectF(rect()));
            m_pBanner->Render(&painter);
        }
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CXmlView::registerCommands()
{
    const auto whenText = [this](CCmdUI &ui) { ui.Enable(!m_bNoText); };

    // Checked again here, since the command may arrive before its enabled state has been
    // refreshed.
    OnCommand(ID_EDIT_UNDO, [this] { if (m_wndEditor.CanUndo()) m_wndEditor.Undo(); });
    OnUpdateCommand(ID_EDIT_UNDO, [this](CCmdUI &ui) { ui.Enable(!m_bNoText && m_wndEditor.CanUndo()); });
    OnCommand(ID_EDIT_REDO, [this] { if (m_wndEditor.CanRedo()) m_wndEditor.Redo(); });
    OnUpdateCommand(ID_EDIT_REDO, [this](CCmdUI &ui) { ui.Enable(!m_bNoText && m_wndEditor.CanRedo()); });
    OnCommand(ID_EDIT_CUT, [this] { m_wndEditor.Cut(); });
    OnUpdateCommand(ID_EDIT_CUT, whenText);
    OnCommand(ID_EDIT_COPY, [this] { m_wndEditor.Copy(); });
    OnUpdateCommand(ID_EDIT_COPY, whenText);
    OnCommand(ID_EDIT_PASTE, [this] { m_wndEditor.Paste(); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI &ui) { ui.Enable(!m_bNoText && m_wndEditor.CanPaste()); });
    OnCommand(ID_EDIT_CLEAR, [this] { m_wndEditor.Clear(); });
    OnUpdateCommand(ID_EDIT_CLEAR, whenText);
    OnCommand(ID_EDIT_SELECT_ALL, [this] { m_wndEditor.SelectAll(); });
    OnUpdateCommand(ID_EDIT_SELECT_ALL, whenText);

    OnCommand(ID_BOOKMARK_TOGGLE, [this] { toggleBookmark(); });
    OnUpdateCommand(ID_BOOKMARK_TOGGLE, whenText);
    OnCommand(ID_BOOKMARK_NEXT, [this] { m_wndEditor.NextBookmark(); });
    OnUpdateCommand(ID_BOOKMARK_NEXT, whenText);
    OnCommand(ID_BOOKMARK_PREV, [this] { m_wndEditor.PrevBookmark(); });
    OnUpdateCommand(ID_BOOKMARK_PREV, whenText);

    OnCommand(ID_VIEW_LINENUMBERS, [this] { m_wndEditor.ShowLineNumbers(!m_wndEditor.m_bLineNumbers); });
    OnUpdateCommand(ID_VIEW_LINENUMBERS, [this](CCmdUI &ui) {
        ui.Enable(true);
        ui.SetCheck(m_wndEditor.m_bLineNumbers ? 1 : 0);
    });
    OnCommand(ID_STYLE_COLOR, [this] { chooseStyleColour(); });
    OnCommand(ID_VIEW_FOLD_ALL, [this] { m_wndEditor.FoldAll(); });
    OnUpdateCommand(ID_VIEW_FOLD_ALL, whenText);
    OnCommand(ID_VIEW_UNFOLD_ALL, [this] { m_wndEditor.UnfoldAll(); });
    OnUpdateCommand(ID_VIEW_UNFOLD_ALL, whenText);
    OnCommand(ID_VIEW_TOGGLE_FOLD, [this] { m_wndEditor.ToggleFoldAtCaret(); });
    OnUpdateCommand(ID_VIEW_TOGGLE_FOLD, whenText);
    OnCommand(ID_STYLE_COLOR_RESET, [this] {
        if (auto *frame = dynamic_cast<CMainFrame *>(GetParentFrame()))
            frame->ForgetStyleColour(m_wndEditor.CaretStyle());
    });

    OnCommand(ID_EDIT_GOTO_LINE, [this] { goToLine(); });
    OnUpdateCommand(ID_EDIT_GOTO_LINE, whenText);
    OnCommand(ID_EDIT_GOTO_ERROR, [this] { goToError(); });
    // Only an error the check has found can be gone to.
    OnUpdateCommand(ID_EDIT_GOTO_ERROR, [this](CCmdUI &ui) { ui.Enable(!m_bNoText && m_pLiveCheck->CanGoToError()); });
    OnUpdateCommand(ID_INDICATOR_CHECK, [this](CCmdUI &ui) {
        ui.Enable(!m_bNoText);
        ui.SetText(m_bNoText ? QString()
                             : LoadResString(m_pLiveCheck->IsValid() ? IDS_CHECK_VALID : IDS_CHECK_INVALID));
    });

    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnUpdateCommand(ID_FILE_PRINT, whenText);
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    OnUpdateCommand(ID_FILE_PRINT_PREVIEW, whenText);

    OnUpdateCommand(ID_INDICATOR_POSITION, [this](CCmdUI &ui) {
        ui.Enable(true);
        QString text = LoadResString(IDS_CARET_POSITION);
        text.replace(text.indexOf(QLatin1String("%ld")), 3, QString::number(m_wndEditor.CaretLine()));
        text.replace(text.indexOf(QLatin1String("%ld")), 3, QString::number(m_wndEditor.CaretColumn()));
        ui.SetText(text);
    });
    OnUpdateCommand(ID_INDICATOR_OVR, [this](CCmdUI &ui) {
        ui.Enable(m_wndEditor.IsOvertype());
        ui.SetText(m_wndEditor.IsOvertype() ? LoadResString(ID_INDICATOR_OVR) : QString());
    });
}

void CXmlView::toggleBookmark()
{
    const long line = m_wndEditor.CaretLine();
    if (m_wndEditor.IsBookmarked(line))
        m_wndEditor.RemoveBookmark(line);
    else
        m_wndEditor.SetBookmark(line);
}

void CXmlView::chooseStyleColour()
{
    const std::optional<QColor> colour = UserPrompt().ChooseColor();
    if (!colour)
        return;
    // Red goes in the lowest byte and blue in the third, the reverse of the usual hex notation:
    // #3366CC becomes 0xCC6633.
    const quint32 colorref = quint32(colour->red()) | quint32(colour->green()) << 8 | quint32(colour->blue()) << 16;
    // Read once, so the editor and the frame get the same style number.
    const int style = m_wndEditor.CaretStyle();
    m_wndEditor.SetStyleFore(style, colorref);
    // Kept with the skin it was chosen under.
    if (auto *frame = dynamic_cast<CMainFrame *>(GetParentFrame()))
        frame->KeepStyleColour(style, colorref);
}

void CXmlView::goToLine()
{
    CGoToLineDlg dialog(m_wndEditor.LineCount(), m_wndEditor.CaretLine(), this);
    if (dialog.DoModal() != IDOK)
        return;
    m_wndEditor.GoToLine(dialog.m_nLine);
}

void CXmlView::goToError()
{
    // The beep answers a command that arrives when there is no error to go to.
    if (!m_pLiveCheck->GoToError())
        MessageBeep(MB_OK);
}

// Lines are numbered from 0, so the last one is the line count less one: 200 lines are styled as 0
// to 199. Styling has to finish before the printer reads the editor.
void CXmlView::OnPrint(QPrinter &printer)
{
    if (!m_wndEditor.Editor())
        return;
    // Pages show every line in colour, not only the lines shown so far.
    m_wndEditor.StyleLines(0, m_wndEditor.Editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1);
    const CDocument *doc = GetDocument();
    // The file name without its folder when the document has a path, else its title, and an empty
    // name without a document.
    const QString name = doc && !doc->GetPathName().isEmpty() ? QFileInfo(doc->GetPathName()).fileName()
                                                               : doc ? doc->GetTitle() : QString();
    CTextPrinter(m_wndEditor).Print(printer, name);
}
