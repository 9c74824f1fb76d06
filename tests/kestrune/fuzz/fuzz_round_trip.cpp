// Whatever list either reader accepts survives both serialisations.
#include "fuzz_support.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Document doc;
    std::string error;
    // The bytes themselves choose the reader. Refused input ends the run quietly, since only an
    // accepted list has a round trip to keep.
    const bool ok = looksBinary(bytes) ? readBinary(bytes, doc, error) : readXml(bytes, doc, error);
    if (ok)
        fuzz::checkRoundTrip(doc.root, size);
    return 0;
}
