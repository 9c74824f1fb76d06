#pragma once
// Changing a value's type in the tree: the value is carried over where the
// new type can hold it (the string "12" becomes the integer 12), and an empty
// value becomes the new type's empty one; anything else is refused rather
// than guessed at.
#include "KestruneRef.h"

#include <optional>
#include <string>

// The element of node's value as a value of type (a KS_TYPE_*); nothing
// when the value cannot be carried over.
std::optional<std::string> ConvertedElement(KsNodeRef node, int32_t type);
