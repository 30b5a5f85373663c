// Tables of the interchange file written as tables of the document: the arrangement puts the text
// slots after a table record into its cells, and each backend writes rows with merged cells,
// borders and shading at the table's place.
#include "writer/document_writer.h"
#include "writer/page_arrangement.h"

#include "interchange/interchange_file.h"
#include "interchange/table_record.h"
#include "interchange/text_runs.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;

std::u16string latin1(std::string_view bytes) {
    std::u16string out;
    for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
    return out;
}

// Two columns and two rows from (200, 300) to (1200, 500) units: a header cell over both columns,
// shaded, and a cell on its right edge whose figure is right-aligned; a line of text below it.
TableRecord sampleTable() {
    TableRecord t;
    t.columnEdges = {200, 700, 1200};
    t.rowEdges = {300, 400, 500};
    TableCell header;
    header.columnSpan = 2;
    header.shading = 0x00CCCCCC;
    header.top = header.bottom = header.left = header.right = {3, 0x00112233};
    header.paragraphs = {TableAlign::Centre};
    TableCell label;
    label.row = 1;
    label.paragraphs = {TableAlign::Left, TableAlign::Left};
    TableCell figure;
    figure.row = 1;
    figure.column = 1;
    figure.paragraphs = {TableAlign::Right};
    t.cells = {header, label, figure};
    return t;
}

std::vector<LayoutEntry> tablePage(bool textBoxes) {
    const uint32_t flags = textBoxes ? kFlagTextBox : 0;
    std::vector<LayoutEntry> entries;
    LayoutEntry table;
    table.type = kTableRecordType;
    table.extension = std::make_unique<ExtensionRecord>();
    table.extension->payload = encodeTableRecord(sampleTable());
    entries.push_back(std::move(table));
    entries.push_back(test::sampleText(800, 310, 40, "Quarter", flags));
    entries.push_back(test::sampleText(210, 410, 40, "North", flags));
    entries.push_back(test::sampleText(210, 450, 40, "region", flags));
    entries.push_back(test::sampleText(1100, 410, 40, "120", flags));
    entries.push_back(test::sampleText(200, 700, 40, "Below", flags));
    // "North" (the second text slot) is bold, red and set in Courier.
    LayoutEntry runs;
    runs.type = kTextRunsType;
    runs.extension = std::make_unique<ExtensionRecord>();
    runs.extension->payload =
        encodeTextRuns(BlockRuns{1, 0, {{0, 0x000000FF, kRunBold, 4000, "Courier", 0, ""}}});
    entries.push_back(std::move(runs));
    return entries;
}

fs::path interchangeFile(const test::TempDir &dir, bool textBoxes, const char *name) {
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(tablePage(textBoxes)));
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / name);
    EXPECT_TRUE(path);
    return path ? *path : fs::path();
}

std::string written(const test::TempDir &dir, bool textBoxes,
                    DocumentWriterOptions::Format format) {
    const bool docx = format == DocumentWriterOptions::Format::Docx;
    const fs::path doc =
        dir / (std::string(textBoxes ? "boxes" : "flow") + (docx ? ".docx" : ".doc"));
    DocumentWriterOptions options;
    options.decode = latin1;
    options.format = format;
    const DocumentWriteResult result =
        writeDocument(interchangeFile(dir, textBoxes, "in.doc"), doc, options);
    EXPECT_EQ(result.exitCode, 0) << result.error;
    if (!docx) return test::readFile(doc);
    test::ProcessResult unzip =
        test::runProcess({"unzip", "-p", doc.string(), "word/document.xml"});
    EXPECT_TRUE(unzip.ok()) << unzip.err;
    return unzip.out;
}

TEST(WriterTables, TheTextAfterATableRecordFillsItsCells) {
    DocumentPage page;
    page.head.width = 2000;
    page.head.height = 3000;
    page.head.laidOut = true;
    page.items.emplace_back(sampleTable());
    for (LayoutEntry &e : tablePage(false)) {
        if (e.type == ENTRY_TEXT) page.items.emplace_back(*e.text);
        if (e.type == kTextRunsType) {
            const std::optional<BlockRuns> runs = decodeTextRuns(e.extension->payload);
            ASSERT_TRUE(runs);
            page.runs.resize(runs->text + 1);
            page.runs[runs->text] = runs->runs;
        }
    }
    PageArranger arranger({}, latin1);
    arranger.survey(page);
    const PlacedPage placed = arranger.arrange(page);
    ASSERT_EQ(placed.tables.size(), 1u);
    const TableShape &t = placed.tables[0];
    EXPECT_FALSE(t.positioned);
    ASSERT_EQ(t.cells.size(), 3u);
    ASSERT_EQ(t.cells[1].paragraphs.size(), 2u);
    EXPECT_EQ(t.cells[1].paragraphs[1].text, u"region");
    EXPECT_EQ(t.cells[2].paragraphs[0].align, TableAlign::Right);
    // A cell's text keeps its style runs.
    const CellParagraph &north = t.cells[1].paragraphs[0];
    ASSERT_EQ(north.spans.size(), 1u);
    EXPECT_TRUE(north.spans[0].style.bold);
    EXPECT_EQ(north.spans[0].style.colour, 0x000000FFu);
    EXPECT_EQ(north.spans[0].style.family, "Courier");
    // The table is one line of the flow at its top, the text below it another.
    ASSERT_EQ(placed.bands.size(), 1u);
    const std::vector<FlowParagraph> &flow = placed.bands[0].columns[0].paragraphs;
    ASSERT_EQ(flow.size(), 2u);
    EXPECT_EQ(flow[0].table, 0);
    EXPECT_EQ(flow[0].lineHeight, t.height());
    EXPECT_EQ(flow[1].text, u"Below");
}

TEST(WriterTables, BothFormatsWriteRowsMergedCellsBordersAndShading) {
    if (!test::haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    test::TempDir dir;
    struct Case {
        DocumentWriterOptions::Format format;
        bool textBoxes;
        std::vector<const char *> parts;
    };
    using F = DocumentWriterOptions::Format;
    const Case cases[] = {
        {F::Rtf,
         false,
         {"\\trowd", "\\clbrdrt\\brdrs", "\\clcbpat", "\\qc", "\\qr", "\\b\\cf", "North}\\par",
          "region\\cell", "120\\cell", "\\row", "Below"}},
        {F::Rtf, true, {"{\\shptxt\n\\trowd", "Quarter\\cell"}},
        {F::Docx,
         false,
         {"<w:tbl>", "<w:gridSpan w:val=\"2\"/>", "w:fill=\"CCCCCC\"", "<w:top w:val=\"single\"",
          "<w:jc w:val=\"right\"/>", "<w:trHeight w:hRule=\"atLeast\"", "<w:b/>",
          "w:ascii=\"Courier\"", "Below"}},
        {F::Docx, true, {"<w:tblpPr", "w:vertAnchor=\"page\"", "Quarter"}},
    };
    for (const Case &c : cases) {
        const std::string doc = written(dir, c.textBoxes, c.format);
        for (const char *part : c.parts)
            EXPECT_NE(doc.find(part), std::string::npos) << part << (c.textBoxes ? " boxes" : "");
        // The cells' text is in the table, read row by row, and not placed again on its own;
        // the text below the table reads after it, in the flow or in its text box.
        EXPECT_LT(doc.find("Quarter"), doc.find("North"));
        EXPECT_LT(doc.find("North"), doc.find("120"));
        EXPECT_LT(doc.find("120"), doc.find("Below"));
        EXPECT_EQ(doc.find("North", doc.find("North") + 1), std::string::npos);
    }
}

TEST(WriterTables, ADamagedTableRecordLeavesItsTextAsText) {
    test::TempDir dir;
    std::vector<LayoutEntry> entries = tablePage(false);
    entries[0].extension->payload.resize(entries[0].extension->payload.size() - 4);
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries)));
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "in.doc");
    ASSERT_TRUE(path);
    DocumentWriterOptions options;
    options.decode = latin1;
    const DocumentWriteResult result = writeDocument(*path, dir / "out.doc", options);
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const std::string rtf = test::readFile(dir / "out.doc");
    EXPECT_EQ(rtf.find("\\trowd"), std::string::npos);
    for (const char *word : {"Quarter", "North", "region", "120", "Below"})
        EXPECT_NE(rtf.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace docmint
