// ham4q-decode LIBRARY: runs libvips for the command in a process of its
// own (decode_protocol.h).  LIBRARY is the libham4q-vips.so to load; the
// command starts the helper and gives it its descriptors.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/imaging/decode_protocol.h"

using namespace ham4q::imaging::decode;

// Every thread of the helper is started here: one refused tells the
// command that resources ran out, whatever the decoder then does with
// the refusal (libheif's pool waits for ever for the thread it lacks).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int failed = real ? real(thread, attributes, start, argument) : EAGAIN;
    if (failed == EAGAIN || failed == ENOMEM) WriteAll(kReplyFd, "M", 1);
    return failed;
}

// A sanitizer brings its own allocator, which these must not hide.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HAM4Q_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HAM4Q_OWN_ALLOCATOR 1
#endif
#endif

#ifndef HAM4Q_OWN_ALLOCATOR
// Every malloc, calloc, realloc and aligned allocation too: GLib aborts, or asserts, on a
// null from any of them, with nothing said about memory.  Each call goes
// on to the allocator next in the link order (normally the C library's);
// while that is being looked up, a small static store serves.
namespace {

template <typename Function>
Function Next(std::atomic<Function>& cached, const char* name);

alignas(16) char early[64 * 1024];
std::atomic<std::size_t> earlyUsed{0};
thread_local int resolving = 0;

bool IsEarly(const void* block) {
    return block >= static_cast<const void*>(early) && block < static_cast<const void*>(early + sizeof early);
}

// A block of the static store: its size before it, 16 bytes aligned.
void* EarlyAllocate(std::size_t size) {
    const std::size_t whole = (size + 16 + 15) / 16 * 16;
    const std::size_t at = earlyUsed.fetch_add(whole);
    if (at + whole > sizeof early) return nullptr;
    std::memcpy(early + at, &size, sizeof size);
    return early + at + 16;
}

template <typename Function>
Function Next(std::atomic<Function>& cached, const char* name) {
    Function next = cached.load(std::memory_order_acquire);
    if (next || resolving) return next;
    ++resolving;
    next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    --resolving;
    cached.store(next, std::memory_order_release);
    return next;
}

using Malloc = void* (*)(std::size_t);
using Calloc = void* (*)(std::size_t, std::size_t);
using Realloc = void* (*)(void*, std::size_t);
using Free = void (*)(void*);
std::atomic<Malloc> nextMalloc{nullptr};
std::atomic<Calloc> nextCalloc{nullptr};
std::atomic<Realloc> nextRealloc{nullptr};
std::atomic<Free> nextFree{nullptr};

void* Refused(void* block, std::size_t size) {
    if (!block && size > 0) WriteAll(kReplyFd, "M", 1);
    return block;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    const Malloc next = Next(nextMalloc, "malloc");
    return next ? Refused(next(size), size) : EarlyAllocate(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    const Calloc next = Next(nextCalloc, "calloc");
    if (next) return Refused(next(count, size), count * size);
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return EarlyAllocate(count * size);  // the static store starts as zeros
}

extern "C" void* realloc(void* block, std::size_t size) {
    if (IsEarly(block)) {
        std::size_t old = 0;
        std::memcpy(&old, static_cast<char*>(block) - 16, sizeof old);
        void* moved = malloc(size);
        if (moved) std::memcpy(moved, block, old < size ? old : size);
        return moved;
    }
    const Realloc next = Next(nextRealloc, "realloc");
    return next ? Refused(next(block, size), size) : nullptr;
}

// The aligned ones (dav1d's frame buffers) are told the same way.
using PosixMemalign = int (*)(void**, std::size_t, std::size_t);
using AlignedAlloc = void* (*)(std::size_t, std::size_t);
std::atomic<PosixMemalign> nextPosixMemalign{nullptr};
std::atomic<AlignedAlloc> nextAlignedAlloc{nullptr}, nextMemalign{nullptr};

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    const PosixMemalign next = Next(nextPosixMemalign, "posix_memalign");
    if (!next) return ENOMEM;
    const int failed = next(block, alignment, size);
    if (failed == ENOMEM) WriteAll(kReplyFd, "M", 1);
    return failed;
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    const AlignedAlloc next = Next(nextAlignedAlloc, "aligned_alloc");
    return next ? Refused(next(alignment, size), size) : nullptr;
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    const AlignedAlloc next = Next(nextMemalign, "memalign");
    return next ? Refused(next(alignment, size), size) : nullptr;
}

extern "C" void free(void* block) {
    if (!block || IsEarly(block)) return;
    if (const Free next = Next(nextFree, "free")) next(block);
}

#endif

namespace {

// Whether the loader's complaint about `path` can only mean that memory
// was short: it says so, or it calls a file that is there missing.
bool LoadFailedForMemory(const char* path, const std::string& reason) {
    if (SaysMemoryRanOut(reason)) return true;
    return access(path, R_OK) == 0 &&
           reason == std::string(path) + ": cannot open shared object file: No such file or directory";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "ham4q-decode: started by ham4q to decode one picture, not by hand\n");
        return 2;
    }
    // A loader short of memory for a moment may do on a second try.
    int (*serve)() = nullptr;
    std::string reason;
    for (int attempt = 0; attempt < 2 && !serve; ++attempt) {
        void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        serve = library ? reinterpret_cast<int (*)()>(dlsym(library, "ham4q_vips_serve")) : nullptr;
        if (!serve) {
            const char* said = dlerror();
            reason = said ? said : "no ham4q_vips_serve";
        }
    }
    if (!serve) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        _exit(LoadFailedForMemory(argv[1], reason) ? kExitOutOfMemory : kExitNoLibrary);
    }
    // Ended at once: libvips's threads may still hold what exit() would
    // tear down.
    _exit(serve());
}
