// Any bytes given to the old-style reader give a list or a message with its
// line, never a crash; a list it gives keeps the text bound, is written in
// XML, binary and its own form, and its own form reads back equal.
#include "fuzz_support.h"
#include "openstep_reader.h"
#include "openstep_writer.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    Document doc;
    std::string error;
    if (!readOpenStep(text, doc, error)) {
        if (error.find("line ") == std::string::npos)
            fuzz::broken("an old-style error without its line");
        return 0;
    }
    fuzz::checkRoundTrip(doc.root, size);
    Buffer again;
    if (!writeOpenStep(doc.root, again, error))
        fuzz::broken(("a list that was read has no old-style text: " + error).c_str());
    Document back;
    if (!readOpenStep(std::string_view(again.data(), again.size()), back, error))
        fuzz::broken(("the old-style text does not read back: " + error).c_str());
    if (!equal(doc.root, back.root))
        fuzz::broken("the old-style text reads back different");
    return 0;
}
