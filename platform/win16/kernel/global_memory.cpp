// Global memory: blocks behind 16-bit handles with 32-bit sizes.  Blocks
// never move here, so a locked block's address stays valid until it is
// freed.  A block allocated without GMEM_ZEROINIT is filled with 0xCD so
// that code relying on zeros it did not ask for shows up in tests.
#include <cstring>
#include <new>
#include <vector>

#include "kernel_internal.h"

namespace {

struct Block {
    std::vector<std::byte> bytes;
    int locks = 0;
};

// Larger requests fail as a real allocator would.
constexpr DWORD kLargestBlock = 1u << 30;

win16::detail::HandleTable<Block>& Blocks() {
    static win16::detail::HandleTable<Block> blocks(0x0106, 8);
    return blocks;
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, DWORD size) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().globalAlloc;
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failGlobalAlloc)) return 0;
    if (size > kLargestBlock) return 0;
    // The block and its place in the handle table both need memory.
    try {
        Block block;
        block.bytes.assign(size == 0 ? 1 : size, (flags & GMEM_ZEROINIT) ? std::byte{0} : std::byte{0xCD});
        return Blocks().Add(std::move(block)).value_or(0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void* GlobalLock(HGLOBAL handle) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().globalLock;
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failGlobalLock)) return nullptr;
    Block* block = Blocks().Find(handle);
    if (!block) return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    std::lock_guard guard(win16::detail::LayerLock());
    Block* block = Blocks().Find(handle);
    if (!block) return FALSE;
    if (block->locks > 0) --block->locks;
    return block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().globalFree;
    return Blocks().Remove(handle) ? 0 : handle;
}

DWORD GlobalSize(HGLOBAL handle) {
    std::lock_guard guard(win16::detail::LayerLock());
    Block* block = Blocks().Find(handle);
    return block ? static_cast<DWORD>(block->bytes.size()) : 0;
}

void hmemcpy(void* destination, const void* source, LONG count) {
    if (count > 0) std::memcpy(destination, source, static_cast<std::size_t>(count));
}

// Segments do not move here; the call is only counted.
void UnlockSegment(UINT) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().unlockSegment;
}

}  // extern "C"

namespace win16::testing {

std::vector<HGLOBAL> LiveGlobalHandles() {
    std::lock_guard guard(detail::LayerLock());
    std::vector<HGLOBAL> handles;
    for (const auto& [handle, block] : Blocks().Entries()) handles.push_back(handle);
    return handles;
}

}  // namespace win16::testing
