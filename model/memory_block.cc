#include "model/memory_block.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace docmint {

namespace {
// Marks live blocks so that a stale or foreign pointer handed back by a caller is refused
// rather than trusted, as far as such a check can go.
constexpr uint32_t kBlockTag = 0x4B4C424D;  // "MBLK"
}  // namespace

struct MemoryBlock {
    uint32_t tag;
    uint32_t lockCount;
    size_t size;
    unsigned char *bytes;
};

MemoryBlock *allocateMemoryBlock(size_t size) {
    if (size == 0) size = 1;
    auto *bytes = static_cast<unsigned char *>(std::calloc(size, 1));
    if (bytes == nullptr) return nullptr;
    auto *block = new (std::nothrow) MemoryBlock{kBlockTag, 0, size, bytes};
    if (block == nullptr) std::free(bytes);
    return block;
}

void *lockMemoryBlock(MemoryBlock *block) {
    if (block == nullptr || block->tag != kBlockTag) return nullptr;
    ++block->lockCount;
    return block->bytes;
}

bool unlockMemoryBlock(MemoryBlock *block) {
    if (block == nullptr || block->tag != kBlockTag || block->lockCount == 0) return false;
    return --block->lockCount > 0;
}

size_t memoryBlockSize(const MemoryBlock *block) {
    if (block == nullptr || block->tag != kBlockTag) return 0;
    return block->size;
}

void freeMemoryBlock(MemoryBlock *block) {
    if (block == nullptr || block->tag != kBlockTag) return;
    block->tag = 0;
    std::free(block->bytes);
    delete block;
}

}  // namespace docmint
