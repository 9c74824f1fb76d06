#pragma once
// A fingerprint of a whole value, for lining up the items of two arrays:
// equal values get equal fingerprints whatever the order of their
// dictionaries' keys (a dictionary is a set of entries here, as in the
// comparison), so an item that only had its keys moved still lines up with
// itself. A fingerprint only proposes a pairing; the comparison then looks at
// the paired values themselves, so a collision can misplace an item but never
// hide a difference.
#include "WalkApi.h"

#include <cstdint>

uint64_t NodeHash(const CWalkApi &api, KsNodeRef node);
