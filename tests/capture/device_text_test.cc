/*
 * Builds small PDFs, captures the page through poppler and a recording device, and checks the
 * resulting text items: position, advance, Unicode, face name and orientation. A test writes page
 * content with PdfWriter, hands the bytes to capturePage and reads the items in page order through
 * textItems. The font name map is shared by the whole process and filled from config.ini before a
 * page, so a test that needs a mapping writes the file before it captures. Text items and glyph
 * placements are read through pointers into the page object, which must stay alive meanwhile.
 */
#include "capture/os_fonts.h"
#include "capture/font_name_map.h"
#include "capture/run_font.h"
#include "config/settings.h"
#include "model/glyph_placement.h"
#include "tests/capture/capture_harness.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/test_env.h"

#include <poppler/GfxFont.h>

#include <gtest/gtest.h>

#include <cstring>

namespace docmint {
namespace {

// A capture device that lets the tests look at its font objects.
class FontProbeDevice : public test::WhiteCanvasDevice {
public:
    // The base class runs first, so it has dealt with the font before the probe keeps it. A font
    // set again at another size is appended again: front() is the first font used and back() the
    // last.
    void updateFont(GfxState *state) override {
        RenderingDevice::updateFont(state);
        if (state->getFont()) {
            fonts.push_back(state->getFont());
        }
    }
    size_t cachedFonts() const { return fontCache.size(); }
    DeviceFontCache &cache() { return fontCache; }
    // Shared ownership keeps the fonts valid for cache lookups after capturePage has returned,
    // whatever becomes of their document.
    std::vector<std::shared_ptr<GfxFont>> fonts;
};

std::vector<const TextItem *> textItems(const PageObject &page) {
    std::vector<const TextItem *> texts;
    for (int32_t i = 0; i < page.itemCount; ++i) {
        if (page.items[i]->kind == ITEM_TEXT) {
            texts.push_back(page.items[i]->text);
        }
    }
    return texts;
}

// charCount counts UTF-16 code units, so a surrogate pair takes two rounds of the loop.
std::u16string textOf(const TextItem &t) {
    std::u16string s;
    for (int32_t i = 0; i < t.charCount; ++i) {
        // The low byte comes first: 0x61 0x00 gives 0x0061, "a". The shift binds tighter than the
        // bitwise or.
        s += static_cast<char16_t>(t.chars[2 * i] | t.chars[2 * i + 1] << 8);
    }
    return s;
}

std::filesystem::path dejaVuSans() { return test::PdfWriter::findFontFile("DejaVu Sans"); }

class DeviceText : public testing::Test {
protected:
    // A loaded table outlives a test, so it is dropped before, against leftovers of an earlier
    // suite, and after, for the next one. settings_ is constructed before SetUp and destroyed
    // after TearDown, so both resets run under the isolated settings.
    void SetUp() override { resetFontNameMap(); }
    void TearDown() override { resetFontNameMap(); }
    test::IsolatedSettings settings_;
};

// A simple font (Helvetica) and a composite font (Type0) show one glyph each at the same spot.
struct PositionCase {
    const char *position;  // Td operands in user space; the page is 792 high
    int32_t simpleX, simpleY, compositeX, compositeY;
};

class GlyphPosition : public DeviceText, public testing::WithParamInterface<PositionCase> {};

TEST_P(GlyphPosition, RoundedWithDeviceFontTruncatedWithout) {
    const PositionCase &c = GetParam();
    ASSERT_FALSE(dejaVuSans().empty());
    test::PdfWriter w;
    int simple = w.addStandardFont("Helvetica");
    int composite = w.addType0Font(dejaVuSans());
    std::string glyph = w.glyphs(composite, "a");
    // BT resets the text matrix, so the same Td operands put both glyphs at one spot.
    w.addPage(612, 792,
              std::string("BT /F1 10 Tf ") + c.position + " Td (a) Tj ET BT /F2 10 Tf " +
                  c.position + " Td " + glyph + " Tj ET",
              {{"F1", simple}, {"F2", composite}});
    ScopedPageObject page = test::capturePage(w.bytes());
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->x, c.simpleX);
    EXPECT_EQ(texts[0]->y, c.simpleY);
    EXPECT_EQ(texts[1]->x, c.compositeX);
    EXPECT_EQ(texts[1]->y, c.compositeY);
}

INSTANTIATE_TEST_SUITE_P(Positions, GlyphPosition,
                         testing::Values(PositionCase{"100.6 591.6", 101, 200, 100, 200},
                                         PositionCase{"-1.4 591.6", 0, 200, -1, 200},
                                         PositionCase{"1000000000000 -1000000000000", INT32_MAX,
                                                      INT32_MAX, INT32_MAX, INT32_MAX}));

// Beside its whole-pixel item, each recorded glyph keeps where it was before rounding: its start,
// its advance and its em height, for a simple and a composite font alike.
TEST_F(DeviceText, RecordedGlyphsKeepTheirUnroundedPlacement) {
    ASSERT_FALSE(dejaVuSans().empty());
    test::PdfWriter w;
    int simple = w.addStandardFont("Helvetica");
    int composite = w.addType0Font(dejaVuSans());
    std::string glyph = w.glyphs(composite, "a");
    w.addPage(
        612, 792,
        "BT /F1 6.5 Tf 100.6 591.6 Td (ab) Tj ET BT /F2 6.5 Tf 100.6 591.6 Td " + glyph + " Tj ET",
        {{"F1", simple}, {"F2", composite}});
    ScopedPageObject page = test::capturePage(w.bytes());
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    std::span<const GlyphPlacement> placements = glyphPlacements(*page);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(placements.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(placements[k].text, texts[k]);
    // Helvetica's "a" is 556/1000 em wide: 3.614 pixels at 6.5 points; its item keeps 3.
    EXPECT_NEAR(placements[0].x, 100.6, 1e-9);
    EXPECT_NEAR(placements[0].advance, 3.614, 1e-9);
    EXPECT_NEAR(placements[0].fontHeight, 6.5, 1e-9);
    EXPECT_EQ(texts[0]->x, 101);
    EXPECT_EQ(texts[0]->advance, 3);
    EXPECT_EQ(texts[0]->fontHeight, 6);
    // The second glyph starts at the exact sum, 104.214, so the first one's rounding does not add
    // up along the string.
    EXPECT_NEAR(placements[1].x, 100.6 + 3.614, 1e-9);
    EXPECT_NEAR(placements[2].x, 100.6, 1e-9);  // the item itself is truncated to 100
    EXPECT_EQ(texts[2]->x, 100);
}

// Render mode 3 paints nothing and mode 7 only adds to the clip, so "a" and "b" leave no item;
// mode 1 strokes the outline.
TEST_F(DeviceText, InvisibleTextIsNotDrawnButStrokedTextIs) {
    ScopedPageObject page = test::capturePage(
        test::helveticaPdf("BT /F1 10 Tf 72 700 Td 3 Tr (a) Tj 7 Tr (b) Tj 1 Tr (c) Tj ET"));
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(textOf(*texts[0]), u"c");
}

// Sizes 1 to 65 of one font make 65 matrices, one more than the cache holds. The composite font
// comes last and must not change the count.
TEST_F(DeviceText, CacheKeepsSixtyFourFontsAndSkipsCompositeFonts) {
    test::PdfWriter w;
    int simple = w.addStandardFont("Helvetica");
    int composite = w.addType0Font(dejaVuSans());
    std::string content = "BT ";
    for (int size = 1; size <= 65; ++size) {
        // The Tj after each Tf is needed: poppler passes a font change to the device when text is
        // next shown, so a run of bare Tf operators would reach it as one change.
        content += "/F1 " + std::to_string(size) + " Tf (a) Tj ";
    }
    content += "/F2 10 Tf " + w.glyphs(composite, "a") + " Tj ET";
    w.addPage(612, 792, content, {{"F1", simple}, {"F2", composite}});
    FontProbeDevice device;
    ASSERT_TRUE(test::capturePage(w.bytes(), device));
    EXPECT_EQ(device.cachedFonts(), 64u);

    const GfxFont &helvetica = *device.fonts.front();
    // The four numbers are the font matrix: size 10, with y turned round for device space.
    // Repeating the lookup must return the same object and leave the count alone.
    const DeviceFont *first = device.cache().lookup(helvetica, 10, 0, 0, -10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device.cache().lookup(helvetica, 10, 0, 0, -10), first);
    EXPECT_EQ(device.cachedFonts(), 64u);
    // Horizontal scaling alone changes the matrix and so makes another entry.
    EXPECT_NE(device.cache().lookup(helvetica, 5, 0, 0, -10), first);
    EXPECT_EQ(device.cache().lookup(*device.fonts.back(), 10, 0, 0, -10), nullptr);
    device.cache().clear();
    // A refused composite font must leave no entry behind in the emptied cache either.
    EXPECT_EQ(device.cache().lookup(*device.fonts.back(), 10, 0, 0, -10), nullptr);
    EXPECT_EQ(device.cachedFonts(), 0u);
}

// Global because the observer that counts is a lambda without captures.
int type3Notices = 0;

TEST_F(DeviceText, TypeThreeNoticeOncePerDocument) {
    test::PdfWriter w;
    int a = w.addType3Font({{'a', "square", 1000, "1000 0 0 0 750 750 d1 0 0 750 750 re f"}});
    int b = w.addType3Font({{'b', "box", 800, "800 0 0 0 600 600 d1 0 0 600 600 re f"}});
    // Three font changes over two Type 3 fonts: one notice per font would count 2, one per change
    // 3.
    w.addPage(612, 792, "BT /F1 10 Tf 72 700 Td (a) Tj /F2 10 Tf (b) Tj /F1 12 Tf (a) Tj ET",
              {{"F1", a}, {"F2", b}});
    type3Notices = 0;
    setEngineDiagnosticObserver([](int, const char *message) {
        if (std::strstr(message, "Type 3 fonts")) {
            ++type3Notices;
        }
    });
    ScopedPageObject page = test::capturePage(w.bytes());
    // The observer comes off before the first assertion, because a failed ASSERT returns at once
    // and would leave it installed for later tests.
    setEngineDiagnosticObserver(nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(type3Notices, 1);
    EXPECT_EQ(textItems(*page).size(), 3u);  // Type 3 text is drawn like any other
}

// A composite font whose CMap has one-byte codes and vertical writing mode.
int oneByteVerticalFont(test::PdfWriter &w) {
    // The codespace range makes each code one byte, and the CID range maps code n to CID n.
    int cmap = w.addStream(
        "/Type /CMap /CMapName /OneByteV /WMode 1 /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >>",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /OneByteV def "
        "/WMode 1 def 1 begincodespacerange <00> <FF> endcodespacerange "
        "1 begincidrange <00> <FF> 0 endcidrange endcmap CMapName currentdict /CMap "
        "defineresource pop end end");
    int toUnicode =
        w.addStream("",
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                    "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                    "1 beginbfrange <20> <7E> <0020> endbfrange endcmap CMapName currentdict "
                    "/CMap defineresource pop end end");
    // No vertical metrics are given, so the PDF defaults apply: the origin lies 0.88 em up and a
    // glyph moves the pen 1 em down.
    return w.addObject(
        "<< /Type /Font /Subtype /Type0 /BaseFont /VertTest /Encoding " +
        test::PdfWriter::ref(cmap) + " /ToUnicode " + test::PdfWriter::ref(toUnicode) +
        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /VertTest "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 "
        "/FontDescriptor << /Type /FontDescriptor /FontName /VertTest /Flags 4 "
        "/FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
        "/StemV 80 >> >>] >>");
}

TEST_F(DeviceText, OneByteVerticalCodesTakeTheSystemOriginAndWordSpacing) {
    test::PdfWriter w;
    int font = oneByteVerticalFont(w);
    // PDF word spacing applies to the single-byte code 32 alone, so a font with two-byte codes
    // could not show it.
    w.addPage(612, 792, "BT /F1 10 Tf 2 Tw 300 692 Td (a b) Tj ET", {{"F1", font}});
    ScopedPageObject page = test::capturePage(w.bytes());
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    ASSERT_EQ(texts.size(), 3u);
    // Half the 1 em glyph width, the PDF default for the origin, would give 295 instead.
    for (const TextItem *t : texts) {
        EXPECT_EQ(t->x, 297) << "origin 0.3 x 10 to the left, truncated (no device font)";
    }
    // The text starts at 792 - 692 = 100. Adding 8.8 for the origin gives 108.8, cut to 108. The
    // "a" moves the pen 10 down, giving 118.8; the space moves it 10 - 2 = 8, giving 126.8.
    EXPECT_EQ(texts[0]->y, 108);  // the font's vertical origin, 0.88 em above the glyph
    EXPECT_EQ(texts[0]->advance, 0);
    EXPECT_EQ(texts[1]->advance, 2);  // the space's word spacing, now horizontal
    EXPECT_EQ(texts[2]->advance, 0);
    // The pen still moves by the engine's rules: 1 em down a glyph, the word spacing back up.
    EXPECT_EQ(texts[1]->y, 118);
    EXPECT_EQ(texts[2]->y, 126);
}

TEST_F(DeviceText, UnicodeBeyondTheBasicPlaneBecomesASurrogatePair) {
    test::PdfWriter w;
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    int toUnicode =
        w.addStream("",
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                    "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar "
                    "<61> <D83DDE00> endbfchar endcmap CMapName currentdict /CMap defineresource "
                    "pop end end");
    int font = w.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                           test::PdfWriter::ref(toUnicode) + " >>");
    w.addPage(612, 792, "BT /F1 10 Tf 72 700 Td (a) Tj ET", {{"F1", font}});
    ScopedPageObject page = test::capturePage(w.bytes());
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->charCount, 2);
    EXPECT_EQ(textOf(*texts[0]), u"\U0001F600");
}

TEST_F(DeviceText, PointTextSequenceTurnsPunctuationOfAHorizontalFontVertical) {
    test::PdfWriter w;
    // Code "a" reads as U+FF01, the fullwidth exclamation mark, which makes it punctuation in an
    // otherwise horizontal font.
    int toUnicode =
        w.addStream("",
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                    "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar "
                    "<61> <FF01> endbfchar endcmap CMapName currentdict /CMap defineresource "
                    "pop end end");
    int font = w.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /DejaVuSans /ToUnicode " +
                           test::PdfWriter::ref(toUnicode) + " >>");
    test::writeFile(
        dataConfigPath(),
        "[FontNameMapping]\nFontCount=1\nPdfFontName1=DejaVuSans\nOsFontName1=DejaVu Sans\n");
    // The second text uses the same font after EMC, so it shows that the vertical face ends with
    // the sequence and does not stick to the font.
    w.addPage(612, 792,
              "/PointText << /Vertical true >> BDC BT /F1 10 Tf 72 700 Td (a) Tj ET EMC "
              "BT /F1 10 Tf 72 650 Td (a) Tj ET",
              {{"F1", font}});
    ScopedPageObject page = test::capturePage(w.bytes());
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->faceName, "@DejaVu Sans");
    // 2700 is 270 degrees in tenths; the "@" before the face name is the Windows mark for a
    // vertical face.
    EXPECT_EQ(texts[0]->orientation, 2700);
    EXPECT_STREQ(texts[1]->faceName, "DejaVu Sans");
    EXPECT_EQ(texts[1]->orientation, 0);
}

TEST_F(DeviceText, FaceNamesOfEmbeddedAndTypeThreeFonts) {
    // The pair is needed because "LiberationSerif", written without a space, is not the installed
    // family's name.
    test::writeFile(dataConfigPath(),
                    "[FontNameMapping]\nFontCount=1\nDefaultFontName=DejaVu Serif\n"
                    "PdfFontName1=LiberationSerif\nOsFontName1=Liberation Serif\n");
    test::PdfWriter w;
    int trueType = w.addTrueTypeFont(test::PdfWriter::findFontFile("Liberation Serif"));
    int sansBold = w.addTrueTypeFont(test::PdfWriter::findFontFile("DejaVu Sans:bold"));
    int type3 = w.addType3Font({{'a', "square", 1000, "1000 0 0 0 750 750 d1 0 0 750 750 re f"}});
    w.addPage(612, 792, "BT /F1 10 Tf 72 700 Td (a) Tj /F2 10 Tf (a) Tj /F3 10 Tf (a) Tj ET",
              {{"F1", trueType}, {"F2", sansBold}, {"F3", type3}});
    ScopedPageObject page = test::capturePage(w.bytes());
    ASSERT_TRUE(page);
    auto texts = textItems(*page);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_STREQ(texts[0]->faceName, "Liberation Serif");  // through the pair
    EXPECT_STREQ(texts[1]->faceName, "DejaVu Serif");      // "DejaVuSans" names no family
    EXPECT_NE(texts[1]->bold, 0);                          // from "-Bold" in the name
    // A nameless Type 3 font is "Courier": the machine's family of that name where it has one
    // (the TeX fonts bring one), the mapping's default face otherwise.
    EXPECT_STREQ(texts[2]->faceName, isOsFontFamily("Courier") ? "Courier" : "DejaVu Serif");
    EXPECT_EQ(textOf(*texts[2]), u"a");
}

}  // namespace
}  // namespace docmint
