#pragma once
// The runtime's faults in the user's language. The runtime words each fault
// in English and, through KsErrorGetFault (ours, optional), also tells its
// code, place and values; the program words it from its resources. A
// runtime without that function, or a fault of a kind the program has no
// words for, still reaches the user with the runtime's own text.
#include "Kestrune.h"

#include <QString>
#include <optional>

// The fault of the runtime's error string in the resources' language; null
// when the runtime cannot tell it (the caller then shows the runtime's text).
std::optional<QString> FaultText(KsStringRef error);

// A fault's place in a text as the resources word it ("line 3, column 7"),
// and the pattern that finds one in a message, its line and column captured.
QString FaultPlaceText(long line, long column);
QString FaultPlacePattern();
