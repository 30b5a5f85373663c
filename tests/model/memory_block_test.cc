#include "model/memory_block.h"

#include <gtest/gtest.h>

#include <cstring>

namespace docmint {
namespace {

TEST(MemoryBlockRegistry, FreedAndForeignBlocksAreRefusedUnread) {
    MemoryBlock *block = allocateMemoryBlock(16);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(isLiveMemoryBlock(block));
    freeMemoryBlock(block);
    // The block's memory is gone: none of these may read it (the sanitizer would tell).
    EXPECT_FALSE(isLiveMemoryBlock(block));
    EXPECT_EQ(lockMemoryBlock(block), nullptr);
    EXPECT_FALSE(unlockMemoryBlock(block));
    EXPECT_EQ(memoryBlockSize(block), 0u);
    freeMemoryBlock(block);  // a second release does nothing

    // Bytes that look like a block to anything but the registry.
    alignas(16) unsigned char bytes[64];
    std::memset(bytes, 0x7F, sizeof bytes);
    auto *foreign = reinterpret_cast<MemoryBlock *>(bytes);
    EXPECT_FALSE(isLiveMemoryBlock(foreign));
    EXPECT_EQ(lockMemoryBlock(foreign), nullptr);
    EXPECT_EQ(memoryBlockSize(foreign), 0u);
    freeMemoryBlock(foreign);
    EXPECT_FALSE(isLiveMemoryBlock(nullptr));
}

}  // namespace
}  // namespace docmint
