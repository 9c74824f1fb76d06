// Beside the 18: walking a list node by node, and where each value stands in
// the XML text it was read from. A node is a pointer into the list's own
// tree, so walking allocates nothing and a view can build rows lazily.
#include "Kestrune.h"

#include <climits>

#include "faults.h"
#include "objects.h"
#include "xml_reader.h"

using namespace kestrune;

namespace {

// A reference is the node's address and nothing more, so it cannot be checked beyond null. It is
// good only while the list that owns the node lives.
const Node *nodeOf(KsNodeRef node)
{
    return reinterpret_cast<const Node *>(node);
}

KsNodeRef refOf(const Node *node)
{
    return reinterpret_cast<KsNodeRef>(node);
}

// The kind is checked before the cast, so a null reference or an object of another kind gives
// null, which callers treat as failure.
PropertyListObject *listOf(KsPropertyListRef ref)
{
    return ref != nullptr && ref->kind == KsKind::PropertyList ? static_cast<PropertyListObject *>(ref) : nullptr;
}

bool isContainer(const Node *n)
{
    return n != nullptr && (n->type == Type::Array || n->type == Type::Dict);
}

// The caller's text as the ranges read it; false when it could not be
// the text of a list (a negative length, or bytes missing).
bool textOf(const uint8_t *bytes, int32_t length, std::string_view &text)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        return false;
    // A null pointer with length 0 is accepted and becomes an empty view.
    text = length == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char *>(bytes), size_t(length));
    return true;
}

// Either output may be null when the caller wants only the other.
void giveRange(const TextRange &r, int32_t *start, int32_t *end)
{
    if (start != nullptr)
        *start = int32_t(r.start);
    if (end != nullptr)
        *end = int32_t(r.end);
}

}  // namespace

extern "C" {

// Returns a new list with its ranges, or null with a message in error. The unnamed allocator and
// number are ignored. On success error is set to null, so the caller need not clear it first.
KsPropertyListRef KsPropertyListCreateFromXMLDataWithRanges(KsAllocatorRef, KsDataRef data, uint32_t,
                                                            KsStringRef *error)
{
    if (data == nullptr || data->kind != KsKind::Data) {
        setError(error, "No XML data was given.");
        return nullptr;
    }
    auto *d = static_cast<DataObject *>(data);
    try {
        // Unlike KsPropertyListCreateFromXMLData, the list copies its strings
        // and keeps nothing of the data: the caller's text is an editor's,
        // and a second copy of all of it would outweigh the strings.
        auto doc = std::make_shared<Document>();
        auto ranges = std::make_unique<TextRanges>();
        std::string message;
        // Passing ranges does two things in the reader: it records where values start, and it
        // makes stringNode copy text into the arena instead of pointing into the data.
        if (!readXml(std::string_view(d->bytes.data(), d->bytes.size()), *doc, message, ranges.get())) {
            setError(error, std::move(message));
            return nullptr;
        }
        auto *list = new PropertyListObject(std::move(doc));
        // The ranges know nodes by address, the root's inside the Document included, so they
        // belong with this very document; a copy of the tree would not be found through them.
        list->ranges = std::move(ranges);
        if (error != nullptr)
            *error = nullptr;
        return list;
    } catch (...) {
        setError(error, "Out of memory.");
        return nullptr;
    }
}

// Gives the address of the root inside the document, the same one the reader passed to setRoot, so
// range lookups recognise it.
KsNodeRef KsPropertyListGetRoot(KsPropertyListRef list)
{
    PropertyListObject *l = listOf(list);
    return l != nullptr ? refOf(&l->doc->root) : nullptr;
}

// Maps the internal type to the constant of the C interface, so the order of the enum Type can
// change without touching callers. Null gives -1.
int32_t KsNodeGetType(KsNodeRef node)
{
    const Node *n = nodeOf(node);
    if (n == nullptr)
        return -1;
    switch (n->type) {
    case Type::String: return KS_TYPE_STRING;
    case Type::Integer: return KS_TYPE_INTEGER;
    case Type::Real: return KS_TYPE_REAL;
    case Type::Boolean: return KS_TYPE_BOOLEAN;
    case Type::Date: return KS_TYPE_DATE;
    case Type::Data: return KS_TYPE_DATA;
    case Type::Array: return KS_TYPE_ARRAY;
    case Type::Dict: return KS_TYPE_DICTIONARY;
    case Type::Uid: return KS_TYPE_UID;
    }
    return -1;
}

// A dictionary counts its pairs, not its nodes. Leaves and null give 0, the same as an empty
// container.
int32_t KsNodeGetCount(KsNodeRef node)
{
    const Node *n = nodeOf(node);
    return isContainer(n) && n->size <= INT32_MAX ? int32_t(n->size) : 0;
}

KsNodeRef KsNodeGetChild(KsNodeRef node, int32_t index)
{
    const Node *n = nodeOf(node);
    if (!isContainer(n) || index < 0 || uint32_t(index) >= n->size)
        return nullptr;
    // A dictionary's child is the value of the pair, in the odd slot: index 3 is items[7], and its
    // key is items[6]. The index is widened before doubling so that it cannot overflow.
    return refOf(n->type == Type::Array ? &n->items[index] : &n->items[2 * size_t(index) + 1]);
}

// The bytes belong to the list and have no terminator that could be relied on, so the caller needs
// length to know where the key ends. A bad index leaves length as it was.
const char *KsNodeGetKey(KsNodeRef dict, int32_t index, int32_t *length)
{
    const Node *n = nodeOf(dict);
    if (n == nullptr || n->type != Type::Dict || index < 0 || uint32_t(index) >= n->size)
        return nullptr;
    const Node &key = n->items[2 * size_t(index)];
    if (length != nullptr)
        *length = int32_t(key.size);
    return key.bytes;
}

const uint8_t *KsNodeGetBytes(KsNodeRef node, int32_t *length)
{
    const Node *n = nodeOf(node);
    if (n == nullptr || (n->type != Type::String && n->type != Type::Data) || n->size > INT32_MAX)
        return nullptr;
    if (length != nullptr)
        *length = int32_t(n->size);
    // Empty text still gives a pointer, so null always means "no bytes here".
    static const uint8_t kNone = 0;
    // An empty <string/> read without ranges holds a null pointer, so kNone stands in for it.
    return n->size == 0 ? &kNone : reinterpret_cast<const uint8_t *>(n->bytes);
}

// Hands out the 64 bits as they are. When isUnsigned comes back 1 the caller must read value as
// unsigned: 18446744073709551615 arrives as -1. A UID is reported as unsigned whatever its size.
KsBoolean KsNodeGetInteger(KsNodeRef node, int64_t *value, KsBoolean *isUnsigned)
{
    const Node *n = nodeOf(node);
    if (n == nullptr || (n->type != Type::Integer && n->type != Type::Uid))
        return 0;
    if (value != nullptr)
        *value = n->i;
    if (isUnsigned != nullptr)
        *isUnsigned = n->type == Type::Uid || n->isUnsigned ? 1 : 0;
    return 1;
}

// Serves reals and dates alike; KsNodeGetType tells which of the two the number is.
KsBoolean KsNodeGetDouble(KsNodeRef node, double *value)
{
    const Node *n = nodeOf(node);
    if (n == nullptr || (n->type != Type::Real && n->type != Type::Date))
        return 0;
    if (value != nullptr)
        *value = n->d;
    return 1;
}

// 0 stands for false, but also for null and for a node of another type, so check the type first
// where that matters.
KsBoolean KsNodeGetBoolean(KsNodeRef node)
{
    const Node *n = nodeOf(node);
    return n != nullptr && n->type == Type::Boolean && n->i != 0 ? 1 : 0;
}

KsBoolean KsPropertyListGetRangeInText(KsPropertyListRef list, const uint8_t *text, int32_t length, KsNodeRef node,
                                       int32_t *start, int32_t *end)
{
    PropertyListObject *l = listOf(list);
    std::string_view t;
    TextRange r;
    // The order matters: textOf must fill t before find reads it. Lists made without ranges stop
    // at the second test. On failure start and end are left untouched.
    if (l == nullptr || l->ranges == nullptr || !textOf(text, length, t) || !l->ranges->find(nodeOf(node), t, r))
        return 0;
    giveRange(r, start, end);
    return 1;
}

KsBoolean KsPropertyListGetKeyRangeInText(KsPropertyListRef list, const uint8_t *text, int32_t length,
                                          KsNodeRef dict, int32_t index, int32_t *start, int32_t *end)
{
    PropertyListObject *l = listOf(list);
    std::string_view t;
    TextRange r;
    // index counts pairs, as in KsNodeGetKey. A negative one is turned away before the cast to
    // size_t, which would make it a huge number.
    if (l == nullptr || l->ranges == nullptr || index < 0 || !textOf(text, length, t) ||
        !l->ranges->findKey(nodeOf(dict), size_t(index), t, r))
        return 0;
    giveRange(r, start, end);
    return 1;
}

}  // extern "C"
