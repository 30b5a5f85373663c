// How the programs (docmint and scrivex) ask the C library to manage their heap. A conversion
// handles one page after another, and pages are alike: what one page frees, the next one needs
// again. By default the library hands large blocks back to the system as soon as they are freed
// (and raises the size from which it does so only bit by bit), so that every page would touch
// fresh memory, a page fault for every 4 KiB. Keeping freed memory in the heap avoids that; the
// peak stays what the largest page needs.
#pragma once

#include <malloc.h>

namespace docmint {

// Blocks up to this size come from the heap and return to it when freed.
inline constexpr int kHeapBlockLimit = 64 * 1024 * 1024;
// Free memory at the top of the heap kept rather than handed back to the system.
inline constexpr int kKeptFreeMemory = 128 * 1024 * 1024;

// Called once, first thing in main.
inline void keepFreedMemoryForTheNextPage() {
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

}  // namespace docmint
