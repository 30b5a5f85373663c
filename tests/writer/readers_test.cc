// The documents scrivex writes, in each format, read back by the readers people open them with
// besides LibreOffice: pandoc reads the flowing text in order, AbiWord shows every page of the PDF
// as a page of its own with its text (of DOCX; of RTF only the text), and python-docx finds the
// sections with their paper, the text boxes as frames at their place and the pictures anchored
// against the page. One document of three pages carries every check.
#include "interchange/interchange_file.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;

// Page 1 flows its text beside a picture and a line; page 2 sets it in text boxes over a picture;
// page 3 is landscape.
std::vector<PageLayout> threePages() {
    std::vector<PageLayout> chain;
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(1200, 150, 450, 300, 30, 20, 32, 0x000000FF));
        e.push_back(test::sampleLine(150, 600, 1500, 0, 8, 0x00FF0000));
        e.push_back(test::sampleText(150, 100, 50, "Alpha opens the page", kFlagBold));
        e.push_back(test::sampleText(150, 700, 50, "Bravo follows it"));
        // The first line's words in their own styles, one a link; the second line a heading.
        e.push_back(test::sampleRuns(
            0, {{0, 0, kRunBold, 5000, "Liberation Serif", 0, ""},
                {5, 0, 0, 5000, "Liberation Serif", 0, ""},
                {6, 0, kRunItalic, 5000, "Liberation Serif", 0, ""},
                {11, 0, 0, 5000, "Liberation Serif", 0, ""},
                {12, 0x0000C0, 0, 5000, "Liberation Serif", 0, "https://example.org/the"},
                {15, 0, 0, 5000, "Liberation Serif", 0, ""}}));
        e.push_back(test::sampleRuns(1, {{0, 0, kRunBold, 5000, "Liberation Sans", 0, ""}}, 1));
        chain.push_back(test::samplePage(std::move(e)));
    }
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::samplePicture(150, 1800, 600, 400, 16, 8, 24, 0x0000FF00));
        e.push_back(test::sampleText(600, 900, 50, "Deltabox", kFlagTextBox));
        chain.push_back(test::samplePage(std::move(e)));
    }
    {
        std::vector<LayoutEntry> e;
        e.push_back(test::sampleText(200, 300, 50, "Foxtrot ends it"));
        chain.push_back(test::samplePage(std::move(e), 2730, 2110 * 6 / 5));
    }
    return chain;
}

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
    for (const char *words : {"Alpha opens the page", "Bravo follows it", "Foxtrot ends it"}) {
        const size_t found = run.out.find(words, at);
        ASSERT_NE(found, std::string::npos) << words << " in\n" << run.out;
        at = found;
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
          Case{"[the](https://example.org/the)", false}, Case{"# **Bravo follows it**", false}}) {
        if (!c.rtf && std::string(GetParam().name) == "Rtf") continue;
        EXPECT_NE(run.out.find(c.part), std::string::npos) << c.part << " in\n" << run.out;
    }
}

TEST_P(Readers, AbiWordShowsEveryPageWithItsText) {
    if (!test::haveProgram("abiword")) GTEST_SKIP() << "AbiWord is not installed";
    const fs::path pdf = dir_ / "abiword.pdf";
    test::ProcessResult run =
        test::runProcess({"abiword", "--to=pdf", "-o", pdf.string(), doc_.string()},
                         {{}, {"HOME=" + dir_.path().string()}});
    ASSERT_TRUE(run.ok()) << run.err;
    const std::string pages[] = {"Alpha", "Deltabox", "Foxtrot"};
    if (std::string(GetParam().name) == "Rtf") {
        // AbiWord's reader of RTF runs the sections together on one page: the text is there.
        std::optional<std::string> text = test::pdfToText(pdf);
        ASSERT_TRUE(text);
        for (const std::string &word : pages) EXPECT_NE(text->find(word), std::string::npos);
        return;
    }
    for (int page = 1; page <= 3; ++page) {
        std::optional<std::string> text =
            test::pdfToText(pdf, {"-f", std::to_string(page), "-l", std::to_string(page)});
        ASSERT_TRUE(text) << "page " << page;
        EXPECT_NE(text->find(pages[page - 1]), std::string::npos)
            << "page " << page << ": " << *text;
    }
    test::ProcessResult info = test::runProcess({"pdfinfo", pdf.string()});
    EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
}

// python-docx (Debian's python3-docx) reads the package: three sections with the pages' paper,
// the text box as a frame against the page, and the two pictures anchored behind the text at
// their places (EMU).
constexpr const char *kPythonDocxCheck = R"(
import sys, docx
d = docx.Document(sys.argv[1])
s = d.sections
assert len(s) == 3, len(s)
assert [sec.page_width.twips for sec in s] == [12238, 12238, 15834], [sec.page_width.twips for sec in s]
assert s[2].orientation == docx.enum.section.WD_ORIENT.LANDSCAPE
texts = [p.text for p in d.paragraphs if p.text]
assert texts == ['Alpha opens the page', 'Bravo follows it', 'Deltabox', 'Foxtrot ends it'], texts
ns = {'w': 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
      'wp': 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'}
body = d.element.body
frames = [f for f in body.findall('.//w:framePr', ns) if f.get('{%s}w' % ns['w']) != '1']
assert len(frames) == 1 and frames[0].get('{%s}hAnchor' % ns['w']) == 'page', len(frames)
anchors = [a for a in body.findall('.//wp:anchor', ns) if a.get('behindDoc') == '1']
assert len(anchors) == 2, len(anchors)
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
