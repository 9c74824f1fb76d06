// The objects behind the opaque references of the C interface.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "buffer.h"
#include "streams.h"
#include "text_ranges.h"
#include "values.h"

enum class KsKind : uint8_t { String, Data, URL, ReadStream, WriteStream, PropertyList };

// Must live on the heap, since release() ends it with delete. Copying is off because a copy would
// duplicate the count without its holders.
struct KsObject {
    explicit KsObject(KsKind k) : kind(k) {}
    // Virtual because release() deletes through a KsObject pointer, and the derived type's members
    // must be destroyed too.
    virtual ~KsObject() = default;
    KsObject(const KsObject &) = delete;
    KsObject &operator=(const KsObject &) = delete;

    const KsKind kind;
    // Starts at 1: the creator holds that reference and gives it up with release().
    std::atomic<int32_t> references{1};
};

namespace kestrune {

// Relaxed order is enough, as the caller already holds a reference that keeps the object alive.
// Unlike release(), it does not accept null.
inline void retain(KsObject *o) { o->references.fetch_add(1, std::memory_order_relaxed); }
inline void release(KsObject *o)
{
    // fetch_sub returns the count before the subtraction, so 1 means the last reference.
    // Acquire-release order makes other holders' earlier writes visible before the delete.
    if (o != nullptr && o->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete o;
}

struct StringObject : KsObject {  // error strings are one kind (faults.h)
    explicit StringObject(std::string s) : KsObject(KsKind::String), text(std::move(s)) {}
    std::string text;  // valid UTF-8
};

struct DataObject final : KsObject {
    explicit DataObject(Buffer b) : KsObject(KsKind::Data), bytes(std::move(b)) {}
    Buffer bytes;
};

struct URLObject final : KsObject {
    explicit URLObject(std::string p) : KsObject(KsKind::URL), path(std::move(p)) {}
    std::string path;  // absolute
};

struct ReadStreamObject final : KsObject {
    explicit ReadStreamObject(std::string p) : KsObject(KsKind::ReadStream), path(p), file(std::move(p)) {}
    std::string path;  // its name tells a .json file
    FileReader file;
};

struct WriteStreamObject final : KsObject {
    explicit WriteStreamObject(std::string path) : KsObject(KsKind::WriteStream), file(std::move(path)) {}
    AtomicFileWriter file;
};

struct PropertyListObject final : KsObject {
    explicit PropertyListObject(std::shared_ptr<Document> d) : KsObject(KsKind::PropertyList), doc(std::move(d)) {}
    // Shared, so the document lives on while another holder still has the pointer.
    std::shared_ptr<Document> doc;
    // Where each value stands in the text, for a list read with ranges.
    std::unique_ptr<const TextRanges> ranges;
};

}  // namespace kestrune
