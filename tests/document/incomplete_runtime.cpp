// A runtime library that lacks one of the functions the program needs
// (KsPropertyListIsValid), so the document must refuse to use it. The
// functions it has are never reached.
#include "Kestrune.h"

extern "C" {
// Exports C functions under the names and signatures of Kestrune.h, with bodies that do nothing
// but give back null, zero or -1. Looking up these names therefore succeeds, and the gap is met
// only when KsPropertyListIsValid is asked for. No stub calls another or keeps state, so their
// order is free.
KS_API KsStringRef KsStringCreateWithCString(KsAllocatorRef, const char *, uint32_t) { return nullptr; }
KS_API KsBoolean KsStringGetCString(KsStringRef, char *, int32_t, uint32_t) { return 0; }
KS_API KsURLRef KsURLCreateWithFileSystemPath(KsAllocatorRef, KsStringRef, uint32_t, KsBoolean) { return nullptr; }
KS_API KsReadStreamRef KsReadStreamCreateWithFile(KsAllocatorRef, KsURLRef) { return nullptr; }
KS_API KsBoolean KsReadStreamOpen(KsReadStreamRef) { return 0; }
KS_API void KsReadStreamClose(KsReadStreamRef) {}
KS_API KsWriteStreamRef KsWriteStreamCreateWithFile(KsAllocatorRef, KsURLRef) { return nullptr; }
KS_API KsBoolean KsWriteStreamOpen(KsWriteStreamRef) { return 0; }
KS_API void KsWriteStreamClose(KsWriteStreamRef) {}
KS_API KsDataRef KsDataCreate(KsAllocatorRef, const uint8_t *, int32_t) { return nullptr; }
KS_API int32_t KsDataGetLength(KsDataRef) { return 0; }
KS_API const uint8_t *KsDataGetBytePtr(KsDataRef) { return nullptr; }
KS_API KsPropertyListRef KsPropertyListCreateFromStream(KsAllocatorRef, KsReadStreamRef, int32_t, uint32_t, int32_t *, KsStringRef *) { return nullptr; }
KS_API KsPropertyListRef KsPropertyListCreateFromXMLData(KsAllocatorRef, KsDataRef, uint32_t, KsStringRef *) { return nullptr; }
KS_API KsDataRef KsPropertyListCreateXMLData(KsAllocatorRef, KsPropertyListRef) { return nullptr; }
// The one stub whose result is neither null nor zero. Like the two create functions that take a
// KsStringRef pointer, it leaves that output unwritten.
KS_API int32_t KsPropertyListWriteToStream(KsPropertyListRef, KsWriteStreamRef, int32_t, KsStringRef *) { return -1; }
KS_API void KsRelease(KsRef) {}
}
