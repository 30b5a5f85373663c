// Images and image masks captured through the library, on pages of 200 × 200 points at 72 dpi.
#include "capture/capture_device.h"
#include "capture/jpeg_export.h"
#include "pdflib/document.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/pdflib/library_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace docmint {
namespace {

using test::imagePagePdf;
using test::kBlackPixel;
using test::kWhitePixel;
using test::pixelAt;

// An 8 × 2 mask: the top row paints its left half, the bottom row its right half (a 0 bit
// paints under the default decode array).
const std::string kMaskEntries = "/ImageMask true /Width 8 /Height 2 /BitsPerComponent 1";
// One byte per row: 0x0F is 00001111, whose four leading zero bits paint the left half, and 0xF0
// is the reverse.
const std::string kMaskData = "\x0F\xF0";

// The colour keeps red in its lowest byte and blue in its third. Pixel sizes are those of the
// stored bitmap, and the dest fields give its place on the page in device pixels, counted from the
// top. A topRow of -1 marks the quarter turn, where the mask's rows have become columns.
struct MaskCase {
    const char *name;
    std::string cm;
    DmColor color;
    int pixelWidth, pixelHeight;
    int destX, destY, destWidth, destHeight;
    int topRow;             // buffer row that holds the mask's first (top) row
    bool inverted = false;  // /Decode [1 0]: a 1 bit paints, so the halves swap
};

TEST(CaptureDevice, ImageMasks) {
    // In the upright case the matrix covers x 10 to 50 and y 30 to 50 from the page bottom. On a
    // page 200 high that is 150 to 170 from the top, hence destY 150 and height 20. The flipped
    // case covers the same area but starts at 151. Half off the left, x runs from -20 to 20 and is
    // cut at 0, leaving a width of 21.
    const MaskCase cases[] = {
        {"upright", "40 0 0 20 10 30", 0x000000, 8, 2, 10, 150, 40, 20, 1},
        {"flipped", "40 0 0 -20 10 50", 0x000000, 8, 2, 10, 151, 40, 20, 0},
        {"half off the left", "40 0 0 20 -20 30", 0x000000, 8, 2, 0, 150, 21, 20, 1},
        {"white", "40 0 0 20 10 30", 0xF0FFFF, 8, 2, 10, 150, 40, 20, 1},
        // A quarter turn: width and height exchange.
        {"quarter turn", "0 40 -20 0 50 50", 0x000000, 2, 8, 30, 111, 20, 40, -1},
        {"inverted decode", "40 0 0 20 10 30", 0x000000, 8, 2, 10, 150, 40, 20, 1, true},
    };
    for (const auto &c : cases) {
        // White paint is expected back as 0xF0FFFF, with blue lowered to 0xF0, so it stays
        // distinct from the white of unpainted pixels.
        const std::string colour = c.color == 0xF0FFFF ? "1 1 1 rg" : "0 0 0 rg";
        const std::string entries = kMaskEntries + (c.inverted ? " /Decode [1 0]" : "");
        auto page = test::captureFirstPage(imagePagePdf(entries, kMaskData, c.cm, colour));
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(page->items[0]->kind, ITEM_CLIP) << c.name;
        auto found = test::pictures(page.get());
        ASSERT_EQ(found.size(), 1u) << c.name;
        const PictureItem *p = found[0];
        EXPECT_EQ(p->bitmapHeader.size, 40u);
        EXPECT_EQ(p->bitmapHeader.bitCount, 32);
        EXPECT_EQ(p->bitmapHeader.width, c.pixelWidth) << c.name;
        EXPECT_EQ(p->bitmapHeader.height, c.pixelHeight) << c.name;
        // The bitmap keeps the mask's own resolution whatever its size on the page: 8 × 2 pixels
        // of 4 bytes make 64 bytes, though the mask is drawn 40 × 20.
        EXPECT_EQ(p->pixelsSize, static_cast<uint32_t>(c.pixelWidth * c.pixelHeight * 4));
        EXPECT_EQ(p->destX, c.destX) << c.name;
        EXPECT_EQ(p->destY, c.destY) << c.name;
        EXPECT_EQ(p->destWidth, c.destWidth) << c.name;
        EXPECT_EQ(p->destHeight, c.destHeight) << c.name;
        EXPECT_EQ(p->hasAttachedText, 0);
        const uint8_t r = c.color & 0xFF, g = (c.color >> 8) & 0xFF, b = (c.color >> 16) & 0xFF;
        EXPECT_EQ(p->palette[1].red, r) << c.name;
        EXPECT_EQ(p->palette[1].green, g) << c.name;
        EXPECT_EQ(p->palette[1].blue, b) << c.name;
        EXPECT_EQ(p->palette[0].red, 255);
        // The buffer stores blue, green, red and a zero byte, the reverse of the colour's byte
        // order.
        std::array<uint8_t, 4> paint{b, g, r, 0};
        // The zero bits at the left of the top row no longer paint, so pixel 0 is white and pixel
        // 7 has the paint.
        if (c.inverted) {
            EXPECT_EQ(pixelAt(p, 0, c.topRow), kWhitePixel) << c.name;
            EXPECT_EQ(pixelAt(p, 7, c.topRow), paint) << c.name;
        } else if (c.topRow >= 0) {
            // With two rows, the other one is 1 - topRow.
            const int bottomRow = 1 - c.topRow;
            EXPECT_EQ(pixelAt(p, 0, c.topRow), paint) << c.name;
            EXPECT_EQ(pixelAt(p, 7, c.topRow), kWhitePixel) << c.name;
            EXPECT_EQ(pixelAt(p, 0, bottomRow), kWhitePixel) << c.name;
            EXPECT_EQ(pixelAt(p, 7, bottomRow), paint) << c.name;
        } else {
            // Turned: source (column Y, row 1 − X); source row 1 is the mask's top row.
            EXPECT_EQ(pixelAt(p, 0, 0), paint) << c.name;
            // Here X is 1 and Y is 0, which gives source row 0, the mask's bottom row, at column
            // 0. That half is unpainted.
            EXPECT_EQ(pixelAt(p, 1, 0), kWhitePixel) << c.name;
            EXPECT_EQ(pixelAt(p, 0, 7), kWhitePixel) << c.name;
            EXPECT_EQ(pixelAt(p, 1, 7), paint) << c.name;
        }
    }
}

// The blue rectangle after the mask shows that reading resumes at the right place behind the raw
// image bytes, whether the mask was drawn or dropped.
TEST(CaptureDevice, MasksOffThePageOrSingularAreDroppedAndInlineDataSkipped) {
    // Drawn after Q has restored the matrix, so the mask's placement does not move the rectangle.
    const std::string bars = " 0 0 1 rg 5 5 10 10 re f";
    const std::string inlineMask = "BI /IM true /W 8 /H 2 ID \x0F\xF0\nEI";
    const struct {
        const char *name;
        std::string content;
    } cases[] = {
        {"off the page", "q 40 0 0 20 300 30 cm " + inlineMask + " Q" + bars},
        {"singular", "q 0.0001 0 0 0.0001 10 10 cm " + inlineMask + " Q" + bars},
        {"drawn inline", "q 40 0 0 20 10 30 cm " + inlineMask + " Q" + bars},
    };
    for (const auto &c : cases) {
        test::PdfWriter writer;
        writer.addPage(200, 200, c.content);
        auto page = test::captureFirstPage(writer.bytes());
        ASSERT_TRUE(page) << c.name;
        // Compares the text of the name; comparing the pointers would not be reliable.
        const bool drawn = std::string(c.name) == "drawn inline";
        EXPECT_EQ(test::pictures(page.get()).size(), drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(test::countKind(page.get(), ITEM_POLYGON), 1) << c.name;  // content goes on
    }
}

// Pure white image samples come back with blue lowered to 250. Samples cut out by the colour key
// carry 250 in the red byte instead, so the two kinds of near-white can be told apart.
TEST(CaptureDevice, ImagesKeepTheirColoursButNotPureWhite) {
    const struct {
        const char *name;
        // Data containing zero bytes is built with an explicit length, because a plain literal
        // would end at the first of them. The expected row is in buffer order, so the sample 10 20
        // 30 appears as 30 20 10.
        std::string entries, data, cm;
        std::vector<std::array<uint8_t, 4>> row;  // buffer row 0
    } cases[] = {
        {"rgb",
         "/Width 3 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
         std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x80\x00", 9),
         "30 0 0 10 10 10",
         {{250, 255, 255, 0}, {0, 0, 255, 0}, {0, 128, 0, 0}}},
        {"indexed",
         "/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <FFFFFF00FF00>] "
         "/BitsPerComponent 8",
         std::string("\x00\x01", 2),
         "20 0 0 10 10 10",
         {{250, 255, 255, 0}, {0, 255, 0, 0}}},
        {"gray",
         "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
         std::string("\x00\xFF", 2),
         "20 0 0 10 10 10",
         {kBlackPixel, {250, 255, 255, 0}}},
        {"mirrored",
         "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
         std::string("\x00\xFF", 2),
         "-20 0 0 10 30 10",
         {{250, 255, 255, 0}, kBlackPixel}},
        // Colour key: white samples are cut out, the others keep their colour.
        {"colour key",
         "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
         "/Mask [250 255 250 255 250 255]",
         std::string("\xFF\xFF\xFF\x10\x20\x30", 6),
         "20 0 0 10 10 10",
         {{255, 255, 250, 0}, {0x30, 0x20, 0x10, 0}}},
    };
    for (const auto &c : cases) {
        auto page = test::captureFirstPage(imagePagePdf(c.entries, c.data, c.cm));
        ASSERT_TRUE(page) << c.name;
        auto found = test::pictures(page.get());
        ASSERT_EQ(found.size(), 1u) << c.name;
        const PictureItem *p = found[0];
        // Stops here on a wrong width, since the loop below reads one pixel for each expected
        // entry.
        ASSERT_EQ(p->bitmapHeader.width, static_cast<int32_t>(c.row.size())) << c.name;
        EXPECT_EQ(p->bitmapHeader.bitCount, 32);
        EXPECT_EQ(p->palette[1].red, 0) << c.name;  // images carry colour 0
        for (size_t x = 0; x < c.row.size(); ++x)
            EXPECT_EQ(pixelAt(p, x, 0), c.row[x]) << c.name << x;
    }
}

// A soft mask (an alpha channel) of opacities 0, 96, 192 and 255 over four red samples: the two
// less than half opaque become the transparent white, the third red over white at 192/255, the
// last red. The same image drawn again without its mask is opaque.
TEST(CaptureDevice, SoftMasksMakeTheirClearSamplesTransparent) {
    test::PdfWriter writer;
    // The mask is added first because the image dictionary needs its object number.
    const int mask = writer.addStream(
        "/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8",
        std::string("\x00\x60\xC0\xFF", 4));
    // Four samples of three bytes; the explicit length keeps the zero bytes.
    const std::string red("\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00", 12);
    const std::string entries =
        "/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8";
    const int masked = writer.addStream(entries + " /SMask " + std::to_string(mask) + " 0 R", red);
    const int plain = writer.addStream(entries, red);
    // The masked image is drawn first, so it is found[0] and the plain one found[1].
    writer.addPage(200, 200, "q 40 0 0 10 10 10 cm /Im1 Do Q q 40 0 0 10 10 50 cm /Im2 Do Q", {},
                   {.xobjects = {{"Im1", masked}, {"Im2", plain}}});
    auto page = test::captureFirstPage(writer.bytes());
    ASSERT_TRUE(page);
    auto found = test::pictures(page.get());
    ASSERT_EQ(found.size(), 2u);
    // Transparent samples have all three colours at 255, unlike opaque white, which would have
    // blue at 250.
    const std::array<uint8_t, 4> clear{255, 255, 255, 0}, redPixel{0, 0, 255, 0};
    EXPECT_EQ(pixelAt(found[0], 0, 0), clear);
    EXPECT_EQ(pixelAt(found[0], 1, 0), clear);
    // At opacity 192 the white below adds 255 - 192 = 63 to blue and green, while red stays at
    // 255.
    EXPECT_EQ(pixelAt(found[0], 2, 0), (std::array<uint8_t, 4>{63, 63, 255, 0}));
    EXPECT_EQ(pixelAt(found[0], 3, 0), redPixel);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(found[1], x, 0), redPixel) << x;
}

TEST(CaptureDevice, ImageRowsAreStoredBottomUp) {
    // Two rows: black on top, white below. Drawn the usual way up, the top row is the last
    // buffer row; drawn upside down it is the first.
    const std::string entries = "/Width 1 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8";
    const std::string data("\x00\xFF", 2);
    // Both matrices cover y 10 to 30 from the bottom, so the position is the same and only the row
    // order differs.
    for (const auto &[cm, topRow] :
         {std::pair{"10 0 0 20 10 10", 1}, std::pair{"10 0 0 -20 10 30", 0}}) {
        auto page = test::captureFirstPage(imagePagePdf(entries, data, cm));
        auto found = test::pictures(page.get());
        ASSERT_EQ(found.size(), 1u) << cm;
        EXPECT_EQ(pixelAt(found[0], 0, topRow), kBlackPixel) << cm;
        EXPECT_EQ(pixelAt(found[0], 0, 1 - topRow), (std::array<uint8_t, 4>{250, 255, 255, 0}))
            << cm;
        // 200 - 30 gives 170, and the height is expected to be 21 rather than 20 for both
        // directions.
        EXPECT_EQ(found[0]->destY, 170) << cm;
        EXPECT_EQ(found[0]->destHeight, 21) << cm;
    }
}

// The limit is inclusive: 10000 samples are kept and 10001 are dropped.
TEST(CaptureDevice, ImagesOverTenThousandSamplesAreDropped) {
    for (int width : {10000, 10001}) {
        const std::string entries = "/Width " + std::to_string(width) +
                                    " /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
        auto page = test::captureFirstPage(
            imagePagePdf(entries, std::string(width, '\x40'), "100 0 0 10 10 10"));
        ASSERT_TRUE(page);
        const auto found = test::pictures(page.get());
        EXPECT_EQ(found.size(), width == 10000 ? 1u : 0u) << width;
        if (!found.empty()) {
            EXPECT_EQ(found[0]->bitmapHeader.width, 10000);
        }
    }
}

// Points the private cache folder at a temporary one for the test's duration.
struct CacheHome {
    // The members are ready before this body runs, so dir already exists. The old value is copied
    // because a later setenv may invalidate the pointer that getenv returned.
    CacheHome() {
        const char *old = std::getenv("XDG_CACHE_HOME");
        if (old) saved = old;
        // Tells a variable that was unset from one that was empty, so that the destructor can
        // restore either state.
        had = old != nullptr;
        setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
    }
    // The environment belongs to the whole process, so overlapping instances must end in reverse
    // order, as locals do. This body runs before dir is destroyed, so the variable stops naming
    // the folder first.
    ~CacheHome() {
        if (had)
            setenv("XDG_CACHE_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    // The constructor does not create this folder; the export code does that when it needs it.
    std::filesystem::path exportDir() const { return dir.path() / "cache" / "docmint"; }
    test::TempDir dir;
    std::string saved;
    bool had = false;
};

TEST(CaptureDevice, JpegCodedMasksAreExportedByteForByte) {
    // Must be in place before the capture, which looks up the cache folder and writes there.
    CacheHome cache;
    // What lies below the decoder is copied as stored; it is never decoded.
    static const char kStored[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x1A\x00\x7F\xFF\xD9";
    // Drops the literal's closing zero but keeps the zero bytes inside the data.
    const std::string jpeg(kStored, sizeof kStored - 1);
    test::PdfWriter writer;
    const int plain = writer.addStream(
        "/Type /XObject /Subtype /Image " + kMaskEntries + " /Filter /DCTDecode", jpeg);
    // Filters are undone in the order listed, so removing Flate leaves the same JPEG bytes as in
    // the first mask, and both exported files must be equal.
    const int flated = writer.addStream(
        "/Type /XObject /Subtype /Image " + kMaskEntries + " /Filter [/FlateDecode /DCTDecode]",
        test::PdfWriter::deflate(jpeg));
    std::string gray;
    // 128 samples with values from 0 to 254 in steps of two.
    for (int i = 0; i < 16 * 8; ++i) gray += static_cast<char>(i * 2);
    const int real = writer.addJpegImageMask(16, 8, gray);
    // The files are numbered in drawing order: A is 000, B is 001 and C is 002.
    writer.addPage(200, 200,
                   "q 40 0 0 20 10 30 cm /A Do Q q 40 0 0 20 10 90 cm /B Do Q "
                   "q 40 0 0 20 10 150 cm /C Do Q",
                   {}, {.xobjects = {{"A", plain}, {"B", flated}, {"C", real}}});
    auto page = test::captureFirstPage(writer.bytes());
    ASSERT_TRUE(page);
    // An exported mask goes to its file instead of into the page's items.
    EXPECT_TRUE(test::pictures(page.get()).empty());
    for (const char *name : {"tmp-000.jpg", "tmp-001.jpg"}) {
        const auto path = cache.exportDir() / name;
        EXPECT_EQ(test::readFile(path), jpeg) << name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Readable and writable by the owner alone; the folder is checked for 0700 below.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(test::readFile(cache.exportDir() / "tmp-002.jpg"),
              test::PdfWriter::encodeJpeg(16, 8, 1, gray));
    struct stat st {};
    ASSERT_EQ(::stat(cache.exportDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The number is padded to at least three digits and grows beyond that without being cut.
    EXPECT_EQ(jpegFileName("c:\\tmp", 0), "c:\\tmp-000.jpg");
    EXPECT_EQ(jpegFileName("c:\\tmp", 1234), "c:\\tmp-1234.jpg");
}

// Each draw of a JPEG-coded mask writes a file, and a few kilobytes behind Flate expand to
// megabytes: one document exports so many files and bytes at most; a file that would cross the
// bound is not left unfinished. The files are the caller's until the converter removes them.
TEST(CaptureDevice, JpegExportIsBoundedPerDocument) {
    // The limits count draws, not distinct images: two images drawn four times leave four files.
    const struct {
        const char *name;
        int images, draws;
        size_t padding;
        size_t files;  // files left
    } cases[] = {
        {"many small masks", 3, 300, 0, static_cast<size_t>(kMaxJpegExportFiles)},
        {"few large masks", 10, 10, 5 << 20, 3},  // 5 MiB each: the fourth crosses 16 MiB
        {"within the bounds", 2, 4, 0, 4},
    };
    for (const auto &c : cases) {
        // A new cache folder for each case, so files from the case before are not counted.
        CacheHome cache;
        test::TempDir dir;
        ScopedDocument handle = test::openPdf(
            test::savePdf(dir, "masks.pdf", test::dctMasksPdf(c.images, c.draws, c.padding)));
        ASSERT_TRUE(handle) << c.name;
        // Fetching the page runs the capture, and with it the export.
        ScopedPageObject page(PDF_GetPageObject(handle.get(), 1));
        ASSERT_TRUE(page) << c.name;
        size_t files = 0;
        uintmax_t bytes = 0;
        for (const auto &entry : std::filesystem::directory_iterator(cache.exportDir())) {
            ++files;
            bytes += entry.file_size();
        }
        EXPECT_EQ(files, c.files) << c.name;
        EXPECT_LE(bytes, static_cast<uintmax_t>(kMaxJpegExportBytes)) << c.name;
        // The device's own list must agree with the folder, so a file given up at the limit may
        // appear in neither. The removal below is expected to clear every file that was left.
        EXPECT_EQ(handle->device->exportedJpegFiles().size(), c.files) << c.name;
        removeExportedJpegFiles(handle.get());
        EXPECT_TRUE(std::filesystem::is_empty(cache.exportDir())) << c.name;
    }
}

TEST(CaptureDevice, JpegExportNeverFollowsSymbolicLinks) {
    CacheHome cache;
    // Creates the export folder as well, which the link below needs as its parent.
    ASSERT_TRUE(jpegExportDirectory());
    const auto victim = cache.dir / "victim.txt";
    test::writeFile(victim, "keep me");
    // The link has the name that export number 0 would use, and its target lies outside the export
    // folder.
    std::filesystem::create_symlink(victim, cache.exportDir() / "tmp-000.jpg");
    {
        // The scope closes the file object before the target is read, so a write delayed until
        // destruction would be seen too.
        JpegFile file("c:\\tmp", 0);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(test::readFile(victim), "keep me");

    // A folder that is a link is refused as a whole.
    CacheHome linked;
    // Just the parent is made, because the export folder itself has to be the link.
    std::filesystem::create_directories(linked.dir / "cache");
    // The link leads to a real, existing folder, so the refusal must come from the link itself.
    std::filesystem::create_directory_symlink(linked.dir.path(), linked.exportDir());
    EXPECT_FALSE(jpegExportDirectory());
}

}  // namespace
}  // namespace docmint
