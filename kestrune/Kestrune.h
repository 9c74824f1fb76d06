/*
 * Kestrune: a small runtime that reads and writes property lists, XML and
 * binary ("bplist00"), behind a C interface of 18 functions and a few of
 * our own beside them (writing given bytes, walking a list and its text).
 *
 * Objects are opaque and reference counted; whoever receives an object from a
 * function whose name contains "Create" owns it and gives it back with
 * KsRelease. Every Create function takes a leading allocator argument that is
 * ignored (pass NULL). Booleans are one byte, lengths and counts are signed
 * 32-bit. No function throws or aborts; failures are reported by a null,
 * false or negative result, and by an error string where one is offered.
 *
 * Values. A property list is a tree of dictionaries (string keys, in the order
 * the file has them), arrays, strings (UTF-8), integers (every signed 64-bit
 * value and unsigned values up to 2^64-1), reals (double), dates (seconds
 * since 2001-01-01T00:00:00Z, as a double), data, booleans and UIDs (the
 * keyed-archive reference of binary lists).
 *
 * Round trip. Whatever the runtime reads, it writes back equal in either
 * serialisation, with two exceptions that the XML format imposes:
 *   - XML dates carry whole seconds only; the sub-second part of a date is
 *     dropped (rounded down) in the XML text. Binary lists keep it.
 *   - A UID is written in XML as the one-key dictionary
 *     <dict><key>CF$UID</key><integer>N</integer></dict>, and such a
 *     dictionary (key "CF$UID", a non-negative integer value) reads back as a
 *     UID from either serialisation.
 *
 * Because of that promise, every value either reader accepts can be written
 * by both writers: a binary list is refused when it holds what the XML form
 * cannot carry, a date outside the years 1 to 9999 (or not a number) or a
 * 16-byte integer outside the range above; an XML date is checked once its
 * fraction of a second is added, so a date that the fraction rounds into
 * the year 10000 (9999-12-31T23:59:59.99999999Z) is refused, not moved.
 *
 * Threads. The runtime keeps no state of its own between calls: no caches,
 * no globals that a call changes. Any function may be called from any
 * thread while other threads call any function, as long as no object is
 * changed by one thread while another uses it; only streams change (open,
 * write, close), so a stream belongs to one thread at a time. Lists, strings,
 * data and URLs never change once made, so they may be read from several
 * threads at once, and their reference counts are atomic, so any thread may
 * release them. The one process-wide input is the current directory, which
 * KsURLCreateWithFileSystemPath reads for a relative path.
 *
 * Limits. Containers nest at most KS_MAX_DEPTH levels; deeper input is an
 * error, never a stack overflow. A list whose XML text would be more than
 * 64 times the size of its input plus 16 MiB is refused by both readers,
 * with a message that says so: the text counts its indentation, so neither
 * shared objects in a binary list nor deep nesting can make a small file
 * into gigabytes of text. (The size is worked out ahead of writing, exactly
 * but for reals and data, which are counted at their longest.) Input and
 * serialised output are limited to what an int32_t length can count
 * (2 GiB - 1); longer input is refused before it is read where its size is
 * known, else as soon as the reading passes the limit.
 */
#ifndef KESTRUNE_H
#define KESTRUNE_H

#include <stdint.h>

#if defined(KESTRUNE_BUILDING)
#define KS_API __attribute__((visibility("default")))
#else
#define KS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every object the runtime hands out is a KsRef; the other names say what a
 * function expects and are the same type. */
typedef struct KsObject *KsRef;
typedef KsRef KsAllocatorRef; /* always NULL, ignored */
typedef KsRef KsStringRef;
typedef KsRef KsURLRef;
typedef KsRef KsReadStreamRef;
typedef KsRef KsWriteStreamRef;
typedef KsRef KsDataRef;
typedef KsRef KsPropertyListRef;

typedef unsigned char KsBoolean;

/* The only text encoding the runtime accepts. */
#define KS_STRING_ENCODING_UTF8 0x08000100u

/* Path styles of KsURLCreateWithFileSystemPath: both mean a path of the
 * operating system the runtime runs on (POSIX here). */
#define KS_PATH_STYLE_POSIX 0u
#define KS_PATH_STYLE_NATIVE 2u

/* Serialisation codes, reported by KsPropertyListCreateFromStream and taken by
 * KsPropertyListWriteToStream and KsPropertyListIsValid. */
#define KS_FORMAT_XML 100
#define KS_FORMAT_BINARY 200

/* Other text forms. These hold less than a property list can, so writing a
 * list in one of them fails, writing nothing, when the list holds what the
 * form cannot; the message names the first such value in document order by
 * its path of keys and indexes from the root, "/items/2/count" ('~' and '/'
 * in a key written "~0" and "~1"). KsPropertyListIsValid answers, for these
 * codes, whether the list fits. Only KsPropertyListCreateFromStream reads
 * them; KsPropertyListCreateFromXMLData stays XML.
 *
 * KS_FORMAT_OPENSTEP, the old-style text form: { key = value; } dictionaries
 * (string keys, in their order), ( a, b ) arrays (a comma after the last item
 * allowed), <0fbd 7777> data, strings quoted with '"' or '\'' or unquoted when
 * they have only letters, digits and _$+/:.- characters; comments in both
 * forms, slash-star and double slash. Escapes in quoted strings: \a \b \f
 * \n \r \t \v, octal \ooo up to \177, \U with one to four hex digits
 * (a UTF-16 unit; surrogates only in pairs), and a backslash before any
 * other character stands for that character. The text is UTF-8. A text of
 * dictionary entries without the braces is read as that dictionary. It holds
 * strings, data, arrays and dictionaries only: numbers, booleans, dates and
 * UIDs are refused when writing. Written with tabs, unquoted where
 * possible, other text as UTF-8, control characters escaped.
 *
 * KS_FORMAT_JSON (RFC 8259): objects, arrays, strings, numbers, true and
 * false. Numbers without fraction or exponent are integers (refused
 * outside the 64-bit range), others reals (refused beyond a double's range,
 * zero below it); null is refused; a repeated key is refused. A UID is
 * written, and read back, as {"CF$UID": n}, as in XML. Reals are written
 * in their shortest exact form, always with a '.' or an exponent; NaN and
 * the infinities have no JSON form and are refused. Dates and data are
 * refused too, unless the list is written with KS_FORMAT_JSON_ENCODED: a
 * date then becomes its ISO 8601 text in UTC with whole seconds
 * ("2001-01-01T00:00:00Z"), data its base64 text; both read back as
 * strings. Reading reports KS_FORMAT_JSON.
 *
 * KsPropertyListCreateFromStream tells the text forms apart by their first
 * significant characters: an array, or an object whose first key is
 * followed by ':', is JSON; a comment, '{', '(', a quote, an unquoted
 * string's character or <hex data> starts the old-style form; anything
 * else is read as XML, as is a text that is the start of "bplist" cut short.
 * (So "{}" is read as the old-style form, the same
 * empty dictionary, and a bare JSON scalar as an old-style string.) The
 * limits below hold for every form; errors name the line and column. */
#define KS_FORMAT_OPENSTEP 1
#define KS_FORMAT_JSON 300
#define KS_FORMAT_JSON_ENCODED 301

#define KS_MAX_DEPTH 512

/* --- strings ------------------------------------------------------------ */

/* A string holding a copy of the NUL-terminated bytes; NULL for another
 * encoding than UTF-8 or bytes that are not valid UTF-8. */
KS_API KsStringRef KsStringCreateWithCString(KsAllocatorRef alloc, const char *bytes,
                                             uint32_t encoding);

/* Copies the string as UTF-8 and a terminating NUL into buffer. True only when
 * the whole text and its NUL fit in capacity bytes; otherwise the buffer is
 * left as it was. A string that is itself a property list value works too. */
KS_API KsBoolean KsStringGetCString(KsStringRef string, char *buffer, int32_t capacity,
                                    uint32_t encoding);

/* --- files and streams --------------------------------------------------- */

/* A file URL for a path (made absolute against the current directory at the
 * time of the call); NULL for an empty path or an unknown path style. */
KS_API KsURLRef KsURLCreateWithFileSystemPath(KsAllocatorRef alloc, KsStringRef path,
                                              uint32_t pathStyle, KsBoolean isDirectory);

/* Streams are created closed; creating one never touches the file system. */
KS_API KsReadStreamRef KsReadStreamCreateWithFile(KsAllocatorRef alloc, KsURLRef url);
KS_API KsBoolean KsReadStreamOpen(KsReadStreamRef stream);
KS_API void KsReadStreamClose(KsReadStreamRef stream);

/* A write stream never destroys the file it replaces. Open prepares a
 * temporary file in the target's folder; a successful write fills it, and
 * Close then replaces the target atomically. A new file gets mode 0666 less
 * the umask; an existing file keeps its mode (and, where allowed, its owner)
 * and its extended attributes: the access control list
 * (system.posix_acl_access) and every user.*, trusted.* and security.*
 * attribute, but for the SELinux label (security.selinux), which the system
 * gives the new file. Where an attribute cannot be put on the new file, the
 * target is written over instead (as for other hard links, below), keeping
 * all it has; a target that cannot be read for the recovery copy is then
 * left as it was and the write fails;
 * a symbolic link stays a link and the file it points to is replaced. Open
 * fails, touching nothing, when the stream can write nowhere (also for a
 * target that exists and is not writable). After a failed write, closing or
 * releasing the stream leaves the target as it was and removes the temporary
 * file; so does releasing an open stream without closing it.
 *
 * The temporary file has no name while it is written (O_TMPFILE), so a
 * process killed meanwhile leaves nothing behind; it is linked under a
 * hidden name, ".<name>.ks-XXXXXX.tmp", only when the write is complete and
 * on the disk, for the rename that Close does. Where the file system has no
 * nameless files it carries that hidden name from the start. Either way the
 * stream holds a lock on it, and opening a stream removes the hidden files
 * of that pattern for the same target that this user owns and no living
 * stream holds: what a killed save left.
 *
 * The target itself is written over only when replacing it is impossible
 * (the folder takes no new file but the file is writable) or would break
 * its other hard links (a link count above one) or lose its attributes (the
 * new text is then first complete in the temporary file). Before that, the old bytes are copied to
 * a recovery file in the user's cache folder, kestrune/recovery under
 * $XDG_CACHE_HOME or ~/.cache, that appears only once complete; without
 * that copy nothing is written. The new text then goes in one pass, and the
 * copy is removed once the text is on the disk; a copy left by a write that
 * was cut short is found by KsRecoveryCopyCreateForFile (below). When writing fails halfway
 * the old bytes are put back; if even that fails, the error names the copy.
 * A pipe or device is written as it is. */
KS_API KsWriteStreamRef KsWriteStreamCreateWithFile(KsAllocatorRef alloc, KsURLRef url);
KS_API KsBoolean KsWriteStreamOpen(KsWriteStreamRef stream);
KS_API void KsWriteStreamClose(KsWriteStreamRef stream);

/* --- data ---------------------------------------------------------------- */

/* A data object holding a copy of count bytes (count 0 gives empty data). */
KS_API KsDataRef KsDataCreate(KsAllocatorRef alloc, const uint8_t *bytes, int32_t count);
KS_API int32_t KsDataGetLength(KsDataRef data);
KS_API const uint8_t *KsDataGetBytePtr(KsDataRef data);

/* --- property lists ------------------------------------------------------ */

/* Reads the rest of an open read stream (length 0; a positive length reads at
 * most that many bytes), recognises the serialisation by its content (binary
 * by its "bplist" header, else the text forms as told under "Other text
 * forms", XML for all the rest) and returns the list. More than 2 GiB - 1
 * bytes are refused with a message (see Limits), for files, pipes and
 * devices alike. On success *format
 * receives the serialisation code and *error NULL; on failure the result is
 * NULL, *format is left unchanged and *error receives a message in English
 * (the caller releases it). options are accepted and change nothing. format
 * and error may be NULL. */
KS_API KsPropertyListRef KsPropertyListCreateFromStream(KsAllocatorRef alloc,
                                                        KsReadStreamRef stream,
                                                        int32_t length, uint32_t options,
                                                        int32_t *format,
                                                        KsStringRef *error);

/* Parses XML text; error as above. Bad XML gets a message that names the line
 * and column and what was wrong. */
KS_API KsPropertyListRef KsPropertyListCreateFromXMLData(KsAllocatorRef alloc, KsDataRef data,
                                                         uint32_t options,
                                                         KsStringRef *error);

/* The standard XML text of the list, UTF-8, ending in a newline. Characters
 * that XML parsing would change or refuse (CR, the other control characters,
 * NUL, U+FFFE, U+FFFF) are written as character references so that every
 * string survives this runtime's round trip; XML 1.0 readers elsewhere
 * refuse all of them but CR in any form. Large containers are written by
 * several threads; the text is the same. */
KS_API KsDataRef KsPropertyListCreateXMLData(KsAllocatorRef alloc, KsPropertyListRef list);

/* True for every list the runtime built, for both serialisation codes; for
 * the other text forms' codes, true when the list fits the form; false for
 * NULL, an object that is not a value, or an unknown code. */
KS_API KsBoolean KsPropertyListIsValid(KsPropertyListRef list, int32_t format);

/* Writes the list to an open write stream in the given serialisation. Returns
 * the byte count written, or a negative number for an unknown format code, a
 * list that does not fit the text form asked for (nothing is written, so
 * closing the stream leaves the target as it was), a stream that is not
 * open, or an I/O error (the stream then discards its
 * output). Into a temporary file, XML text is flushed to the disk while it
 * is being written, never held whole in memory; the call still returns only
 * once all of it is on the disk. error may be NULL; when it is not, it
 * receives NULL on success and a message on failure, which
 * for a target written over says whether it was left as it was or names the
 * recovery copy that holds its old bytes. */
KS_API int32_t KsPropertyListWriteToStream(KsPropertyListRef list, KsWriteStreamRef stream,
                                           int32_t format, KsStringRef *error);

/* --- beside the 18 -------------------------------------------------------- */

/* Writes count bytes, exactly as given, to an open write stream: a text the
 * caller has already had this runtime accept keeps its comments, layout and
 * entities as typed. The bytes are not looked at. Everything else is as for
 * KsPropertyListWriteToStream: the target is replaced only once all of the
 * bytes are on the disk, the result is count, or a negative number for a
 * stream that is not open, a negative count, bytes missing for a positive
 * count or an I/O error (the stream then discards its output), and error,
 * which may be NULL, receives NULL or a message the same way. A stream takes
 * one write, of this kind or the other. */
KS_API int32_t KsWriteStreamWriteBytes(KsWriteStreamRef stream, const uint8_t *bytes, int32_t count,
                                       KsStringRef *error);

/* Whether count bytes are the XML text of a list that
 * KsPropertyListCreateFromXMLData reads: the same verdict and, through error
 * (which may be NULL), the same message, without copying the bytes or
 * building the list, so it takes a fraction of the memory and time. For a
 * program that only needs to know a text is good before it keeps it. A
 * negative count, or bytes missing for a positive one, is refused with a
 * message. */
KS_API KsBoolean KsPropertyListCheckXMLBytes(const uint8_t *bytes, int32_t count, KsStringRef *error);

/* --- walking a list and its XML text (beside the 18) ---------------------- */

/* A node is one value inside a list: a borrowed pointer into the list's own
 * tree, valid for as long as the list is. It is never released, and walking
 * allocates nothing, so a view can visit only the values it shows. Every
 * function below takes a NULL node (giving its "no" answer); any other node
 * must come from a list that is still alive. */
typedef const struct KsNode *KsNodeRef;

/* Types of KsNodeGetType. A dictionary that is the XML form of a UID (see
 * Round trip) is a UID node, not a dictionary. */
#define KS_TYPE_STRING 1
#define KS_TYPE_INTEGER 2
#define KS_TYPE_REAL 3
#define KS_TYPE_BOOLEAN 4
#define KS_TYPE_DATE 5
#define KS_TYPE_DATA 6
#define KS_TYPE_ARRAY 7
#define KS_TYPE_DICTIONARY 8
#define KS_TYPE_UID 9

/* As KsPropertyListCreateFromXMLData, and the list also knows where each of
 * its values stands in the text: see KsPropertyListGetRangeInText. The list
 * keeps four bytes a value for that (where its element starts) and nothing
 * for a key; the rest is found in the text when asked. The list holds its own
 * copy of every string and keeps no reference to data, which the caller may
 * release (or change the text it was made from) as soon as this returns. */
KS_API KsPropertyListRef KsPropertyListCreateFromXMLDataWithRanges(KsAllocatorRef alloc, KsDataRef data,
                                                                   uint32_t options, KsStringRef *error);

/* The list's top value; NULL for anything that is not a list. */
KS_API KsNodeRef KsPropertyListGetRoot(KsPropertyListRef list);
/* One of KS_TYPE_*, or -1 for NULL. */
KS_API int32_t KsNodeGetType(KsNodeRef node);
/* Entries of an array or dictionary; 0 for every other node. */
KS_API int32_t KsNodeGetCount(KsNodeRef node);
/* An array's item or a dictionary's value at index, in the order of the
 * text; NULL outside 0 .. count - 1 or for a node that has no children. */
KS_API KsNodeRef KsNodeGetChild(KsNodeRef node, int32_t index);
/* A dictionary's key at index: its UTF-8 bytes (not NUL-terminated) and, in
 * *length, their count; NULL outside the dictionary. length may be NULL. */
KS_API const char *KsNodeGetKey(KsNodeRef dict, int32_t index, int32_t *length);
/* A string's UTF-8 bytes or data's bytes (not NUL-terminated; never NULL,
 * even when empty) and their count; NULL for other types. */
KS_API const uint8_t *KsNodeGetBytes(KsNodeRef node, int32_t *length);
/* An integer or UID: *value receives its 64 bits, *isUnsigned whether they
 * are to be read as unsigned (integers above INT64_MAX, and every UID).
 * False for other types; either pointer may be NULL. */
KS_API KsBoolean KsNodeGetInteger(KsNodeRef node, int64_t *value, KsBoolean *isUnsigned);
/* A real, or a date as seconds since 2001-01-01T00:00:00Z; false for other
 * types. */
KS_API KsBoolean KsNodeGetDouble(KsNodeRef node, double *value);
/* True only for the boolean true. */
KS_API KsBoolean KsNodeGetBoolean(KsNodeRef node);

/* Where a value stands in the text a list was read from with ranges: byte
 * offsets from the first byte of the text (a byte order mark counts), *start
 * at the '<' of the value's start tag, *end just past its end tag (or past
 * an empty element's "/>"). Comments, white space and the <plist> wrapper
 * around the top value are outside every range; entities, CDATA sections and
 * comments inside a string are inside its range. A UID spans its whole
 * dictionary. text and length are the text the list was read from, the same
 * bytes: the end of an element (and every key's place) is found by a short
 * look at them, a leaf's at its end tag, a container's just past its last
 * child, a key's as the element after the value before it. Given other
 * bytes the answer means nothing, but nothing is read outside them. False
 * (the outputs untouched) for a list read without ranges, a node of another
 * list, a negative length or bytes missing for a positive one, or bytes that
 * do not hold the element where the list has it; either output may be NULL. */
KS_API KsBoolean KsPropertyListGetRangeInText(KsPropertyListRef list, const uint8_t *text, int32_t length,
                                              KsNodeRef node, int32_t *start, int32_t *end);
/* The same for a dictionary's <key> element at index. */
KS_API KsBoolean KsPropertyListGetKeyRangeInText(KsPropertyListRef list, const uint8_t *text, int32_t length,
                                                 KsNodeRef dict, int32_t index, int32_t *start, int32_t *end);

/* --- writes over a file that were cut short (beside the 18) -------------- */

/* A write over a file (see KsWriteStreamOpen) keeps the file's old bytes in
 * a recovery copy first; a process killed while it writes leaves the file
 * with the new text followed by the old. Each copy is a folder
 * <name>.<date and time> in the recovery folder, holding a record and the
 * old bytes under the file's name. The record, written before the copy and
 * both before the first byte of the file is written over, names the file
 * (device, inode, path, links followed) and gives the length and a 64-bit
 * FNV-1a hash of the old text and of the new one.
 *
 * KsRecoveryCopyCreateForFile gives the path of the copy of a write over the
 * file that was cut short (the oldest, if several were), or NULL when there
 * is none (also for a path that is not valid UTF-8, or names no regular
 * file). On the way it removes the copies of that file that are no longer
 * needed: the file holds the new text whole (the write completed and only
 * the removal of its copy was cut off) or the old text still (cut off
 * before the file was touched), or the copy itself was never completed. A
 * copy counts only while the path it records still leads to the same file.
 * The caller owns the string. */
KS_API KsStringRef KsRecoveryCopyCreateForFile(KsAllocatorRef alloc, KsURLRef url);

/* Removes a copy KsRecoveryCopyCreateForFile gave, with its record and its
 * folder: the user has restored it into the file or chosen to keep the file
 * as it is. False, removing nothing, for anything else. */
KS_API KsBoolean KsRecoveryCopyRemove(KsStringRef copy);

/* --- every object -------------------------------------------------------- */

/* Gives an object back; NULL does nothing. */
KS_API void KsRelease(KsRef object);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUNE_H */
