// Any bytes given to the JSON reader give a list or a message with its
// line, never a crash; a list it gives keeps the text bound, is written in
// XML, binary and JSON, and its JSON text is read back, by the one decision
// of which form a text is in, as JSON and as the same list.
#include "fuzz_support.h"
#include "json_reader.h"
#include "json_writer.h"
#include "text_forms.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    Document doc;
    std::string error;
    if (!readJson(text, doc, error)) {
        if (error.find("line ") == std::string::npos)
            fuzz::broken("a JSON error without its line");
        return 0;
    }
    fuzz::checkRoundTrip(doc.root, size);
    Buffer again;
    if (!writeJson(doc.root, false, again, error))
        fuzz::broken(("a list read from JSON has no JSON text: " + error).c_str());
    const std::string_view written(again.data(), again.size());
    const TextForm form = decideTextForm(written, true, false);
    if (form != TextForm::Json && form != TextForm::JsonOrOpenStep)
        fuzz::broken("the JSON writer's text is taken for another form");
    Document back;
    if (!readJson(written, back, error))
        fuzz::broken(("the JSON text does not read back: " + error).c_str());
    if (!equal(doc.root, back.root))
        fuzz::broken("the JSON text reads back different");
    return 0;
}
