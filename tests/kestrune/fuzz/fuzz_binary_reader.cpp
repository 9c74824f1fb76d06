// Any bytes given to the binary reader give a list or a message, never a
// crash, a hang or an allocation out of proportion to the input; and reading
// with threads, split even for tiny files, gives exactly what one thread
// gives: the same list, or the same message.
#include <cstdint>

#include "fuzz_support.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Document alone, shared;
    std::string aloneError, sharedError;
    const bool aloneOk = readBinary(bytes, alone, aloneError, BinarySplit{UINT64_MAX, UINT64_MAX, 1});
    const bool sharedOk = readBinary(bytes, shared, sharedError, BinarySplit{2, 2, 1, 3});
    if (aloneOk != sharedOk || aloneError != sharedError)
        fuzz::broken("threads changed the outcome of a read");
    if (!aloneOk) {
        if (aloneError.empty())
            fuzz::broken("a binary error without a message");
        return 0;
    }
    if (!equal(alone.root, shared.root))
        fuzz::broken("threads changed the list that was read");
    Buffer xml, bin;
    if (!writeXml(alone.root, xml) || !writeBinary(alone.root, bin))
        fuzz::broken("a list that was read cannot be written");
    fuzz::checkTextBound(size, xml.size());
    return 0;
}
