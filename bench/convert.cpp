// convert IN OUT xml|binary|openstep|json
//
// Converts a property list with libKestrune.so, loaded at run time and bound
// by name the way the program binds it: read a stream, check the list, write
// a stream. The library is found beside the program's tree
// (../lib/Orvane/Runvale/libKestrune.so) unless KESTRUNE_LIBRARY names it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "Kestrune.h"

namespace {

// One pointer for each runtime function, null until bind fills it. A function that convert is to
// call needs a line here and one in bind: with a line here alone it compiles but stays null.
struct Runtime {
// The member takes the function's own name, so the :: is needed to reach the header's declaration.
// decltype does not evaluate it, so nothing here makes the program link against the library.
#define KS_FUNCTION(name) decltype(&::name) name = nullptr;
    KS_FUNCTION(KsStringCreateWithCString)
    KS_FUNCTION(KsURLCreateWithFileSystemPath)
    KS_FUNCTION(KsReadStreamCreateWithFile)
    KS_FUNCTION(KsWriteStreamCreateWithFile)
    KS_FUNCTION(KsReadStreamOpen)
    KS_FUNCTION(KsWriteStreamOpen)
    KS_FUNCTION(KsReadStreamClose)
    KS_FUNCTION(KsWriteStreamClose)
    KS_FUNCTION(KsPropertyListCreateFromStream)
    KS_FUNCTION(KsPropertyListIsValid)
    KS_FUNCTION(KsPropertyListCreateXMLData)
    KS_FUNCTION(KsDataGetLength)
    KS_FUNCTION(KsDataGetBytePtr)
    KS_FUNCTION(KsDataCreate)
    KS_FUNCTION(KsPropertyListCreateFromXMLData)
    KS_FUNCTION(KsPropertyListWriteToStream)
    KS_FUNCTION(KsStringGetCString)
    KS_FUNCTION(KsRelease)
#undef KS_FUNCTION
};

// The environment's path wins and is returned as it stands; otherwise the path is built from where
// the running program lies, not from the current folder.
std::string libraryPath()
{
    if (const char *env = std::getenv("KESTRUNE_LIBRARY"))
        return env;
    char self[4096];
    // readlink writes no terminating null, so one byte is kept back for the one added below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "libKestrune.so";
    self[n] = '\0';
    std::string dir(self);
    // Cuts off the program's own name: /work/bin/convert becomes /work/bin, and the path returned
    // is /work/bin/../lib/Orvane/Runvale/libKestrune.so.
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../lib/Orvane/Runvale/libKestrune.so";
}

// Goes on after a missing name, so one run reports all of them. On false some pointers in rt are
// null and convert must not be called with it.
bool bind(void *module, Runtime &rt)
{
    bool ok = true;
#define KS_BIND(name)                                                          \
    rt.name = reinterpret_cast<decltype(rt.name)>(dlsym(module, #name));       \
    if (rt.name == nullptr) {                                                  \
        std::fprintf(stderr, "convert: the runtime lacks %s\n", #name);        \
        ok = false;                                                            \
    }
    KS_BIND(KsStringCreateWithCString)
    KS_BIND(KsURLCreateWithFileSystemPath)
    KS_BIND(KsReadStreamCreateWithFile)
    KS_BIND(KsWriteStreamCreateWithFile)
    KS_BIND(KsReadStreamOpen)
    KS_BIND(KsWriteStreamOpen)
    KS_BIND(KsReadStreamClose)
    KS_BIND(KsWriteStreamClose)
    KS_BIND(KsPropertyListCreateFromStream)
    KS_BIND(KsPropertyListIsValid)
    KS_BIND(KsPropertyListCreateXMLData)
    KS_BIND(KsDataGetLength)
    KS_BIND(KsDataGetBytePtr)
    KS_BIND(KsDataCreate)
    KS_BIND(KsPropertyListCreateFromXMLData)
    KS_BIND(KsPropertyListWriteToStream)
    KS_BIND(KsStringGetCString)
    KS_BIND(KsRelease)
#undef KS_BIND
    return ok;
}

// The URL is the caller's to release; convert does so as soon as the stream is made from it.
KsURLRef urlFor(const Runtime &rt, const char *path)
{
    KsStringRef s = rt.KsStringCreateWithCString(nullptr, path, KS_STRING_ENCODING_UTF8);
    KsURLRef url = rt.KsURLCreateWithFileSystemPath(nullptr, s, KS_PATH_STYLE_NATIVE, 0);
    rt.KsRelease(s);
    return url;
}

// Returns the exit status, 0 or 1. The input is read and closed before the output stream is made,
// so an input that cannot be read leaves OUT untouched.
int convert(const Runtime &rt, const char *in, const char *out, int32_t format)
{
    KsURLRef inUrl = urlFor(rt, in);
    KsReadStreamRef reader = rt.KsReadStreamCreateWithFile(nullptr, inUrl);
    rt.KsRelease(inUrl);
    if (reader == nullptr || !rt.KsReadStreamOpen(reader)) {
        // The read that follows a failed open says why it failed.
        char message[2048] = {0};
        KsStringRef why = nullptr;
        if (reader != nullptr)
            rt.KsRelease(rt.KsPropertyListCreateFromStream(nullptr, reader, 0, 2, nullptr, &why));
        if (why != nullptr)
            rt.KsStringGetCString(why, message, sizeof message, KS_STRING_ENCODING_UTF8);
        // The buffer starts zeroed, so without a reason the line ends after the path and shows no
        // bare colon.
        std::fprintf(stderr, "convert: cannot open %s%s%s\n", in, message[0] ? ": " : "", message);
        rt.KsRelease(why);
        rt.KsRelease(reader);
        return 1;
    }
    int32_t readFormat = 0;
    KsStringRef error = nullptr;
    KsPropertyListRef list = rt.KsPropertyListCreateFromStream(nullptr, reader, 0, 2, &readFormat, &error);
    rt.KsReadStreamClose(reader);
    rt.KsRelease(reader);
    if (list == nullptr) {
        char message[2048] = {0};
        rt.KsStringGetCString(error, message, sizeof message, KS_STRING_ENCODING_UTF8);
        std::fprintf(stderr, "convert: %s: %s\n", in, message);
        rt.KsRelease(error);
        return 1;
    }
    // A list that does not fit stops here only for XML and binary; for openstep and json it goes
    // on to the write, whose error text is printed instead.
    if (!rt.KsPropertyListIsValid(list, format)) {
        // The write below says which value does not fit the form.
        if (format == KS_FORMAT_XML || format == KS_FORMAT_BINARY) {
            std::fprintf(stderr, "convert: not a valid list\n");
            rt.KsRelease(list);
            return 1;
        }
    }
    KsURLRef outUrl = urlFor(rt, out);
    KsWriteStreamRef writer = rt.KsWriteStreamCreateWithFile(nullptr, outUrl);
    rt.KsRelease(outUrl);
    // Starts as a failure, so a stream that cannot be made or opened ends in the same message as a
    // failed write, just without a reason.
    int32_t written = -1;
    KsStringRef writeError = nullptr;
    if (writer != nullptr && rt.KsWriteStreamOpen(writer)) {
        written = rt.KsPropertyListWriteToStream(list, writer, format, &writeError);
        rt.KsWriteStreamClose(writer);
    }
    rt.KsRelease(writer);
    rt.KsRelease(list);
    if (written < 0) {
        char message[2048] = {0};
        if (writeError != nullptr)
            rt.KsStringGetCString(writeError, message, sizeof message, KS_STRING_ENCODING_UTF8);
        std::fprintf(stderr, "convert: cannot write %s%s%s\n", out, message[0] ? ": " : "", message);
        rt.KsRelease(writeError);
        return 1;
    }
    return 0;
}

}  // namespace

// The target names and their serialisation codes.
bool formatCode(const char *name, int32_t &code)
{
    static const struct {
        const char *name;
        int32_t code;
    } kTargets[] = {{"xml", KS_FORMAT_XML},
                    {"binary", KS_FORMAT_BINARY},
                    {"openstep", KS_FORMAT_OPENSTEP},
                    {"json", KS_FORMAT_JSON}};
    // The match minds case: json is found, JSON is not, and code then keeps its value.
    for (const auto &t : kTargets)
        if (std::strcmp(name, t.name) == 0) {
            code = t.code;
            return true;
        }
    return false;
}

int main(int argc, char **argv)
{
    int32_t format = 0;
    if (argc != 4 || !formatCode(argv[3], format)) {
        std::fprintf(stderr, "usage: convert IN OUT xml|binary|openstep|json\n");
        return 2;
    }
    const std::string path = libraryPath();
    // RTLD_NOW resolves the library's function references at once, so an unmet one fails here with
    // dlerror's text and not in the middle of a conversion.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "convert: %s\n", dlerror());
        return 1;
    }
    Runtime rt;
    int status = bind(module, rt) ? convert(rt, argv[1], argv[2], format) : 1;
    // Comes after the last call through rt, whose pointers lead into the library and are dead once
    // it is unloaded.
    dlclose(module);
    return status;
}
