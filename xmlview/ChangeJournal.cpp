#include "ChangeJournal.h"

#include <Qsci/qsciscintillabase.h>

#include <new>
#include <utility>

namespace {
using Sci = QsciScintillaBase;

// A key or a paste is one or two changes; an action of more is the undo or
// redo of a large step, whose copies would cost as much as its history.
constexpr std::size_t kMostChanges = 16;
// Deleted bytes are copied up to this much per action.
constexpr std::size_t kMostDeleted = std::size_t(16) << 20;

// The component's structure for SCI_GETTEXTRANGE.
struct TextRange {
    long cpMin;
    long cpMax;
    char *lpstrText;
};
} // namespace

void CChangeJournal::Begin()
{
    if (m_nDepth++ > 0)
        return;
    m_entries.clear();
    m_deleted.clear();
    m_bComplete = true;
}

void CChangeJournal::End()
{
    if (--m_nDepth > 0)
        return;
    m_entries.clear();
    // A large deletion's copy is not kept for the next key.
    if (m_deleted.capacity() > 4096)
        std::string().swap(m_deleted);
    else
        m_deleted.clear();
}

CChangeJournal CChangeJournal::TakeOver()
{
    CChangeJournal taken;
    taken.m_bComplete = m_bComplete;
    taken.m_bSaved = m_bSaved;
    taken.m_entries = std::move(m_entries);
    taken.m_deleted = std::move(m_deleted);
    m_entries.clear();
    m_deleted.clear();
    m_bComplete = true;
    return taken;
}

void CChangeJournal::BeforeInsert(QsciScintillaBase *editor, long position, long length) noexcept
{
    Note(editor, true, position, length);
}

void CChangeJournal::BeforeDelete(QsciScintillaBase *editor, long position, long length) noexcept
{
    Note(editor, false, position, length);
}

void CChangeJournal::Note(QsciScintillaBase *editor, bool insert, long position, long length) noexcept
{
    if (!Active() || !m_bComplete)
        return;
    if (m_entries.empty())
        m_bSaved = editor->SendScintilla(Sci::SCI_GETMODIFY) == 0;
    if (m_entries.size() >= kMostChanges || (!insert && m_deleted.size() + std::size_t(length) > kMostDeleted)) {
        m_bComplete = false;
        return;
    }
    try {
        const std::size_t at = m_deleted.size();
        if (!insert) {
            m_deleted.resize(at + std::size_t(length) + 1);
            TextRange range{position, position + length, m_deleted.data() + at};
            editor->SendScintilla(Sci::SCI_GETTEXTRANGE, 0, &range);
            m_deleted.pop_back();
        }
        m_entries.push_back({insert, position, length, editor->SendScintilla(Sci::SCI_GETLENGTH), at});
    } catch (const std::bad_alloc &) {
        m_bComplete = false;
    }
}

std::optional<std::string> CChangeJournal::Before(std::string_view now) const
{
    if (!m_bComplete)
        return std::nullopt;
    std::string text(now);
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        const long after = entry->lengthBefore + (entry->insert ? entry->length : -entry->length);
        const long length = long(text.size());
        // Only the last change can have failed before it happened.
        if (length == entry->lengthBefore && entry == m_entries.rbegin() && after != length)
            continue;
        if (length != after)
            return std::nullopt;
        if (entry->insert)
            text.erase(std::size_t(entry->position), std::size_t(entry->length));
        else
            text.insert(std::size_t(entry->position), m_deleted, entry->deleted, std::size_t(entry->length));
    }
    return text;
}
