/*
 * Sends every replaced form of operator new through one routine that numbers allocations while
 * counting is on and returns null for the chosen one. A test arms it with FailAllocation, runs the
 * code under test, then calls StopCountingAllocations for the total. The switch, the count and the
 * target are atomics shared by all threads, so allocations of other threads take numbers too.
 */
#include "common/failing_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations made before main find these ready.
std::atomic<bool> counting{false};
std::atomic<long> counted{0};
std::atomic<long> failAt{0};

// Null when this allocation is the one chosen to fail.
void* Allocate(std::size_t size, std::size_t alignment) {
    if (counting.load(std::memory_order_relaxed)) {
        // fetch_add returns the old count, so numbers start at 1, no two threads get the same one,
        // and a target of 0 never matches. With a target of 3, the allocation that finds 2 fails.
        const long n = counted.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n == failAt.load(std::memory_order_relaxed)) return nullptr;
    }
    // new must give a non-null pointer even for zero bytes, while malloc(0) may return null and
    // look like a failure.
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = Allocate(size, alignment);
    // A chosen failure and a real lack of memory look alike from here on.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

namespace ham4q::testing {

void FailAllocation(long n) {
    // Counting goes off first and on last, so count and target are both set before numbering
    // starts again.
    counting.store(false);
    counted.store(0);
    failAt.store(n);
    counting.store(true);
}

long StopCountingAllocations() {
    counting.store(false);
    failAt.store(0);
    // The failed allocation is included, since it was numbered before it was refused.
    return counted.load();
}

}  // namespace ham4q::testing

// Alignment 0 takes the plain malloc path.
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

// free suits blocks from malloc and aligned_alloc alike, so every delete can ignore size and
// alignment.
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
