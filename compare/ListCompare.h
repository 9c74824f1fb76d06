#pragma once
// What differs between two lists, value by value: the comparison that the
// window's structure view shows and the command line prints.
//
// Dictionaries are compared by key, whatever the order of their entries, so
// moving a key is no difference. Arrays are compared item by item along the
// alignment of ArrayAlign.h, so an inserted or removed item is reported once
// and the items after it still meet their counterparts. Two values of
// different types are one type change, however much lies below them; two
// containers of one type are compared inside and never reported whole.
//
// Order. The differences come in the order of a walk through the first
// list: a dictionary's shared and removed keys in the first list's order,
// then its added keys in the second list's order; an array's items in the
// order of the alignment. The same two lists always give the same lines.
//
// Paths name a value by its keys and indexes from the top, "/records/5/name",
// with '~' and '/' in a key written "~0" and "~1" (the top value itself is
// "/"). An index is the item's place in the first list, except for an item
// only the second list has, which is named by its place there.
#include "WalkApi.h"

#include <cstdint>
#include <string>
#include <vector>

enum class CDiffKind : uint8_t {
    Removed,      // only in the first (old) list
    Added,        // only in the second (new) list
    Changed,      // both have it, with another value of the same type
    TypeChanged,  // both have it, as values of different types
};

struct CDifference {
    CDiffKind kind;
    std::string path;
    KsNodeRef oldNode = nullptr;  // null for Added
    KsNodeRef newNode = nullptr;  // null for Removed
    // The containers that hold the value in each list (null at the top or
    // where the list lacks it) and its index there. For an item only the
    // second list has, oldIndex is where it would go in the first list's
    // container: the index of the item it would stand before.
    KsNodeRef oldParent = nullptr;
    int32_t oldIndex = -1;
    KsNodeRef newParent = nullptr;
    int32_t newIndex = -1;
};

struct CListComparison {
    std::vector<CDifference> differences;
    // How many of each kind, by CDiffKind.
    int64_t counts[4] = {0, 0, 0, 0};
};

// Compares the value oldRoot with newRoot (each a list's root, or any node).
CListComparison CompareLists(const CWalkApi &api, KsNodeRef oldRoot, KsNodeRef newRoot);

// Whether the two values are equal as the comparison sees them.
bool SameValue(const CWalkApi &api, KsNodeRef a, KsNodeRef b);

// A key as it stands in a path.
void AppendPathKey(const char *key, int32_t length, std::string &path);
