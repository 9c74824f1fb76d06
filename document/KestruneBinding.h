#pragma once
// The property-list runtime is loaded at run time, never linked: the 18
// functions the program uses live in process-wide pointers, resolved by
// name each time a document binds the library.
#include "Kestrune.h"
#include "Module.h"

// The 18 functions, by name.
#define KESTRUNE_FUNCTIONS(X) \
    X(KsStringCreateWithCString) \
    X(KsURLCreateWithFileSystemPath) \
    X(KsReadStreamCreateWithFile) \
    X(KsWriteStreamCreateWithFile) \
    X(KsReadStreamOpen) \
    X(KsWriteStreamOpen) \
    X(KsReadStreamClose) \
    X(KsWriteStreamClose) \
    X(KsPropertyListCreateFromStream) \
    X(KsPropertyListIsValid) \
    X(KsPropertyListCreateXMLData) \
    X(KsDataGetLength) \
    X(KsDataGetBytePtr) \
    X(KsDataCreate) \
    X(KsPropertyListCreateFromXMLData) \
    X(KsPropertyListWriteToStream) \
    X(KsStringGetCString) \
    X(KsRelease)

// Ours beside the 18, resolved when the runtime has them and never
// required: without one the program does what it did before it.
#define KESTRUNE_OPTIONAL_FUNCTIONS(X) \
    X(KsWriteStreamWriteBytes) \
    X(KsPropertyListCheckXMLBytes) \
    X(KsRecoveryCopyCreateForFile) \
    X(KsRecoveryCopyRemove) \
    KESTRUNE_WALK_FUNCTIONS(X)

// Walking a list and the place of each value in its text, for the
// structure view; without them the view shows no tree.
#define KESTRUNE_WALK_FUNCTIONS(X) \
    X(KsPropertyListCreateFromXMLDataWithRanges) \
    X(KsPropertyListGetRoot) \
    X(KsNodeGetType) \
    X(KsNodeGetCount) \
    X(KsNodeGetChild) \
    X(KsNodeGetKey) \
    X(KsNodeGetBytes) \
    X(KsNodeGetInteger) \
    X(KsNodeGetDouble) \
    X(KsNodeGetBoolean) \
    X(KsPropertyListGetRangeInText) \
    X(KsPropertyListGetKeyRangeInText)

// Threads: a worker may call the runtime while the window's thread does too
// (Kestrune.h, Threads), each on objects of its own. The pointers below are
// set once, when the document binds the library, before any worker starts,
// and the library stays loaded until the document goes, after its views and
// so after every worker they started has ended.
struct CKestruneApi {
#define KS_MEMBER(name) decltype(&::name) name = nullptr;
    KESTRUNE_FUNCTIONS(KS_MEMBER)
    KESTRUNE_OPTIONAL_FUNCTIONS(KS_MEMBER)
#undef KS_MEMBER

    // True when all 18 functions resolved.
    bool Complete() const;
};

extern CKestruneApi g_ks;

// Finds the runtime's folder under the common program-files folder, loads
// the library there and resolves its functions into g_ks; the current
// directory is restored afterwards. Returns the module, or null when the
// library did not load. Tells the user when there is no system folder.
HMODULE BindKestrune();

// The text the program passes to the runtime as the one encoding it uses.
constexpr uint32_t kUtf8Encoding = KS_STRING_ENCODING_UTF8;
// Path style the program passes for file paths.
constexpr uint32_t kPathStyle = KS_PATH_STYLE_NATIVE;
