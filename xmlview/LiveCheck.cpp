#include "LiveCheck.h"

#include "FrameWnd.h"
#include "ListText.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

constexpr long kErrorColour = 0x0000E0;  // 0x00BBGGRR: red

} // namespace

CLiveCheck::CLiveCheck(CScintillaWnd &editor, std::function<CFrameWnd *()> frame)
    : m_editor(editor), m_frame(std::move(frame)),
      m_copy([this](uint64_t ticket, CTextSnapshot copy) { m_checker.Check(ticket, std::move(copy)); })
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &CLiveCheck::BeginCopy);
    connect(&m_checker, &CTextChecker::checked, this, &CLiveCheck::OnChecked);
    // The notices before a change are the ones the editor asks for; they
    // come at a constant cost, whatever the length of the text.
    if (Sci *sci = m_editor.Editor())
        connect(sci, &Sci::SCN_MODIFIED, this, [this](int, int type, const char *, int, int, int, int, int, int, int) {
            if (type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE))
                OnChanged();
        });
}

CLiveCheck::~CLiveCheck() = default;

long CLiveCheck::Send(unsigned msg, unsigned long wParam, long lParam) const
{
    Sci *sci = m_editor.Editor();
    return sci ? sci->SendScintilla(msg, wParam, lParam) : 0;
}

void CLiveCheck::OnChanged()
{
    // Whatever was copied or is being checked is of a text that is gone.
    ++m_nTicket;
    m_copy.Stop();
    m_quiet.start();
}

void CLiveCheck::BeginCopy()
{
    // Without room for a copy now, the next change tries again.
    m_copy.Start(m_editor, m_nTicket);
}

void CLiveCheck::OnChecked(quint64 ticket, bool valid, const QString &message)
{
    // A verdict on a text the user has changed since tells nothing.
    if (ticket == m_nTicket)
        Show(valid, message);
}

void CLiveCheck::Loaded()
{
    ++m_nTicket;
    m_quiet.stop();
    m_copy.Stop();
    DefineMarks();
    Show(true, QString());
}

void CLiveCheck::TextReplaced()
{
    // The marker's handle named a line of the old text; here it could name
    // a bookmark.
    m_nMarkerHandle = -1;
    m_nErrorColumn = 0;
    OnChanged();
}

void CLiveCheck::DefineMarks()
{
    Send(Sci::SCI_INDICSETSTYLE, kErrorIndicator, Sci::INDIC_SQUIGGLE);
    Send(Sci::SCI_INDICSETFORE, kErrorIndicator, kErrorColour);
    Send(Sci::SCI_MARKERDEFINE, kErrorMarker, Sci::SC_MARK_SHORTARROW);
    Send(Sci::SCI_MARKERSETFORE, kErrorMarker, kErrorColour);
    Send(Sci::SCI_MARKERSETBACK, kErrorMarker, kErrorColour);
}

void CLiveCheck::ClearMarks()
{
    // The indicator is kept as runs and the marker by its handle: clearing
    // them costs the same on a list of any length.
    Send(Sci::SCI_SETINDICATORCURRENT, kErrorIndicator);
    Send(Sci::SCI_INDICATORCLEARRANGE, 0, Send(Sci::SCI_GETLENGTH));
    if (m_nMarkerHandle >= 0)
        Send(Sci::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(m_nMarkerHandle));
    m_nMarkerHandle = -1;
    m_nErrorColumn = 0;
}

long CLiveCheck::PositionOf(long line, long column) const
{
    const long start = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = Send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (column <= 1)
        return start;
    // The runtime counts characters along the line, as the component does
    // here; it answers 0 for a place beyond the text.
    const long at = Send(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), column - 1);
    return at <= start ? end : std::min(at, end);
}

long CLiveCheck::ErrorPosition() const
{
    if (m_nMarkerHandle < 0)
        return -1;
    const long line = Send(Sci::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(m_nMarkerHandle));
    return line < 0 ? -1 : PositionOf(line, m_nErrorColumn);
}

void CLiveCheck::Show(bool valid, const QString &message)
{
    ClearMarks();
    const bool hadMessage = !m_strMessage.isEmpty();
    m_bValid = valid;
    m_strMessage = valid ? QString() : message;
    const std::optional<CTextPlace> place = valid ? std::nullopt : ErrorPlace(message);
    if (place) {
        const long lines = Send(Sci::SCI_GETLINECOUNT);
        const long line = std::clamp(place->line - 1, 0L, std::max(lines - 1, 0L));
        const long at = PositionOf(line, place->column);
        const long end = Send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        // From the error to the line's end; at the end of a line, the
        // character before, so there is always something to see.
        long from = at;
        long to = end;
        if (from >= to) {
            from = Send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(at));
            to = at;
        }
        Send(Sci::SCI_SETINDICATORCURRENT, kErrorIndicator);
        if (to > from)
            Send(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
        m_nMarkerHandle = int(Send(Sci::SCI_MARKERADD, static_cast<unsigned long>(line), kErrorMarker));
        m_nErrorColumn = place->column;
    }
    if (!valid)
        ShowInPane(message);
    else if (hadMessage)
        ShowInPane(QString());
    emit shown();
}

void CLiveCheck::ShowInPane(const QString &text)
{
    CFrameWnd *frame = m_frame ? m_frame() : nullptr;
    if (frame)
        frame->SetMessageText(text);
}

bool CLiveCheck::GoToError()
{
    if (!CanGoToError())
        return false;
    const long at = ErrorPosition();
    m_editor.MoveCaret(at);
    // An error inside a folded block is shown, not jumped to unseen.
    m_editor.RevealCaret();
    if (Sci *sci = m_editor.Editor())
        sci->setFocus(Qt::OtherFocusReason);
    return true;
}
