// The trace device's own lines, for one page that makes most kinds of call.
#include "tests/support/trace_device.h"

#include "tests/support/fixture_pdfs.h"
#include "tests/support/memory_pdf.h"
#include "tests/support/pdf_writer.h"

#include <gtest/gtest.h>

#include <poppler/Error.h>
#include <poppler/Link.h>
#include <poppler/Page.h>

#include <memory>

namespace docmint::test {
namespace {

// Builds a one-page PDF in memory, plays it through a TraceDevice and compares the recorded lines,
// one per call, with the full list in order. The content stream and the link are written first,
// the page is displayed next, and the links are handed to the device last. A second test picks
// single values out of such a line by key.
TEST(TraceDevice, RecordsEveryCallWithItsArguments) {
    setErrorCallback([](ErrorCategory, Goffset, const char *) {});
    PdfWriter w;
    const int font = w.addStandardFont("Helvetica");
    w.addPage(200, 100,
              "q 10 10 50 50 re W n 1 0 0 RG 2 w 10 10 m 60 60 l S Q "
              "0 0 1 rg 0 0 20 10 re 5 5 m 15 5 l 10 9 l h f* "
              "/PointText << /Vertical true >> BDC BT /F1 10 Tf 3 Tr 20 50 Td (A b) Tj ET EMC",
              {{"F1", font}});
    // The link's rectangle shows up twice below: flipped in the stroke of its border,
    // box=10,70,60,90, and unflipped in processLink, rect=10,10,60,30.
    w.addLinkAction(0, {10, 10, 60, 30}, PdfWriter::uriAction("http://a.example/"));
    MemoryPdf pdf(w.bytes());
    ASSERT_TRUE(pdf.ok());
    TraceDevice trace;
    pdf.display(&trace);
    // The library hands each link to its device before the page ends; here they come after.
    std::unique_ptr<Links> links = pdf.doc->getPage(1)->getLinks();
    for (AnnotLink *link : links->getLinks()) trace.processLink(link);

    // Boxes have their y axis pointing down on a page 100 high: the path from y 10 to 60 spans
    // 100-60=40 to 100-10=90. The even-odd fill's 9 points are 5 for the closed rectangle and 4
    // for the closed triangle. Text moves on by each glyph's advance, so the space lands at 20 +
    // 6.67 = 26.67.
    const std::vector<std::string> expected = {
        "startPage page=1 size=200x100",
        "updateAll",
        "saveState",  // around the content stream
        "saveState",
        "clip subpaths=1 points=5 box=10,40,60,90",
        "updateStrokeColor color=#ff0000",
        "updateLineWidth width=2",
        "stroke subpaths=1 points=2 box=10,40,60,90 color=#ff0000 width=2",
        "restoreState",
        "updateFillColor color=#0000ff",
        "eoFill subpaths=2 points=9 box=0,90,20,100 color=#0000ff",
        "beginMarkedContent tag=PointText properties=1",
        "beginTextObject",
        "updateRender mode=3",
        "updateFont font=F1 name=Helvetica type=Type1 wmode=0 size=10",
        "beginString bytes=(A\\x20b)",
        "drawChar code=65 u=U+0041 at=20,50 advance=6.67,0",
        "drawChar code=32 u=U+0020 at=26.67,50 advance=2.78,0",
        "drawChar code=98 u=U+0062 at=29.45,50 advance=5.56,0",
        "endString",
        "endTextObject",
        "endMarkedContent",
        "restoreState",
        "saveState",  // the link's border, drawn by the engine as the annotation's appearance
        "updateStrokeColor color=#000000",
        "updateLineWidth width=1",
        "stroke subpaths=1 points=5 box=10,70,60,90 color=#000000 width=1",
        "restoreState",
        "endPage",
        "processLink rect=10,10,60,30 action=URI",
    };
    EXPECT_EQ(trace.lines(), expected) << trace.text();
    EXPECT_EQ(trace.shownText(), U"A b");
    EXPECT_EQ(trace.calls({"startPage", "fill", "eoFill", "endPage"}),
              (std::vector<std::string>{"startPage", "eoFill", "endPage"}));
    // Index 4 is the clip line, so an entry added before it in the list shifts this one.
    EXPECT_EQ(trace.linesOf({"clip", "eoClip"}), std::vector<std::string>{expected[4]});
}

TEST(TraceDevice, ArgumentsAreFoundByKey) {
    const std::string line = "drawImage size=2x2 space=DeviceRGB inline=0";
    EXPECT_EQ(traceArgument(line, "size"), "2x2");
    EXPECT_EQ(traceArgument(line, "inline"), "0");
    // A key that is absent and the call's own name both give an empty string.
    EXPECT_EQ(traceArgument(line, "box"), "");
    EXPECT_EQ(traceArgument(line, "drawImage"), "");
}

}  // namespace
}  // namespace docmint::test
