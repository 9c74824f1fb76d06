#pragma once
// How a value reads in the tree: the name of its type, its text, and what
// its row shows of it. Messages about a value quote it the same way, so the
// user finds in them what the row says rather than the XML behind it.
#include "KestruneRef.h"

#include <QString>

// The words the rows show that come from the resources, loaded once for a
// walk of many rows (and for a walk on another thread, which reads no
// resources).
struct CRowWords {
    QString root, yes, no, bytes, items;
    static CRowWords Load();
};

// Data shows its size and this many of its first bytes.
constexpr int32_t kDataShown = 8;

// A type's name (KS_TYPE_*); empty for no type.
QString TypeName(int32_t type);
// The whole value as text: every line of a string, a container's count.
QString ValueText(KsNodeRef node);
QString ValueText(KsNodeRef node, const CRowWords &words);
// What the value's row shows: a string of several lines shows its first
// one, marked as followed by more.
QString ShownValue(KsNodeRef node);
