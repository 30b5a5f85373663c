/*
 * Checks how the font of a PDF text run becomes a description of an OS font and a position. The
 * first tests pass literal names, matrices and character codes to free helper functions, and the
 * marked-content test drives the RunFonts stack by hand. The last group writes small PDFs in
 * memory and displays them through a probe device. The probe hands font changes and marked-content
 * events to RunFonts and resolves the run font as each character is drawn, so a result depends on
 * what the page did before it.
 */
#include "capture/run_font.h"

#include "capture/font_name_map.h"
#include "tests/support/test_env.h"

#include "tests/support/memory_pdf.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/trace_device.h"

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/Error.h>

#include <gtest/gtest.h>

#include <cmath>

namespace docmint {
namespace {

struct NameCase {
    const char *name;
    const char *face;
    int32_t bold;
    int32_t italic;
};

class FontNameRules : public testing::TestWithParam<NameCase> {};

TEST_P(FontNameRules, StripStyleWordsThenSubsetTag) {
    const NameCase &c = GetParam();
    // Both flags are passed by reference and start at 0, so an expected 1 can only have been
    // written by the call.
    int32_t bold = 0, italic = 0;
    EXPECT_EQ(applyFontNameRules(c.name, bold, italic), c.face);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(italic, c.italic);
}

// For example, "ABCDEF+Arial,Bold" loses ",Bold", which sets bold, then the six-letter tag with
// its plus sign, leaving "Arial". A name that is nothing but a style word ends up empty. "-Black"
// counts as bold, while "-Light" and "-Regular" set neither flag.
INSTANTIATE_TEST_SUITE_P(
    Names, FontNameRules,
    testing::Values(NameCase{"ABCDEF+Arial,Bold", "Arial", 1, 0},
                    NameCase{"Arial-BoldItalicMT", "Arial", 1, 1},
                    // ",Italic" is absent, so the bare "Italic" is cut; ",Bold" then remains.
                    NameCase{"ABCDEF+TimesNewRoman,BoldItalic", "TimesNewRoman", 1, 1},
                    NameCase{"Helvetica-Bold", "Helvetica", 1, 0},
                    NameCase{"Helvetica-Black", "Helvetica", 1, 0},
                    // Italic is cut first, taking the bold word after it along.
                    NameCase{"Foo-Italic,Bold", "Foo", 0, 1}, NameCase{"Italic", "", 0, 1},
                    NameCase{"STSong-Light", "SimSun", 0, 0},
                    NameCase{"XYZABC+STHeiti-Regular", "SimHei", 0, 0},
                    NameCase{"Courier", "Courier", 0, 0}));

TEST(RunGeometry, AngleAndHeightFromTheFontMatrix) {
    // Upright 12-pixel text on a y-down device.
    RunGeometry upright = runGeometry(12, 0, 0, -12);
    EXPECT_EQ(upright.angle, 0);
    EXPECT_EQ(upright.fontHeight, 12);
    // Rotated a quarter turn counter-clockwise, and clockwise.
    EXPECT_NEAR(runGeometry(0, -10, -10, 0).angle, 90, 1e-6);
    // Device y grows downward, so a baseline along positive y runs down the screen and gives -90.
    // The angle is a floating-point result, hence the tolerance.
    EXPECT_NEAR(runGeometry(0, 10, 10, 0).angle, -90, 1e-6);
    EXPECT_EQ(runGeometry(0, 10, 10, 0).fontHeight, 10);
    // A degenerate matrix: angle 0, and a height raised to 1/1000 before scaling, which truncates
    // to 0.
    EXPECT_EQ(runGeometry(0, 0, 0, 0).angle, 0);
    EXPECT_EQ(runGeometry(0, 0, 0, 0).fontHeight, 0);
    // The height has to clamp here, because casting a double this far outside the int32_t range is
    // undefined behaviour.
    EXPECT_EQ(runGeometry(1e300, 0, 1e300, 1e300).fontHeight, INT32_MAX);
}

// Take (m11, m12) and (m21, m22) as the two axes of the text. Their dot product is 0 for the
// upright and the rotated matrix, 12 * 0.00005 = 0.0006 for the tolerated one, and 36 or -36 for
// the slanted pair, so the sign of the slant must not matter.
TEST(IsSheared, OnlyNonPerpendicularAxesCount) {
    EXPECT_FALSE(isSheared(12, 0, 0, -12));
    EXPECT_FALSE(isSheared(0, -12, -12, 0));         // rotated, not sheared
    EXPECT_FALSE(isSheared(12, 0, 0.00005, -12));    // below the threshold
    EXPECT_TRUE(isSheared(12, 0, 12 * 0.25, -12));   // oblique
    EXPECT_TRUE(isSheared(12, 0, -12 * 0.25, -12));  // backslanted
}

// Several samples sit on either side of a range edge: U+3000 is out and U+3001 in, U+300F in and
// U+3010 out. U+FFFF shows that the upper range reaches the last 16-bit code unit.
TEST(VerticalFace, PunctuationAndFullWidthFormsOnly) {
    for (char16_t u : {u'\u3001', u'\u3002', u'\u300F', u'\u30FC', u'\uFF01', u'\uFFFF'}) {
        EXPECT_TRUE(needsVerticalFace(u)) << int(u);
    }
    for (char16_t u : {u'\u3000', u'\u3010', u'\u4E00', u'A', u'\uFEFF'}) {
        EXPECT_FALSE(needsVerticalFace(u)) << int(u);
    }
}

// Arguments are advance 10 and height 12, starting from (100, 200). At angle 0, y becomes 200 - 12
// + 10/8 = 189 and x becomes 100 + 12/8 = 101, with both eighths cut to 1.
TEST(VerticalGlyphOffset, MovesByQuadrant) {
    struct Case {
        int32_t angle, x, y;
    } cases[] = {
        {0, 101, 189},  // up by the height, then right by h/8 and down by advance/8
        {90, 91, 198},  // cos(90 deg) leaves a hair below 200, truncated to 199
        {180, 98, 213},
        {-90, 109, 200},  // -90 counts as 270
    };
    for (const Case &c : cases) {
        // The call moves the point in place, so each angle needs a fresh starting point.
        int32_t x = 100, y = 200;
        verticalGlyphOffset(10, 12, c.angle, x, y);
        EXPECT_EQ(x, c.x) << c.angle;
        EXPECT_EQ(y, c.y) << c.angle;
    }
    // An eighth of the height is 268435455 here, so adding it to an x already at INT32_MAX would
    // be signed overflow.
    int32_t x = INT32_MAX, y = INT32_MIN;
    verticalGlyphOffset(INT32_MAX, INT32_MAX, 0, x, y);  // saturates instead of overflowing
    EXPECT_EQ(x, INT32_MAX);
}

// The inputs tell truncation apart from its neighbours: floor would give -1 for -0.9 and -2 for
// -1.4, and rounding would give 101 for 100.6.
TEST(TruncateToInt, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(saturatingTrunc(-0.9), 0);
    EXPECT_EQ(saturatingTrunc(-1.4), -1);
    EXPECT_EQ(saturatingTrunc(100.6), 100);
    EXPECT_EQ(saturatingTrunc(1e30), INT32_MAX);
    EXPECT_EQ(saturatingTrunc(-1e30), INT32_MIN);
    // NaN fails every ordered comparison, so range checks alone would let it through to an
    // undefined cast; it has its own result, 0.
    EXPECT_EQ(saturatingTrunc(std::nan("")), 0);
}

// The fields up to first are the inputs to placeTextRun; those from face on are the expected
// results. A width of 0 asks for the natural width of the face, and orientation is in tenths of a
// degree.
struct PlaceCase {
    double m11, m12, m21, m22;
    int32_t advance;
    bool vertical;
    char16_t first;
    const char *face;
    int32_t width, orientation, italic, x, y;
};

// The font name map is shared by the whole process, so it is reset on both sides of each case. As
// a member, settings_ exists before SetUp runs and until after TearDown, so both resets happen
// under the isolated settings.
class PlaceTextRun : public testing::TestWithParam<PlaceCase> {
protected:
    void SetUp() override { resetFontNameMap(); }
    void TearDown() override { resetFontNameMap(); }
    test::IsolatedSettings settings_;  // no config.ini: installed names map to themselves
};

TEST_P(PlaceTextRun, DescribesTheOsFont) {
    const PlaceCase &c = GetParam();
    RunFont run;
    run.face = "DejaVu Sans";  // installed, so the mapping keeps it without a table
    run.vertical = c.vertical;
    PlacedRun placed =
        placeTextRun(run, c.m11, c.m12, c.m21, c.m22, 100, 200, c.advance, c.first, 134);
    EXPECT_EQ(placed.font.face, c.face);
    EXPECT_EQ(placed.font.width, c.width);
    EXPECT_EQ(placed.font.orientation, c.orientation);
    // Escapement turns the baseline and orientation turns the glyphs, so they must agree for
    // characters to stand straight on a rotated line.
    EXPECT_EQ(placed.font.escapement, c.orientation);
    EXPECT_EQ(placed.font.italic, c.italic);
    EXPECT_EQ(placed.font.charset, 134);
    EXPECT_EQ(placed.x, c.x);
    EXPECT_EQ(placed.y, c.y);
}

// At height 12, an advance of 20 is 8 away and gives width 20/2 = 10, while 15 is only 3 away and
// keeps 0. The last two cases are both vertical runs: the full stop U+3002 gets the "@" face, a
// 270 degree turn and the glyph offset, but the ideograph U+4E00 keeps its face, angle and
// position.
INSTANTIATE_TEST_SUITE_P(Runs, PlaceTextRun,
                         testing::Values(PlaceCase{12, 0, 0, -12, 10, false, u'a', "DejaVu Sans", 0,
                                                   0, 0, 100, 200},  // natural width
                                         PlaceCase{12, 0, 0, -12, 20, false, u'a', "DejaVu Sans",
                                                   10, 0, 0, 100, 200},  // half the advance
                                         PlaceCase{12, 0, 0, -12, 15, false, u'a', "DejaVu Sans", 0,
                                                   0, 0, 100, 200},  // within 3 pixels
                                         PlaceCase{0, -12, -12, 0, 12, false, u'a', "DejaVu Sans",
                                                   0, 900, 0, 100, 200},
                                         PlaceCase{0, 12, 12, 0, 12, false, u'a', "DejaVu Sans", 0,
                                                   2711, 0, 100, 200},  // -90 rounds to -89
                                         PlaceCase{12, 0, 3, -12, 12, false, u'a', "DejaVu Sans", 0,
                                                   0, 1, 100, 200},  // sheared: italic
                                         PlaceCase{12, 0, 0, -12, 12, true, u'\u3002',
                                                   "@DejaVu Sans", 0, 2700, 0, 101, 189},
                                         PlaceCase{12, 0, 0, -12, 12, true, u'\u4E00',
                                                   "DejaVu Sans", 0, 0, 0, 100, 200}));

// The caller wraps the returned Dict in an Object, which takes over its reference and frees it. A
// null xref is enough because the value is stored directly and needs no lookup.
Dict *propertiesWithVertical(XRef *xref, Object value) {
    auto *dict = new Dict(xref);
    dict->add("Vertical", std::move(value));
    return dict;
}

TEST(MarkedContent, PointTextWithVerticalTrueMakesRunsVertical) {
    RunFonts fonts;
    Object vertical(propertiesWithVertical(nullptr, Object(true)));
    Object horizontal(propertiesWithVertical(nullptr, Object(false)));

    // The first sequence has the right tag but a false value, so the tag alone must not make text
    // vertical.
    fonts.beginMarkedContentSequence("PointText", horizontal.getDict());
    EXPECT_FALSE(fonts.markedContentIsVertical());
    fonts.beginMarkedContentSequence("PointText", vertical.getDict());
    // A sequence without properties still has to be pushed, or its end would pop the vertical one
    // below it. The enclosing vertical sequence keeps applying inside it.
    fonts.beginMarkedContentSequence("Span", nullptr);
    EXPECT_TRUE(fonts.markedContentIsVertical());
    fonts.endMarkedContentSequence();
    EXPECT_TRUE(fonts.markedContentIsVertical());
    fonts.endMarkedContentSequence();
    EXPECT_FALSE(fonts.markedContentIsVertical());
    fonts.endMarkedContentSequence();
    fonts.endMarkedContentSequence();  // an end on an empty stack does nothing
    EXPECT_EQ(fonts.markedContentDepth(), 0u);

    // the tag must be PointText
    fonts.beginMarkedContentSequence("Vertical", vertical.getDict());
    fonts.beginMarkedContentSequence("PointText", nullptr);
    EXPECT_FALSE(fonts.markedContentIsVertical());
    // Two sequences are still open at this point, and clearing drops both without any matching
    // end.
    fonts.clearMarkedContent();
    EXPECT_EQ(fonts.markedContentDepth(), 0u);
}

// Reports the run font of every character the engine shows.
class RunFontProbe : public test::TraceDevice {
public:
    struct Glyph {
        RunFont font;
        Unicode unicode;
    };
    std::vector<Glyph> glyphs;
    RunFonts fonts;

    // The engine calls this before it draws with a new font, so the source is noted by the time
    // drawChar resolves it.
    void updateFont(GfxState *state) override {
        TraceDevice::updateFont(state);
        fonts.noteRunFontSource(state->getFont(), xref());
    }
    void beginMarkedContent(const char *name, Dict *properties) override {
        TraceDevice::beginMarkedContent(name, properties);
        fonts.beginMarkedContentSequence(name, properties);
    }
    void endMarkedContent(GfxState *state) override {
        TraceDevice::endMarkedContent(state);
        fonts.endMarkedContentSequence();
    }
    void drawChar(GfxState *state, double x, double y, double dx, double dy, double ox, double oy,
                  CharCode code, int nBytes, const Unicode *u, int uLen) override {
        TraceDevice::drawChar(state, x, y, dx, dy, ox, oy, code, nBytes, u, uLen);
        // The font is resolved now rather than after the page, since both the current font and the
        // open sequences change as the content goes on. A character without a Unicode mapping is
        // recorded as 0.
        glyphs.push_back({fonts.resolveRunFont(state), uLen > 0 ? u[0] : 0});
    }
};

// One page showing content with the fonts F1, F2, ... given as dictionaries.
std::string pageWithFonts(const std::string &content, const std::vector<std::string> &fonts,
                          const std::string &extraResources = "") {
    // The font objects are added before the page because its resource list refers to them by the
    // ids that addObject returns.
    test::PdfWriter w;
    std::vector<test::Resource> resources;
    for (size_t i = 0; i < fonts.size(); ++i) {
        resources.push_back({"F" + std::to_string(i + 1), w.addObject(fonts[i])});
    }
    w.addPage(612, 792, content, resources, {.extraResources = extraResources});
    return w.bytes();
}

// The glyphs of the page; `depth`, when given, receives the marked-content depth at the end.
std::vector<RunFontProbe::Glyph> runFontsOf(const std::string &pdf, size_t *depth = nullptr) {
    test::MemoryPdf doc(pdf);
    // An EXPECT is needed because the ASSERT macros return without a value, which does not compile
    // in a function that returns a vector.
    EXPECT_TRUE(doc.ok());
    RunFontProbe probe;
    doc.display(&probe);
    if (depth) *depth = probe.fonts.markedContentDepth();
    return probe.glyphs;
}

// The name goes into both BaseFont and FontName, and flags is written in decimal: 0x40 | 32
// becomes 96.
std::string simpleFont(const std::string &name, int flags) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
           " /FirstChar 32 /LastChar 126 /Widths [] /Encoding /WinAnsiEncoding /FontDescriptor << "
           "/Type /FontDescriptor /FontName /" +
           name + " /Flags " + std::to_string(flags) +
           " /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
           "/StemV 80 >> >>";
}

// The encoding name carries the writing mode, Identity-H or Identity-V, and both use two-byte
// codes such as <3001>. The winCharSet text is pasted whole into the descendant font, so it is
// either a complete key and value or empty.
std::string type0Font(const std::string &name, const std::string &encoding,
                      const std::string &winCharSet) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /" + encoding +
           " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> " +
           winCharSet + " /FontDescriptor << /Type /FontDescriptor /FontName /" + name +
           " /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 880 /Descent -120 "
           "/CapHeight 700 "
           "/StemV 80 >> >>] >>";
}

class ResolveRunFont : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The callback is global to poppler and swallows its messages about these minimal fonts.
        setErrorCallback([](ErrorCategory, Goffset, const char *) {});
    }
};

// A style taken from the descriptor keeps the masked bit as its value, while one taken from the
// name is 1. The first font shows both: flags 96 & 0x40 gives italic 64, and ",Bold" gives bold 1.
// Code using these fields must therefore test for nonzero, not for 1.
TEST_F(ResolveRunFont, DescriptorBitsStayRaw) {
    auto glyphs = runFontsOf(
        pageWithFonts("BT /F1 12 Tf 72 700 Td (a) Tj /F2 12 Tf (b) Tj /F3 12 Tf (c) Tj ET",
                      {simpleFont("ABCDEF+Arial,Bold", 0x40 | 32),
                       simpleFont("Georgia", 0x40000 | 32), simpleFont("Arial-BoldItalicMT", 32)}));
    // Stops the test here if a glyph is missing, since the indexing below would read past the end.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].font.face, "Arial");
    EXPECT_EQ(glyphs[0].font.italic, 0x40);
    EXPECT_EQ(glyphs[0].font.bold, 1);
    EXPECT_EQ(glyphs[1].font.face, "Georgia");
    EXPECT_EQ(glyphs[1].font.bold, 0x40000);
    EXPECT_EQ(glyphs[1].font.italic, 0);
    EXPECT_EQ(glyphs[2].font.face, "Arial");
    EXPECT_EQ(glyphs[2].font.bold, 1);
    EXPECT_EQ(glyphs[2].font.italic, 1);
    for (const auto &g : glyphs) {
        EXPECT_TRUE(g.font.hasFont);
        EXPECT_FALSE(g.font.vertical);
        EXPECT_EQ(g.font.charset, kDefaultCharset);
    }
}

// No marked content is open, so the vertical flag can only come from the Identity-V encoding.
// Without a WinCharSet entry the charset falls back to the default.
TEST_F(ResolveRunFont, CompositeFontGivesWritingModeAndCharset) {
    auto glyphs =
        runFontsOf(pageWithFonts("BT /F1 12 Tf 300 700 Td <3001> Tj /F2 12 Tf <0041> Tj ET",
                                 {type0Font("STSong-Light", "Identity-V", "/WinCharSet 134"),
                                  type0Font("ABCDEF+MSGothic", "Identity-H", "")}));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].font.face, "SimSun");
    EXPECT_TRUE(glyphs[0].font.vertical);
    EXPECT_EQ(glyphs[0].font.charset, 134);
    EXPECT_EQ(glyphs[1].font.face, "MSGothic");
    EXPECT_FALSE(glyphs[1].font.vertical);
    EXPECT_EQ(glyphs[1].font.charset, kDefaultCharset);
}

// The font itself is horizontal, so only the open sequence can make a run vertical, and the effect
// must end with its EMC.
TEST_F(ResolveRunFont, PointTextSequenceMakesHorizontalFontVertical) {
    auto glyphs = runFontsOf(
        pageWithFonts("/PointText << /Vertical true >> BDC BT /F1 12 Tf 72 700 Td (a) Tj ET EMC "
                      "BT /F1 12 Tf 72 680 Td (b) Tj ET "
                      "/PointText << /Vertical false >> BDC BT /F1 12 Tf 72 660 Td (c) Tj ET EMC",
                      {simpleFont("Helvetica", 32)}));
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_TRUE(glyphs[0].font.vertical);
    EXPECT_FALSE(glyphs[1].font.vertical);
    EXPECT_FALSE(glyphs[2].font.vertical);
}

TEST_F(ResolveRunFont, SequenceWithNamedPropertiesKeepsTheStackBalanced) {
    // The engine reports no begin for a sequence whose properties are a resource name but reports
    // its end; the stack then closes the enclosing sequence early and never underflows.
    size_t depth = 1;
    // Only PointText is pushed, so (a) is vertical. The first EMC pops it, and the other two
    // arrive on an empty stack.
    auto glyphs = runFontsOf(
        pageWithFonts("/PointText << /Vertical true >> BDC /Span /P0 BDC BT /F1 12 Tf 72 700 Td "
                      "(a) Tj ET EMC BT /F1 12 Tf 72 680 Td (b) Tj ET EMC EMC BT /F1 12 Tf 72 660 "
                      "Td (c) Tj ET",
                      {simpleFont("Helvetica", 32)}, "/Properties << /P0 << /MCID 0 >> >>"),
        &depth);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_TRUE(glyphs[0].font.vertical);
    EXPECT_FALSE(glyphs[2].font.vertical);
    // The variable started at 1, so 0 also proves that the depth was really written.
    EXPECT_EQ(depth, 0u);
}

// With no font noted and a null state, the call must still return a usable run, and hasFont tells
// this fallback from a real Courier.
TEST(ResolveRunFontWithoutFont, DefaultsToCourier) {
    RunFonts fonts;
    RunFont run = fonts.resolveRunFont(nullptr);
    EXPECT_EQ(run.face, "Courier");
    EXPECT_FALSE(run.hasFont);
    EXPECT_EQ(run.bold, 0);
    EXPECT_EQ(run.italic, 0);
}

}  // namespace
}  // namespace docmint
