#pragma once
// How a value reads in the tree: the name of its type, its text, and what
// its row shows of it. Messages about a value quote it the same way, so the
// user finds in them what the row says rather than the XML behind it.
#include "KestruneRef.h"

#include <QString>

// A type's name (KS_TYPE_*); empty for no type.
QString TypeName(int32_t type);
// The whole value as text: every line of a string, a container's count.
QString ValueText(KsNodeRef node);
// What the value's row shows: a string of several lines shows its first
// one, marked as followed by more.
QString ShownValue(KsNodeRef node);
