#include "ScintillaWnd.h"

#include "BraceMatch.h"
#include "EditorWidget.h"
#include "LoadedText.h"
#include "ScintillaClasses.h"

#include <Qsci/qsciscintillabase.h>

#include <QFrame>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using Sci = QsciScintillaBase;

// Styles of the component's XML lexer that the set-up colours.
enum XmlStyle {
    kStyleDefault = 0,
    kStyleTag = 1,
    kStyleTagUnknown = 2,
    kStyleNumber = 5,
    kStyleDoubleString = 6,
    kStyleComment = 9,
    kStyleEntity = 10,
    kStyleTagEnd = 11,
};

// The marker that stands for a bookmark, and its bit in a line's marker set.
constexpr int kBookmarkMarker = 0;
constexpr long kBookmarkMask = 1L << kBookmarkMarker;

constexpr int kMarginLineNumbers = 0;
constexpr int kMarginMarkers = 1;
constexpr int kMarginFold = 2;
constexpr int kSymbolMarginWidth = 16;
// How far from the caret a bracket's partner is looked for.
constexpr long kBraceSearchBytes = 64 * 1024;

} // namespace

CScintillaWnd::CScintillaWnd()
{
    // Whatever moved the caret, it is not left inside a folded block.
    connect(this, &CScintillaWnd::updateUi, this, &CScintillaWnd::RevealCaret);
}

CScintillaWnd::~CScintillaWnd() = default;

long CScintillaWnd::Send(unsigned int msg, unsigned long wParam, long lParam) const
{
    // Before Create there is no component to ask; every query reads as 0.
    return m_pEditor ? m_pEditor->SendScintilla(msg, wParam, lParam) : 0;
}

long CScintillaWnd::Send(unsigned int msg, unsigned long wParam, const void *lParam) const
{
    return m_pEditor ? m_pEditor->SendScintilla(msg, wParam, const_cast<void *>(lParam)) : 0;
}

long CScintillaWnd::Send(unsigned int msg, const char *wParam, const char *lParam) const
{
    return m_pEditor ? m_pEditor->SendScintilla(msg, wParam, lParam) : 0;
}

bool CScintillaWnd::Create(const QString &windowName, unsigned long style,
                           const QRect &rect, QWidget *parent, int id)
{
    // Registration at start-up is what makes editor windows creatable; a
    // missing step must fail here rather than give a window later code
    // trusts.
    if (!Scintilla_ClassesRegistered() || m_pEditor)
        return false;

    setParent(parent);
    setObjectName(windowName);
    setWindowTitle(windowName);
    setGeometry(rect);
    m_nCtrlId = id;

    auto *editor = new CEditorWidget(this);
    editor->OnOutOfMemory([this](const CChangeJournal &action) { RecoverFromOutOfMemory(action); });
    m_pEditor = editor;
    // The client edge: the component's own frame, sunken.
    m_pEditor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pEditor->setLineWidth(2);
    m_pEditor->setGeometry(0, 0, width(), height());
    setFocusProxy(m_pEditor);
    // This component hands the set-up's fold properties only to the lexer
    // that is selected when they are set. Selecting the XML lexer now, as
    // the window comes to be, makes the first document fold as every later
    // one does; selecting it again at each load changes nothing.
    Send(Sci::SCI_SETLEXER, Sci::SCLEX_XML);

    connect(m_pEditor, &Sci::SCN_SAVEPOINTLEFT, this, &CScintillaWnd::savePointLeft);
    // Only the notices before a change: they tell the styler what changed,
    // at a constant cost per change. The component's accessibility code
    // turns each notice of an insertion or deletion into a character count
    // from the top of the text, and nothing here needs those notices.
    Send(Sci::SCI_SETMODEVENTMASK, Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE);
    connect(m_pEditor, &Sci::SCN_UPDATEUI, this, [this](int) {
        FitLineNumberMargin();
        emit updateUi();
    });
    connect(m_pEditor, &Sci::SCN_MARGINCLICK, this,
            [this](int position, int, int margin) { emit marginClicked(margin, position); });

    setVisible((style & WS_VISIBLE) != 0);
    return true;
}

void CScintillaWnd::resizeEvent(QResizeEvent *event)
{
    CWnd::resizeEvent(event);
    if (m_pEditor)
        m_pEditor->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CScintillaWnd::SetUtf8Text(const char *text)
{
    if (text) {
        Send(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
        Send(Sci::SCI_SETTEXT, 0, text);
    }
    MoveCaret(0);
    if (m_pEditor)
        m_pEditor->setFocus();
}

bool CScintillaWnd::LoadXmlText(const char *text)
{
    if (!text)
        return true;
    Send(Sci::SCI_SETLEXER, Sci::SCLEX_XML);
    // The undo history would keep a copy of the whole text, only for that
    // step to be thrown away below.
    const bool collecting = Send(Sci::SCI_GETUNDOCOLLECTION) != 0;
    // Nor is the old text's history kept while the new text needs memory.
    Send(Sci::SCI_EMPTYUNDOBUFFER);
    Send(Sci::SCI_SETUNDOCOLLECTION, 0);
    SetUtf8Text(text);
    Send(Sci::SCI_SETUNDOCOLLECTION, collecting ? 1 : 0);
    FinishLoad();
    return true;
}

std::unique_ptr<CLoadedText> CScintillaWnd::LoadAside(size_t size)
{
    if (!m_pEditor)
        return nullptr;
    if (!m_pLoader)
        m_pLoader = std::make_unique<QsciScintillaBase>();
    return std::make_unique<CLoadedText>(*m_pLoader, size);
}

bool CScintillaWnd::LoadXmlText(CLoadedText &loaded)
{
    if (!m_pEditor)
        return false;
    void *document = loaded.Take();
    if (!document)
        return false;
    Send(Sci::SCI_SETDOCPOINTER, 0, document);
    // The editor holds the document now; the reference handed over goes.
    Send(Sci::SCI_RELEASEDOCUMENT, 0, document);
    // The new document came with none of the old one's settings, and without
    // a single change notice: every line counts as unstyled.
    ApplyDocumentSettings();
    static_cast<CEditorWidget *>(m_pEditor)->Styler().Reset();
    Send(Sci::SCI_SETUNDOCOLLECTION, 1);
    FinishLoad();
    emit textReplaced();
    m_pEditor->setFocus();
    return true;
}

void CScintillaWnd::FinishLoad()
{
    Send(Sci::SCI_SETSAVEPOINT);
    MoveCaret(0);
    Send(Sci::SCI_EMPTYUNDOBUFFER);
    // The set-up sized the line numbers for the text before this one.
    FitLineNumberMargin();
}

char *CScintillaWnd::GetUtf8Text()
{
    const long length = Send(Sci::SCI_GETTEXTLENGTH);
    char *buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!buffer)
        return nullptr;
    buffer[0] = '\0';
    Send(Sci::SCI_GETTEXT, static_cast<unsigned long>(length) + 1, buffer);
    return buffer;
}

int CScintillaWnd::LineNumberDigits()
{
    // One more than the digits of the line count: room for one more digit
    // before the margin looks cramped.
    long lines = Send(Sci::SCI_GETLINECOUNT);
    int digits = 1;
    while (lines > 0) {
        lines /= 10;
        ++digits;
    }
    return digits;
}

int CScintillaWnd::LineNumberMarginWidth()
{
    const int digits = LineNumberDigits();
    const long nineWidth = Send(Sci::SCI_TEXTWIDTH, Sci::STYLE_LINENUMBER, "9");
    return static_cast<int>((digits + 1) * nineWidth);
}

void CScintillaWnd::ShowLineNumbers(bool show)
{
    Send(Sci::SCI_SETMARGINWIDTHN, kMarginLineNumbers, show ? LineNumberMarginWidth() + 4 : 0);
    m_bLineNumbers = show;
    m_nMarginDigits = show ? LineNumberDigits() : 0;
}

void CScintillaWnd::FitLineNumberMargin()
{
    // A margin sized for fewer lines cuts the numbers; it grows (and
    // shrinks) when the count gains or loses a digit.
    if (m_bLineNumbers && LineNumberDigits() != m_nMarginDigits)
        ShowLineNumbers(true);
}

void CScintillaWnd::StyleLines(long first, long last)
{
    if (m_pEditor)
        static_cast<CEditorWidget *>(m_pEditor)->Styler().StyleLines(first, last);
}

void CScintillaWnd::ShowMarkerMargin(bool show)
{
    m_bMarkerMargin = show;
    Send(Sci::SCI_SETMARGINWIDTHN, kMarginMarkers, show ? kSymbolMarginWidth : 0);
}

void CScintillaWnd::ShowFoldMargin(bool show)
{
    m_bFoldMargin = show;
    Send(Sci::SCI_SETMARGINWIDTHN, kMarginFold, show ? kSymbolMarginWidth : 0);
}

// A large paste, or the undo of a large step, can run out of memory.
void CScintillaWnd::Cut() { Change([this] { Send(Sci::SCI_CUT); }); }
void CScintillaWnd::Copy() { Change([this] { Send(Sci::SCI_COPY); }); }
void CScintillaWnd::Paste() { Change([this] { Send(Sci::SCI_PASTE); }); }
void CScintillaWnd::Clear() { Change([this] { Send(Sci::SCI_CLEAR); }); }
void CScintillaWnd::Undo() { Change([this] { Send(Sci::SCI_UNDO); }); }
void CScintillaWnd::Redo() { Change([this] { Send(Sci::SCI_REDO); }); }
bool CScintillaWnd::CanUndo() { return Send(Sci::SCI_CANUNDO) != 0; }
bool CScintillaWnd::CanRedo() { return Send(Sci::SCI_CANREDO) != 0; }
bool CScintillaWnd::CanPaste() { return Send(Sci::SCI_CANPASTE) != 0; }
void CScintillaWnd::SelectAll() { Send(Sci::SCI_SELECTALL); }

long CScintillaWnd::CaretLine()
{
    const long caret = Send(Sci::SCI_GETCURRENTPOS);
    return Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)) + 1;
}

long CScintillaWnd::CaretColumn()
{
    // Characters from the line's start, a tab counting one: the way the
    // runtime counts the column of an error, so "column 24" in its message
    // is "Col: 24" here.
    const long caret = Send(Sci::SCI_GETCURRENTPOS);
    const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long start = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return Send(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), caret) + 1;
}

long CScintillaWnd::CaretPosition()
{
    return Send(Sci::SCI_GETCURRENTPOS);
}

int CScintillaWnd::CaretStyle()
{
    const long caret = Send(Sci::SCI_GETCURRENTPOS);
    return static_cast<int>(Send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(caret)));
}

void CScintillaWnd::SetStyleFore(int style, quint32 colour)
{
    Send(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(style), static_cast<long>(colour));
}

void CScintillaWnd::SetStyleBack(int style, quint32 colour)
{
    Send(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(style), static_cast<long>(colour));
}

void CScintillaWnd::SetCaretColours(quint32 caret, bool showLine, quint32 lineBack)
{
    Send(Sci::SCI_SETCARETFORE, caret);
    Send(Sci::SCI_SETCARETLINEBACK, lineBack);
    Send(Sci::SCI_SETCARETLINEVISIBLE, showLine ? 1 : 0);
}

void CScintillaWnd::SetSelectionColours(bool useFore, quint32 fore, quint32 back)
{
    Send(Sci::SCI_SETSELFORE, useFore ? 1 : 0, static_cast<long>(fore));
    Send(Sci::SCI_SETSELBACK, 1, static_cast<long>(back));
}

void CScintillaWnd::SetFoldMarginColours(bool use, quint32 back, quint32 highlight)
{
    Send(Sci::SCI_SETFOLDMARGINCOLOUR, use ? 1 : 0, static_cast<long>(back));
    Send(Sci::SCI_SETFOLDMARGINHICOLOUR, use ? 1 : 0, static_cast<long>(highlight));
}

void CScintillaWnd::SetMarkerColours(int marker, quint32 fore, quint32 back)
{
    Send(Sci::SCI_MARKERSETFORE, static_cast<unsigned long>(marker), static_cast<long>(fore));
    Send(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(marker), static_cast<long>(back));
}

bool CScintillaWnd::IsOvertype()
{
    return Send(Sci::SCI_GETOVERTYPE) != 0;
}

void CScintillaWnd::SetOvertype(bool on)
{
    Send(Sci::SCI_SETOVERTYPE, on ? 1 : 0);
}

void CScintillaWnd::ApplyXmlSettings()
{
    Send(Sci::SCI_CLEARDOCUMENTSTYLE);
    // Without effect in this component, which always keeps a full style
    // byte per character; sent so the set-up is the same everywhere.
    Send(Sci::SCI_SETSTYLEBITS, 7);
    Send(Sci::SCI_SETINDENTATIONGUIDES, 1);
    Send(Sci::SCI_SETCARETPERIOD, 400);
    ApplyDocumentSettings();

    Send(Sci::SCI_SETFOLDFLAGS, Sci::SC_FOLDFLAG_LINEAFTER_CONTRACTED);
    Send(Sci::SCI_SETMARGINMASKN, kMarginFold, static_cast<long>(Sci::SC_MASK_FOLDERS));
    // See Create: the notices before a change, and no others.
    Send(Sci::SCI_SETMODEVENTMASK, Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE);
    Send(Sci::SCI_SETMARGINSENSITIVEN, kMarginFold, 1);

    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDEROPEN, Sci::SC_MARK_MINUS);
    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDER, Sci::SC_MARK_PLUS);
    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARK_EMPTY);
    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDERTAIL, Sci::SC_MARK_EMPTY);
    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARK_EMPTY);
    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDEROPENMID, Sci::SC_MARK_EMPTY);
    Send(Sci::SCI_MARKERDEFINE, Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARK_EMPTY);

    for (const StyleColour &entry : XmlColours())
        SetStyleFore(entry.style, entry.colour);

    Send(Sci::SCI_STYLESETBACK, Sci::STYLE_BRACELIGHT, 0x00FF00L);
    Send(Sci::SCI_CONVERTEOLS, Sci::SC_EOL_LF);
    Send(Sci::SCI_MARKERDEFINE, kBookmarkMarker, Sci::SC_MARK_CIRCLE);

    ShowLineNumbers(true);
    ShowFoldMargin(true);
    ShowMarkerMargin(true);
}

const std::vector<CScintillaWnd::StyleColour> &CScintillaWnd::XmlColours()
{
    static const std::vector<StyleColour> colours = {
        {kStyleDefault, 0x000000},      {kStyleTagUnknown, 0x004000},
        {kStyleNumber, 0xFF0000},       {kStyleDoubleString, 0x0014C8},
        {kStyleComment, 0xFF0000},      {kStyleEntity, 0x4000FF},
        {kStyleTagEnd, 0x000000},       {kStyleTag, 0xFF0000},
    };
    return colours;
}

void CScintillaWnd::ApplyDocumentSettings()
{
    Send(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    // Before the fold properties: they reach only the lexer selected when
    // they are set (see Create).
    Send(Sci::SCI_SETLEXER, Sci::SCLEX_XML);
    Send(Sci::SCI_SETTABWIDTH, 3);
    Send(Sci::SCI_SETINDENT, 3);
    static const char *const kFoldProperties[] = {
        "fold", "fold.html", "fold.html.preprocessor", "fold.comment", "fold.at.else",
        "fold.flags", "fold.preprocessor", "styling.within.preprocessor", "asp.default.language",
    };
    for (const char *key : kFoldProperties)
        Send(Sci::SCI_SETPROPERTY, key, "1");
    Send(Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
}

void CScintillaWnd::HighlightBraces()
{
    // Only the character just before the caret: that is the one just typed
    // or just stepped over.
    const long before = Send(Sci::SCI_GETCURRENTPOS) - 1;
    // Looked for only among styled lines near the caret (the styles decide
    // what counts), not across the whole text at every caret move.
    long match = -1;
    if (before >= 0 && m_pEditor) {
        const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(before));
        const auto [first, last] = static_cast<CEditorWidget *>(m_pEditor)->Styler().StyledRunAround(line);
        if (first >= 0) {
            const long from = std::max(Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first)),
                                       before - kBraceSearchBytes);
            const long to = std::min(Send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last)),
                                     before + kBraceSearchBytes);
            match = MatchBraceWithin(m_pEditor, before, from, to);
        }
    }
    if (match >= 0)
        Send(Sci::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(before), match);
    else
        Send(Sci::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(-1L), -1L);
}

void CScintillaWnd::HandleMarginClick(int margin, long position)
{
    if (margin != kMarginFold)
        return;
    const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    // Only what is shown is styled; the fold's extent comes from the fold
    // levels of the lines below, so those are styled first.
    if (m_pEditor)
        static_cast<CEditorWidget *>(m_pEditor)->Styler().StyleFoldBlock(line);
    Send(Sci::SCI_TOGGLEFOLD, static_cast<unsigned long>(line));
}

int CScintillaWnd::SetBookmark(long line)
{
    return static_cast<int>(Send(Sci::SCI_MARKERADD, static_cast<unsigned long>(line - 1),
                                 static_cast<long>(kBookmarkMarker)));
}

void CScintillaWnd::RemoveBookmark(long line)
{
    if (IsBookmarked(line))
        Send(Sci::SCI_MARKERDELETE, static_cast<unsigned long>(line - 1),
             static_cast<long>(kBookmarkMarker));
}

bool CScintillaWnd::IsBookmarked(long line)
{
    return (Send(Sci::SCI_MARKERGET, static_cast<unsigned long>(line - 1)) & kBookmarkMask) != 0;
}

long CScintillaWnd::NextBookmark()
{
    // The 1-based caret line read as a 0-based index is the line below.
    const long found = Send(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(CaretLine()),
                            kBookmarkMask);
    if (found >= 0) {
        // A bookmark inside a folded block is shown, not jumped to unseen.
        ShowLine(found);
        Send(Sci::SCI_GOTOLINE, static_cast<unsigned long>(found));
    }
    return found;
}

long CScintillaWnd::PrevBookmark()
{
    // 1-based caret line minus 2 is the 0-based index of the line above.
    const long found = Send(Sci::SCI_MARKERPREVIOUS, static_cast<unsigned long>(CaretLine() - 2),
                            kBookmarkMask);
    if (found >= 0) {
        // A bookmark inside a folded block is shown, not jumped to unseen.
        ShowLine(found);
        Send(Sci::SCI_GOTOLINE, static_cast<unsigned long>(found));
    }
    return found;
}

void CScintillaWnd::MoveCaret(long position)
{
    Send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
}

long CScintillaWnd::LineCount()
{
    return Send(Sci::SCI_GETLINECOUNT);
}

void CScintillaWnd::GoToLine(long line)
{
    const long index = std::clamp(line - 1, 0L, std::max(LineCount() - 1, 0L));
    ShowLine(index);
    Send(Sci::SCI_GOTOLINE, static_cast<unsigned long>(index));
    if (m_pEditor)
        m_pEditor->setFocus(Qt::OtherFocusReason);
}

void CScintillaWnd::SetSavePoint()
{
    Send(Sci::SCI_SETSAVEPOINT);
}

std::string_view CScintillaWnd::TextInPlace()
{
    if (!m_pEditor)
        return {};
    const long length = Send(Sci::SCI_GETLENGTH);
    // Moves the component's gap out of the text once, instead of copying
    // the whole text. Unlike the character pointer, which makes room for a
    // NUL, the range pointer never allocates.
    const auto *text = reinterpret_cast<const char *>(Send(Sci::SCI_GETRANGEPOINTER, 0, length));
    return text ? std::string_view(text, size_t(length)) : std::string_view();
}

void CScintillaWnd::SetReadOnly(bool readOnly)
{
    Send(Sci::SCI_SETREADONLY, readOnly ? 1 : 0);
}

void CScintillaWnd::CopyText(long start, long end, char *into)
{
    // The component's structure for SCI_GETTEXTRANGE.
    struct {
        long cpMin;
        long cpMax;
        char *lpstrText;
    } range{start, end, into};
    into[0] = '\0';
    Send(Sci::SCI_GETTEXTRANGE, 0, &range);
}

bool CScintillaWnd::ReplaceAllText(std::string_view text)
{
    return ReplaceRange(0, Send(Sci::SCI_GETLENGTH), text);
}

bool CScintillaWnd::ReplaceRanges(const std::vector<Replacement> &replacements)
{
    bool replaced = false;
    Change([&] {
        Send(Sci::SCI_BEGINUNDOACTION);
        for (const Replacement &r : replacements) {
            Send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(r.start), r.end);
            Send(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(r.text.size()), r.text.data());
        }
        Send(Sci::SCI_ENDUNDOACTION);
        if (!replacements.empty())
            MoveCaret(replacements.back().start);
        replaced = true;
    });
    return replaced;
}

bool CScintillaWnd::ReplaceRange(long start, long end, std::string_view text)
{
    bool replaced = false;
    Change([&] {
        Send(Sci::SCI_BEGINUNDOACTION);
        Send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        Send(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.data());
        Send(Sci::SCI_ENDUNDOACTION);
        MoveCaret(start);
        replaced = true;
    });
    return replaced;
}
