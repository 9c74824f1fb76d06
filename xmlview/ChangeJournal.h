#pragma once
// The changes one user action (a key, a paste, a drop, an undo) made to the
// editor's text, as the component announces them before making each one:
// enough to take them back over a text that ran out of memory half way and
// can no longer undo. Only actions of a few changes are kept; a larger one
// (the undo of a Replace All) is known only as too large.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QsciScintillaBase;

class CChangeJournal {
public:
    // Actions nest (an event inside a progress display); the outermost
    // one counts.
    void Begin();
    void End();
    bool Active() const { return m_nDepth > 0; }

    // Before the component inserts length bytes at position, or deletes
    // them there. Never throws: it runs inside the component's change.
    void BeforeInsert(QsciScintillaBase *editor, long position, long length) noexcept;
    void BeforeDelete(QsciScintillaBase *editor, long position, long length) noexcept;

    // The text before the action, from now, the text as the component holds
    // it, whether or not the last change happened; none when that cannot be
    // known. Throws std::bad_alloc.
    std::optional<std::string> Before(std::string_view now) const;
    // Whether the text was the saved one before the action changed it.
    bool WasSaved() const { return m_bSaved; }
    bool Changed() const { return !m_entries.empty() || !m_bComplete; }

    // The journal of the action under way is handed over, and this one
    // starts empty.
    CChangeJournal TakeOver();

private:
    struct Entry {
        bool insert;
        long position;
        long length;
        long lengthBefore;
        std::size_t deleted;  // where a deletion's bytes are in m_deleted
    };
    void Note(QsciScintillaBase *editor, bool insert, long position, long length) noexcept;

    int m_nDepth = 0;
    bool m_bComplete = true;
    bool m_bSaved = false;
    std::vector<Entry> m_entries;
    std::string m_deleted;
};
