// ham4q_failing_malloc: the faults of failing_allocator.h in a program a
// test starts, through LD_PRELOAD; see that header for its variables.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

enum Kind { kNone, kMalloc, kThread };

// Constant initialisation puts kNone in place before any code runs, so allocations made ahead of
// the constructor pass straight through.
std::atomic<int> kind{kNone};
std::atomic<long> counted{0};
long failAt = 0;
const char* report = nullptr;

// Read before main; until then nothing is counted.
__attribute__((constructor)) void ReadSettings() {
    const char* program = std::getenv("HAM4Q_FAIL_PROGRAM");
    char self[PATH_MAX];
    // readlink adds no terminating NUL, hence the byte held back and the explicit terminator
    // below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (!program || n <= 0) return;
    self[n] = '\0';
    const char* name = std::strrchr(self, '/');
    // Only the last path component is compared: /usr/bin/tool matches "tool". Other programs that
    // inherit the environment stay at kNone.
    if (std::strcmp(name ? name + 1 : self, program) != 0) return;
    const char* at = std::getenv("HAM4Q_FAIL_AT");
    const char* what = std::getenv("HAM4Q_FAIL_KIND");
    report = std::getenv("HAM4Q_FAIL_REPORT");
    if (!at || !what) return;
    failAt = std::atol(at);
    // Set last, once failAt and report are in place, since this store switches the counting on. An
    // unknown word leaves it off.
    kind.store(std::strcmp(what, "thread") == 0 ? kThread : std::strcmp(what, "malloc") == 0 ? kMalloc : kNone);
}

bool Fails(Kind of) {
    if (kind.load(std::memory_order_relaxed) != of) return false;
    // The count starts at 1, so a HAM4Q_FAIL_AT of 0, or text that atol reads as 0, counts without
    // failing.
    if (counted.fetch_add(1, std::memory_order_relaxed) + 1 != failAt) return false;
    if (report) {
        // The file's existence is the whole message. Plain open is used because fopen would
        // allocate and re-enter malloc from here.
        const int fd = open(report, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    return true;
}

}  // namespace

// Default visibility keeps the symbol exported even in a build that hides symbols; without it the
// preloaded library could not take malloc's place.
extern "C" __attribute__((visibility("default"))) void* malloc(std::size_t size) {
    if (Fails(kMalloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" __attribute__((visibility("default"))) void* calloc(std::size_t count, std::size_t size) {
    if (Fails(kMalloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

extern "C" __attribute__((visibility("default"))) void* realloc(void* block, std::size_t size) {
    // Size 0 may mean a release, which must not be reported as a failed allocation.
    if (size > 0 && Fails(kMalloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                                     const pthread_attr_t* attributes,
                                                                     void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (Fails(kThread)) return EAGAIN;
    return real(thread, attributes, start, argument);
}
