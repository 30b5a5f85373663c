#include "pdflib/bmp_export.h"

#include "model/bitmap.h"
#include "model/bytes.h"
#include "pdflib/output_file.h"

#include <cstring>
#include <limits>

namespace docmint {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;  // three 32-bit colour masks follow a 40-byte header
constexpr uint32_t kColorMaskBytes = 12;

// Offset of the image size in the 40-byte header, filled in for uncompressed bitmaps.
constexpr size_t kSizeImageOffset = 20;

// Takes the lock for the lifetime of the object and always gives it back.
class BlockLock {
public:
    explicit BlockLock(MemoryBlock *block)
        : block_(block), bytes_(static_cast<uint8_t *>(lockMemoryBlock(block))) {}
    ~BlockLock() {
        if (bytes_ != nullptr) unlockMemoryBlock(block_);
    }
    BlockLock(const BlockLock &) = delete;
    BlockLock &operator=(const BlockLock &) = delete;
    uint8_t *bytes() const { return bytes_; }

private:
    MemoryBlock *block_;
    uint8_t *bytes_;
};

}  // namespace

std::optional<PackedBitmapLayout> packedBitmapLayout(const uint8_t *bytes, size_t available) {
    // The older 12-byte core header is not supported.
    const std::optional<DmBitmapInfoHeader> header = readBitmapInfoHeader(bytes, available);
    if (!header) return std::nullopt;
    PackedBitmapLayout layout;
    layout.headerSize = header->size;
    const int64_t width = header->width;
    const int64_t height = header->height;
    const int64_t bitCount = header->bitCount;
    const uint32_t compression = header->compression;
    const uint32_t clrUsed = header->clrUsed;
    if (width <= 0) return std::nullopt;

    uint64_t colorCount = clrUsed;
    if (colorCount == 0) {
        colorCount = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    }
    uint64_t colorTable = colorCount * 4;
    if (compression == kBitFields && layout.headerSize == kBitmapInfoHeaderSize) {
        colorTable += kColorMaskBytes;
    }

    uint64_t image;
    if (compression == kRle8 || compression == kRle4) {
        image = header->sizeImage;
    } else {
        // Top-down bitmaps (negative height) hold as many rows as bottom-up ones.
        const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
        const uint64_t rowBytes = static_cast<uint64_t>(packedRowBytes(bitCount, width));
        if (rows != 0 && rowBytes > std::numeric_limits<uint32_t>::max() / rows)
            return std::nullopt;
        image = rowBytes * rows;
        layout.imageSizeComputed = true;
    }
    const uint64_t total = uint64_t(layout.headerSize) + colorTable + image;
    constexpr uint64_t kMaxFile = std::numeric_limits<uint32_t>::max() - kFileHeaderSize;
    if (image > std::numeric_limits<uint32_t>::max() || total > kMaxFile || total > available) {
        return std::nullopt;
    }
    layout.colorTableSize = static_cast<uint32_t>(colorTable);
    layout.imageSize = static_cast<uint32_t>(image);
    layout.bitmapSize = static_cast<uint32_t>(total);
    return layout;
}

int32_t writeBmpFile(MemoryBlock *block, const char *fileName) {
    if (block == nullptr || fileName == nullptr || fileName[0] == '\0') return 0;
    BlockLock lock(block);
    uint8_t *bytes = lock.bytes();
    if (bytes == nullptr) return 0;
    // Sizes come from the block's header, which the caller may have filled: they are checked
    // against the block's real size so that a bogus header never reads past it.
    std::optional<PackedBitmapLayout> layout = packedBitmapLayout(bytes, memoryBlockSize(block));
    if (!layout) return 0;
    if (layout->imageSizeComputed) storeLe32(bytes + kSizeImageOffset, layout->imageSize);

    uint8_t fileHeader[kFileHeaderSize] = {};
    storeLe16(fileHeader, kBmpType);
    storeLe32(fileHeader + 2, kFileHeaderSize + layout->bitmapSize);
    storeLe32(fileHeader + 10, kFileHeaderSize + layout->headerSize + layout->colorTableSize);

    OutputFile file(fileName);
    if (!file.isOpen()) return 0;
    file.write(fileHeader, sizeof fileHeader);
    file.write(bytes, layout->bitmapSize);
    return file.commit() ? 1 : 0;
}

}  // namespace docmint
