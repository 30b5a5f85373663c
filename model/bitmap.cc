/*
 * Converts the bitmap header between its packed bytes and the struct field by field, at matching
 * offsets in both directions, so neither struct padding nor the machine's byte order matters.
 */
#include "model/bitmap.h"

#include "model/bytes.h"

namespace docmint {

std::optional<DmBitmapInfoHeader> readBitmapInfoHeader(const uint8_t *bytes, size_t available) {
    if (bytes == nullptr || available < kBitmapInfoHeaderSize) return std::nullopt;
    DmBitmapInfoHeader h;
    h.size = loadLe32(bytes);
    // A larger size passes and stays in h.size, though only the first 40 bytes are read.
    if (h.size < kBitmapInfoHeaderSize) return std::nullopt;
    h.width = loadLe32Signed(bytes + 4);
    // Signed, as a negative height marks rows stored top to bottom.
    h.height = loadLe32Signed(bytes + 8);
    h.planes = loadLe16(bytes + 12);
    h.bitCount = loadLe16(bytes + 14);
    h.compression = loadLe32(bytes + 16);
    h.sizeImage = loadLe32(bytes + 20);
    h.xPelsPerMeter = loadLe32Signed(bytes + 24);
    h.yPelsPerMeter = loadLe32Signed(bytes + 28);
    h.clrUsed = loadLe32(bytes + 32);
    h.clrImportant = loadLe32(bytes + 36);
    return h;
}

void appendBitmapInfoHeader(std::vector<uint8_t> &out, const DmBitmapInfoHeader &h) {
    appendLe32(out, h.size);
    appendLe32(out, static_cast<uint32_t>(h.width));
    // The cast keeps the bits: -2 goes out as FE FF FF FF and reads back as -2.
    appendLe32(out, static_cast<uint32_t>(h.height));
    appendLe16(out, h.planes);
    appendLe16(out, h.bitCount);
    appendLe32(out, h.compression);
    appendLe32(out, h.sizeImage);
    appendLe32(out, static_cast<uint32_t>(h.xPelsPerMeter));
    appendLe32(out, static_cast<uint32_t>(h.yPelsPerMeter));
    appendLe32(out, h.clrUsed);
    appendLe32(out, h.clrImportant);
}

}  // namespace docmint
