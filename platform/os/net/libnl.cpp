/*
 * Loads libnl-route once, on first use, through dlopen and fills a static LibNl with one dlsym'd
 * pointer per ZENRUN_LIBNL_FUNCTIONS entry. The result is cached, and failure is cached as null.
 */
#include "platform/os/net/libnl.h"

#include <dlfcn.h>

#include <QtGlobal>

namespace zenrun {

namespace {

// libnl-route's soname; it brings libnl-3, whose functions dlsym finds through it.
constexpr const char* kLibrary = "libnl-route-3.so.200";

bool load(LibNl& nl) {
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        qWarning("netlink unavailable: %s", dlerror());
        return false;
    }
// A single missing symbol unloads the library and fails the whole table, so callers never see a
// half-filled one.
#define ZENRUN_LIBNL_LOOKUP(name)                                                   \
    nl.name = reinterpret_cast<decltype(nl.name)>(dlsym(lib, #name));              \
    if (!nl.name) {                                                                 \
        qWarning("netlink unavailable: %s has no %s", kLibrary, #name);             \
        dlclose(lib);                                                               \
        return false;                                                               \
    }
    ZENRUN_LIBNL_FUNCTIONS(ZENRUN_LIBNL_LOOKUP)
#undef ZENRUN_LIBNL_LOOKUP
    return true;  // kept loaded for the rest of the run
}

}  // namespace

const LibNl* libnl() {
    // A function-local static is initialised once, even with concurrent callers, so the load and
    // its warning happen only once.
    static const LibNl* const loaded = [] {
        static LibNl functions;
        return load(functions) ? &functions : nullptr;
    }();
    return loaded;
}

}  // namespace zenrun
