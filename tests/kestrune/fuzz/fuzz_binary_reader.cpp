// Any bytes given to the binary reader give a list or a message, never a
// crash, a hang or an allocation out of proportion to the input.
#include "fuzz_support.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Document doc;
    std::string error;
    if (!readBinary(bytes, doc, error)) {
        if (error.empty())
            fuzz::broken("a binary error without a message");
        return 0;
    }
    Buffer xml, bin;
    if (!writeXml(doc.root, xml) || !writeBinary(doc.root, bin))
        fuzz::broken("a list that was read cannot be written");
    return 0;
}
