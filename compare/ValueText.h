#pragma once
// A value on one line, for a difference as the command line prints it: a
// string in double quotes with JSON's escapes, an integer in decimal, a real
// in its shortest exact form (always with a '.' or an exponent, so it never
// reads as an integer), a date in ISO 8601 UTC, data as <hex>, true and
// false, a UID as uid(N), and containers written out inline ({"k": v} and
// [v, w]). Each type reads differently, so a change of type shows as one.
#include "WalkApi.h"

#include <string>

void AppendValueText(const CWalkApi &api, KsNodeRef node, std::string &out);
std::string ValueText(const CWalkApi &api, KsNodeRef node);
// A string's bytes quoted as above (keys are written the same way).
void AppendQuoted(const char *bytes, int32_t length, std::string &out);
