/*
 * Reads a property list from a file through a runtime stream, and takes a list through XML and
 * back to gain text ranges. Both functions report failure as a null list with an error text, and
 * owning references release the runtime's objects on early returns.
 */
#include "ListFile.h"

#include "ResourceManager.h"
#include "resource.h"

CListFile ReadListFile(const QString &path)
{
    CListFile read;
    const CKsFileURL file(path);
    CKsRef stream(file.url ? g_ks.KsReadStreamCreateWithFile(nullptr, file.url.get()) : nullptr);
    if (!stream || !g_ks.KsReadStreamOpen(stream.get())) {
        read.error = LoadResString(IDS_NO_DICTIONARY);
        return read;
    }
    KsStringRef error = nullptr;
    read.list.reset(g_ks.KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 0, &read.format, &error));
    g_ks.KsReadStreamClose(stream.get());
    // Takes ownership whether or not a list came back, so the error string is released either way.
    CKsRef errorRef(error);
    if (!read.list)
        read.error = KsErrorText(errorRef.get()).value_or(LoadResString(IDS_NOT_A_PLIST));
    return read;
}

CRangedList WithRanges(const CKsRef &list)
{
    CRangedList ranged;
    // This function is optional in the binding, so its pointer can be null even when Complete() is
    // true.
    if (!g_ks.KsPropertyListCreateFromXMLDataWithRanges) {
        ranged.error = LoadResString(IDS_DLL_ERROR);
        return ranged;
    }
    ranged.text.reset(g_ks.KsPropertyListCreateXMLData(nullptr, list.get()));
    if (!ranged.text) {
        ranged.error = LoadResString(IDS_NO_XML_FORM);
        return ranged;
    }
    KsStringRef error = nullptr;
    ranged.list.reset(g_ks.KsPropertyListCreateFromXMLDataWithRanges(nullptr, ranged.text.get(), 0, &error));
    CKsRef errorRef(error);
    if (!ranged.list)
        ranged.error = KsErrorText(errorRef.get()).value_or(LoadResString(IDS_NOT_A_PLIST));
    return ranged;
}
