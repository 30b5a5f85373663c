// Movable memory blocks: an opaque handle to a byte block that callers reach through lock and
// unlock, as the library hands out page bitmaps. The block does not actually move; locking only
// counts, so that unlock can tell a balanced caller from an unbalanced one.
//
// Live blocks are kept in a registry, so a handle that was freed already or never came from here
// is recognised without being read: every function below treats it as null. Safe to call from
// any thread.
#pragma once

#include <cstddef>

namespace docmint {

struct MemoryBlock;

// A new zero-filled block of `size` bytes (at least one), or null when memory is short.
MemoryBlock *allocateMemoryBlock(size_t size);

// True for a block returned by allocateMemoryBlock and not yet freed.
bool isLiveMemoryBlock(const MemoryBlock *block);

// The block's bytes, valid until the block is freed; null for a null, freed or foreign handle.
void *lockMemoryBlock(MemoryBlock *block);

// Balances one lock. Returns true while other locks remain, false when this was the last one or
// the block was not locked (as the classic global-memory calls do).
bool unlockMemoryBlock(MemoryBlock *block);

// The size requested at allocation; 0 for a null, freed or foreign handle.
size_t memoryBlockSize(const MemoryBlock *block);

// Releases the block; null, freed and foreign handles are ignored.
void freeMemoryBlock(MemoryBlock *block);

}  // namespace docmint
