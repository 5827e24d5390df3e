/* A library planted where no program or module of ours may look: when the
   dynamic loader loads it, its constructor appends its own path to the
   file $HAM4Q_PLANTED_MARKER. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void planted_library_loaded(void) {
    const char *marker = getenv("HAM4Q_PLANTED_MARKER");
    if (!marker) return;
    int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    Dl_info info;
    const char *self = "a planted library";
    if (dladdr((void *)planted_library_loaded, &info) && info.dli_fname) self = info.dli_fname;
    if (write(fd, self, strlen(self)) < 0 || write(fd, "\n", 1) < 0) { /* the file's presence says it */
    }
    close(fd);
}
