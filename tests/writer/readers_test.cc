// The documents scrivex writes, in each format, read back by the readers people open them with:
// LibreOffice and AbiWord show every page of the PDF as a page of its own, with its first and last
// line and its pictures on it, and read the runs' styles, the links, the heading and the page's
// bookmark; pandoc reads the flowing text in order and the styles as Markdown; python-docx finds
// the sections with their paper, the text boxes as frames at their place and the pictures anchored
// against the page. One document of three pages carries every check.
#include "interchange/interchange_file.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;

// Page 1 flows its text beside a picture and a line, down to a last line in its lower third; page 2
// sets it in a text box over a picture; page 3 is landscape, with a picture of its own. AbiWord
// gives every page the last section's paper, so page 1's last line stays within the landscape
// page's height. Page 2 has three text boxes: AbiWord's reader of RTF once lost everything after
// a page's second.
std::vector<PageLayout> threePages() {
    std::vector<PageLayout> chain;
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(1200, 150, 450, 300, 30, 20, 32, 0x000000FF));
        e.push_back(test::sampleLine(150, 600, 1500, 0, 8, 0x00FF0000));
        e.push_back(test::sampleText(150, 100, 50, "Alpha opens the page", kFlagBold));
        e.push_back(test::sampleText(150, 700, 50, "Bravo follows it"));
        e.push_back(test::sampleText(150, 1650, 50, "Charlie closes page one"));
        e.push_back(test::sampleText(150, 1100, 50, "Echo H2O x2 under struck"));
        // The first line's words in their own styles, one a link; the second line a heading.
        e.push_back(test::sampleRuns(
            0, {{0, 0, kRunBold, 5000, "Liberation Serif", 0, ""},
                {5, 0, 0, 5000, "Liberation Serif", 0, ""},
                {6, 0, kRunItalic, 5000, "Liberation Serif", 0, ""},
                {11, 0, 0, 5000, "Liberation Serif", 0, ""},
                {12, 0x0000C0, 0, 5000, "Liberation Serif", 0, "https://example.org/the"},
                {15, 0, 0, 5000, "Liberation Serif", 0, ""}}));
        e.push_back(test::sampleRuns(1, {{0, 0, kRunBold, 5000, "Liberation Sans", 0, ""}}, 1));
        // A subscript, a superscript, an underlined and a struck-through word.
        e.push_back(test::sampleRuns(3, {{0, 0, 0, 5000, "Liberation Serif", 0, ""},
                                         {6, 0, kRunSubscript, 2900, "Liberation Serif", 0, ""},
                                         {7, 0, 0, 5000, "Liberation Serif", 0, ""},
                                         {10, 0, kRunSuperscript, 2900, "Liberation Serif", 0, ""},
                                         {11, 0, 0, 5000, "Liberation Serif", 0, ""},
                                         {12, 0, kRunUnderline, 5000, "Liberation Serif", 0, ""},
                                         {17, 0, 0, 5000, "Liberation Serif", 0, ""},
                                         {18, 0, kRunStrike, 5000, "Liberation Serif", 0, ""}}));
        chain.push_back(test::samplePage(std::move(e)));
    }
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(150, 1800, 600, 400, 16, 8, 24, 0x0000FF00));
        e.push_back(test::sampleText(600, 900, 50, "Deltabox", kFlagTextBox));
        e.push_back(test::sampleText(600, 1100, 50, "Echo boxed", kFlagTextBox));
        e.push_back(test::sampleText(900, 1300, 50, "Golf boxed last", kFlagTextBox));
        chain.push_back(test::samplePage(std::move(e)));
    }
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(1500, 900, 400, 300, 12, 9, 24, 0x00FF00FF));
        e.push_back(test::sampleText(200, 300, 50, "Foxtrot ends it"));
        chain.push_back(test::samplePage(std::move(e), 2730, 2110 * 6 / 5));
    }
    return chain;
}

// What each page of the document shows: its first and last line, and its pictures.
struct PageCase {
    const char *first;
    const char *last;
    int pictures;
};
const PageCase kPages[] = {{"Alpha opens the page", "Charlie closes page one", 1},
                           {"Deltabox", "Golf boxed last", 1},
                           {"Foxtrot ends it", "Foxtrot ends it", 1}};

struct Format {
    const char *name;
    const char *extension;
    std::vector<std::string> options;  // of scrivex
    const char *pandocFormat;
};
const Format kFormats[] = {{"Rtf", ".doc", {}, "rtf"}, {"Docx", ".docx", {"--docx"}, "docx"}};

class Readers : public testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        doc_ = dir_ / (std::string("three") + GetParam().extension);
        std::optional<fs::path> interchange = writeInterchangeFile(threePages(), doc_);
        ASSERT_TRUE(interchange);
        std::vector<std::string> command = {(test::binaryDir() / "writer" / "scrivex").string(),
                                            interchange->string(), doc_.string(), "0"};
        command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
        test::ProcessResult writer = test::runProcess(command);
        ASSERT_TRUE(writer.ok()) << writer.err;
        fs::remove(*interchange);
    }

    test::TempDir dir_;
    fs::path doc_;
};

TEST_P(Readers, PandocReadsTheFlowingTextInOrder) {
    if (!test::haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed";
    test::ProcessResult run =
        test::runProcess({"pandoc", "-f", GetParam().pandocFormat, "-t", "plain", doc_.string()});
    ASSERT_TRUE(run.ok()) << run.err;
    size_t at = 0;
    for (const char *words : {"Alpha opens the page", "Bravo follows it", "Charlie closes page one",
                              "Foxtrot ends it"}) {
        const size_t found = run.out.find(words, at);
        ASSERT_NE(found, std::string::npos) << words << " in\n" << run.out;
        at = found;
    }
}

// Checks a reader's rendering of the document page by page: as many pages as the PDF, each with
// its first and last line and its pictures (pdfimages lists each image with its page).
void expectEveryPageOnItsOwn(const fs::path &pdf) {
    test::ProcessResult info = test::runProcess({"pdfinfo", pdf.string()});
    EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
    std::vector<int> pictures(std::size(kPages), 0);
    test::ProcessResult images = test::runProcess({"pdfimages", "-list", pdf.string()});
    ASSERT_TRUE(images.ok()) << images.err;
    std::istringstream rows(images.out);
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        int page = 0;
        std::string number, type;
        // "page num type ...": the image masks that a reader may add count with their image.
        if (!(fields >> page >> number >> type) || type != "image") continue;
        if (page >= 1 && page <= static_cast<int>(pictures.size())) ++pictures[page - 1];
    }
    for (size_t k = 0; k < std::size(kPages); ++k) {
        const std::string page = std::to_string(k + 1);
        // In the order of the page's contents: the readers place a line's words one by one, and
        // a line of super- and subscripts between others makes pdftotext's own order read them
        // as columns.
        std::optional<std::string> text = test::pdfToText(pdf, {"-raw", "-f", page, "-l", page});
        ASSERT_TRUE(text) << "page " << page;
        // Words of one line may come one to a line, as LibreOffice places them one by one.
        *text = std::regex_replace(*text, std::regex("\\s+"), " ");
        EXPECT_NE(text->find(kPages[k].first), std::string::npos)
            << "page " << page << ": " << *text;
        EXPECT_NE(text->find(kPages[k].last), std::string::npos)
            << "page " << page << ": " << *text;
        EXPECT_EQ(pictures[k], kPages[k].pictures) << "page " << page << "\n" << images.out;
    }
}

// pandoc's Markdown of the document: the runs' emphasis, the link and the heading.
TEST_P(Readers, PandocReadsStylesLinksAndHeadings) {
    if (!test::haveProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed";
    test::ProcessResult run = test::runProcess(
        {"pandoc", "-f", GetParam().pandocFormat, "-t", "markdown", "--wrap=none", doc_.string()});
    ASSERT_TRUE(run.ok()) << run.err;
    struct Case {
        const char *part;
        bool rtf;  // pandoc's reader of RTF takes neither fields nor outline levels
    };
    for (const Case c :
         {Case{"**Alpha**", true}, Case{"*opens*", true},
          Case{"[the](https://example.org/the)", false}, Case{"# **Bravo follows it**", false},
          Case{"H~2~O", true}, Case{"x^2^", true}, Case{"[under]{.underline}", true},
          Case{"~~struck~~", true}}) {
        if (!c.rtf && std::string(GetParam().name) == "Rtf") continue;
        EXPECT_NE(run.out.find(c.part), std::string::npos) << c.part << " in\n" << run.out;
    }
}

TEST_P(Readers, AbiWordShowsEveryPageWithItsTextAndPictures) {
    if (!test::haveProgram("abiword")) GTEST_SKIP() << "AbiWord is not installed";
    const fs::path pdf = dir_ / "abiword.pdf";
    test::ProcessResult run =
        test::runProcess({"abiword", "--to=pdf", "-o", pdf.string(), doc_.string()},
                         {{}, {"HOME=" + dir_.path().string()}});
    ASSERT_TRUE(run.ok()) << run.err;
    expectEveryPageOnItsOwn(pdf);
}

TEST_P(Readers, LibreOfficeShowsEveryPageWithItsTextAndPictures) {
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path profile = dir_ / "profile";
    test::ProcessResult run = test::runProcess(
        {"soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile.string(),
         "--convert-to", "pdf", "--outdir", dir_.path().string(), doc_.string()},
        {{}, {"HOME=" + profile.string()}});
    const fs::path pdf = dir_ / (doc_.stem().string() + ".pdf");
    ASSERT_TRUE(run.ok() && fs::exists(pdf)) << run.err;
    expectEveryPageOnItsOwn(pdf);
}

// The text of a LibreOffice flat document (.fodt) or an AbiWord document (.abw), one piece of text
// to a line behind the styles it shows: bold, italic, underline, strike, super, sub, color=#rrggbb,
// size=POINTSpt, link=TARGET, heading=LEVEL; and a line "bookmark<TAB>NAME" for each bookmark.
constexpr const char *kStyledTextDump = R"(
import sys, xml.etree.ElementTree as ET
def local(tag): return tag.rsplit('}', 1)[-1]
def attr(e, name):
    return next((v for k, v in e.attrib.items() if local(k) == name), None)
def size(points): return 'size=%gpt' % float(points[:-2])
root = ET.parse(sys.argv[1]).getroot()
odf = {}
for st in root.iter():
    if local(st.tag) != 'style' or attr(st, 'name') is None: continue
    tp = next((c for c in st if local(c.tag) == 'text-properties'), None)
    if tp is None: continue
    p = set()
    if attr(tp, 'font-weight') == 'bold': p.add('bold')
    if attr(tp, 'font-style') == 'italic': p.add('italic')
    if attr(tp, 'text-underline-style') not in (None, 'none'): p.add('underline')
    if attr(tp, 'text-line-through-style') not in (None, 'none'): p.add('strike')
    pos = (attr(tp, 'text-position') or '0').split()[0]
    if pos == 'super' or (pos[0].isdigit() and pos.strip('0%')): p.add('super')
    if pos == 'sub' or pos.startswith('-'): p.add('sub')
    if attr(tp, 'color'): p.add('color=' + attr(tp, 'color').lower())
    if (attr(tp, 'font-size') or '').endswith('pt'): p.add(size(attr(tp, 'font-size')))
    odf[attr(st, 'name')] = p
def abw(props):
    d = dict(x.split(':', 1) for x in props.replace(' ', '').split(';') if ':' in x)
    p = set()
    if d.get('font-weight') == 'bold': p.add('bold')
    if d.get('font-style') == 'italic': p.add('italic')
    if 'underline' in d.get('text-decoration', ''): p.add('underline')
    if 'line-through' in d.get('text-decoration', ''): p.add('strike')
    if d.get('text-position') == 'superscript': p.add('super')
    if d.get('text-position') == 'subscript': p.add('sub')
    if d.get('color'): p.add('color=#' + d['color'].lower().lstrip('#'))
    if d.get('font-size', '').endswith('pt'): p.add(size(d['font-size']))
    return p
def walk(e, inherited):
    p = set(inherited)
    tag = local(e.tag)
    p |= odf.get(attr(e, 'style-name'), set())
    if attr(e, 'props'): p |= abw(attr(e, 'props'))
    if tag == 'a': p.add('link=' + (attr(e, 'href') or ''))
    if tag == 'h': p.add('heading=' + (attr(e, 'outline-level') or '1'))
    if tag == 'p' and (attr(e, 'style') or '').startswith('Heading '):
        p.add('heading=' + attr(e, 'style').split()[1])
    if tag in ('bookmark', 'bookmark-start') and attr(e, 'type') != 'end':
        print('bookmark\t' + attr(e, 'name'))
    if e.text and e.text.strip(): print(e.text.strip() + '\t' + ' '.join(sorted(p)))
    for c in e:
        walk(c, p)
        if c.tail and c.tail.strip(): print(c.tail.strip() + '\t' + ' '.join(sorted(p)))
walk(root, set())
)";

// A piece of text a reader shows in a style: the first piece that holds `text` has `style`
// among its styles.
struct StyledCase {
    const char *text;
    const char *style;
    bool abiword;  // AbiWord reads it (its readers take no outline level, and no links from RTF)
};
const StyledCase kStyledCases[] = {
    {"Alpha", "bold", true},
    {"opens", "italic", true},
    {"the", "color=#c00000", true},
    {"the", "link=https://example.org/the", false},
    {"Bravo", "heading=1", false},
    {"under", "underline", true},
    {"struck", "strike", true},
    {"2", "sub", true},
    {"2", "super", true},
    {"bookmark", "_Page1", true},
    // The scripts at the size their runs give (2900 of 5000 of the line's 14.5 pt), not shrunk
    // by the reader's own rule for super- and subscripts.
    {"2", "size=8.5pt", true},
};

// Checks the styled text that kStyledTextDump prints for `document` against kStyledCases.
void expectStyledText(const fs::path &document, bool abiword) {
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    test::ProcessResult dump = test::runProcess({python, "-c", kStyledTextDump, document.string()});
    ASSERT_TRUE(dump.ok()) << dump.err;
    for (const StyledCase &c : kStyledCases) {
        if (abiword && !c.abiword) continue;
        bool found = false;
        std::istringstream lines(dump.out);
        std::string line;
        while (!found && std::getline(lines, line)) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const std::string text = line.substr(0, tab), styles = " " + line.substr(tab + 1) + " ";
            found = text.find(c.text) != std::string::npos &&
                    styles.find(std::string(" ") + c.style + " ") != std::string::npos;
        }
        EXPECT_TRUE(found) << c.text << " in " << c.style << ":\n" << dump.out;
    }
}

TEST_P(Readers, LibreOfficeReadsStylesLinksHeadingsAndBookmarks) {
    if (!test::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path profile = dir_ / "profile";
    test::ProcessResult run = test::runProcess(
        {"soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile.string(),
         "--convert-to", "fodt", "--outdir", dir_.path().string(), doc_.string()},
        {{}, {"HOME=" + profile.string()}});
    const fs::path flat = dir_ / (doc_.stem().string() + ".fodt");
    ASSERT_TRUE(run.ok() && fs::exists(flat)) << run.err;
    expectStyledText(flat, false);
}

TEST_P(Readers, AbiWordReadsTheRunsStyles) {
    if (!test::haveProgram("abiword")) GTEST_SKIP() << "AbiWord is not installed";
    const fs::path abw = dir_ / "abiword.abw";
    test::ProcessResult run =
        test::runProcess({"abiword", "--to=abw", "-o", abw.string(), doc_.string()},
                         {{}, {"HOME=" + dir_.path().string()}});
    ASSERT_TRUE(run.ok() && fs::exists(abw)) << run.err;
    expectStyledText(abw, true);
}

// python-docx (Debian's python3-docx) reads the package: three sections with the pages' paper,
// the text box as a frame against the page, and the three pictures anchored behind the text at
// their places (EMU).
constexpr const char *kPythonDocxCheck = R"(
import sys, docx
d = docx.Document(sys.argv[1])
s = d.sections
assert len(s) == 3, len(s)
assert [sec.page_width.twips for sec in s] == [12238, 12238, 15834], [sec.page_width.twips for sec in s]
assert s[2].orientation == docx.enum.section.WD_ORIENT.LANDSCAPE
texts = [p.text for p in d.paragraphs if p.text]
assert texts == ['Alpha opens the page', 'Bravo follows it', 'Echo H2O x2 under struck',
                 'Charlie closes page one', 'Deltabox', 'Echo boxed', 'Golf boxed last',
                 'Foxtrot ends it'], texts
ns = {'w': 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
      'wp': 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'}
body = d.element.body
frames = [f for f in body.findall('.//w:framePr', ns) if f.get('{%s}w' % ns['w']) != '1']
assert len(frames) == 3 and frames[0].get('{%s}hAnchor' % ns['w']) == 'page', len(frames)
anchors = [a for a in body.findall('.//wp:anchor', ns) if a.get('behindDoc') == '1']
assert len(anchors) == 3, len(anchors)
x = int(anchors[0].find('wp:positionH/wp:posOffset', ns).text)
y = int(anchors[0].find('wp:positionV/wp:posOffset', ns).text)
assert abs(x - 1200 * 5.8 * 635) < 700 and abs(y - 150 * 5.8 * 635) < 700, (x, y)
assert len(d.inline_shapes) == 0
print('ok')
)";

TEST_P(Readers, PythonDocxFindsSectionsFramesAndPictures) {
    if (std::string(GetParam().name) != "Docx") GTEST_SKIP() << "python-docx reads DOCX only";
    // Debian's python3, whatever python3 comes first on the path.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    test::ProcessResult probe = test::runProcess({python, "-c", "import docx"});
    if (!probe.ok()) GTEST_SKIP() << "python-docx is not installed";
    test::ProcessResult run = test::runProcess({python, "-c", kPythonDocxCheck, doc_.string()});
    EXPECT_TRUE(run.ok()) << run.err << run.out;
    EXPECT_EQ(run.out, "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, Readers, testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
