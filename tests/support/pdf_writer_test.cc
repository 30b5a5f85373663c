/*
 * Builds small PDFs with PdfWriter, loads them with poppler and checks that the engine sees what
 * the writer was asked for. A test fills a writer, passes it to open(), which saves and loads the
 * file, then calls expectClean(), which relies on the path and repair flag that open() leaves in
 * the fixture. Diagnostics arrive through a callback that counts into a file-level variable reset
 * before each test. Image and font tests also render page 1 into a TraceDevice and compare its log
 * of calls. The writer counts pages from 0 and poppler from 1, so index 2 there is page 3 here.
 */
#include "tests/support/pdf_writer.h"

#include <gtest/gtest.h>

#include <poppler/Annot.h>
#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
#include <poppler/Link.h>
#include <poppler/Outline.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include <memory>

#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/support/trace_device.h"

namespace docmint::test {
namespace {

// The error callback is a lambda without captures, so it can count only in a variable with static
// storage, not in a fixture member.
int engineErrors = 0;

// Opens a fixture with the engine and fails the test on any repair or diagnostic.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Poppler reads this global while it works on a document, so it must exist before the
        // first open. An instance that is already there is kept.
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        setErrorCallback([](ErrorCategory, Goffset, const char *) { ++engineErrors; });
    }
    // The counter outlives a test, so a diagnostic left over from one would fail expectClean() in
    // the next.
    void SetUp() override { engineErrors = 0; }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
    // void. A second call in the same test writes to the same path again.
    std::unique_ptr<PDFDoc> open(const PdfWriter &w) {
        path_ = dir_ / "fixture.pdf";
        EXPECT_TRUE(w.save(path_));
        // The two empty optionals mean no owner and no user password. Poppler calls the last
        // argument when it has to rebuild the cross-reference table. It captures this, so the
        // document must not outlive the fixture.
        auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path_.string()),
                                            std::optional<GooString>{}, std::optional<GooString>{},
                                            nullptr, [this] { repaired_ = true; });
        EXPECT_TRUE(doc->isOk());
        return doc;
    }
    // Call it after open(), which sets path_. Poppler parses many objects only when they are used,
    // so a call placed after rendering also covers diagnostics raised while drawing.
    void expectClean() {
        EXPECT_FALSE(repaired_);
        EXPECT_EQ(engineErrors, 0);
        // The check is skipped where qpdf is not installed. qpdf exits with 0 only without errors
        // and warnings, so a mere warning fails the test too.
        if (haveProgram("qpdf")) {
            ProcessResult check = runProcess({"qpdf", "--check", path_.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        }
    }

    TempDir dir_;
    std::filesystem::path path_;
    // Starts false for every test, as gtest builds a new fixture object for each one.
    bool repaired_ = false;
};

TEST_F(EngineTest, PagesWithBoxesRotationAndFontsReadWithoutRepair) {
    PdfWriter w;
    int helvetica = w.addStandardFont("Helvetica");
    int times = w.addStandardFont("Times-Bold");
    // After C++ unescaping the stream holds \( and \), the PDF escapes for parentheses inside a
    // literal string. The text extracted below therefore reads "Hello (world)".
    w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Hello \\(world\\)) Tj ET", {{"F1", helvetica}});
    // The boxes are given as corners: a media box from (10,20) to (310,420) is 300 by 400 points.
    // The crop box differs on every side, so the y2 of 400 checked below cannot come from the
    // media box, whose top is 420.
    w.addPage(Box{10, 20, 310, 420}, "BT /F2 20 Tf 50 300 Td (Second) Tj ET", {{"F2", times}},
              {.cropBox = Box{20, 30, 300, 400}, .rotate = 90, .compress = true});
    w.addPage(200, 100, "", {});
    int link = w.addObject(
        "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /URI /URI "
        "(https://example.com/) >> >>");
    w.addAnnotation(2, link);
    // Index 1 makes the second page the one to open at. The text goes into the catalog as raw PDF
    // syntax.
    w.addCatalogEntries("/OpenAction [" + w.pageRef(1) + " /Fit]");

    auto doc = open(w);
    ASSERT_EQ(doc->getNumPages(), 3);
    EXPECT_DOUBLE_EQ(doc->getPageMediaWidth(1), 612);
    Page *second = doc->getPage(2);
    EXPECT_EQ(second->getRotate(), 90);
    EXPECT_DOUBLE_EQ(second->getMediaBox()->x1, 10);
    EXPECT_DOUBLE_EQ(second->getCropBox()->y2, 400);
    EXPECT_DOUBLE_EQ(doc->getPageMediaHeight(3), 100);
    expectClean();

    // Unlike qpdf, pdftotext is required here: without it the result is nullopt and the test
    // fails.
    auto text = pdfToText(path_);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Hello (world)"), std::string::npos);
    EXPECT_NE(text->find("Second"), std::string::npos);
}

TEST_F(EngineTest, ReservedAndRawObjectsAreWrittenInPlace) {
    PdfWriter w;
    // Reserving hands out the object number before the body exists, so other objects can refer to
    // it first. The body follows with setObject.
    int info = w.reserveObject();
    int never = w.reserveObject();  // written as null
    // The title has characters beyond ASCII, so textString must write it as UTF-16 with a leading
    // FE FF. That marker is what hasUnicodeMarker() looks for below.
    w.setObject(info, "<< /Title " + PdfWriter::textString("Grüße") + " /Producer (fixture) >>");
    w.addTrailerEntries("/Info " + PdfWriter::ref(info));
    int gs = w.addObject("<< /Type /ExtGState /CA 0.5 >>");
    w.addPage(100, 100, "/GS1 gs 0 0 m 100 100 l S", {},
              {.extGStates = {{"GS1", gs}}, .extraEntries = "/UserUnit 1"});
    // Numbers are handed out consecutively: if info is 7, the next reservation is 8, even though
    // it never gets a body.
    EXPECT_EQ(never, info + 1);

    auto doc = open(w);
    EXPECT_EQ(doc->getNumPages(), 1);
    std::unique_ptr<GooString> title = doc->getDocInfoTitle();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->hasUnicodeMarker());
    expectClean();
}

TEST_F(EngineTest, ImagesOfEveryKindReachTheDevice) {
    PdfWriter w;
    // Four pixels of three bytes each, 12 bytes in all.
    std::string rgb(2 * 2 * 3, '\x80');
    int im1 = w.addRgbImage(2, 2, rgb);
    // The explicit length is needed because the data starts with a zero byte; built from a plain C
    // string it would be empty.
    int im2 = w.addGrayImage(3, 1, std::string("\x00\x80\xFF", 3));
    // The first string is a palette of two RGB entries, red and blue. The second holds one index
    // byte per pixel, 0 and then 1.
    int im3 = w.addIndexedImage(2, 1, std::string("\xFF\x00\x00\x00\x00\xFF", 6),
                                std::string("\x00\x01", 2));
    // A mask has one bit per pixel, so a row of 8 takes one byte and the two rows take two.
    int im4 = w.addImageMask(8, 2, std::string("\xF0\x0F", 2), true);
    // The mask lists a low and high bound for each component. The first pixel, 255 0 0, lies
    // within 250-255, 0-5 and 0-5 and is keyed out; the second, 0 0 255, has a red value outside
    // its range and stays.
    int im5 = w.addImage({.width = 2,
                          .height = 1,
                          .data = std::string("\xFF\x00\x00\x00\x00\xFF", 6),
                          .mask = "[250 255 0 5 0 5]",
                          .compress = true});
    std::string gradient;
    // Pixel (x, y) gets the value 16 * y + x, so the 256 samples run through every byte value
    // once.
    for (int i = 0; i < 16 * 16; ++i) gradient += static_cast<char>(i);
    int im6 = w.addJpegImage(16, 16, gradient, 1);
    int im7 = w.addJpegImageMask(16, 16, gradient);
    // An image fills the unit square of the current matrix. The inline image brings no placement
    // of its own, so it is wrapped in q, cm and Q, which scale it to 10 by 10 at (300,300) and
    // then restore the state.
    std::string content =
        PdfWriter::drawImage("Im1", 0, 0, 100, 100) + PdfWriter::drawImage("Im2", 100, 0, 30, 10) +
        PdfWriter::drawImage("Im3", 0, 100, 20, 10) +
        PdfWriter::drawImage("Im4", 100, 100, 80, 20) +
        PdfWriter::drawImage("Im5", 200, 0, 20, 10) +
        PdfWriter::drawImage("Im6", 200, 100, 16, 16) +
        PdfWriter::drawImage("Im7", 300, 100, 16, 16) + "q 10 0 0 10 300 300 cm " +
        PdfWriter::inlineImage(2, 2, "/CS /G /BPC 8", std::string("\x00\xFF\xFF\x00", 4)) + "Q\n";
    w.addPage(400, 400, content, {},
              {.xobjects = {{"Im1", im1},
                            {"Im2", im2},
                            {"Im3", im3},
                            {"Im4", im4},
                            {"Im5", im5},
                            {"Im6", im6},
                            {"Im7", im7}}});

    auto doc = open(w);
    TraceDevice trace;
    // At 72 dpi one device unit is one point, which keeps the expected boxes in whole numbers.
    doc->displayPage(&trace, 1, 72, 72, 0, false, true, false);
    expectClean();
    // Boxes are in device space, where y runs downwards from the top of the 400 point page. Im4,
    // drawn at y 100 with height 20, spans 400 - 120 = 280 to 400 - 100 = 300. The lines must
    // follow the order of drawing.
    const std::vector<std::string> expected = {
        "drawImage size=2x2 space=DeviceRGB bits=8 box=0,300,100,400 colorKey=0 dct=0 inline=0",
        "drawImage size=3x1 space=DeviceGray bits=8 box=100,390,130,400 colorKey=0 dct=0 inline=0",
        "drawImage size=2x1 space=Indexed bits=8 box=0,290,20,300 colorKey=0 dct=0 inline=0",
        "drawImageMask size=8x2 box=100,280,180,300 invert=1 dct=0 inline=0",  // /Decode [1 0]
        "drawImage size=2x1 space=DeviceRGB bits=8 box=200,390,220,400 colorKey=1 dct=0 inline=0",
        "drawImage size=16x16 space=DeviceGray bits=8 box=200,284,216,300 colorKey=0 dct=1 "
        "inline=0",
        "drawImageMask size=16x16 box=300,284,316,300 invert=0 dct=1 inline=0",
        "drawImage size=2x2 space=DeviceGray bits=8 box=300,90,310,100 colorKey=0 dct=0 inline=1",
    };
    EXPECT_EQ(trace.linesOf({"drawImage", "drawImageMask"}), expected) << trace.text();
}

TEST_F(EngineTest, EmbeddedFontsShowTheirText) {
    std::filesystem::path sans = PdfWriter::findFontFile("DejaVu Sans");
    // A machine without this font fails the test rather than skipping it.
    ASSERT_FALSE(sans.empty());
    PdfWriter w;
    int simple = w.addTrueTypeFont(sans);
    // Both composite fonts come from the same file and differ only in writing mode, which the
    // wmode values below tell apart.
    int horizontal = w.addType0Font(sans);
    int vertical = w.addType0Font(sans, {.vertical = true});
    // Each glyph has its code, name, advance width and drawing procedure. The first operand of d1
    // repeats the width, 600 or 700, and its last four are the bounding box of the filled shape.
    int type3 = w.addType3Font({{'a', "a", 600, "600 0 0 0 500 500 d1 0 0 500 500 re f"},
                                {'b', "b", 700, "700 0 0 0 600 600 d1 0 0 600 300 re f"}});
    // Each string must be encoded for the font selected before it: single WinAnsi bytes for F1,
    // codes obtained from glyphs() for that very font for F2 and F3, and plain character codes for
    // F4.
    std::string content = "BT /F1 12 Tf 72 700 Td " +
                          PdfWriter::literal(PdfWriter::winAnsi("Grüße €")) + " Tj ET\n" +
                          "BT /F2 12 Tf 72 650 Td " + w.glyphs(horizontal, "Привет") + " Tj ET\n" +
                          "BT /F3 12 Tf 300 600 Td " + w.glyphs(vertical, "Ab") + " Tj ET\n" +
                          "BT /F4 12 Tf 72 500 Td (ab) Tj ET\n";
    w.addPage(612, 792, content,
              {{"F1", simple}, {"F2", horizontal}, {"F3", vertical}, {"F4", type3}});

    auto doc = open(w);
    TraceDevice trace;
    doc->displayPage(&trace, 1, 72, 72, 0, false, true, false);
    expectClean();
    // The text of all four fonts, joined in drawing order without separators. It matches only if
    // every code maps back to its Unicode character.
    EXPECT_EQ(trace.shownText(), U"Grüße €ПриветAbab");
    // Each font as the engine reports it: its kind and writing mode.
    std::vector<std::string> fonts;
    for (const std::string &line : trace.linesOf({"updateFont"})) {
        fonts.push_back(traceArgument(line, "font") + " " + traceArgument(line, "type") +
                        " wmode=" + traceArgument(line, "wmode"));
    }
    EXPECT_EQ(fonts, (std::vector<std::string>{"F1 TrueType wmode=0", "F2 CIDType2 wmode=0",
                                               "F3 CIDType2 wmode=1", "F4 Type3 wmode=0"}))
        << trace.text();
}

TEST_F(EngineTest, LinksOutlineAndNamedDestinationsResolve) {
    PdfWriter w;
    for (int i = 0; i < 3; ++i) w.addPage(612, 792, "");
    // The name stands for index 2, the third page. It is used below by a link destination, a GoTo
    // action and an outline item.
    w.addNamedDest("chapter", w.dest(2, "/Fit"));
    w.addLinkAction(0, {10, 10, 100, 30}, PdfWriter::uriAction("https://example.com/a?b=c"),
                    "/Border [0 0 2]");
    w.addLinkAction(0, {10, 40, 100, 60}, w.goToAction(2));
    w.addLinkDest(0, {10, 70, 100, 90}, "(chapter)");
    w.addLinkAction(0, {10, 100, 100, 120}, PdfWriter::remoteGoToAction("other.pdf", 4));
    w.addLinkAction(0, {10, 130, 100, 150}, PdfWriter::launchAction("notes.txt"));
    w.addLinkAction(0, {10, 160, 100, 180}, PdfWriter::namedAction("NextPage"));
    w.addLinkAction(0, {10, 190, 100, 210}, PdfWriter::namedGoToAction("chapter"));
    // Two top-level items and two children under "Chapter", hence four object numbers. The final
    // false makes that item start closed.
    std::vector<int> items =
        w.setOutline({{"Intro", "/Dest " + w.dest(0, "/XYZ 100 200 0")},
                      {"Chapter",
                       "/Dest (chapter)",
                       {{"Section é", "/A " + w.goToAction(1)},
                        {"Web", "/A " + PdfWriter::uriAction("https://x.org")}},
                       false}});
    EXPECT_EQ(items.size(), 4u);

    auto doc = open(w);
    expectClean();
    auto links = doc->getPage(1)->getLinks();
    std::vector<LinkActionKind> kinds;
    for (AnnotLink *link : links->getLinks()) kinds.push_back(link->getAction()->getKind());
    // The kinds come in the order in which the links were added. The second actionGoTo is the link
    // with a bare destination, which poppler reports like an explicit GoTo action.
    EXPECT_EQ(kinds, (std::vector<LinkActionKind>{actionURI, actionGoTo, actionGoTo, actionGoToR,
                                                  actionLaunch, actionNamed, actionGoTo}));
    EXPECT_EQ(static_cast<LinkURI *>(links->getLinks()[0]->getAction())->getURI(),
              "https://example.com/a?b=c");
    GooString chapter("chapter");
    auto found = doc->findDest(&chapter);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getPageRef(), (Ref{w.pageObject(2), 0}));

    const std::vector<::OutlineItem *> *top = doc->getOutline()->getItems();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->size(), 2u);
    EXPECT_EQ(top->at(1)->getTitleLength(), 7);
    EXPECT_FALSE(top->at(1)->isOpen());
    // The item starts closed, so its children are loaded before they are examined.
    top->at(1)->open();
    ASSERT_NE(top->at(1)->getKids(), nullptr);
    EXPECT_EQ(top->at(1)->getKids()->size(), 2u);
    // Titles are held as Unicode code points: "Section " takes indexes 0 to 7, so index 8 is é,
    // U+00E9.
    EXPECT_EQ(top->at(1)->getKids()->at(0)->getTitle()[8], 0xE9u);
}

TEST_F(EngineTest, LegacyDestsDictionaryResolves) {
    PdfWriter w;
    w.addPage(100, 100, "");
    w.addPage(100, 100, "");
    w.addLegacyNamedDest("old", w.dest(1, "/FitH 50"));
    auto doc = open(w);
    expectClean();
    GooString old("old");
    // Names stored with addLegacyNamedDest are found by the same lookup as those stored with
    // addNamedDest.
    auto found = doc->findDest(&old);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getPageRef(), (Ref{w.pageObject(1), 0}));
}

TEST_F(EngineTest, CyclicOutlineIsWrittenAsAsked) {
    PdfWriter w;
    w.addPage(100, 100, "");
    // The final true closes the chain, so the last item points on to the first instead of ending
    // the list.
    std::vector<int> items = w.setOutline({{"One", "/Dest " + w.dest(0)}, {"Two"}}, true);
    ASSERT_EQ(items.size(), 2u);
    // The link is checked in the raw bytes, because the engine's item list would not show where
    // the last /Next points. The search is cut off at endobj so that a match in a later object
    // does not count.
    std::string pdf = w.bytes();
    std::string tail = std::to_string(items[1]) + " 0 obj\n";
    size_t at = pdf.find(tail);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(pdf.substr(at, pdf.find("endobj", at) - at).find("/Next " + PdfWriter::ref(items[0])),
              std::string::npos);
    auto doc = open(w);  // the engine stops at the loop
    ASSERT_NE(doc->getOutline()->getItems(), nullptr);
    EXPECT_LE(doc->getOutline()->getItems()->size(), 2u);
}

TEST(PdfWriterFormat, NumbersAndStringsUseTheClassicForms) {
    EXPECT_EQ(PdfWriter::number(612), "612");
    EXPECT_EQ(PdfWriter::number(0.5), "0.5");
    // Negative zero must lose its sign, or content streams would contain "-0".
    EXPECT_EQ(PdfWriter::number(-0.0), "0");
    EXPECT_EQ(PdfWriter::literal("a(b)\\"), "(a\\(b\\)\\\\)");
    EXPECT_EQ(PdfWriter::hex("Hi"), "<4869>");
    EXPECT_EQ(PdfWriter::textString("A"), "(A)");
    // ASCII text stays a readable literal, while é (U+00E9) turns the whole string into UTF-16BE
    // hex behind the FEFF mark.
    EXPECT_EQ(PdfWriter::textString("\xC3\xA9"), "<FEFF00E9>");
    // The input is UTF-8 and the output has one byte per character: é gives E9, the euro sign 80,
    // the long dash 97. The snowman has no WinAnsi code and becomes a question mark.
    EXPECT_EQ(PdfWriter::winAnsi("é€\xE2\x80\x94☃"), "\xE9\x80\x97?");
}

}  // namespace
}  // namespace docmint::test
