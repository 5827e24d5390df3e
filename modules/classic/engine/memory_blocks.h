// Memory blocks: zero-filled, movable global memory that stays locked for
// its whole life and carries its own handle in the two bytes before the
// address handed out.
#pragma once

#include <cstdint>

namespace ham4q {

// A zero-filled block of size bytes, or null when it cannot be had.
void* AllocBlock(std::uint32_t size);
// Releases a block from AllocBlock.
void FreeBlock(void* block);

// Releases a held block and sets its pointer to null; a null pointer is
// left alone, so nothing is released twice.
template <class T>
void ReleaseBlock(T*& block) {
    if (block == nullptr) return;
    FreeBlock(block);
    block = nullptr;
}

}  // namespace ham4q
