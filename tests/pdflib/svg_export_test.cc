/*
 * Builds page objects item by item, exports them with PDF_WriteToSVGFile and compares the
 * resulting file with the expected SVG. The Page class fills in the C structures, and writeSvg
 * exports a page to a temporary folder and hands back the file's bytes. Most checks compare the
 * whole file, so a change of one space or newline in the exporter shows up here. The code page
 * affects header, font family and text alike, so tests that depend on it create isolated settings,
 * and write config.ini where needed, before exporting. One test also passes the export to
 * rsvg-convert.
 */
#include "model/page_object.h"
#include "docmint/pdflib.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace docmint {
namespace {

using test::readFile;
using test::TempDir;

// The header in a given encoding.
std::string header(const std::string &encoding) {
    // Only the encoding name varies; the rest is compared byte for byte, including the tab before
    // the DTD address and the final newline.
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\" standalone=\"no\"?>\n"
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20000303 Stylable//EN\"\n"
           "\t\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
}
const std::string kHeader = header("UTF-8");
// The leading newline comes on top of the one that ends the header or the last element, so a blank
// line precedes the closing tag even on an empty page.
const std::string kTrailer = "\n</svg>";

// A page object built item by item, released with the exported destroy function.
class Page {
public:
    Page() : page_(createPageObject()) {}
    ~Page() { PDF_DestroyPageObject(page_); }
    const PageObject *get() const { return page_; }

    // charCount counts UTF-16 units, not characters: U+1F600 arrives as a surrogate pair and
    // counts as two.
    void text(int32_t x, int32_t y, int32_t height, DmColor color, std::u16string units) {
        PageItem *item = newPageItem(ITEM_TEXT);
        item->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
        item->text->x = x;
        item->text->y = y;
        item->text->fontHeight = height;
        item->text->color = color;
        item->text->charCount = static_cast<int32_t>(units.size());
        // The extra byte keeps the size above zero for an empty string. It is not a terminating
        // unit, which would take two bytes.
        item->text->chars = static_cast<uint8_t *>(std::calloc(units.size() * 2 + 1, 1));
        for (size_t i = 0; i < units.size(); ++i) {
            // Units are stored low byte first whatever the host's byte order: U+4E2D becomes 2D
            // 4E.
            item->text->chars[2 * i] = static_cast<uint8_t>(units[i]);
            item->text->chars[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
        }
        append(item);
    }
    void line(LineItem line) {
        PageItem *item = newPageItem(ITEM_LINE);
        // Plain malloc is enough here because the next statement assigns the whole structure; the
        // other payloads are zeroed since only some of their fields are set.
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
    // The payload stays all zero: the cases using it only need the item to be present, as pictures
    // produce no output.
    void picture() {
        PageItem *item = newPageItem(ITEM_PICTURE);
        item->picture = static_cast<PictureItem *>(std::calloc(1, sizeof(PictureItem)));
        append(item);
    }
    void clip() { append(newPageItem(ITEM_CLIP)); }

private:
    // ASSERT_TRUE needs a function that returns void. On failure it leaves only this function, so
    // the builder that called it carries on with the test marked as failed.
    void append(PageItem *item) { ASSERT_TRUE(appendPageItem(page_, item)); }
    // Owned here and destroyed once by the destructor, so a Page is passed by reference and never
    // copied.
    PageObject *page_;
};

// The content is read into the returned string before `dir` goes out of scope, so callers need not
// keep the folder. A failed export is recorded with EXPECT_EQ, because ASSERT_EQ cannot be used in
// a function that returns a value.
std::string writeSvg(const Page &page) {
    TempDir dir;
    std::string path = (dir / "page.svg").string();
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), path.c_str()), 1);
    return readFile(path);
}

// The family's Chinese name in UTF-8, the default code page.
const std::string kFamily = "font-family=\"\xE5\xAE\x8B\xE4\xBD\x93\"";

struct ElementCase {
    const char *name;
    // A plain function pointer, so the lambdas given here cannot capture anything; each puts its
    // items on the page it receives.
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

// Colours hold red in the low byte and blue in the third, while SVG writes red first: 0x00336699
// comes out as #996633. Of the control characters, the tab survives, while U+0001, U+001F and the
// noncharacters U+FFFE and U+FFFF vanish. A text left with nothing produces no element at all.
INSTANTIATE_TEST_SUITE_P(
    Items, SvgElements,
    testing::Values(
        ElementCase{"Empty", [](Page &) {}, ""},
        ElementCase{"BlackText", [](Page &p) { p.text(100, 200, 12, 0, u"Hi"); },
                    "<text x=\"100\" y=\"200\" " + kFamily +
                        " font-size=\"12\" fill=\"#000000\" >Hi</text>\n"},
        ElementCase{"EscapedTextAndColour",
                    [](Page &p) { p.text(-3, 7, 9, 0x00336699, u"A&B<C>\"D"); },
                    "<text x=\"-3\" y=\"7\" " + kFamily +
                        " font-size=\"9\" fill=\"#996633\" >A&amp;B&lt;C&gt;\"D</text>\n"},
        ElementCase{"CharactersXmlForbidsAreLeftOut",
                    [](Page &p) { p.text(0, 0, 9, 0, u"a\u0001b\u001Fc\td\uFFFFe\uFFFE"); },
                    "<text x=\"0\" y=\"0\" " + kFamily +
                        " font-size=\"9\" fill=\"#000000\" >abc\td" + "e</text>\n"},
        ElementCase{"NothingLeftAfterForbiddenCharacters",
                    [](Page &p) { p.text(0, 0, 9, 0, u"\u0002\u0003"); }, ""},
        ElementCase{
            "TextEndsAtItsFirstZero",
            [](Page &p) { p.text(0, 0, 9, 0, std::u16string(u"ab\0cd", 5)); },
            "<text x=\"0\" y=\"0\" " + kFamily + " font-size=\"9\" fill=\"#000000\" >ab</text>\n"},
        ElementCase{"CharactersBeyondTheBasicPlane",
                    [](Page &p) { p.text(0, 0, 9, 0, u"\U0001F600\U0002000B"); },
                    "<text x=\"0\" y=\"0\" " + kFamily +
                        " font-size=\"9\" fill=\"#000000\" "
                        ">\xF0\x9F\x98\x80\xF0\xA0\x80\x8B</text>\n"},
        ElementCase{"RedLine",
                    [](Page &p) {
                        // The values are the two end points, the width, the colour and a last one
                        // that leaves no trace in the expected element.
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
                        // A skipped item in the middle shows that the export goes on with the
                        // items after it.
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

// The limit counts converted bytes, not characters: 1023 bytes plus the terminating zero make
// 1024. A text over the limit is dropped whole rather than cut short.
TEST(SvgExport, TextLongerThanItsBufferIsLeftOut) {
    test::IsolatedSettings settings;
    Page page;
    page.text(0, 0, 10, 0, std::u16string(1023, u'a'));      // fits with its terminating zero
    page.text(0, 0, 10, 0, std::u16string(1024, u'b'));      // does not
    page.text(0, 0, 10, 0, std::u16string(400, u'\u00e9'));  // 800 bytes in UTF-8: fits
    page.text(0, 0, 10, 0, std::u16string(600, u'\u00e9'));  // 1200 bytes: left out
    std::string svg = writeSvg(page);
    EXPECT_NE(svg.find(std::string(1023, 'a')), std::string::npos);
    // A short stretch is searched for, so a truncated copy of the long text would be caught too.
    EXPECT_EQ(svg.find("bbbb"), std::string::npos);
    size_t texts = 0;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1))
        ++texts;
    // The 1023 letters and the 400 accented ones remain. A shortened version of either long text
    // would raise the count.
    EXPECT_EQ(texts, 2u);
}

// The configured code page decides the text's bytes, the family's bytes and the declared
// encoding.
TEST(SvgExport, CodePagesAreDeclared) {
    // Where the code page cannot express the Chinese family name, the Latin name SimSun is
    // expected. CP936 is declared as GBK, and both an unknown name and UTF-16LE fall back to
    // UTF-8.
    const struct {
        const char *codePage;
        std::string encoding;
        std::string family;
        std::string text;  // "\u00e9\u4e2d" in the code page ("?" where it has none)
    } cases[] = {
        {"CP1252", "windows-1252", "SimSun", "\xE9?"},
        {"GBK", "GBK", "\xCB\xCE\xCC\xE5", "\xA8\xA6\xD6\xD0"},
        {"CP936", "GBK", "\xCB\xCE\xCC\xE5", "\xA8\xA6\xD6\xD0"},
        {"ISO-8859-1", "ISO-8859-1", "SimSun", "\xE9?"},
        {"UTF-8", "UTF-8", "\xE5\xAE\x8B\xE4\xBD\x93", "\xC3\xA9\xE4\xB8\xAD"},
        {"no-such-code-page", "UTF-8", "\xE5\xAE\x8B\xE4\xBD\x93", "\xC3\xA9\xE4\xB8\xAD"},
        {"UTF-16LE", "UTF-8", "\xE5\xAE\x8B\xE4\xBD\x93", "\xC3\xA9\xE4\xB8\xAD"},
    };
    for (const auto &c : cases) {
        // Fresh settings for each case keep one configuration from reaching the next; config.ini
        // has to be in place before writeSvg runs.
        test::IsolatedSettings settings;
        test::writeFile(settings.dir() / "program" / "config.ini",
                        std::string("[Docmint]\nCodePage=") + c.codePage + "\n");
        Page page;
        page.text(1, 2, 3, 0, u"\u00e9\u4e2d");
        EXPECT_EQ(writeSvg(page), header(c.encoding) + "<text x=\"1\" y=\"2\" font-family=\"" +
                                      c.family + "\" font-size=\"3\" fill=\"#000000\" >" + c.text +
                                      "</text>\n" + kTrailer)
            << c.codePage;
    }
}

// What readers make of the export: rsvg-convert renders it as it is written, in UTF-8 and in a
// code page of two bytes a character.
TEST(SvgExport, RsvgRendersTheExport) {
    for (const char *codePage : {"UTF-8", "GBK", "CP1252"}) {
        test::IsolatedSettings settings;
        test::writeFile(settings.dir() / "program" / "config.ini",
                        std::string("[Docmint]\nCodePage=") + codePage + "\n");
        Page page;
        // Mixes markup characters, two-byte and three-byte UTF-8, a character beyond U+FFFF and a
        // control character. A bare ampersand or U+0001 in the output would make the XML
        // ill-formed and the renderer would reject it.
        page.text(10, 20, 12, 0x000000FF, u"A&B <tag> \"quoted\" \u00e9\u4e2d \U0001F600\u0001");
        page.line({0, 0, 50, 50, 2, 0x00FF0000, 0});
        page.polygon(0x0000FF00, {{5, 5}, {40, 5}, {40, 30}});
        // XML forbids this sequence in character data unless its > is escaped.
        page.text(10, 40, 12, 0, u"]]>");
        const std::filesystem::path svg = settings.dir() / "page.svg";
        const std::filesystem::path png = settings.dir() / "page.png";
        ASSERT_EQ(PDF_WriteToSVGFile(page.get(), svg.c_str()), 1);
        // Standard error joins the pipe, so the renderer's complaints end up in the failure
        // message below.
        const std::string command =
            "rsvg-convert " + svg.string() + " -o " + png.string() + " 2>&1";
        std::FILE *run = ::popen(command.c_str(), "r");
        ASSERT_NE(run, nullptr);
        std::string said;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, run) != nullptr) said += buffer;
        // The output is read to its end before closing, so the renderer cannot block on a full
        // pipe. Zero means it exited normally with code 0; if rsvg-convert is not installed, the
        // shell's own error code fails the test.
        EXPECT_EQ(::pclose(run), 0) << codePage << ": " << said;
        EXPECT_GT(std::filesystem::file_size(png), 0u) << codePage;
    }
}

TEST(SvgExport, BadArgumentsAndUnwritablePathGiveZero) {
    Page page;
    TempDir dir;
    std::string missing = (dir / "no-such-dir" / "page.svg").string();
    // The path is usable here, so only the null page can cause the failure; the last check makes
    // sure no file was created for it.
    EXPECT_EQ(PDF_WriteToSVGFile(nullptr, (dir / "a.svg").c_str()), 0);
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), nullptr), 0);
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), ""), 0);
    // The parent folder does not exist, and the export is expected to fail rather than create it.
    EXPECT_EQ(PDF_WriteToSVGFile(page.get(), missing.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.svg"));
}

}  // namespace
}  // namespace docmint
