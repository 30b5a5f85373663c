// Pictures that the PDF stores as plain JPEGs keep their JPEG bytes beside their picture items, for
// the conversion; any other picture, or a JPEG the page does not show as it is stored, keeps its
// bitmap alone. Pages of 200 × 200 points at 72 dpi.
#include "model/picture_jpeg.h"
#include "tests/pdflib/library_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docmint {
namespace {

using test::PdfWriter;

// 8 × 6 samples of `components` components that vary, so that the JPEG is not trivial.
std::string samples(int components) {
    std::string out;
    for (int i = 0; i < 8 * 6 * components; ++i) out += static_cast<char>(i * 5);
    return out;
}

struct JpegCase {
    const char *name;
    std::string content;  // draws /Im1 (and may set /GS1)
    bool kept;            // the picture keeps its JPEG bytes
    int components = 3;
    std::string extraEntries{};  // added to the image dictionary
    std::string gstate{};        // the entries of /GS1
};

TEST(JpegPictures, PlainJpegsShownAsStoredKeepTheirBytes) {
    const std::string draw = "100 0 0 80 20 30 cm /Im1 Do";
    const JpegCase cases[] = {
        {"upright RGB", "q " + draw + " Q", true},
        {"upright grey", "q " + draw + " Q", true, 1},
        {"a clip exactly around it", "q 20 30 100 80 re W n " + draw + " Q", true},
        {"the default decode array", "q " + draw + " Q", true, 3, "/Decode [0 1 0 1 0 1]"},
        {"a page turned by a whole turn", "q 1 -0.0000000001 0.0000000001 1 0 0 cm " + draw + " Q",
         true},
        {"a quarter turn", "q 0 80 -100 0 120 30 cm /Im1 Do Q", false},
        {"flipped top to bottom", "q 100 0 0 -80 20 110 cm /Im1 Do Q", false},
        {"flipped left to right", "q -100 0 0 80 120 30 cm /Im1 Do Q", false},
        {"slanted", "q 100 0 20 80 20 30 cm /Im1 Do Q", false},
        {"cut by a clip", "q 20 30 50 50 re W n " + draw + " Q", false},
        {"half off the page", "q 100 0 0 80 150 30 cm /Im1 Do Q", false},
        {"CMYK", "q " + draw + " Q", false, 4},
        {"an inverting decode array", "q " + draw + " Q", false, 3, "/Decode [1 0 1 0 1 0]"},
        {"a colour key", "q " + draw + " Q", false, 3, "/Mask [0 40 0 40 0 40]"},
        {"colours not transformed", "q " + draw + " Q", false, 3,
         "/DecodeParms << /ColorTransform 0 >>"},
        {"half opacity", "q /GS1 gs " + draw + " Q", false, 3, "", "/ca 0.5"},
        {"a blend mode", "q /GS1 gs " + draw + " Q", false, 3, "", "/BM /Multiply"},
    };
    for (const JpegCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpeg = PdfWriter::encodeJpeg(8, 6, c.components, samples(c.components));
        const char *space = c.components == 1   ? "/DeviceGray"
                            : c.components == 4 ? "/DeviceCMYK"
                                                : "/DeviceRGB";
        PdfWriter writer;
        const int image = writer.addStream(
            "/Type /XObject /Subtype /Image /Width 8 /Height 6 /BitsPerComponent 8 /ColorSpace " +
                std::string(space) + " /Filter /DCTDecode " + c.extraEntries,
            jpeg);
        test::PageOptions options{.xobjects = {{"Im1", image}}};
        if (!c.gstate.empty())
            options.extGStates = {{"GS1", writer.addObject("<< " + c.gstate + " >>")}};
        writer.addPage(200, 200, c.content, {}, options);
        auto page = test::captureFirstPage(writer.bytes());
        ASSERT_TRUE(page);
        const auto found = test::pictures(page.get());
        ASSERT_EQ(found.size(), 1u);
        // The bitmap is recorded either way.
        EXPECT_GT(found[0]->pixelsSize, 0u);
        const std::span<const uint8_t> kept = pictureJpeg(*page, found[0]);
        EXPECT_EQ(!kept.empty(), c.kept);
        if (c.kept) EXPECT_EQ(std::string(kept.begin(), kept.end()), jpeg);
    }
}

// The bytes are those below the JPEG decoder, after any filter above it; an image drawn twice
// keeps them at each draw that shows it as stored, the second from the picture cache.
TEST(JpegPictures, BytesBelowOuterFiltersAndEveryDrawThatShowsThem) {
    const std::string jpeg = PdfWriter::encodeJpeg(8, 6, 3, samples(3));
    PdfWriter writer;
    const int image = writer.addStream(
        "/Type /XObject /Subtype /Image /Width 8 /Height 6 /BitsPerComponent 8 /ColorSpace "
        "/DeviceRGB /Filter [/FlateDecode /DCTDecode]",
        PdfWriter::deflate(jpeg));
    writer.addPage(200, 200,
                   "q 0 80 -100 0 120 30 cm /Im1 Do Q q 100 0 0 80 20 30 cm /Im1 Do Q "
                   "q 50 0 0 40 10 150 cm /Im1 Do Q",
                   {}, {.xobjects = {{"Im1", image}}});
    auto page = test::captureFirstPage(writer.bytes());
    ASSERT_TRUE(page);
    const auto found = test::pictures(page.get());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(pictureJpeg(*page, found[0]).empty());  // turned
    for (int i : {1, 2}) {
        const std::span<const uint8_t> kept = pictureJpeg(*page, found[i]);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), jpeg) << i;
    }
}

// A JPEG under a mask of its own, stencil or soft, is shown altered by it.
TEST(JpegPictures, MaskedJpegsAreNotKept) {
    const std::string jpeg = PdfWriter::encodeJpeg(8, 6, 3, samples(3));
    for (const char *key : {"/Mask", "/SMask"}) {
        SCOPED_TRACE(key);
        PdfWriter writer;
        const int mask = std::string(key) == "/Mask"
                             ? writer.addImageMask(8, 6, std::string(6, '\x0F'))
                             : writer.addGrayImage(8, 6, std::string(48, '\x80'));
        const int image = writer.addStream(
            "/Type /XObject /Subtype /Image /Width 8 /Height 6 /BitsPerComponent 8 /ColorSpace "
            "/DeviceRGB /Filter /DCTDecode " +
                std::string(key) + " " + std::to_string(mask) + " 0 R",
            jpeg);
        writer.addPage(200, 200, "q 100 0 0 80 20 30 cm /Im1 Do Q", {},
                       {.xobjects = {{"Im1", image}}});
        auto page = test::captureFirstPage(writer.bytes());
        ASSERT_TRUE(page);
        const auto found = test::pictures(page.get());
        ASSERT_FALSE(found.empty());
        for (const PictureItem *picture : found) EXPECT_TRUE(pictureJpeg(*page, picture).empty());
    }
}

// A soft mask set by the graphics state applies to the draws after it, and goes with the state
// that set it.
TEST(JpegPictures, SoftMaskOfTheGraphicsStateIsHonoured) {
    const std::string jpeg = PdfWriter::encodeJpeg(8, 6, 3, samples(3));
    PdfWriter writer;
    const int image = writer.addStream(
        "/Type /XObject /Subtype /Image /Width 8 /Height 6 /BitsPerComponent 8 /ColorSpace "
        "/DeviceRGB /Filter /DCTDecode",
        jpeg);
    const int group = writer.addStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS "
        "/DeviceGray >>",
        "0.5 g 0 0 200 200 re f");
    const int gstate = writer.addObject("<< /SMask << /Type /Mask /S /Luminosity /G " +
                                        std::to_string(group) + " 0 R >> >>");
    writer.addPage(200, 200,
                   "q /GS1 gs 100 0 0 80 20 30 cm /Im1 Do Q q 100 0 0 80 20 30 cm /Im1 Do Q", {},
                   {.xobjects = {{"Im1", image}}, .extGStates = {{"GS1", gstate}}});
    auto page = test::captureFirstPage(writer.bytes());
    ASSERT_TRUE(page);
    const auto found = test::pictures(page.get());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(pictureJpeg(*page, found[0]).empty());   // under the soft mask
    EXPECT_FALSE(pictureJpeg(*page, found[1]).empty());  // after the state was restored
}

// A stream that claims to be a JPEG but is none, or whose frame disagrees with the image's
// dictionary, keeps its bitmap alone.
TEST(JpegPictures, JpegsThatDoNotDescribeTheImageAreNotKept) {
    const std::string jpeg = PdfWriter::encodeJpeg(8, 6, 3, samples(3));
    for (const auto &[name, entries] : std::vector<std::pair<std::string, std::string>>{
             {"another width", "/Width 9 /Height 6"},
             {"another height", "/Width 8 /Height 5"},
             {"grey samples said", "/Width 8 /Height 6 /ColorSpace /DeviceGray"}}) {
        SCOPED_TRACE(name);
        const std::string dict = entries.find("ColorSpace") == std::string::npos
                                     ? entries + " /ColorSpace /DeviceRGB"
                                     : entries;
        auto page = test::captureFirstPage(test::imagePagePdf(
            dict + " /BitsPerComponent 8 /Filter /DCTDecode", jpeg, "100 0 0 80 20 30"));
        ASSERT_TRUE(page);
        for (const PictureItem *picture : test::pictures(page.get()))
            EXPECT_TRUE(pictureJpeg(*page, picture).empty());
    }
}

}  // namespace
}  // namespace docmint
