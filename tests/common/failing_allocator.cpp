/*
 * Counts allocations or thread creations and makes a chosen one fail. InjectFault arms a single
 * set of atomics shared by the whole program; the replaced functions ask Fails before doing real
 * work, and StopInjecting disarms it and hands back the count. One kind is counted at a time, and
 * operator new goes past the replaced malloc, so a C++ allocation is not counted as a Malloc call
 * too. Under a sanitizer only the operator new family is replaced.
 */
#include "common/failing_allocator.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HAM4Q_KEEP_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HAM4Q_KEEP_MALLOC 1
#endif
#endif

extern "C" {
// These are glibc's own entry points behind the public names; calling malloc from the replacement
// below would recurse.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

using ham4q::testing::Fault;

std::atomic<int> kindCounted{-1};  // the Fault counted, -1 for none
std::atomic<long> counted{0};
std::atomic<long> failAt{0};
std::atomic<bool> injected{false};

// Whether this call of `kind` is the one chosen to fail.
bool Fails(Fault kind) {
    if (kindCounted.load(std::memory_order_relaxed) != static_cast<int>(kind)) return false;
    // fetch_add gives each caller its own number, so even with several threads just one matches.
    // With failAt 3 the third call reads 2, becomes 3 and fails; the fourth becomes 4 and passes.
    // Numbers start at 1, so failAt 0 only counts.
    const long n = counted.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n != failAt.load(std::memory_order_relaxed)) return false;
    injected.store(true);
    return true;
}

void* Allocate(std::size_t size, std::size_t alignment) {
    if (Fails(Fault::CppAllocation)) return nullptr;
    // malloc(0) may return null, which the throwing forms would take for exhausted memory.
    if (size == 0) size = 1;
        // Past the counted malloc when that is ours; a sanitizer's own otherwise.
#ifdef HAM4Q_KEEP_MALLOC
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#else
    // The plain forms pass alignment 0 and so end up here.
    if (alignment <= alignof(std::max_align_t)) return __libc_malloc(size);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64
    // = 128.
    return __libc_memalign(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = Allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

namespace ham4q::testing {

void InjectFault(Fault kind, long n) {
    // Counting goes off before the other fields change and comes back last, so the new kind is not
    // armed with the old limit or count.
    kindCounted.store(-1);
    counted.store(0);
    failAt.store(n);
    injected.store(false);
    kindCounted.store(static_cast<int>(kind));
}

long StopInjecting() {
    // The injected flag is left alone, so FaultInjected() still answers after the stop.
    kindCounted.store(-1);
    failAt.store(0);
    return counted.load();
}

bool FaultInjected() { return injected.load(); }

bool MallocIsReplaced() {
#ifdef HAM4Q_KEEP_MALLOC
    return false;
#else
    return true;
#endif
}

void FailAllocation(long n) { InjectFault(Fault::CppAllocation, n); }
long StopCountingAllocations() { return StopInjecting(); }

}  // namespace ham4q::testing

#ifndef HAM4Q_KEEP_MALLOC
extern "C" void* malloc(std::size_t size) {
    if (Fails(Fault::Malloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (Fails(Fault::Malloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    // A realloc to size 0 may free the block and return null without an error, so it is neither
    // counted nor failed. On an injected failure the old block is untouched and still belongs to
    // the caller.
    if (size > 0 && Fails(Fault::Malloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT finds the definition after this one in the library search order, which is the real
    // function; it is looked up once.
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    // pthread functions return the error number instead of setting errno.
    if (Fails(Fault::ThreadCreation)) return EAGAIN;
    return real(thread, attributes, start, argument);
}
#endif

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}

// free accepts blocks from malloc and from the aligned allocators alike, so the delete forms can
// ignore size and alignment.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
