// BMP export of packed bitmaps held in memory blocks (page bitmaps, or any packed bitmap of the
// same kind).
#pragma once

#include "model/memory_block.h"
#include "docmint/pdflib.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace docmint {

// Where the parts of a packed bitmap lie, in bytes from its start.
struct PackedBitmapLayout {
    uint32_t headerSize = 0;      // the header's own size field
    uint32_t colorTableSize = 0;  // colour table, or the three colour masks of a bit-field bitmap
    uint32_t imageSize = 0;       // pixel bytes
    uint32_t bitmapSize = 0;      // all three
    bool imageSizeComputed = false;  // true when imageSize was computed rather than taken as stored
};

// The layout of a packed bitmap of `available` bytes, or nothing when the bitmap cannot be written:
// fewer than 40 bytes, the 12-byte core header (not supported), a header size below 40, a
// negative or zero width, sizes that overflow, or a bitmap larger than `available`.
std::optional<PackedBitmapLayout> packedBitmapLayout(const uint8_t *bytes, size_t available);

// Writes the bitmap in the block as a BMP file (14-byte file header, then the packed bitmap).
// Stores the computed image size into the header inside the block. The file is written whole or
// not at all (output_file.h). 1 when written, 0 otherwise.
int32_t writeBmpFile(MemoryBlock *block, const char *fileName);

}  // namespace docmint
