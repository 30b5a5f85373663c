#include "model/memory_block.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace docmint {

struct MemoryBlock {
    uint32_t lockCount;
    size_t size;
    unsigned char *bytes;
};

namespace {

// The blocks allocated and not yet freed. A handle is read only once it is found here, so a
// stale or foreign pointer handed back by a caller is refused rather than trusted.
struct BlockRegistry {
    std::mutex mutex;
    std::unordered_set<const MemoryBlock *> live;
};

BlockRegistry &registry() {
    static BlockRegistry *blocks = new BlockRegistry;  // never destroyed: blocks may outlive main
    return *blocks;
}

// Whether the block is live; the caller holds the registry's lock.
bool isLive(const std::lock_guard<std::mutex> &, const MemoryBlock *block) {
    return block != nullptr && registry().live.count(block) != 0;
}

}  // namespace

MemoryBlock *allocateMemoryBlock(size_t size) {
    if (size == 0) size = 1;
    auto *bytes = static_cast<unsigned char *>(std::calloc(size, 1));
    if (bytes == nullptr) return nullptr;
    auto *block = new (std::nothrow) MemoryBlock{0, size, bytes};
    if (block == nullptr) {
        std::free(bytes);
        return nullptr;
    }
    try {
        std::lock_guard lock(registry().mutex);
        registry().live.insert(block);
    } catch (...) {  // no memory for the registry's entry
        delete block;
        std::free(bytes);
        return nullptr;
    }
    return block;
}

bool isLiveMemoryBlock(const MemoryBlock *block) {
    std::lock_guard lock(registry().mutex);
    return isLive(lock, block);
}

void *lockMemoryBlock(MemoryBlock *block) {
    std::lock_guard lock(registry().mutex);
    if (!isLive(lock, block)) return nullptr;
    ++block->lockCount;
    return block->bytes;
}

bool unlockMemoryBlock(MemoryBlock *block) {
    std::lock_guard lock(registry().mutex);
    if (!isLive(lock, block) || block->lockCount == 0) return false;
    return --block->lockCount > 0;
}

size_t memoryBlockSize(const MemoryBlock *block) {
    std::lock_guard lock(registry().mutex);
    return isLive(lock, block) ? block->size : 0;
}

void freeMemoryBlock(MemoryBlock *block) {
    {
        std::lock_guard lock(registry().mutex);
        if (!isLive(lock, block)) return;
        registry().live.erase(block);
    }
    std::free(block->bytes);
    delete block;
}

}  // namespace docmint
