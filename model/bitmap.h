// Packed device-independent bitmaps: the 40-byte little-endian information header that starts
// every picture the capture makes (and every bitmap the library hands out), and the row size of
// the pixel array that follows it.
#pragma once

#include "docmint/pdflib.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace docmint {

// Size of the information header in its file layout.
inline constexpr size_t kBitmapInfoHeaderSize = 40;

// Bytes per row of a packed bitmap: bitsPerPixel × width bits, padded to whole 32-bit words.
inline int64_t packedRowBytes(int64_t bitsPerPixel, int64_t width) {
    return (bitsPerPixel * width + 31) / 32 * 4;
}

// The header's fields from its file layout, or nothing when fewer than 40 bytes are available or
// the size field says a smaller (older) header. Nothing else is checked.
std::optional<DmBitmapInfoHeader> readBitmapInfoHeader(const uint8_t *bytes, size_t available);

// Appends the header in its file layout (40 bytes).
void appendBitmapInfoHeader(std::vector<uint8_t> &out, const DmBitmapInfoHeader &header);

}  // namespace docmint
