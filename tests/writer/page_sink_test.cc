// The seam between reading the interchange file and writing the document: a sink that only
// records what it is given, as text, receives the pages in order with every record whole, and
// nothing to write unless the whole file is sound.
#include "writer/page_sink.h"
#include "writer/document_writer.h"

#include "config/exit_codes.h"
#include "interchange/interchange_file.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string describe(const TextRecord &t) {
    return "text " + std::to_string(t.x) + "," + std::to_string(t.y) + " colour " +
           std::to_string(t.color) + " flags " + std::to_string(t.flags) + " size " +
           std::to_string(t.width) + "x" + std::to_string(t.height) + " line " +
           std::to_string(t.lineHeight) + " reserved " + std::to_string(t.reserved24) + "," +
           std::to_string(t.reserved32) + "," + std::to_string(t.reserved36) + "," +
           std::to_string(t.reserved40) + "," + std::to_string(t.reserved44) + " \"" + t.text +
           "\"";
}

std::string describe(const PictureRecord &p) {
    return "picture " + std::to_string(p.x) + "," + std::to_string(p.y) + " format " +
           std::to_string(p.format) + " size " + std::to_string(p.width) + "x" +
           std::to_string(p.height);
}

std::string describe(const LineRecord &l) {
    return "line " + std::to_string(l.x) + "," + std::to_string(l.y) + " by " +
           std::to_string(l.dx) + "," + std::to_string(l.dy) + " pen " +
           std::to_string(l.penWidth) + " colour " + std::to_string(l.color) + " style " +
           std::to_string(l.penStyle);
}

std::string describe(const PageHead &h) {
    return "page " + std::to_string(h.width) + "x" + std::to_string(h.height) + " at " +
           std::to_string(h.pageDpi) + " slots " + std::to_string(h.entryCount) +
           (h.laidOut ? " laid out" : "") + (h.hasNext ? " more" : "");
}

// Every slot as the layout made it, with the bitmap's bytes.
std::vector<std::string> describe(const PageLayout &page) {
    std::vector<std::string> lines;
    for (const LayoutEntry &e : page.entries) {
        if (e.text) {
            lines.push_back(describe(*e.text));
        } else if (e.picture) {
            lines.push_back(describe(*e.picture));
            lines.push_back(std::string(e.picture->data.begin(), e.picture->data.end()));
        } else if (e.line) {
            lines.push_back(describe(*e.line));
        } else {
            lines.push_back("slot " + std::to_string(e.type));
        }
    }
    return lines;
}

// Records every call as text; a page's slots as describe(PageLayout) gives them, its pictures'
// bitmaps read whole during the call.
class RecordingBackend : public PageSink {
public:
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> headers;  // "<width>x<height> <bits>" of each picture's header
    bool refusePages = false;

    void survey(const DocumentPage &page) override {
        calls.push_back("survey " + describe(page.head));
    }
    void beginDocument(std::FILE *out, const DocumentOutline &outline) override {
        EXPECT_NE(out, nullptr);
        calls.push_back("begin " + std::to_string(outline.pageCount) + " pages, first " +
                        describe(outline.firstPage));
    }
    bool page(const DocumentPage &page) override {
        calls.push_back(describe(page.head));
        std::vector<std::string> &lines = pages.emplace_back();
        for (const PageItem &item : page.items) {
            if (const auto *t = std::get_if<TextRecord>(&item)) {
                lines.push_back(describe(*t));
            } else if (const auto *p = std::get_if<Picture>(&item)) {
                EXPECT_TRUE(p->record.data.empty());
                lines.push_back(describe(p->record));
                std::string bytes(p->bitmap.length(), '\0');
                EXPECT_TRUE(p->bitmap.read(0, bytes.data(), bytes.size()));
                EXPECT_FALSE(p->bitmap.read(1, bytes.data(), bytes.size()));  // past its end
                lines.push_back(bytes);
                const std::optional<DmBitmapInfoHeader> &h = p->bitmap.header();
                headers.push_back(h ? std::to_string(h->width) + "x" + std::to_string(h->height) +
                                          " " + std::to_string(h->bitCount)
                                    : "none");
            } else if (const auto *l = std::get_if<LineRecord>(&item)) {
                lines.push_back(describe(*l));
            } else {
                const EmptySlot &empty = std::get<EmptySlot>(item);
                lines.insert(lines.end(), empty.count, "slot " + std::to_string(empty.type));
            }
        }
        return !refusePages;
    }
    bool endDocument() override {
        calls.push_back("end");
        return true;
    }
};

// Three pages: every kind of slot with every field set; a page never laid out; a text box.
std::vector<PageLayout> sampleChain() {
    std::vector<PageLayout> chain;
    std::vector<LayoutEntry> entries;
    entries.push_back(
        test::sampleText(200, 700, 48, "\nfirst {block} caf\xe9", kFlagBold, 0x00123456));
    TextRecord &t = *entries.back().text;
    t.reserved24 = -7;
    t.reserved32 = 0x00090009;
    t.reserved36 = 11;
    t.reserved40 = 0;
    entries.push_back(test::samplePicture(100, 100, 300, 200, 3, 2, 32, 0x000000FF));
    entries.back().picture->format = 5;
    entries.push_back(test::sampleLine(100, 500, -800, 20, 6, 0x00FF0000, 2));
    entries.emplace_back();           // an empty slot
    entries.emplace_back().type = 3;  // a type that carries nothing
    entries.push_back(test::samplePicture(0, 0, 10, 10, 4, 4, 8, 0));  // shown by nobody
    entries.back().picture->data.resize(30);                           // shorter than a header
    chain.push_back(test::samplePage(std::move(entries), 2110, 2730));
    chain.back().pageDpi = 200;
    chain.emplace_back();
    std::vector<LayoutEntry> boxes;
    boxes.push_back(test::sampleText(300, 900, 40, "boxed", kFlagTextBox | kFlagItalic));
    chain.push_back(test::samplePage(std::move(boxes), 1000, 1400));
    return chain;
}

TEST(PageSink, ReceivesThePagesInOrderWithTheirRecords) {
    TempDir dir;
    const std::vector<PageLayout> chain = sampleChain();
    // The plain form passes every picture's format word on with its data as written.
    std::optional<fs::path> path =
        writeInterchangeFile(chain, dir / "sample.doc", InterchangeForm::Plain);
    ASSERT_TRUE(path);
    RecordingBackend backend;
    std::vector<std::string> status;
    DocumentWriteResult result = writeDocument(
        *path, dir / "out.doc", backend, [&](std::string_view line) { status.emplace_back(line); });
    ASSERT_EQ(result.exitCode, kExitOk) << result.error;

    const std::string first = "page 2110x2730 at 200 slots 6 laid out more";
    const std::string second = "page 2480x3508 at 300 slots 0 more";
    const std::string third = "page 1000x1400 at 300 slots 1 laid out";
    EXPECT_EQ(backend.calls, (std::vector<std::string>{
                                 "survey " + first, "survey " + second, "survey " + third,
                                 "begin 3 pages, first " + first, first, second, third, "end"}));
    ASSERT_EQ(backend.pages.size(), chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(backend.pages[i], describe(chain[i])) << "page " << i + 1;
    }
    // The header of a bitmap that has one; none for data shorter than a header.
    EXPECT_EQ(backend.headers, (std::vector<std::string>{"3x2 32", "none"}));
    EXPECT_EQ(status, (std::vector<std::string>{"Page 1/3", "Page 2/3", "Page 3/3"}));
    EXPECT_TRUE(fs::exists(dir / "out.doc"));
}

// The whole file is checked before the backend may write: a damaged file reaches the survey of
// its sound pages at most; a backend that cannot write a page gives up the document.
TEST(PageSink, NothingIsWrittenUnlessTheWholeFileIsSound) {
    TempDir dir;
    std::optional<fs::path> path = writeInterchangeFile(sampleChain(), dir / "sample.doc");
    ASSERT_TRUE(path);
    const std::string good = readFile(*path);
    writeFile(dir / "old.doc", "previous document");

    writeFile(*path, good.substr(0, good.size() - 3));  // the last page cut short
    RecordingBackend damaged;
    DocumentWriteResult result = writeDocument(*path, dir / "old.doc", damaged);
    EXPECT_EQ(result.exitCode, kExitBadInterchange);
    ASSERT_EQ(damaged.calls.size(), 2u);
    EXPECT_EQ(damaged.calls[1].rfind("survey ", 0), 0u);
    EXPECT_EQ(readFile(dir / "old.doc"), "previous document");

    writeFile(*path, good);
    RecordingBackend refusing;
    refusing.refusePages = true;
    result = writeDocument(*path, dir / "old.doc", refusing);
    EXPECT_EQ(result.exitCode, kExitBadInterchange);
    EXPECT_EQ(refusing.calls.back(), "end");
    EXPECT_EQ(refusing.pages.size(), 1u);  // no page after the one that failed
    EXPECT_EQ(readFile(dir / "old.doc"), "previous document");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A page of text has far more empty slots than records; they are read in runs, which must give
// every slot in its place across the reader's buffer, and a file cut inside a run stays damaged.
TEST(PageSink, LongRunsOfEmptySlotsKeepEverySlotInPlace) {
    TempDir dir;
    std::vector<LayoutEntry> entries;
    entries.push_back(test::sampleText(10, 20, 30, "before"));
    entries.resize(entries.size() + 40000);  // 320,000 bytes: more than the read buffer
    entries.push_back(test::sampleLine(1, 2, 3, 4, 1, 0, 0));
    entries.emplace_back().type = 3;
    entries.resize(entries.size() + 5);
    entries.push_back(test::sampleText(40, 50, 30, "after"));
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries), 1000, 1400));
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "slots.doc");
    ASSERT_TRUE(path);

    RecordingBackend backend;
    ASSERT_EQ(writeDocument(*path, dir / "out.doc", backend).exitCode, kExitOk);
    ASSERT_EQ(backend.pages.size(), 1u);
    EXPECT_EQ(backend.pages[0], describe(chain[0]));

    const std::string good = readFile(*path);
    writeFile(*path, good.substr(0, 24 + 8 + 56 + 6 + 8 * 30000));
    RecordingBackend cut;
    EXPECT_EQ(writeDocument(*path, dir / "out.doc", cut).exitCode, kExitBadInterchange);
}

}  // namespace
}  // namespace docmint
