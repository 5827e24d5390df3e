// Memory blocks: each carries its global-memory handle in the two bytes in
// front of the address handed out, so FreeBlock needs nothing but that
// address.
#include "modules/classic/engine/memory_blocks.h"

#include <cstring>

#include "win16/windows.h"

namespace ham4q {

void* AllocBlock(std::uint32_t size) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 2);
    if (handle == 0) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(handle));
    if (bytes == nullptr) {
        GlobalFree(handle);
        return nullptr;
    }
    std::memcpy(bytes, &handle, sizeof handle);
    return bytes + 2;
}

void FreeBlock(void* block) {
    HGLOBAL handle;
    std::memcpy(&handle, static_cast<std::uint8_t*>(block) - 2, sizeof handle);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

}  // namespace ham4q
