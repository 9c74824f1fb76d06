// Whatever list either reader accepts survives both serialisations, and
// what each text form's writer writes is read back, by the one decision of
// which form a text is in, as that form and as the same list.
#include "fuzz_support.h"
#include "json_reader.h"
#include "json_writer.h"
#include "openstep_reader.h"
#include "openstep_writer.h"
#include "text_forms.h"

using namespace kestrune;

namespace {

// Reads a text as the stream reader would: by its form.
bool readByForm(std::string_view text, Document &doc, std::string &error, TextForm &form)
{
    form = decideTextForm(text, true, false);
    if (form == TextForm::JsonOrOpenStep) {
        if (readJson(text, doc, error)) {
            form = TextForm::Json;
            return true;
        }
        form = TextForm::OpenStep;
    }
    if (form == TextForm::Json)
        return readJson(text, doc, error);
    if (form == TextForm::OpenStep)
        return readOpenStep(text, doc, error);
    return false;
}

void checkTextForm(const Node &list, bool json)
{
    Buffer out;
    std::string error;
    if (!(json ? writeJson(list, false, out, error) : writeOpenStep(list, out, error)))
        return;  // the list holds what the form cannot
    Document back;
    TextForm form;
    if (!readByForm(std::string_view(out.data(), out.size()), back, error, form))
        fuzz::broken(("a text form's own text does not read back: " + error).c_str());
    if (json && form != TextForm::Json)
        fuzz::broken("the JSON writer's text is read as another form");
    if (!equal(list, back.root))
        fuzz::broken("a text form's own text reads back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Document doc;
    std::string error;
    const bool ok = looksBinary(bytes) ? readBinary(bytes, doc, error) : readXml(bytes, doc, error);
    if (ok) {
        fuzz::checkRoundTrip(doc.root, size);
        checkTextForm(doc.root, true);
        checkTextForm(doc.root, false);
    }
    return 0;
}
