/*
 * Draws small generated PDFs through a device that passes single characters on to
 * CaptureSurface::drawText, and checks what the surface makes of them. With a current page object
 * the surface records text items, which the fixture copies out before it destroys the page; with
 * none, and a canvas made first, it paints and the test counts pixels by colour. The font table is
 * loaded when a page is recorded, so a test has to write config.ini, and set any font factory,
 * before it calls record().
 */
#include "capture/capture_surface.h"
#include "capture/engine_errors.h"
#include "capture/font_name_map.h"
#include "capture/os_fonts.h"
#include "model/page_object.h"
#include "capture/run_font.h"
#include "config/settings.h"
#include "pdflib/font_mapping.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/memory_pdf.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"
#include "tests/support/trace_device.h"

#include <gtest/gtest.h>

#include <cairo-ft.h>

#include <cstring>
#include <map>

namespace docmint {
namespace {

// Hands every character straight to the text primitive of a surface, truncating its device
// position.
class TextPrimitiveProbe : public test::TraceDevice {
public:
    explicit TextPrimitiveProbe(CaptureSurface &surface) : surface_(surface) {}
    // drawText gets the graphics state but no xref, so the font and the xref it comes from are
    // noted here, ahead of the characters that use them.
    void updateFont(GfxState *state) override {
        TraceDevice::updateFont(state);
        surface_.runFonts().noteRunFontSource(state->getFont(), xref());
    }
    // Takes the glyph's origin offset off its position, maps the result to device space and drops
    // the fraction. With 12 point Helvetica from x = 72, A advances 8.004, so b starts at 80.004
    // and is recorded at 80.
    void drawChar(GfxState *state, double x, double y, double dx, double dy, double ox, double oy,
                  CharCode code, int nBytes, const Unicode *u, int uLen) override {
        TraceDevice::drawChar(state, x, y, dx, dy, ox, oy, code, nBytes, u, uLen);
        double x1, y1, dx1, dy1;
        state->transform(x - ox, y - oy, &x1, &y1);
        state->transformDelta(dx, dy, &dx1, &dy1);
        std::vector<uint16_t> units(u, u + uLen);
        surface_.drawText(state, nullptr, 0, saturatingTrunc(x1), saturatingTrunc(y1),
                          saturatingTrunc(dx1), 0, units.data(), uLen);
    }

private:
    CaptureSurface &surface_;
};

// Joins the recorded bytes into UTF-16: charCount counts units of two bytes, low byte first, so
// 0x41 0x00 gives the letter A.
std::u16string textOf(const TextItem &t) {
    std::u16string s;
    for (int32_t i = 0; i < t.charCount; ++i) {
        s += static_cast<char16_t>(t.chars[2 * i] | t.chars[2 * i + 1] << 8);
    }
    return s;
}

class TextPrimitive : public testing::Test {
protected:
    void SetUp() override {
        installEngineErrorSink();
        resetFontNameMap();
    }
    void TearDown() override { resetFontNameMap(); }

    // Interprets one page in record mode, after looking at config.ini as the library does before
    // a page, and returns its text items.
    std::vector<TextItem> record(const std::string &pdf) {
        // The texts returned are copies that outlive the page. The caller owns their strings and
        // has to pass them to TearDownTexts.
        test::MemoryPdf doc(pdf);
        EXPECT_TRUE(doc.ok());
        loadFontMapping();
        PageObject *page = createPageObject();
        // A current page object switches the surface from painting to recording. It is unset again
        // before the page is destroyed, so that the surface keeps no pointer to freed memory.
        surface_.setCurrentPageObject(page);
        TextPrimitiveProbe probe(surface_);
        doc.display(&probe);
        surface_.setCurrentPageObject(nullptr);
        std::vector<TextItem> texts;
        for (int32_t i = 0; i < page->itemCount; ++i) {
            if (page->items[i]->kind == ITEM_TEXT) {
                TextItem copy{};
                copyTextItem(*page->items[i]->text, copy);
                texts.push_back(copy);
            }
        }
        destroyPageObject(page);
        return texts;
    }
    void TearDownTexts(std::vector<TextItem> &texts) {
        for (TextItem &t : texts) {
            releaseTextStrings(t);
        }
    }

    // Declared ahead of the surface, so the isolated folders are in place when the surface is
    // built and outlive it.
    test::IsolatedSettings settings_;
    CaptureSurface surface_;
};

TEST_F(TextPrimitive, RecordsOneItemPerRunWithItsFields) {
    test::writeFile(dataConfigPath(),
                    "[FontNameMapping]\nFontCount=1\nDefaultFontName=DejaVu Serif\n"
                    "PdfFontName1=Helvetica\nOsFontName1=DejaVu Sans\n");
    auto texts = record(test::helveticaPdf("BT /F1 12 Tf 1 0 0 rg 72 700 Td (Ab) Tj ET"));
    ASSERT_EQ(texts.size(), 2u);
    const TextItem &a = texts[0];
    EXPECT_EQ(textOf(a), u"A");
    EXPECT_EQ(a.charCount, 1);
    EXPECT_EQ(a.chars[2], 0);  // the terminating zero byte
    EXPECT_STREQ(a.faceName, "DejaVu Sans");
    EXPECT_EQ(a.x, 72);
    // 792 - 700: PDF counts y up from the bottom of the page, the record down from the top.
    EXPECT_EQ(a.y, 92);
    EXPECT_EQ(a.advance, 8);  // 0.667 * 12, truncated by the caller
    EXPECT_EQ(a.fontHeight, 12);
    EXPECT_EQ(a.bold, 0);
    EXPECT_EQ(a.italic, 0);
    EXPECT_EQ(a.orientation, 0);
    EXPECT_EQ(a.color, 0x000000FFu);
    EXPECT_EQ(a.layoutMark, 0);
    EXPECT_EQ(a.layoutHeight, 0);
    EXPECT_EQ(a.layoutSpare, 0);
    EXPECT_EQ(textOf(texts[1]), u"b");
    EXPECT_EQ(texts[1].x, 80);
    TearDownTexts(texts);
}

TEST_F(TextPrimitive, InvisibleModesRecordNothing) {
    // In PDF, mode 3 paints nothing and mode 7 only adds to the clip path; modes 4 to 6 clip as
    // well but also paint, so they are recorded.
    for (int mode = 0; mode < 8; ++mode) {
        auto texts = record(
            test::helveticaPdf("BT /F1 12 Tf " + std::to_string(mode) + " Tr 72 700 Td (a) Tj ET"));
        EXPECT_EQ(texts.size(), (mode == 3 || mode == 7) ? 0u : 1u) << mode;
        TearDownTexts(texts);
    }
}

TEST_F(TextPrimitive, AngleShearAndScalingReachTheRecord) {
    auto texts = record(
        test::helveticaPdf("BT /F1 10 Tf 0 1 -1 0 100 100 Tm (a) Tj 0 -1 1 0 200 100 Tm (b) Tj "
                           "1 0 0.3 1 300 100 Tm (c) Tj 200 Tz 1 0 0 1 72 400 Tm (d) Tj ET"));
    ASSERT_EQ(texts.size(), 4u);
    // Orientation is in tenths of a degree, counted counterclockwise: the baseline of the first
    // run points straight up, 90 degrees.
    EXPECT_EQ(texts[0].orientation, 900);
    EXPECT_EQ(texts[1].orientation, 2711);
    EXPECT_EQ(texts[2].orientation, 0);
    // The 0.3 in the matrix slants the glyph and leaves the baseline level, which counts as
    // italic; a plain rotation, as in the first run, does not.
    EXPECT_EQ(texts[2].italic, 1);
    EXPECT_EQ(texts[0].italic, 0);
    EXPECT_EQ(texts[3].advance, 11);  // 0.556 * 10 * 2: horizontal scaling widens the advance
    EXPECT_EQ(texts[3].fontHeight, 10);
    TearDownTexts(texts);
}

TEST_F(TextPrimitive, LoneFiLigatureBecomesTwoLetters) {
    // Code 1 is mapped to the glyph named fi. The probe hands characters over singly, so the
    // ligature stands alone in the second string too, although a follows it there.
    test::PdfWriter w;
    int font = w.addObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
        "/BaseEncoding /WinAnsiEncoding /Differences [1 /fi] >> >>");
    w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td <01> Tj <0161> Tj ET", {{"F1", font}});
    auto texts = record(w.bytes());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(textOf(texts[0]), u"fi");
    EXPECT_EQ(texts[0].charCount, 2);
    EXPECT_EQ(textOf(texts[1]), u"fi");
    EXPECT_EQ(textOf(texts[2]), u"a");
    TearDownTexts(texts);
}

// pairs lists code and Unicode value in turn, and count has to be the number of such pairs,
// because a CMap announces the size of a bfchar block before its entries.
std::string toUnicodeCMap(const std::string &pairs, int count) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def "
           "1 begincodespacerange <0000> <FFFF> endcodespacerange " +
           std::to_string(count) + " beginbfchar " + pairs +
           " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
}

// The table names SimSun alone, while the font is STSong-Light: the expected DejaVu Sans shows
// that the lookup gets from one to the other. Identity-V selects vertical writing, in which the
// full stop U+3002 takes the vertical face, marked by @, and a turned baseline, while the
// ideograph U+4E00 keeps the plain face.
TEST_F(TextPrimitive, VerticalPunctuationGetsTheVerticalFaceAndOffset) {
    test::writeFile(
        dataConfigPath(),
        "[FontNameMapping]\nFontCount=1\nPdfFontName1=SimSun\nOsFontName1=DejaVu Sans\n");
    test::PdfWriter w;
    int cmap = w.addStream("", toUnicodeCMap("<0001> <3002> <0002> <4E00>", 2));
    int font = w.addObject(
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /Identity-V /ToUnicode " +
        test::PdfWriter::ref(cmap) +
        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /STSong-Light "
        "/WinCharSet 134 "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
        "<< "
        "/Type /FontDescriptor /FontName /STSong-Light /Flags 4 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 "
        "/Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>] >>");
    w.addPage(612, 792, "BT /F1 12 Tf 300 700 Td <00010002> Tj ET", {{"F1", font}});
    auto texts = record(w.bytes());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0].faceName, "@DejaVu Sans");
    EXPECT_EQ(texts[0].orientation, 2700);
    EXPECT_STREQ(texts[1].faceName, "DejaVu Sans");
    EXPECT_EQ(texts[1].orientation, 0);
    EXPECT_EQ(surface_.charset, 134);
    // The punctuation moved up by the height and by an eighth of height and advance.
    EXPECT_EQ(texts[0].y, texts[1].y - 12 - 12 + 1 - 1);
    TearDownTexts(texts);
}

// Refuses DejaVu Sans and gives DejaVu Serif for anything else, so a run that asks for the mapped
// face can succeed only through the default one.
cairo_font_face_t *failingFactory(const FontDescription &font) {
    if (font.face == "DejaVu Sans") {
        return nullptr;
    }
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("DejaVu Serif"));
    cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    return face;
}

cairo_font_face_t *noFonts(const FontDescription &) { return nullptr; }

TEST_F(TextPrimitive, FontThatCannotBeMadeFallsBackToTheDefaultFaceOnce) {
    test::writeFile(dataConfigPath(),
                    "[FontNameMapping]\nFontCount=1\nDefaultFontName=DejaVu Serif\n"
                    "PdfFontName1=Helvetica\nOsFontName1=DejaVu Sans\n");
    surface_.osFaces().setFactory(failingFactory);
    auto texts = record(test::helveticaPdf("BT /F1 12 Tf 72 700 Td (a) Tj ET"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0].faceName, "DejaVu Serif");
    TearDownTexts(texts);

    // The surface has already made DejaVu Serif once; no item now means that the new factory is
    // asked rather than an earlier face reused, and that a failing default face drops the run.
    surface_.osFaces().setFactory(noFonts);
    texts = record(test::helveticaPdf("BT /F1 12 Tf 72 700 Td (a) Tj ET"));
    EXPECT_TRUE(texts.empty());
}

TEST_F(TextPrimitive, NullStateAndEmptyRunsDoNothing) {
    PageObject *page = createPageObject();
    surface_.setCurrentPageObject(page);
    const uint16_t a = u'a';
    // A missing state is an error, -1; missing or zero characters are a successful call that
    // records nothing, 0.
    EXPECT_EQ(surface_.drawText(nullptr, nullptr, 0, 0, 0, 5, 0, &a, 1), -1);
    PDFRectangle box(0, 0, 100, 100);
    GfxState state(72, 72, &box, 0, true);
    EXPECT_EQ(surface_.drawText(&state, nullptr, 0, 0, 0, 5, 0, nullptr, 1), 0);
    EXPECT_EQ(surface_.drawText(&state, nullptr, 0, 0, 0, 5, 0, &a, 0), 0);
    EXPECT_EQ(page->itemCount, 0);
    // Without a font the run is drawn in Courier: the machine's family of that name where it has
    // one, else the default face, which is empty without a table.
    EXPECT_EQ(surface_.drawText(&state, nullptr, 0, 0, 0, 5, 0, &a, 1), 0);
    ASSERT_EQ(page->itemCount, 1);
    EXPECT_STREQ(page->items[0]->text->faceName, isOsFontFamily("Courier") ? "Courier" : "");
    surface_.setCurrentPageObject(nullptr);
    destroyPageObject(page);
}

// Paint mode: which of the two colours each render mode leaves on a white canvas.
struct PaintCase {
    int mode;
    bool fillSeen, strokeSeen;
};

class TextPaint : public TextPrimitive, public testing::WithParamInterface<PaintCase> {};

TEST_P(TextPaint, RenderModeDecidesColours) {
    const PaintCase &c = GetParam();
    CaptureSurface &surface = surface_;
    ASSERT_EQ(surface.createCanvas(300, 200, 24), 1);
    surface.fillCanvasRect(0xFFFFFF, surface.canvasRect());
    test::PdfWriter w;
    int font = w.addStandardFont("Helvetica-Bold");
    w.addPage(
        300, 200,
        "BT /F1 120 Tf 1 0 0 rg 0 0 1 RG " + std::to_string(c.mode) + " Tr 20 40 Td (W) Tj ET",
        {{"F1", font}});
    test::MemoryPdf doc(w.bytes());
    TextPrimitiveProbe probe(surface);
    surface.setCurrentPageObject(nullptr);
    doc.display(&probe);
    std::map<DmColor, int> seen;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            ++seen[surface.canvasPixel(x, y)];
        }
    }
    // count() is used because [] would add the colour it looks for. Only exact matches count: a
    // blended edge pixel is a colour of its own.
    EXPECT_EQ(seen.count(0x0000FF) != 0, c.fillSeen) << c.mode;
    EXPECT_EQ(seen.count(0xFF0000) != 0, c.strokeSeen) << c.mode;
    if (c.mode == 0) {
        EXPECT_GT(seen[0x0000FF], 1000);
    }
    if (c.mode == 4) {  // hatched: far less ink than the filled glyph
        EXPECT_LT(seen[0x0000FF], 1000);
    }
    surface.releaseCanvas();
}

INSTANTIATE_TEST_SUITE_P(Modes, TextPaint,
                         testing::Values(PaintCase{0, true, false}, PaintCase{1, false, true},
                                         PaintCase{2, true, true}, PaintCase{3, false, false},
                                         PaintCase{4, true, false}, PaintCase{5, false, true},
                                         PaintCase{6, true, true}, PaintCase{7, false, false}));

}  // namespace
}  // namespace docmint
