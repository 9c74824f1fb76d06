// The exported functions: the 18 and those beside them. Each one catches
// everything, so no exception crosses into the C caller; running out of
// memory reads as a failure.
#include "Kestrune.h"

#include <climits>
#include <cstring>
#include <new>
#include <unistd.h>

#include "binary_reader.h"
#include "binary_writer.h"
#include "json_reader.h"
#include "json_writer.h"
#include "faults.h"
#include "objects.h"
#include "openstep_reader.h"
#include "openstep_writer.h"
#include "text_forms.h"
#include "utf.h"
#include "xml_reader.h"
#include "xml_writer.h"

using namespace kestrune;

namespace {

// Turns an opaque handle into its concrete type by checking the kind tag first, so the static_cast
// runs only on a match. T and kind must belong together, as StringObject and KsKind::String do. A
// null or wrong-kind handle gives null, which is how the functions below turn a bad argument into
// an ordinary failure.
template <typename T>
T *as(KsRef ref, KsKind kind)
{
    return ref != nullptr && ref->kind == kind ? static_cast<T *>(ref) : nullptr;
}

// Strings and data made by the caller are property-list values too.
bool valueOf(KsRef ref, Node &out)
{
    if (ref == nullptr)
        return false;
    switch (ref->kind) {
    case KsKind::PropertyList:
        // No reference is taken on ref here, so the caller must hold it for as long as out is in
        // use.
        out = static_cast<PropertyListObject *>(ref)->doc->root;
        return true;
    case KsKind::String: {
        const std::string &s = static_cast<StringObject *>(ref)->text;
        // The size travels as a uint32_t, and the cast keeps only the low 32 bits: without this
        // check a text of 4294967297 bytes would pass as one of 1 byte.
        if (s.size() > UINT32_MAX)
            return false;
        out = Node::bytesOf(Type::String, s.data(), uint32_t(s.size()));
        return true;
    }
    case KsKind::Data: {
        const Buffer &b = static_cast<DataObject *>(ref)->bytes;
        if (b.size() > UINT32_MAX)
            return false;
        out = Node::bytesOf(Type::Data, b.data(), uint32_t(b.size()));
        return true;
    }
    default:
        return false;
    }
}

// Reads text in any of the forms (only XML when the caller asked for XML);
// the document keeps `owner`, the buffer that holds text, alive. namedJson:
// the file's name ends in .json.
KsPropertyListRef parse(std::string_view text, std::shared_ptr<const void> owner, bool anyForm, bool namedJson,
                        int32_t *format, KsStringRef *error)
{
    auto doc = std::make_shared<Document>();
    doc->keep(owner);
    std::string message;
    int32_t code = KS_FORMAT_XML;
    bool ok = false;
    // With anyForm false no form is decided and the text goes straight to the XML reader. The true
    // argument says that no more text follows, so the decision has to be made on what is here.
    switch (anyForm ? decideTextForm(text, true, namedJson) : TextForm::Xml) {
    case TextForm::Binary:
        code = KS_FORMAT_BINARY;
        ok = readBinary(text, *doc, message);
        break;
    case TextForm::Xml:
    // Complete text that still fits no form for certain is read as XML, so any failure carries the
    // XML reader's message.
    case TextForm::Undecided:
        ok = readXml(text, *doc, message);
        break;
    case TextForm::JsonOrOpenStep:
        // JSON when it reads as JSON; otherwise the old-style reader has
        // the say, and its message.
        code = KS_FORMAT_JSON;
        ok = readJson(text, *doc, message);
        if (ok)
            break;
        // The failed JSON attempt may have left values in doc, so the old-style reader starts on a
        // new document, which has to take hold of owner again. JSON's message is cleared for the
        // same reason.
        doc = std::make_shared<Document>();
        doc->keep(owner);
        message.clear();
        [[fallthrough]];
    case TextForm::OpenStep:
        // Replaces the JSON code set above when control falls through, so format names the reader
        // that had the last say.
        code = KS_FORMAT_OPENSTEP;
        ok = readOpenStep(text, *doc, message);
        break;
    case TextForm::Json:
        code = KS_FORMAT_JSON;
        ok = readJson(text, *doc, message);
        break;
    case TextForm::Junk:
        // ok is still false here, so junk leaves through the same error path as a failed read.
        message = junkMessage(text);
        break;
    }
    if (!ok) {
        setError(error, std::move(message));
        return nullptr;
    }
    auto *list = new PropertyListObject(std::move(doc));
    // format is written on success alone; after a failure the caller's variable keeps what it
    // held. error, when given, is written either way.
    if (format != nullptr)
        *format = code;
    if (error != nullptr)
        *error = nullptr;
    return list;
}

// What is looked at before a file is read whole.
constexpr size_t kHeadBytes = 4096;

// Picks out the formats that cannot hold every list. KsPropertyListIsValid asks fits about them,
// and KsPropertyListWriteToStream sends them to writeTextForm.
bool isTextFormCode(int32_t format)
{
    return format == KS_FORMAT_OPENSTEP || format == KS_FORMAT_JSON || format == KS_FORMAT_JSON_ENCODED;
}

// Writes the list in one of the text forms beside XML into out; false with
// a message when it does not fit the form.
bool writeTextForm(const Node &root, int32_t format, Buffer &out, std::string &message)
{
    if (format == KS_FORMAT_OPENSTEP)
        return writeOpenStep(root, out, message);
    // Both JSON codes end here and only the flag tells them apart. Any other code would come out
    // as plain JSON, so callers check with isTextFormCode first.
    return writeJson(root, format == KS_FORMAT_JSON_ENCODED, out, message);
}

}  // namespace

extern "C" {

KsStringRef KsStringCreateWithCString(KsAllocatorRef, const char *bytes, uint32_t encoding)
{
    if (bytes == nullptr || encoding != KS_STRING_ENCODING_UTF8)
        return nullptr;
    try {
        // The length is found by scanning for the NUL, so bytes must be terminated. Invalid UTF-8
        // gives null, not a repaired string.
        std::string_view s(bytes);
        if (!isValidUtf8(s))
            return nullptr;
        return new StringObject(std::string(s));
    } catch (...) {
        return nullptr;
    }
}

// Copies the text of a string, or of a property list whose root is a string, and closes it with a
// NUL. On failure it returns 0 and leaves buffer untouched; a text that does not fit is not cut
// short.
KsBoolean KsStringGetCString(KsStringRef string, char *buffer, int32_t capacity, uint32_t encoding)
{
    if (buffer == nullptr || capacity <= 0 || encoding != KS_STRING_ENCODING_UTF8)
        return 0;
    std::string_view text;
    if (auto *s = as<StringObject>(string, KsKind::String)) {
        text = s->text;
    } else {
        Node n;
        if (!valueOf(string, n) || n.type != Type::String)
            return 0;
        // text is still used after n has gone, so this relies on the node referring to bytes that
        // string keeps alive, not holding them itself.
        text = n.text();
    }
    // The NUL needs a byte of its own, hence >=: a text of 5 bytes fits a capacity of 6 but not of
    // 5. Sizes are UTF-8 bytes, not characters.
    if (text.size() >= size_t(capacity))
        return 0;
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 1;
}

KsURLRef KsURLCreateWithFileSystemPath(KsAllocatorRef, KsStringRef path, uint32_t pathStyle, KsBoolean)
{
    auto *s = as<StringObject>(path, KsKind::String);
    if (s == nullptr || s->text.empty() ||
        (pathStyle != KS_PATH_STYLE_POSIX && pathStyle != KS_PATH_STYLE_NATIVE))
        return nullptr;
    try {
        std::string p = s->text;
        // System calls stop at the first NUL, so a path with one inside would name a different
        // file.
        if (p.find('\0') != std::string::npos)
            return nullptr;
        // p[0] exists because an empty path was refused above. A relative path is joined to the
        // working directory now, so a later chdir does not change which file the URL names. With
        // b.plist the result is /tmp/b.plist in /tmp, and /b.plist in the root, where the
        // directory already ends in a slash.
        if (p[0] != '/') {
            std::string cwd(PATH_MAX, '\0');
            if (getcwd(cwd.data(), cwd.size()) == nullptr)
                return nullptr;
            // getcwd fills only the front of the buffer. Without this cut the remaining NULs would
            // end up in the middle of the joined path.
            cwd.resize(std::strlen(cwd.c_str()));
            p = cwd + (cwd.back() == '/' ? "" : "/") + p;
        }
        return new URLObject(std::move(p));
    } catch (...) {
        return nullptr;
    }
}

KsReadStreamRef KsReadStreamCreateWithFile(KsAllocatorRef, KsURLRef url)
{
    auto *u = as<URLObject>(url, KsKind::URL);
    if (u == nullptr)
        return nullptr;
    try {
        return new ReadStreamObject(u->path);
    } catch (...) {
        return nullptr;
    }
}

KsWriteStreamRef KsWriteStreamCreateWithFile(KsAllocatorRef, KsURLRef url)
{
    auto *u = as<URLObject>(url, KsKind::URL);
    if (u == nullptr)
        return nullptr;
    try {
        return new WriteStreamObject(u->path);
    } catch (...) {
        return nullptr;
    }
}

KsBoolean KsReadStreamOpen(KsReadStreamRef stream)
{
    auto *s = as<ReadStreamObject>(stream, KsKind::ReadStream);
    return s != nullptr && s->file.open() ? 1 : 0;
}

KsBoolean KsWriteStreamOpen(KsWriteStreamRef stream)
{
    auto *s = as<WriteStreamObject>(stream, KsKind::WriteStream);
    try {
        return s != nullptr && s->file.open() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void KsReadStreamClose(KsReadStreamRef stream)
{
    // A null or wrong-kind handle is ignored, as the void return leaves no way to report it.
    if (auto *s = as<ReadStreamObject>(stream, KsKind::ReadStream))
        s->file.close();
}

void KsWriteStreamClose(KsWriteStreamRef stream)
{
    if (auto *s = as<WriteStreamObject>(stream, KsKind::WriteStream))
        s->file.close();
}

// Goes from cheap checks to costly ones: the stream's state, the length, the first bytes, the full
// read, and only then the parsing. Each failure returns null and puts its reason in error.
KsPropertyListRef KsPropertyListCreateFromStream(KsAllocatorRef, KsReadStreamRef stream, int32_t length,
                                                 uint32_t, int32_t *format, KsStringRef *error)
{
    auto *s = as<ReadStreamObject>(stream, KsKind::ReadStream);
    try {
        if (s == nullptr || !s->file.isOpen()) {
            // KsReadStreamOpen answers only 0 or 1, so a reason kept in why() reaches the caller
            // here. The general message is for a stream that has none.
            setError(error, s != nullptr && !s->file.why().empty() ? s->file.why()
                                                                   : "The stream is not open for reading.");
            return nullptr;
        }
        if (length < 0) {
            setError(error, "The length to read is negative.");
            return nullptr;
        }
        const bool namedJson = isJsonName(s->path);
        // Bytes that start none of the forms are refused from their first
        // bytes: a disk full of zeros is not read whole to be told so.
        std::string head = s->file.exceedsCap(size_t(length)) ? std::string() : s->file.peek(kHeadBytes);
        // A positive length limits the head too, so bytes the caller did not ask for cannot decide
        // the form: with a length of 10, only the first 10 of up to 4096 are judged. A length of 0
        // leaves the head as it is.
        if (length > 0 && head.size() > size_t(length))
            head.resize(size_t(length));
        // The head is judged as incomplete text, so only Junk is final; any other answer,
        // Undecided included, goes on to the full read. An empty head skips the test. That is also
        // the way of a file over the cap, whose message then comes from read.
        if (!head.empty() && decideTextForm(head, false, namedJson) == TextForm::Junk) {
            setError(error, junkMessage(head));
            return nullptr;
        }
        std::string message;
        FileBytes bytes = s->file.read(size_t(length), message);
        // A missing owner marks a failed read, while an empty text with an owner is a readable
        // file with nothing in it; hence two checks with different messages.
        if (!bytes.owner) {
            setError(error, std::move(message));
            return nullptr;
        }
        if (bytes.text.empty()) {
            setError(error, "The file is empty.");
            return nullptr;
        }
        return parse(bytes.text, std::move(bytes.owner), true, namedJson, format, error);
    } catch (...) {
        setError(error, "Out of memory.");
        return nullptr;
    }
}

KsPropertyListRef KsPropertyListCreateFromXMLData(KsAllocatorRef, KsDataRef data, uint32_t, KsStringRef *error)
{
    auto *d = as<DataObject>(data, KsKind::Data);
    if (d == nullptr) {
        setError(error, "No XML data was given.");
        return nullptr;
    }
    try {
        // The list may point into the data's bytes, so it keeps the data alive.
        retain(d);
        // If making the shared_ptr throws, it runs the deleter itself, so the retain above is
        // undone on that path as well.
        std::shared_ptr<const void> owner(d, [](const void *p) {
            release(const_cast<KsObject *>(static_cast<const KsObject *>(p)));
        });
        std::string_view text(d->bytes.data(), d->bytes.size());
        return parse(text, std::move(owner), false, false, nullptr, error);
    } catch (...) {
        setError(error, "Out of memory.");
        return nullptr;
    }
}

KsBoolean KsPropertyListCheckXMLBytes(const uint8_t *bytes, int32_t count, KsStringRef *error)
{
    if (count < 0 || (count > 0 && bytes == nullptr)) {
        setError(error, "No XML data was given.");
        return 0;
    }
    try {
        std::string message;
        // A null pointer gets this far only with a count of 0, which makes an empty view, and
        // checkXml then decides about the empty text.
        const std::string_view text(reinterpret_cast<const char *>(bytes), size_t(count));
        if (!checkXml(text, message)) {
            setError(error, std::move(message));
            return 0;
        }
        if (error != nullptr)
            *error = nullptr;
        return 1;
    } catch (...) {
        setError(error, "Out of memory.");
        return 0;
    }
}

KsBoolean KsPropertyListCheckXMLFile(const uint8_t *bytes, int32_t count, KsBoolean *asFile, KsStringRef *error)
{
    // Cleared before anything can fail, so asFile is 0 on every failing path. It becomes 1 only
    // when the text passes the check, has a plist root and holds nothing forbidden; a return of 1
    // with asFile 0 is therefore possible.
    if (asFile != nullptr)
        *asFile = 0;
    if (count < 0 || (count > 0 && bytes == nullptr)) {
        setError(error, "No XML data was given.");
        return 0;
    }
    try {
        std::string message;
        XmlFileFacts facts;
        const std::string_view text(reinterpret_cast<const char *>(bytes), size_t(count));
        if (!checkXml(text, message, facts)) {
            setError(error, std::move(message));
            return 0;
        }
        if (asFile != nullptr)
            *asFile = facts.plistRoot && !facts.forbidden ? 1 : 0;
        if (error != nullptr)
            *error = nullptr;
        return 1;
    } catch (...) {
        setError(error, "Out of memory.");
        return 0;
    }
}

// Returns a KS_FORMAT code, 0 when the form cannot be told, or -1 for bad arguments and for bytes
// that start no form. An exception also gives 0, so 0 does not prove that more text would settle
// it.
int32_t KsPropertyListGetFormOfText(const uint8_t *bytes, int32_t count, KsBoolean complete, const char *path)
{
    if (count < 0 || (count > 0 && bytes == nullptr))
        return -1;
    try {
        const std::string_view text(reinterpret_cast<const char *>(bytes), size_t(count));
        switch (decideTextForm(text, complete != 0, path != nullptr && isJsonName(path))) {
        case TextForm::Binary: return KS_FORMAT_BINARY;
        case TextForm::Xml: return KS_FORMAT_XML;
        case TextForm::OpenStep: return KS_FORMAT_OPENSTEP;
        case TextForm::Json: return KS_FORMAT_JSON;
        case TextForm::Junk: return -1;
        case TextForm::Undecided: return 0;
        case TextForm::JsonOrOpenStep: {
            // Only an attempt to read the whole text can tell these two apart, and a piece could
            // fail as JSON merely because it is cut off. A complete text that does not read as
            // JSON is called old-style without trying that reader, so reading it may still fail.
            if (complete == 0)
                return 0;
            Document scratch;
            std::string message;
            return readJson(text, scratch, message) ? KS_FORMAT_JSON : KS_FORMAT_OPENSTEP;
        }
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

KsDataRef KsPropertyListCreateXMLData(KsAllocatorRef, KsPropertyListRef list)
{
    Node root;
    if (!valueOf(list, root))
        return nullptr;
    try {
        Buffer out;
        // Unlike KsPropertyListWriteToStream, this does not ask for Fit::XmlFile first, so a list
        // refused there may still be serialised here.
        if (!writeXml(root, out))
            return nullptr;
        return new DataObject(std::move(out));
    } catch (...) {
        return nullptr;
    }
}

KsBoolean KsPropertyListIsValid(KsPropertyListRef list, int32_t format)
{
    Node root;
    if (!valueOf(list, root))
        return 0;
    // Every list the runtime holds can be written in both serialisations;
    // the other forms hold less.
    if (format == KS_FORMAT_XML || format == KS_FORMAT_BINARY)
        return 1;
    if (!isTextFormCode(format))
        return 0;
    try {
        // fits needs a place for its reason, but this function answers only yes or no and drops
        // it.
        std::string message;
        return fits(root, format == KS_FORMAT_OPENSTEP ? Fit::OpenStep
                          : format == KS_FORMAT_JSON   ? Fit::Json
                                                       : Fit::JsonEncoded,
                    message)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

// Returns the number of bytes written, or -1 with the reason in error. An empty result would be 0,
// so callers should test for a negative value.
int32_t KsPropertyListWriteToStream(KsPropertyListRef list, KsWriteStreamRef stream, int32_t format,
                                    KsStringRef *error)
{
    auto *s = as<WriteStreamObject>(stream, KsKind::WriteStream);
    Node root;
    try {
        if (!valueOf(list, root)) {
            setError(error, "No property list was given.");
            return -1;
        }
        if (s == nullptr || !s->file.isOpen()) {
            setError(error, "The stream is not open for writing.");
            return -1;
        }
        if (format != KS_FORMAT_XML && format != KS_FORMAT_BINARY && !isTextFormCode(format)) {
            setError(error, "Unknown serialisation code " + std::to_string(format) + ".");
            return -1;
        }
        static constexpr const char *kTooLarge = "The property list is too large to write.";
        std::string message;
        // An XML file is for other readers too: nothing is written that
        // XML 1.0 forbids.
        if (format == KS_FORMAT_XML && !fits(root, Fit::XmlFile, message)) {
            setError(error, std::move(message));
            return -1;
        }
        if ((format == KS_FORMAT_XML || format == KS_FORMAT_BINARY) && s->file.takesPieces()) {
            // The list goes to the disk while it is written, never whole in memory.
            size_t length = 0;
            // The writer reports its byte count through n, which arrives in length and becomes the
            // return value. root is captured by reference, so produce must not be kept beyond this
            // call.
            auto produce = [&root, format](PieceSink &sink, size_t &n) {
                return format == KS_FORMAT_XML ? writeXml(root, sink, n) : writeBinary(root, sink, n);
            };
            switch (s->file.writeInPieces(produce, length, message)) {
            case AtomicFileWriter::Produced::Written:
                if (error != nullptr)
                    *error = nullptr;
                return int32_t(length);
            // Refused gets the same fixed text as a writer that returns false in the buffered path
            // below; only Failed uses the message filled in by writeInPieces.
            case AtomicFileWriter::Produced::Refused:
                setError(error, kTooLarge);
                return -1;
            case AtomicFileWriter::Produced::Failed:
                setError(error, std::move(message));
                return -1;
            }
        }
        // Reached by the text forms, and by XML and binary when the stream does not take pieces.
        // The output is built in memory and handed over in a single write.
        Buffer out;
        if (isTextFormCode(format)) {
            // Nothing reaches the stream unless the whole list fits the form.
            if (!writeTextForm(root, format, out, message)) {
                setError(error, std::move(message));
                return -1;
            }
        } else if (!(format == KS_FORMAT_XML ? writeXml(root, out) : writeBinary(root, out))) {
            setError(error, kTooLarge);
            return -1;
        }
        if (!s->file.write(out.data(), out.size(), message)) {
            setError(error, std::move(message));
            return -1;
        }
        if (error != nullptr)
            *error = nullptr;
        return int32_t(out.size());
    } catch (...) {
        setError(error, "Out of memory.");
        return -1;
    }
}

KsDataRef KsDataCreate(KsAllocatorRef, const uint8_t *bytes, int32_t count)
{
    // A null pointer is allowed with a count of 0 and gives empty data, not a failure.
    if (count < 0 || (count > 0 && bytes == nullptr))
        return nullptr;
    try {
        Buffer b;
        b.reserve(size_t(count) + 1);
        b.append(reinterpret_cast<const char *>(bytes), size_t(count));
        return new DataObject(std::move(b));
    } catch (...) {
        return nullptr;
    }
}

// Also answers for a property list whose root is data. 0 can mean empty data, a handle that is not
// data, or more than INT32_MAX bytes, so it does not tell these apart.
int32_t KsDataGetLength(KsDataRef data)
{
    Node n;
    if (!valueOf(data, n) || n.type != Type::Data || n.size > INT32_MAX)
        return 0;
    return int32_t(n.size);
}

const uint8_t *KsDataGetBytePtr(KsDataRef data)
{
    Node n;
    if (!valueOf(data, n) || n.type != Type::Data)
        return nullptr;
    // The pointer is borrowed from the object behind data: the caller must not free it, nor use it
    // after that object is gone.
    return reinterpret_cast<const uint8_t *>(n.bytes);
}

int32_t KsWriteStreamWriteBytes(KsWriteStreamRef stream, const uint8_t *bytes, int32_t count, KsStringRef *error)
{
    auto *s = as<WriteStreamObject>(stream, KsKind::WriteStream);
    try {
        if (s == nullptr || !s->file.isOpen()) {
            setError(error, "The stream is not open for writing.");
            return -1;
        }
        if (count < 0 || (count > 0 && bytes == nullptr)) {
            setError(error, "No bytes to write were given.");
            return -1;
        }
        std::string message;
        if (!s->file.write(reinterpret_cast<const char *>(bytes), size_t(count), message)) {
            setError(error, std::move(message));
            return -1;
        }
        if (error != nullptr)
            *error = nullptr;
        // A count of 0 still goes through write and returns 0, which is success; failure is -1.
        return count;
    } catch (...) {
        setError(error, "Out of memory.");
        return -1;
    }
}

void KsRelease(KsRef object)
{
    release(object);
}

}  // extern "C"
