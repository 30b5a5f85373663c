/*
 * Checks the export of a packed bitmap, held in a memory block, as a BMP file made of a 14-byte
 * file header and the block's own bytes. The tests put a bitmap header at the start of a patterned
 * block and hand the block to the library as a page bitmap. One table lists bitmaps that must be
 * written with exact sizes and offsets, the other lists headers that must be refused with no file
 * and an unchanged block. Further tests cover null and released handles and nested locks. A test
 * owns the block it makes, so it balances its locks and destroys it.
 */
#include "model/memory_block.h"
#include "docmint/pdflib.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace docmint {
namespace {

using test::readFile;
using test::TempDir;

// Reads a little-endian value by starting at its highest byte, so 56 30 16 00 gives 0x00163056,
// which is 1454166.
uint32_t u32At(const std::string &bytes, size_t at) {
    uint32_t v = 0;
    // Without the cast a char of 0x80 or more could be sign-extended and set all the upper bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// A packed bitmap in a memory block, its header filled from `header`, the rest patterned so that
// the written bytes can be compared with the block.
PageBitmap *makeBitmap(const DmBitmapInfoHeader &header, size_t blockSize) {
    MemoryBlock *block = allocateMemoryBlock(blockSize);
    auto *bytes = static_cast<uint8_t *>(lockMemoryBlock(block));
    // Seven is odd, so the pattern passes through all 256 byte values before it repeats, and
    // shifted bytes show up in a comparison.
    for (size_t i = 0; i < blockSize; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    // A block shorter than the header takes just the part that fits; the 20-byte refusal case
    // relies on this.
    std::memcpy(bytes, &header, blockSize < sizeof header ? blockSize : sizeof header);
    unlockMemoryBlock(block);
    // The handle is the block pointer itself. The caller releases it with PDF_DestroyPageBmp.
    return reinterpret_cast<PageBitmap *>(block);
}

DmBitmapInfoHeader header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                          uint32_t sizeImage = 0, uint32_t clrUsed = 0) {
    DmBitmapInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = bits;
    h.compression = compression;
    h.sizeImage = sizeImage;
    h.clrUsed = clrUsed;
    return h;
}

struct SizeCase {
    const char *name;
    DmBitmapInfoHeader header;
    size_t blockSize;
    uint32_t fileSize;  // 14 + bitmap size
    uint32_t pixelOffset;
    uint32_t sizeImage;  // in the block's header afterwards
};

class BmpSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(BmpSizes, FileHeaderAndBitmapBytes) {
    const SizeCase &c = GetParam();
    PageBitmap *bitmap = makeBitmap(c.header, c.blockSize);
    TempDir dir;
    std::string path = (dir / "page.bmp").string();
    ASSERT_EQ(PDF_WriteToBMPFile(bitmap, path.c_str()), 1);

    std::string file = readFile(path);
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(u32At(file, 2), c.fileSize);
    EXPECT_EQ(u32At(file, 6), 0u);  // both reserved words
    EXPECT_EQ(u32At(file, 10), c.pixelOffset);

    auto *bytes = static_cast<const char *>(PDF_LockPageBmp(bitmap));
    ASSERT_NE(bytes, nullptr);
    // Offset 20 of the bitmap header is the image size, which the writer brings up to date in the
    // block: the stale 999 of Padded24Bit reads 24 here.
    EXPECT_EQ(u32At(std::string(bytes, 40), 20), c.sizeImage);
    // The length leaves out surplus block bytes: Padded24Bit has a block of 164 bytes, of which 64
    // belong in the file.
    EXPECT_EQ(file.substr(14), std::string(bytes, c.fileSize - 14));
    EXPECT_EQ(PDF_UnlockPageBmp(bitmap), 0);  // the writer gave its own lock back
    PDF_DestroyPageBmp(bitmap);
}

// Rows round up to 4 bytes: 33 one-bit pixels need 5 bytes and take 8, so two rows make 16. Colour
// entries take 4 bytes, so a stated count of 3 gives 12, while a count of 0 at 8 bits means the
// full 256 entries, or 1024. A height of -2 still counts as two rows.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpSizes,
    testing::Values(
        // A letter page at 72 dpi: rows of 1836 bytes.
        SizeCase{"Page24Bit", header(612, 792, 24), 40 + 1836 * 792, 1454166, 54, 1836 * 792},
        // Rows padded to 4 bytes, a stale image size replaced, extra block bytes not written.
        SizeCase{"Padded24Bit", header(3, 2, 24, 0, 999), 40 + 24 + 100, 14 + 40 + 24, 54, 24},
        SizeCase{"EightBitFullTable", header(5, 3, 8), 40 + 1024 + 24, 14 + 40 + 1024 + 24,
                 14 + 40 + 1024, 24},
        SizeCase{"ColoursUsed", header(8, 1, 4, 0, 0, 3), 40 + 12 + 4, 14 + 40 + 12 + 4,
                 14 + 40 + 12, 4},
        SizeCase{"OneBit", header(33, 2, 1), 40 + 8 + 16, 14 + 40 + 8 + 16, 14 + 40 + 8, 16},
        SizeCase{"Rle8KeepsStoredSize", header(100, 100, 8, 1, 77), 40 + 1024 + 77,
                 14 + 40 + 1024 + 77, 14 + 40 + 1024, 77},
        SizeCase{"Rle4KeepsStoredSize", header(100, 100, 4, 2, 10), 40 + 64 + 10, 14 + 40 + 64 + 10,
                 14 + 40 + 64, 10},
        // The three colour masks of a bit-field bitmap lie before the pixels.
        SizeCase{"BitFields32", header(2, 2, 32, 3), 40 + 12 + 16, 14 + 40 + 12 + 16, 14 + 40 + 12,
                 16},
        SizeCase{"TopDownRows", header(1, -2, 24), 40 + 8, 14 + 40 + 8, 54, 8}),
    [](const testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    DmBitmapInfoHeader header;
    size_t blockSize;
};

class BmpRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(BmpRefused, GivesZeroNoFileAndKeepsTheBlock) {
    const RefusedCase &c = GetParam();
    PageBitmap *bitmap = makeBitmap(c.header, c.blockSize);
    // Copies the whole block before the write, so that even a changed size field in a refused
    // header would be noticed below.
    std::string before(static_cast<const char *>(PDF_LockPageBmp(bitmap)), c.blockSize);
    PDF_UnlockPageBmp(bitmap);

    TempDir dir;
    std::string path = (dir / "page.bmp").string();
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap, path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::string(static_cast<const char *>(PDF_LockPageBmp(bitmap)), c.blockSize), before);
    EXPECT_EQ(PDF_UnlockPageBmp(bitmap), 0);
    PDF_DestroyPageBmp(bitmap);
}

// Under the 12-byte layout the 48 bytes of pixels fill the 60-byte block exactly, so the refusal
// is not owed to a block too short for that layout.
DmBitmapInfoHeader coreHeader() {
    DmBitmapInfoHeader h = header(4, 4, 24);
    h.size = 12;
    return h;
}

// Several sizes would pass if added up in 32 bits. 0x40000000 colours of 4 bytes wrap to 0,
// leaving 44 bytes that fit the block, and 0xFFFFFF00 + 1064 wraps to 808, below the block's 1164.
// The negative width has room for its four rows of 12 bytes, so its sign has to be what refuses
// it.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpRefused,
    testing::Values(RefusedCase{"CoreHeader", coreHeader(), 12 + 48},
                    // Sizes from a header that claims more than the block holds.
                    RefusedCase{"RowsPastTheBlock", header(612, 792, 24), 40 + 1836 * 10},
                    RefusedCase{"HugeStoredRleSize", header(10, 10, 8, 1, 0xFFFFFF00u),
                                40 + 1024 + 100},
                    RefusedCase{"HugeColourCount", header(1, 1, 24, 0, 0, 0x40000000u), 40 + 4},
                    RefusedCase{"HugeDimensions", header(0x7FFFFFFF, 0x7FFFFFFF, 32), 40 + 4},
                    RefusedCase{"NegativeWidth", header(-4, 4, 24), 40 + 64},
                    RefusedCase{"ShorterThanAHeader", header(1, 1, 24), 20}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(BmpExport, BadArgumentsGiveZero) {
    TempDir dir;
    PageBitmap *bitmap = makeBitmap(header(1, 1, 24), 44);
    EXPECT_EQ(PDF_WriteToBMPFile(nullptr, (dir / "a.bmp").c_str()), 0);
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap, nullptr), 0);
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap, ""), 0);
    // The arguments are well formed here, but the parent folder does not exist, so the file cannot
    // be created.
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap, (dir / "missing" / "a.bmp").c_str()), 0);
    EXPECT_EQ(PDF_UnlockPageBmp(bitmap), 0);  // no lock left behind by the failed write
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    PDF_DestroyPageBmp(bitmap);
    PDF_DestroyPageBmp(nullptr);
    EXPECT_EQ(PDF_LockPageBmp(nullptr), nullptr);
    EXPECT_EQ(PDF_UnlockPageBmp(nullptr), 0);
    EXPECT_EQ(PDF_GetPageBmpSize(nullptr), 0u);
}

TEST(BmpExport, ReleasedBitmapsAreRefusedUnread) {
    TempDir dir;
    PageBitmap *bitmap = makeBitmap(header(1, 1, 24), 44);
    PDF_DestroyPageBmp(bitmap);
    // The bitmap's memory is gone: none of these may read it (the sanitizer would tell).
    EXPECT_EQ(PDF_LockPageBmp(bitmap), nullptr);
    EXPECT_EQ(PDF_UnlockPageBmp(bitmap), 0);
    EXPECT_EQ(PDF_GetPageBmpSize(bitmap), 0u);
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap, (dir / "a.bmp").c_str()), 0);
    // Destroying the same handle a second time must do nothing.
    PDF_DestroyPageBmp(bitmap);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(BmpExport, LocksNestAndSizeIsTheBlockSize) {
    PageBitmap *bitmap = makeBitmap(header(1, 1, 24), 44);
    EXPECT_EQ(PDF_GetPageBmpSize(bitmap), 44u);
    void *first = PDF_LockPageBmp(bitmap);
    EXPECT_EQ(PDF_LockPageBmp(bitmap), first);
    // Unlocking returns the number of locks still held, so the first call gives 1 and the last
    // gives 0.
    EXPECT_EQ(PDF_UnlockPageBmp(bitmap), 1);
    EXPECT_EQ(PDF_UnlockPageBmp(bitmap), 0);
    PDF_DestroyPageBmp(bitmap);
}

}  // namespace
}  // namespace docmint
