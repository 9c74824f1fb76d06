#pragma once
// The file that keeps a document's unsaved text until the next start: what
// it holds, how it is written so that a crash or a power cut in the middle
// leaves the earlier file or the new one whole, never half of each, and how
// it is read back trusting nothing in it until all of it checks out.
//
// Layout: the magic "QRVKEPT1", the header's length (4 bytes, little
// endian) and the header (a JSON object), the text's length (8 bytes) and
// the text, exactly the editor's bytes, then the SHA-256 of everything
// before it.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// What the document needs beside the text to be as it was.
struct CKeptHeader {
    int32_t form = 0;    // the serialisation the document saves in
    QString path;        // the document's file; empty for an untitled list
    QString title;       // the name the window showed
    int64_t caret = 0;   // byte position in the text
    int64_t savedAt = 0; // when the copy was taken, ms since the epoch
};

struct CKeptEdits {
    CKeptHeader header;
    QByteArray text;
};

// Why a file was not taken. Each has a resource string of its own.
enum class CKeptRefusal {
    None,
    Unreadable,   // could not be opened or read
    NotOurs,      // not a regular file of this user's, readable by this user alone
    Truncated,    // shorter than it says it is
    NotKeptEdits, // no such file: wrong magic, lengths or header
    Damaged,      // its checksum does not match
};

struct CKeptReading {
    std::optional<CKeptEdits> edits;
    CKeptRefusal refusal = CKeptRefusal::None;
};

// Writes header and text to path in one step: into "<path>.part" beside it
// (mode 0600), synced, renamed over path, the folder synced. On failure
// path is as it was and error says why.
bool WriteKeptEdits(const QString &path, const CKeptHeader &header, std::string_view text, QString *error);
// Reads and checks the file at path; a symbolic link is not followed.
CKeptReading ReadKeptEdits(const QString &path);
