// ham4q-decode LIBRARY: runs libvips for the command in a process of its
// own (decode_protocol.h).  LIBRARY is the libham4q-vips.so to load; the
// command starts the helper and gives it its descriptors.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "imaging/decode_protocol.h"

int main(int argc, char** argv) {
    using namespace ham4q::host::decode;
    if (argc != 2) {
        std::fprintf(stderr, "ham4q-decode: started by ham4q to decode one picture, not by hand\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto* serve = library ? reinterpret_cast<int (*)()>(dlsym(library, "ham4q_vips_serve")) : nullptr;
    if (!serve) {
        const char* reason = dlerror();
        std::fprintf(stderr, "%s: %s\n", argv[1], reason ? reason : "no ham4q_vips_serve");
        _exit(reason && SaysMemoryRanOut(reason) ? kExitOutOfMemory : kExitNoLibrary);
    }
    // Ended at once: libvips's threads may still hold what exit() would
    // tear down.
    _exit(serve());
}
