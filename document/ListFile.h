#pragma once
// A list read from a file of any form the runtime knows (XML, binary, the
// text forms), for a view that compares the document with another file and
// for the command line, which both need the list and not an editor's text.
#include "KestruneRef.h"

#include <QString>

struct CListFile {
    CKsRef list;    // null when the file could not be read as a list
    QString error;  // then why, in the user's words or the runtime's
    int32_t format = 0;
};

CListFile ReadListFile(const QString &path);

// The list again as XML text read with ranges, so each of its values knows
// where it stands in that text; the text goes with it. Null list when the
// runtime could not write or read it.
struct CRangedList {
    CKsRef list;
    CKsRef text;  // the runtime's XML data the ranges refer to
    QString error;
};
CRangedList WithRanges(const CKsRef &list);
