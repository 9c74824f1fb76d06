// Any bytes given to the XML reader give a list or a message, never a crash;
// a list it gives can be written in both forms; checking the same bytes
// without building the list gives the same verdict and message.
#include "fuzz_support.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    Document doc;
    std::string error;
    const bool read = readXml(text, doc, error);
    std::string checkError;
    if (checkXml(text, checkError) != read || checkError != error)
        fuzz::broken("checking and reading disagree");
    if (!read) {
        if (error.find("line ") == std::string::npos)
            fuzz::broken("an XML error without its line");
        return 0;
    }
    Buffer xml, bin;
    if (!writeXml(doc.root, xml) || !writeBinary(doc.root, bin))
        fuzz::broken("a list that was read cannot be written");
    fuzz::checkTextBound(size, xml.size());
    return 0;
}
