// Beside the 18: finding the recovery copy of a write over a file that was
// cut short, so that whoever opens the file next can offer it, and removing
// it once the user has chosen.
#include "Kestrune.h"

#include "objects.h"
#include "recovery_copy.h"
#include "utf.h"

using namespace kestrune;

extern "C" {

KsStringRef KsRecoveryCopyCreateForFile(KsAllocatorRef, KsURLRef url)
{
    if (url == nullptr || url->kind != KsKind::URL)
        return nullptr;
    try {
        const std::vector<std::string> copies = interruptedWriteCopies(static_cast<URLObject *>(url)->path);
        if (copies.empty() || !isValidUtf8(copies.front()))
            return nullptr;
        return new StringObject(copies.front());
    } catch (...) {
        return nullptr;
    }
}

KsBoolean KsRecoveryCopyRemove(KsStringRef copy)
{
    if (copy == nullptr || copy->kind != KsKind::String)
        return 0;
    try {
        return removeRecoveryCopy(static_cast<StringObject *>(copy)->text) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
