#include "model/page_object.h"
#include "docmint/pdflib.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace docmint {
namespace {

using test::readFile;
using test::TempDir;

const std::string kHeader =
    "<?xml version=\"1.0\" standalone=\"no\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20000303 Stylable//EN\"\n"
    "\t\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n"
    "<svg>\n";
const std::string kTrailer = "\n</svg>";

// A page object built item by item, released with the exported destroy function.
class Page {
public:
    Page() : page_(createPageObject()) {}
    ~Page() { PDF_DestroyPageObject(page_); }
    const PageObject *get() const { return page_; }

    void text(int32_t x, int32_t y, int32_t height, DmColor color, std::u16string units) {
        PageItem *item = newPageItem(ITEM_TEXT);
        item->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
        item->text->x = x;
        item->text->y = y;
        item->text->fontHeight = height;
        item->text->color = color;
        item->text->charCount = static_cast<int32_t>(units.size());
        item->text->chars = static_cast<uint8_t *>(std::calloc(units.size() * 2 + 1, 1));
        for (size_t i = 0; i < units.size(); ++i) {
            item->text->chars[2 * i] = static_cast<uint8_t>(units[i]);
            item->text->chars[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
        }
        append(item);
    }
    void line(LineItem line) {
        PageItem *item = newPageItem(ITEM_LINE);
        item->line = static_cast<LineItem *>(std::malloc(sizeof(LineItem)));
        *item->line = line;
        append(item);
    }
    void polygon(DmColor color, std::vector<DmPoint> points) {
        PageItem *item = newPageItem(ITEM_POLYGON);
        item->polygon = static_cast<PolygonItem *>(std::calloc(1, sizeof(PolygonItem)));
        item->polygon->color = color;
        item->polygon->fillMode = 2;
        item->polygon->pointCount = static_cast<int32_t>(points.size());
        item->polygon->points =
            static_cast<DmPoint *>(std::malloc(points.size() * sizeof(DmPoint)));
        std::memcpy(item->polygon->points, points.data(), points.size() * sizeof(DmPoint));
        append(item);
    }
    void picture() {
        PageItem *item = newPageItem(ITEM_PICTURE);
        item->picture = static_cast<PictureItem *>(std::calloc(1, sizeof(PictureItem)));
        append(item);
    }
    void clip() { append(newPageItem(ITEM_CLIP)); }

private:
    void append(PageItem *item) { ASSERT_TRUE(appendPageItem(page_, item)); }
    PageObject *page_;
};

std::string writeSvg(const Page &page) {
    TempDir dir;
    std::string path = (dir / "page.svg").string();
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), path.c_str()), 1);
    return readFile(path);
}

const std::string kFamily = "font-family=\"\xCB\xCE\xCC\xE5\"";

struct ElementCase {
    const char *name;
    void (*build)(Page &);
    std::string elements;
};

class SvgElements : public testing::TestWithParam<ElementCase> {
    test::IsolatedSettings settings_;  // default code page, whatever config.ini says
};

TEST_P(SvgElements, WritesHeaderElementsAndTrailer) {
    Page page;
    GetParam().build(page);
    EXPECT_EQ(writeSvg(page), kHeader + GetParam().elements + kTrailer);
}

INSTANTIATE_TEST_SUITE_P(
    Items, SvgElements,
    testing::Values(ElementCase{"Empty", [](Page &) {}, ""},
                    ElementCase{"BlackText", [](Page &p) { p.text(100, 200, 12, 0, u"Hi"); },
                                "<text x=\"100\" y=\"200\" " + kFamily +
                                    " font-size=\"12\" fill=\"#000000\" >Hi</text>\n"},
                    ElementCase{"EscapedTextAndColour",
                                [](Page &p) { p.text(-3, 7, 9, 0x00336699, u"A&B<C>\"D"); },
                                "<text x=\"-3\" y=\"7\" " + kFamily +
                                    " font-size=\"9\" fill=\"#996633\" >A&amp;B&lt;C>\"D</text>\n"},
                    ElementCase{"RedLine",
                                [](Page &p) {
                                    p.line({0, 0, 10, 0, 1, 0x000000FF, 1});
                                },
                                "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" stroke-width=\"1\" "
                                "stroke=\"#ff0000\"/>\n"},
                    ElementCase{"Polygon",
                                [](Page &p) {
                                    p.polygon(0x00FF0000, {{1, 2}, {3, 4}, {5, 6}});
                                },
                                "<polygon fill=\"#0000ff\" points=\"1,2 3,4 5,6\" />\n"},
                    ElementCase{"PicturesAndClipsLeftOut",
                                [](Page &p) {
                                    p.picture();
                                    p.clip();
                                },
                                ""},
                    ElementCase{"DrawingOrderKept",
                                [](Page &p) {
                                    p.line({1, 2, 3, 4, 5, 0, 0});
                                    p.clip();
                                    p.text(1, 1, 1, 0, u"x");
                                    p.polygon(0, {{0, 0}});
                                },
                                "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke-width=\"5\" "
                                "stroke=\"#000000\"/>\n"
                                "<text x=\"1\" y=\"1\" " +
                                    kFamily +
                                    " font-size=\"1\" fill=\"#000000\" >x</text>\n"
                                    "<polygon fill=\"#000000\" points=\"0,0\" />\n"}),
    [](const testing::TestParamInfo<ElementCase> &info) { return std::string(info.param.name); });

TEST(SvgExport, TextLongerThanItsBufferIsLeftOut) {
    test::IsolatedSettings settings;
    Page page;
    page.text(0, 0, 10, 0, std::u16string(1023, u'a'));      // fits with its terminating zero
    page.text(0, 0, 10, 0, std::u16string(1024, u'b'));      // does not
    page.text(0, 0, 10, 0, std::u16string(400, u'\u00e9'));  // 800 bytes in UTF-8: fits
    page.text(0, 0, 10, 0, std::u16string(600, u'\u00e9'));  // 1200 bytes: left out
    std::string svg = writeSvg(page);
    EXPECT_NE(svg.find(std::string(1023, 'a')), std::string::npos);
    EXPECT_EQ(svg.find("bbbb"), std::string::npos);
    size_t texts = 0;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1))
        ++texts;
    EXPECT_EQ(texts, 2u);
}

TEST(SvgExport, BadArgumentsAndUnwritablePathGiveZero) {
    Page page;
    TempDir dir;
    std::string missing = (dir / "no-such-dir" / "page.svg").string();
    EXPECT_EQ(PDF_WriteToSVGFile(nullptr, (dir / "a.svg").c_str()), 0);
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), nullptr), 0);
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), ""), 0);
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), missing.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.svg"));
}

}  // namespace
}  // namespace docmint
