#pragma once
// One difference as one line of text, as the command line prints it and a
// diff driver passes it on:
//   - /path: old          only the first list has the value
//   + /path: new          only the second list has it
//   ~ /path: old -> new   the value changed
//   ! /path: old -> new   the value changed its type
// Values are written as ValueText.h says; strings are quoted, so a " -> "
// inside one cannot be taken for the arrow.
#include "ListCompare.h"

#include <string>

std::string DifferenceLine(const CWalkApi &api, const CDifference &difference);
