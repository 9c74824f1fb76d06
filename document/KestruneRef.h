#pragma once
// Owns one runtime object and gives it back with KsRelease, so every object
// obtained during an open or a save is released before it returns, on every
// path.
#include "KestruneBinding.h"

#include <memory>

struct CKsReleaser {
    void operator()(KsObject *object) const
    {
        if (object && g_ks.KsRelease)
            g_ks.KsRelease(object);
    }
};

using CKsRef = std::unique_ptr<KsObject, CKsReleaser>;

// The runtime's message for the user: its fault in the resources' language
// (RuntimeFault.h) where the runtime tells it, else its error string as
// UTF-8 in a buffer of 2048 bytes, then at most 2047 UTF-16 units. Null when
// the string does not fit or cannot be converted.
#include <optional>
#include <QString>
std::optional<QString> KsErrorText(KsStringRef error);

// The runtime's string and file URL for a path. The URL is null when the
// path is too long for the program's path buffer (4095 bytes of UTF-8) or
// not valid text.
struct CKsFileURL {
    explicit CKsFileURL(const QString &path);
    CKsRef string;
    CKsRef url;
};
