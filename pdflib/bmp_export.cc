#include "pdflib/bmp_export.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace docmint {

namespace {

constexpr uint32_t kCoreHeaderSize = 12;  // the older header, not written
constexpr uint32_t kInfoHeaderSize = 40;  // the header every supported bitmap starts with
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;  // three 32-bit colour masks follow a 40-byte header
constexpr uint32_t kColorMaskBytes = 12;

// Offsets of the fields read and written in the 40-byte header.
constexpr size_t kWidthOffset = 4;
constexpr size_t kHeightOffset = 8;
constexpr size_t kBitCountOffset = 14;
constexpr size_t kCompressionOffset = 16;
constexpr size_t kSizeImageOffset = 20;
constexpr size_t kClrUsedOffset = 32;

uint32_t readU32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void writeU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void writeU16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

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
    if (bytes == nullptr || available < kInfoHeaderSize) return std::nullopt;
    PackedBitmapLayout layout;
    layout.headerSize = readU32(bytes);
    if (layout.headerSize == kCoreHeaderSize || layout.headerSize < kInfoHeaderSize) {
        return std::nullopt;
    }
    const int64_t width = static_cast<int32_t>(readU32(bytes + kWidthOffset));
    const int64_t height = static_cast<int32_t>(readU32(bytes + kHeightOffset));
    const int64_t bitCount = readU16(bytes + kBitCountOffset);
    const uint32_t compression = readU32(bytes + kCompressionOffset);
    const uint32_t clrUsed = readU32(bytes + kClrUsedOffset);
    if (width <= 0) return std::nullopt;

    uint64_t colorCount = clrUsed;
    if (colorCount == 0) {
        colorCount = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    }
    uint64_t colorTable = colorCount * 4;
    if (compression == kBitFields && layout.headerSize == kInfoHeaderSize) {
        colorTable += kColorMaskBytes;
    }

    uint64_t image;
    if (compression == kRle8 || compression == kRle4) {
        image = readU32(bytes + kSizeImageOffset);
    } else {
        // Top-down bitmaps (negative height) hold as many rows as bottom-up ones.
        const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
        const uint64_t rowBytes = static_cast<uint64_t>((bitCount * width + 31) / 32 * 4);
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
    if (layout->imageSizeComputed) writeU32(bytes + kSizeImageOffset, layout->imageSize);

    uint8_t fileHeader[kFileHeaderSize] = {};
    writeU16(fileHeader, kBmpType);
    writeU32(fileHeader + 2, kFileHeaderSize + layout->bitmapSize);
    writeU32(fileHeader + 10, kFileHeaderSize + layout->headerSize + layout->colorTableSize);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "wb"));
    if (!file) return 0;
    std::fwrite(fileHeader, 1, sizeof fileHeader, file.get());
    std::fwrite(bytes, 1, layout->bitmapSize, file.get());
    return 1;
}

}  // namespace docmint
