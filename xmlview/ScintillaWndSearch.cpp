// The editor window's search: finding, replacing and the selection they
// work on, kept apart from the window's set-up and loading.
#include "ScintillaWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <cstring>

namespace {

using Sci = QsciScintillaBase;

// The component's find structure for SCI_FINDTEXT. A range whose start lies
// after its end is searched backwards.
struct TextToFind {
    struct Range {
        long cpMin;
        long cpMax;
    };
    Range chrg;
    const char *lpstrText;
    Range chrgText;
};

} // namespace

void CScintillaWnd::SetFindFlags(int flags)
{
    m_nFindFlags = flags;
}

bool CScintillaWnd::Find(const char *text, long rangeStart, long rangeEnd)
{
    TextToFind find{{rangeStart, rangeEnd}, text, {0, 0}};
    const long found = Send(Sci::SCI_FINDTEXT, static_cast<unsigned long>(m_nFindFlags), &find);
    if (found < 0)
        return false;
    if (m_pEditor)
        m_pEditor->setFocus();
    MoveCaret(found);
    Send(Sci::SCI_SETSEL, static_cast<unsigned long>(find.chrgText.cpMin), find.chrgText.cpMax);
    return true;
}

bool CScintillaWnd::FindForward(const char *text)
{
    // Starting one past the caret steps over the hit the caret ends: the
    // next search after a hit does not find that hit again.
    // An empty text would "match" anywhere and only move the caret.
    if (!text || !*text)
        return false;
    return Find(text, Send(Sci::SCI_GETCURRENTPOS) + 1, Send(Sci::SCI_GETLENGTH));
}

bool CScintillaWnd::FindBackward(const char *text)
{
    // A range running down to 0 is searched backwards by the component.
    if (!text || !*text)
        return false;
    return Find(text, SelectionStart() - 1, 0);
}

void CScintillaWnd::ReplaceSelection(const char *text)
{
    if (!text)
        return;
    Send(Sci::SCI_TARGETFROMSELECTION);
    // A regular-expression replacement takes its groups from the last
    // regular-expression search, the one that selected this text.
    const unsigned int msg = (m_nFindFlags & kFindRegExp) ? Sci::SCI_REPLACETARGETRE
                                                          : Sci::SCI_REPLACETARGET;
    Send(msg, std::strlen(text), text);
}

long CScintillaWnd::SelectionStart()
{
    return Send(Sci::SCI_GETSELECTIONSTART);
}

long CScintillaWnd::SelectionEnd()
{
    return Send(Sci::SCI_GETSELECTIONEND);
}

long CScintillaWnd::TargetEnd()
{
    return Send(Sci::SCI_GETTARGETEND);
}

long CScintillaWnd::SearchBoundEnd(bool withinSelection)
{
    return withinSelection ? SelectionEnd() : Send(Sci::SCI_GETTEXTLENGTH);
}

int CScintillaWnd::ReplaceAllMatches(const char *findText, const char *replaceText,
                                     bool withinSelection)
{
    if (!findText || !replaceText)
        return 0;
    const unsigned long findLength = std::strlen(findText);
    const unsigned long replaceLength = std::strlen(replaceText);
    const unsigned int replaceMsg = (m_nFindFlags & kFindRegExp) ? Sci::SCI_REPLACETARGETRE
                                                                 : Sci::SCI_REPLACETARGET;
    int count = 0;
    long start = withinSelection ? SelectionStart() : 0;
    long end = SearchBoundEnd(withinSelection);

    Send(Sci::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(m_nFindFlags));
    Send(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    Send(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    long found = Send(Sci::SCI_SEARCHINTARGET, findLength, findText);

    // Bytes of the bounded range not yet searched. Every round must shrink
    // it, which is what makes the loop end whatever the pattern matches.
    long unsearched = end - start + 1;
    while (found >= 0 && found < end) {
        const long matchLength = Send(Sci::SCI_GETTARGETEND) - found;
        long next = found;
        // An empty match replaced by nothing would change nothing: it is
        // not a replacement and is not counted.
        if (matchLength > 0 || replaceLength > 0) {
            // The replacement goes right after the search that set the
            // target, so a regular expression's groups are still its own.
            next += Send(replaceMsg, replaceLength, replaceText);
            ++count;
        }
        end = SearchBoundEnd(withinSelection);
        // After an empty match, step over one whole character, so the same
        // place is not matched again and the loop moves on.
        if (matchLength == 0) {
            if (next >= end)
                break;
            next = Send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(next));
        }
        if (end - next >= unsearched)
            break;
        unsearched = end - next;

        Send(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(next));
        Send(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(end));
        found = Send(Sci::SCI_SEARCHINTARGET, findLength, findText);
    }
    return count;
}
