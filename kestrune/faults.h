#pragma once
// What a message says went wrong, for KsErrorGetFault. The readers and
// writers word their faults in English where they find them; this layer,
// where an error string is made, reads those words back into a code, a place
// and the values they name. So the messages keep one wording in one place
// each, and a message this layer does not know still reaches the caller, as
// KS_FAULT_OTHER with its text.
#include <cstdint>
#include <string>
#include <string_view>

#include "Kestrune.h"
#include "objects.h"

namespace kestrune {

struct Fault {
    int32_t code = KS_FAULT_OTHER;
    int32_t format = 0;
    int32_t line = 0;
    int32_t column = 0;
    int64_t object = -1;
    std::string path, value, value2;
};

Fault faultOf(std::string_view message);

// The error string for the caller: the message, with its fault.
struct ErrorObject final : StringObject {
    explicit ErrorObject(std::string message) : StringObject(std::move(message)), fault(faultOf(text)) {}
    Fault fault;
};

// Sets *error (when error is not null) to a new error string; null when even
// that cannot be made.
void setError(KsStringRef *error, std::string message);

}  // namespace kestrune
