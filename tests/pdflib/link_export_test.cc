/*
 * Checks how the link annotations of a PDF page become text records and border lines, and how such
 * records are copied into the list that crosses the library boundary. Most tests build a PDF in
 * memory, run its first page through capture() and compare the copies it returns; the last one
 * feeds hand-made records straight to copyLinkList. Poppler drives a small device through the page
 * content, after which the links are passed to that device one by one. Link records collect in the
 * device itself, while border lines land in the page object attached to its surface, so capture()
 * reads both places.
 */
#include "capture/capture_surface.h"
#include "capture/device_links.h"
#include "capture/engine_errors.h"
#include "model/page_object.h"
#include "capture/rendering_device.h"
#include "pdflib/link_export.h"
#include "tests/support/memory_pdf.h"
#include "tests/support/pdf_writer.h"

#include <gtest/gtest.h>

#include <poppler/Gfx.h>
#include <poppler/Link.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace docmint {
namespace {

using test::Box;
using test::PdfWriter;

// The record layout that crosses the library boundary on LP64.
static_assert(sizeof(::HtmLink) == 40);
// The leading :: selects the plain C record; inside docmint the unqualified HtmLink is the
// internal one. An 8-byte pointer at 24 and two 4-byte counts at 32 and 36 end at 40, the size
// asserted above, so there is no tail padding.
static_assert(offsetof(::HtmLink, reserved) == 16);
static_assert(offsetof(::HtmLink, target) == 24);
static_assert(offsetof(::HtmLink, targetLength) == 32);
static_assert(offsetof(::HtmLink, targetCapacity) == 36);
static_assert(sizeof(HtmLinkList) == 32);
static_assert(offsetof(HtmLinkList, first) == 8);
static_assert(offsetof(HtmLinkList, end) == 16);
static_assert(offsetof(HtmLinkList, storageEnd) == 24);

// Sets the page size from the page as the capture device does, and nothing else.
class PageDevice : public RenderingDevice {
public:
    // Poppler calls this while the Gfx is being constructed. Adding 0.5 before the truncating cast
    // rounds to the nearest pixel: 611.6 becomes 612.
    void startPage(int /*pageNum*/, GfxState *state, XRef * /*xref*/) override {
        bitmapWidth = static_cast<int32_t>(state->getPageWidth() + 0.5);
        bitmapHeight = static_cast<int32_t>(state->getPageHeight() + 0.5);
        startPageBase();
    }
};

// Interprets page 1 of the PDF in record mode with links routed to the device; returns the
// device's link records and the page's line items.
struct Captured {
    std::vector<HtmLink> links;
    // Copied by value, because the page object that holds the originals is released when capture()
    // returns.
    std::vector<LineItem> lines;
};

Captured capture(const PdfWriter &w) {
    installEngineErrorSink();
    test::MemoryPdf pdf(w.bytes());
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and this function
    // has to return one.
    EXPECT_TRUE(pdf.ok());
    PDFDoc &doc = *pdf.doc;
    PageDevice device;
    device.startDocument(doc.getXRef());
    ScopedPageObject page(createPageObject());
    // Attached before the Gfx exists, so that the page object is already in place when startPage
    // runs and when borders are drawn.
    device.surface().setCurrentPageObject(page.get());
    // As the library interprets a page: the content, then each link, then the page end.
    Page *first = doc.getPage(1);
    // At 72 dpi in both directions and no rotation, one PDF point is one pixel, so expected
    // coordinates can be read straight off the PDF rectangles. The four -1 values mean the whole
    // page rather than a slice.
    std::unique_ptr<Gfx> gfx(first->createGfx(&device, 72, 72, 0, true, false, -1, -1, -1, -1,
                                              false, nullptr, nullptr, doc.getXRef()));
    first->display(gfx.get());
    std::unique_ptr<Links> links = first->getLinks();
    // The Links object holds the annotations behind these pointers, so it has to outlive the loop.
    for (AnnotLink *link : links->getLinks()) device.processLink(link);
    // Destroying the Gfx is what makes Poppler call the device's endPage. It therefore comes after
    // the links and before the page object is detached.
    gfx.reset();
    device.surface().setCurrentPageObject(nullptr);
    Captured out{device.links(), {}};
    for (int32_t i = 0; i < page->itemCount; ++i) {
        if (page->items[i]->kind == ITEM_LINE) out.lines.push_back(*page->items[i]->line);
    }
    return out;
}

struct LinkCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and made of
    // letters and digits.
    const char *name;
    // The link's target entries, given the writer (for page references).
    std::string (*target)(const PdfWriter &);
    // False means that no record appears at all, which differs from a record whose text is empty.
    bool recorded;
    std::string text;
};

class LinkTargets : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkTargets, RecordAndText) {
    PdfWriter w;
    // Writer pages count from 0 and the recorded texts from 1, so dest(2) is expected as
    // "actionGoTo:3".
    for (int i = 0; i < 3; ++i) w.addPage(612, 792, "");
    w.addNamedDest("chapter", w.dest(2));
    w.addCatalogEntries("/URI << /Base (http://example.com/docs/) >>");
    w.addLink(0, Box{72, 700, 144, 720}, GetParam().target(w));
    Captured c = capture(w);
    if (!GetParam().recorded) {
        EXPECT_TRUE(c.links.empty());
        return;
    }
    ASSERT_EQ(c.links.size(), 1u);
    EXPECT_EQ(c.links[0].target, GetParam().text);
    // The user rectangle (72, 700)-(144, 720) on a page 792 high.
    EXPECT_EQ(c.links[0].xMin, 72);
    EXPECT_EQ(c.links[0].xMax, 144);
    // The y axis is flipped to run downwards: 792 - 720 = 72 is the upper edge and 792 - 700 = 92
    // the lower one.
    EXPECT_EQ(c.links[0].yMin, 72);
    EXPECT_EQ(c.links[0].yMax, 92);
    EXPECT_TRUE(c.lines.empty());  // no border array: no border
}

// A GoTo whose destination is missing or unknown still yields a record, with empty text. Named
// actions, scripts and links without an action yield none.
INSTANTIATE_TEST_SUITE_P(
    Actions, LinkTargets,
    testing::Values(
        LinkCase{"Uri",
                 [](const PdfWriter &) {
                     return "/A " + PdfWriter::uriAction("http://example.org/a?b=1");
                 },
                 true, "actionURI:http://example.org/a?b=1"},
        LinkCase{"RelativeUriJoinsBase",
                 [](const PdfWriter &) { return "/A " + PdfWriter::uriAction("page.html"); }, true,
                 "actionURI:http://example.com/docs/page.html"},
        LinkCase{"GoToExplicit", [](const PdfWriter &w) { return "/A " + w.goToAction(1); }, true,
                 "actionGoTo:2"},
        LinkCase{"DestEntry", [](const PdfWriter &w) { return "/Dest " + w.dest(2); }, true,
                 "actionGoTo:3"},
        LinkCase{"GoToNamed",
                 [](const PdfWriter &) { return "/A " + PdfWriter::namedGoToAction("chapter"); },
                 true, "actionGoTo:3"},
        LinkCase{"GoToMissingName",
                 [](const PdfWriter &) { return "/A " + PdfWriter::namedGoToAction("nowhere"); },
                 true, ""},
        LinkCase{"GoToWithoutDestination",
                 [](const PdfWriter &) { return std::string("/A << /S /GoTo >>"); }, true, ""},
        LinkCase{
            "GoToRExplicit",
            [](const PdfWriter &) { return "/A " + PdfWriter::remoteGoToAction("other.pdf", 4); },
            true, "actionGoToR:other.pdf"},
        LinkCase{"GoToRNamed",
                 [](const PdfWriter &) {
                     // With a destination given by name, the text is the bare file name without
                     // the "actionGoToR:" prefix that an explicit destination gets. Neither form
                     // carries the page or the name.
                     return std::string("/A << /S /GoToR /F (other.pdf) /D (part) >>");
                 },
                 true, "other.pdf"},
        LinkCase{"GoToRWithoutFile",
                 [](const PdfWriter &) { return std::string("/A << /S /GoToR /D [0 /Fit] >>"); },
                 true, "actionGoToR:"},
        LinkCase{"Launch",
                 [](const PdfWriter &) { return "/A " + PdfWriter::launchAction("notes.txt"); },
                 true, "actionLaunch:notes.txt"},
        LinkCase{"NamedAction",
                 [](const PdfWriter &) { return "/A " + PdfWriter::namedAction("NextPage"); },
                 false, ""},
        LinkCase{"JavaScript",
                 [](const PdfWriter &) {
                     return std::string("/A << /S /JavaScript /JS (app.alert(1)) >>");
                 },
                 false, ""},
        LinkCase{"NoAction", [](const PdfWriter &) { return std::string(); }, false, ""}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

struct BorderCase {
    const char *name;
    std::string border;  // raw entries of the annotation
    // In pixels after rounding; at 72 dpi a border width of 1.6 becomes 2.
    int32_t penWidth;    // 0: no border drawn
};

class LinkBorders : public testing::TestWithParam<BorderCase> {};

// The link must be recorded whatever becomes of its border, so the record count is checked before
// the case without lines returns.
TEST_P(LinkBorders, DrawnAsFourBlueLines) {
    PdfWriter w;
    w.addPage(612, 792, "");
    w.addLink(0, Box{72, 700, 144, 720}, "/A " + PdfWriter::uriAction("http://x"),
              GetParam().border);
    Captured c = capture(w);
    ASSERT_EQ(c.links.size(), 1u);
    if (GetParam().penWidth == 0) {
        EXPECT_TRUE(c.lines.empty());
        return;
    }
    ASSERT_EQ(c.lines.size(), 4u);
    // The first corner is repeated at the end so that line i runs from expected[i] to expected[i +
    // 1] and the fourth closes the box. The path starts at the lower left and goes right, up, left
    // and down again.
    const DmPoint expected[5] = {{72, 92}, {144, 92}, {144, 72}, {72, 72}, {72, 92}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.lines[i].x1, expected[i].x);
        EXPECT_EQ(c.lines[i].y1, expected[i].y);
        EXPECT_EQ(c.lines[i].x2, expected[i + 1].x);
        EXPECT_EQ(c.lines[i].y2, expected[i + 1].y);
        EXPECT_EQ(c.lines[i].penWidth, GetParam().penWidth);
        EXPECT_EQ(c.lines[i].color, 0x00FF0000u);
        EXPECT_EQ(c.lines[i].penStyle, 0);
    }
}

// A border is drawn only for a third array element that is a number and rounds above zero in these
// cases; a /BS width without a /Border array draws nothing.
INSTANTIATE_TEST_SUITE_P(Borders, LinkBorders,
                         testing::Values(BorderCase{"WidthTwo", "/Border [0 0 2]", 2},
                                         BorderCase{"FractionRounded", "/Border [0 0 1.6]", 2},
                                         BorderCase{"WidthZero", "/Border [0 0 0]", 0},
                                         BorderCase{"NotANumber", "/Border [0 0 /Thick]", 0},
                                         BorderCase{"TooShort", "/Border [0 0]", 0},
                                         BorderCase{"StyleOnly", "/BS << /W 3 >>", 0}),
                         [](const testing::TestParamInfo<BorderCase> &info) {
                             return std::string(info.param.name);
                         });

// The middle link has an action that is not recorded. It must leave no gap or empty entry, so the
// second URI moves up to index 1.
TEST(LinkExport, RecordsKeepAnnotationOrderAndPagesStartEmpty) {
    PdfWriter w;
    w.addPage(612, 792, "");
    w.addPage(612, 792, "");
    w.addLink(0, Box{10, 10, 20, 20}, "/A " + PdfWriter::uriAction("http://first"));
    w.addLink(0, Box{0, 0, 5, 5}, "/A " + PdfWriter::namedAction("NextPage"));
    w.addLink(0, Box{30, 30, 40, 40}, "/A " + PdfWriter::uriAction("http://second"));
    Captured c = capture(w);
    ASSERT_EQ(c.links.size(), 2u);
    EXPECT_EQ(c.links[0].target, "actionURI:http://first");
    EXPECT_EQ(c.links[1].target, "actionURI:http://second");
}

TEST(LinkExport, NamesMissingFromTheDictionaryAreFoundInALargeNameTree) {
    // The catalog's old dictionary of names lacks them all; the name tree has 3,000, written in
    // an order that is not sorted ("d0", "d1", "d10", ... as numbers). Names that sort before,
    // between and after its entries find nothing.
    PdfWriter w;
    for (int i = 0; i < 3; ++i) w.addPage(612, 792, "");
    w.addLegacyNamedDest("unused", w.dest(0));
    // Name number i points at page i % 3, recorded one higher: d2999 gives 2999 % 3 = 2, hence
    // "actionGoTo:3", and d1500 gives 0, hence "actionGoTo:1".
    for (int i = 0; i < 3000; ++i) w.addNamedDest("d" + std::to_string(i), w.dest(i % 3));
    // Compared as strings, "a" sorts before all the tree's entries and "zz" after them, while
    // "d3000" falls between "d300" and "d301" and "d15000" between "d1500" and "d1501". The name
    // "unused" exists only in the old dictionary and must still resolve.
    const std::vector<std::pair<std::string, std::string>> cases = {{"d0", "actionGoTo:1"},
                                                                    {"d1", "actionGoTo:2"},
                                                                    {"d10", "actionGoTo:2"},
                                                                    {"d2999", "actionGoTo:3"},
                                                                    {"d1500", "actionGoTo:1"},
                                                                    {"d3000", ""},
                                                                    {"a", ""},
                                                                    {"d15000", ""},
                                                                    {"zz", ""},
                                                                    {"unused", "actionGoTo:1"}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const double x = 10.0 + 20.0 * static_cast<double>(i);
        w.addLink(0, Box{x, 10, x + 10, 20}, "/A " + PdfWriter::namedGoToAction(cases[i].first));
    }
    Captured c = capture(w);
    // Names that are not found keep their record with empty text, so the count matches and index i
    // pairs link and case below.
    ASSERT_EQ(c.links.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(c.links[i].target, cases[i].second) << cases[i].first;
}

TEST(LinkExport, ListCopiesRecordsAndTexts) {
    // The numbers are in the order xMin, xMax, yMin, yMax, not as two corner points.
    std::vector<HtmLink> links = {{1, 2, 3, 4, "actionGoTo:7"}, {5, 6, 7, 8, ""}};
    HtmLinkList *list = copyLinkList(links);
    ASSERT_NE(list, nullptr);
    // As in a vector, end points one past the last record, and storageEnd may lie beyond it.
    ASSERT_EQ(list->end - list->first, 2);
    EXPECT_GE(list->storageEnd, list->end);
    const ::HtmLink &a = list->first[0];
    EXPECT_EQ(a.xMin, 1);
    EXPECT_EQ(a.xMax, 2);
    EXPECT_EQ(a.yMin, 3);
    EXPECT_EQ(a.yMax, 4);
    EXPECT_STREQ(a.target, "actionGoTo:7");
    EXPECT_EQ(a.targetLength, 12u);
    // The length of 12 leaves out the terminating null character; the capacity has to include it,
    // hence at least 13.
    EXPECT_GE(a.targetCapacity, 13u);
    const ::HtmLink &b = list->first[1];
    // Readers of the list have to expect a null pointer here, not a pointer to "".
    EXPECT_EQ(b.target, nullptr);  // an empty text
    EXPECT_EQ(b.targetLength, 0u);
    links.clear();  // the list is independent of the records it was made from
    EXPECT_STREQ(a.target, "actionGoTo:7");
    // The references a and b point into the list, so they must not be used after this call.
    PDF_DestroyHtmLink(list);

    // No records still give a list object, which has to be destroyed like a filled one; only its
    // pointers are null.
    HtmLinkList *empty = copyLinkList({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->first, nullptr);
    EXPECT_EQ(empty->end, nullptr);
    PDF_DestroyHtmLink(empty);
    PDF_DestroyHtmLink(nullptr);
}

}  // namespace
}  // namespace docmint
