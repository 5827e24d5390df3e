/* load_library FILE: loads the shared library FILE as a host loads a
   module (all symbols bound at once) and reports whether it loaded. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: load_library FILE\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "load_library: %s\n", dlerror());
        return 1;
    }
    dlclose(library);
    return 0;
}
