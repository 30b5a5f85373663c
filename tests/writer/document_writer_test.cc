#include "writer/document_writer.h"
#include "config/output_units.h"

#include "writer/font_widths.h"
#include "writer/page_reader.h"
#include "writer/document_core.h"
#include "writer/rtf_backend.h"

#include "config/exit_codes.h"
#include "interchange/interchange_file.h"
#include "tests/support/run_process.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Latin-1 bytes to UTF-16, so that the tests do not depend on the configured code page.
std::u16string latin1(std::string_view bytes) {
    std::u16string out;
    for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
    return out;
}

DocumentWriterOptions latin1Options(std::vector<std::string> *status = nullptr) {
    DocumentWriterOptions options;
    options.decode = latin1;
    if (status) options.status = [status](std::string_view line) { status->emplace_back(line); };
    return options;
}

// Two pages: flowing text with specials and an accent, a text box, a picture and a line; then a
// page that was never laid out. In the plain form, whose offsets the damage tests know.
std::string sampleFile(const TempDir &dir, InterchangeForm form = InterchangeForm::Plain) {
    std::vector<PageLayout> chain;
    std::vector<LayoutEntry> entries;
    entries.push_back(test::samplePicture(100, 100, 300, 200, 3, 2, 32, 0x000000FF));
    entries.push_back(test::sampleLine(100, 500, 800, 0, 6, 0x00FF0000, 1));
    entries.push_back(test::sampleText(200, 700, 48, "\n\nbraces {x} back\\slash caf\xe9",
                                       kFlagBold, 0x0000FF00));
    entries.push_back(test::sampleText(300, 900, 40, "boxed", kFlagTextBox | kFlagItalic));
    entries.emplace_back();
    chain.push_back(test::samplePage(std::move(entries)));
    chain.emplace_back();
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "sample.doc", form);
    EXPECT_TRUE(path);
    std::string bytes = readFile(*path);
    fs::remove(*path);
    return bytes;
}

TEST(DocumentWriter, WritesSectionsShapesAndEscapedText) {
    TempDir dir;
    writeFile(dir / "in.tmp", sampleFile(dir));
    std::vector<std::string> status;
    DocumentWriteResult result =
        writeDocument(dir / "in.tmp", dir / "out.doc", latin1Options(&status));
    ASSERT_EQ(result.exitCode, kExitOk) << result.error;
    EXPECT_EQ(status, (std::vector<std::string>{"Page 1/2", "Page 2/2"}));

    std::string rtf = readFile(dir / "out.doc");
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    for (const char *part : {
             // specials escaped, accent as Unicode (the spaces between are widened to the width)
             "braces",
             "\\{x\\}",
             "back\\\\slash",
             "caf\\u233?",
             "{\\colortbl;\\red0\\green255\\blue0;\\red0\\green0\\blue0;}",  // green, then black
             // 2110 x 2730 units of 29/100 point, without the flowing page's extra fifth
             "\\pgwsxn12238\\pghsxn13195",
             "\\pgwsxn14384\\pghsxn16955",  // the default page
             "\\pagebb",                    // the second page breaks the page too
             "{\\sn shapeType}{\\sv 202}",
             "{\\sn shapeType}{\\sv 75}",
             "{\\sn shapeType}{\\sv 20}",
             "\\pngblip\\picw3\\pich2\\picwgoal1740\\pichgoal1160",
             "\\shpfblwtxt1",  // the picture behind the text
             "{\\sn lineColor}{\\sv 16711680}",
             "{\\sn lineDashing}{\\sv 1}",
             "\\shpleft580\\shptop580",
             "\\li1083\\ri0 \\f0\\fs28\\b\\cf1",  // 14 points: 48 units were 13.9 pixels
             "{\\shptxt ",
             "\\i\\cf2",
         }) {
        EXPECT_NE(rtf.find(part), std::string::npos) << part;
    }
    // The leading line feeds give no paragraphs: the line is placed by the space before it. Its
    // baseline lies 700.5 + 1.5 x 14 x 100/29 = 772.9 units (4483 twips) down, 4/5 of its
    // 280-twip line below its top; the one-point paragraph that holds the shapes comes first.
    EXPECT_NE(rtf.find("\\sb4239\\sa0\\sl-280\\slmult0"), std::string::npos);
    // Nothing but the document is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(DocumentWriter, BitmapsItCannotShowAreLeftOut) {
    TempDir dir;
    std::vector<PageLayout> chain;
    std::vector<LayoutEntry> entries;
    entries.push_back(test::samplePicture(0, 0, 10, 10, 4, 4, 8, 0));  // 8 bits, no colour table
    entries.push_back(test::samplePicture(0, 0, 10, 10, 4, 4, 24, 0));
    entries.back().picture->data.resize(60);                           // rows missing
    entries.push_back(test::samplePicture(0, 0, 0, 10, 4, 4, 24, 0));  // shown without width
    entries.push_back(test::sampleText(10, 10, 40, "kept"));
    chain.push_back(test::samplePage(std::move(entries)));
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "in.doc");
    ASSERT_TRUE(path);
    DocumentWriteResult result = writeDocument(*path, dir / "out.doc", latin1Options());
    ASSERT_EQ(result.exitCode, kExitOk) << result.error;
    std::string rtf = readFile(dir / "out.doc");
    EXPECT_EQ(rtf.find("\\pict"), std::string::npos);
    EXPECT_NE(rtf.find("kept"), std::string::npos);
}

// Every damaged form of a file must end in an error, with the existing document untouched and no
// temporary file left.
void expectRefused(const TempDir &dir, const std::string &bytes, const std::string &label) {
    SCOPED_TRACE(label);
    writeFile(dir / "bad.tmp", bytes);
    DocumentWriteResult result = writeDocument(dir / "bad.tmp", dir / "old.doc", latin1Options());
    EXPECT_EQ(result.exitCode, kExitBadInterchange);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
    EXPECT_EQ(readFile(dir / "old.doc"), "previous document");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

void putWord(std::string &bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
}

TEST(DocumentWriter, DamagedFilesAreRefused) {
    TempDir dir;
    const std::string good = sampleFile(dir);
    writeFile(dir / "old.doc", "previous document");

    // Cut at every byte: inside records, at record boundaries and between the pages.
    for (size_t length = 0; length < good.size(); ++length) {
        expectRefused(dir, good.substr(0, length), "cut at " + std::to_string(length));
        if (HasFatalFailure() || HasFailure()) return;
    }
    const size_t firstEntry = kPageHeadSize;
    const size_t picture = firstEntry + kEntryHeadSize;
    const size_t lineEntry = picture + kPictureRecordSize + 40 + 2 * 12;
    const size_t textEntry = lineEntry + kEntryHeadSize + kLineRecordSize;
    const size_t textRecord = textEntry + kEntryHeadSize;
    struct Damage {
        const char *label;
        size_t offset;
        uint32_t value;
    } damages[] = {
        {"entry count far beyond the file", 12, 0x7FFFFFFF},
        {"negative entry count", 12, 0xFFFFFFFF},
        {"bitmap length beyond the file", picture + 20, 0x40000000},
        {"negative bitmap length", picture + 20, 0xFFFFFFF0},
        {"text length beyond the file", textRecord + 48, 0x7FFFFFFF},
        {"last page announces another", good.size() - 4, 1},
        {"first page announces none", 20, 0},
    };
    for (Damage d : damages) {
        std::string bytes = good;
        putWord(bytes, d.offset, d.value);
        expectRefused(dir, bytes, d.label);
    }
    expectRefused(dir, good + std::string(3, '\0'), "bytes after the last page");
    expectRefused(dir, good + good, "a second file appended");

    DocumentWriteResult missing =
        writeDocument(dir / "missing.tmp", dir / "old.doc", latin1Options());
    EXPECT_EQ(missing.exitCode, kExitBadInterchange);
    EXPECT_EQ(readFile(dir / "old.doc"), "previous document");
}

// A JPEG of 7 x 5 grey samples as far as its frame header: start of image, a baseline frame after
// an application segment, the end of the image.
const std::vector<uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,
                                    0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x05, 0x00,
                                    0x07, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};

LayoutEntry jpegPicture(std::vector<uint8_t> bytes) {
    LayoutEntry entry = test::samplePicture(40, 50, 300, 200, 1, 1, 32, 0);
    entry.picture->format = kPictureFormatJpeg;
    entry.picture->data = std::move(bytes);
    return entry;
}

// A versioned file: a JPEG picture, one whose frame cannot be found, a bitmap, an extension slot
// of a type no reader knows, and text.
std::vector<PageLayout> versionedChain() {
    std::vector<LayoutEntry> entries;
    entries.push_back(jpegPicture(kJpeg));
    entries.push_back(jpegPicture({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}));  // a scan, no frame
    entries.push_back(test::samplePicture(100, 100, 300, 200, 3, 2, 32, 0x000000FF));
    LayoutEntry extension;
    extension.type = kFirstExtensionType + 100;
    extension.extension = std::make_unique<ExtensionRecord>();
    extension.extension->payload = {9, 9, 9};
    entries.push_back(std::move(extension));
    entries.push_back(test::sampleText(200, 700, 48, "after the pictures"));
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries)));
    return chain;
}

// The reader hands a JPEG picture on with the place and size of its bytes and no bitmap; a JPEG
// whose size cannot be found is left out, and so are the extensions it does not know. Today's
// document shows the bitmap and the text.
TEST(DocumentWriter, VersionedFilesPassJpegPicturesOn) {
    TempDir dir;
    std::optional<fs::path> path = writeInterchangeFile(versionedChain(), dir / "in.doc");
    ASSERT_TRUE(path);
    PageReader reader;
    ASSERT_TRUE(reader.open(*path));
    DocumentPage page;
    ASSERT_TRUE(reader.next(page));
    EXPECT_TRUE(reader.versioned());
    std::vector<const Picture *> pictures;
    for (const PageItem &item : page.items)
        if (const auto *p = std::get_if<Picture>(&item)) pictures.push_back(p);
    ASSERT_EQ(pictures.size(), 2u);
    const Picture &jpeg = *pictures[0];
    EXPECT_EQ(jpeg.record.format, kPictureFormatJpeg);
    EXPECT_EQ(jpeg.record.x, 40);
    EXPECT_EQ(jpeg.record.width, 300);
    ASSERT_TRUE(jpeg.jpeg);
    EXPECT_EQ(jpeg.jpeg->length, kJpeg.size());
    EXPECT_EQ(jpeg.jpegSize.width, 7);
    EXPECT_EQ(jpeg.jpegSize.height, 5);
    EXPECT_FALSE(jpeg.bitmap.header());
    EXPECT_EQ(jpeg.bitmap.length(), 0u);
    std::vector<uint8_t> bytes(kJpeg.size());
    ASSERT_TRUE(jpeg.readJpeg(0, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, kJpeg);
    EXPECT_FALSE(jpeg.readJpeg(1, bytes.data(), bytes.size()));  // beyond its end
    EXPECT_FALSE(pictures[1]->jpeg);
    EXPECT_TRUE(pictures[1]->bitmap.header());
    EXPECT_FALSE(reader.next(page));
    EXPECT_FALSE(reader.failed()) << reader.error();

    const DocumentWriteResult result = writeDocument(*path, dir / "out.doc", latin1Options());
    ASSERT_EQ(result.exitCode, kExitOk) << result.error;
    const std::string rtf = readFile(dir / "out.doc");
    EXPECT_NE(rtf.find("\\pngblip\\picw3\\pich2"), std::string::npos);
    // The JPEG is stored as the PDF had it: its bytes as hex digits.
    std::string hex;
    for (uint8_t b : kJpeg) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    const size_t blip = rtf.find("\\jpegblip\\picw7\\pich5");
    ASSERT_NE(blip, std::string::npos);
    std::string digits;
    for (size_t k = rtf.find('\n', blip) + 1; k < rtf.size() && rtf[k] != '}'; ++k)
        if (rtf[k] != '\n') digits += rtf[k];
    EXPECT_EQ(digits, hex);
    EXPECT_NE(rtf.find("pictures"), std::string::npos);

    // Cut at any byte, the file is refused.
    const std::string good = readFile(*path);
    writeFile(dir / "old.doc", "previous document");
    fs::remove(*path);
    fs::remove(dir / "out.doc");
    for (size_t length = 0; length < good.size(); ++length) {
        expectRefused(dir, good.substr(0, length), "cut at " + std::to_string(length));
        if (HasFailure()) return;
    }
}

// A line whose words change style: bold in one family, italic in another, red; then a text box of
// two lines whose second line is bold. Each run keeps its family, style, colour and size.
std::vector<PageLayout> styledChain() {
    std::vector<LayoutEntry> entries;
    entries.push_back(test::sampleText(200, 700, 48, "Alpha opens the page"));
    entries.push_back(test::sampleText(300, 1200, 40, "plain\nbold", kFlagTextBox));
    entries.push_back(test::sampleRuns(0, {{0, 0, kRunBold, 4800, "Georgia", 0, ""},
                                           {6, 0, kRunItalic, 4800, "Courier New", 0, ""},
                                           {16, 0x000000FF, 0, 5800, "Georgia", 0, ""}}));
    entries.push_back(
        test::sampleRuns(1, {{0, 0, 0, 4000, "", 0, ""}, {6, 0, kRunBold, 4000, "", 0, ""}}));
    entries.push_back(test::sampleRuns(7, {{0, 0, 0, 4000, "no such record", 0, ""}}));
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries)));
    return chain;
}

// The character spacing of a line in a family the PDF names, with and without the widths of that
// family as the converting machine had them.
std::string fittedSpacing(const std::vector<FaceWidths> &faces) {
    std::vector<LayoutEntry> entries;
    entries.push_back(test::sampleText(200, 700, 48, "Quarterly Report"));
    entries.push_back(test::sampleRuns(0, {{0, 0, 0, 4800, "Wide Sans", 0, ""}}));
    if (!faces.empty()) entries.push_back(test::sampleFamilyWidths(faces));
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries)));
    TempDir dir;
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "in.doc");
    if (!path || writeDocument(*path, dir / "out.doc", latin1Options()).exitCode != kExitOk)
        return "not written";
    const std::string rtf = readFile(dir / "out.doc");
    const size_t run = rtf.find("\\fs28");
    if (run == std::string::npos) return "no run";
    const size_t at = rtf.find("\\expndtw", run);
    if (at == std::string::npos || at > rtf.find("Quarterly", run)) return "0";
    const size_t end = rtf.find_first_of(" \\{", at + 1);
    return rtf.substr(at + 9, end - at - 9);
}

// The lines' widths go to the text record they follow, past the slot of its line distance, and
// only to that one.
TEST(DocumentWriter, LineWidthsQualifyTheirTextRecord) {
    TempDir dir;
    const auto slot = [](int32_t type, std::vector<uint8_t> payload) {
        LayoutEntry entry;
        entry.type = type;
        entry.extension = std::make_unique<ExtensionRecord>();
        entry.extension->payload = std::move(payload);
        return entry;
    };
    const std::vector<LineWidth> two{{90000, 80000}, {40000, 40000}}, one{{70000, 60000}};
    std::vector<LayoutEntry> entries;
    entries.push_back(test::sampleText(200, 700, 48, "first\nsecond"));
    entries.push_back(slot(kEntryLinePitch, {0x10, 0x27, 0, 0}));
    entries.push_back(slot(kEntryLineWidths, encodeLineWidths(two)));
    entries.push_back(test::sampleText(200, 900, 48, "third"));
    entries.push_back(slot(kEntryLineWidths, encodeLineWidths(one)));
    entries.push_back(test::sampleText(200, 1100, 48, "fourth"));
    std::vector<PageLayout> chain;
    chain.push_back(test::samplePage(std::move(entries)));
    std::optional<fs::path> path = writeInterchangeFile(chain, dir / "in.doc");
    ASSERT_TRUE(path);
    PageReader reader;
    ASSERT_TRUE(reader.open(*path));
    DocumentPage page;
    ASSERT_TRUE(reader.next(page));
    std::vector<const TextRecord *> texts;
    for (const PageItem &item : page.items)
        if (const auto *t = std::get_if<TextRecord>(&item)) texts.push_back(t);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(texts[0]->lineWidths.size(), 2u);
    EXPECT_EQ(texts[0]->lineWidths[1].extent, 40000);
    EXPECT_EQ(texts[0]->linePitch, 10000);
    ASSERT_EQ(texts[1]->lineWidths.size(), 1u);
    EXPECT_EQ(texts[1]->lineWidths[0].glyphs, 60000);
    EXPECT_TRUE(texts[2]->lineWidths.empty());
}

TEST(DocumentWriter, NamedFamiliesAreFittedByTheirOwnWidths) {
    // A family as wide as the record: set at its own widths, it needs no spacing.
    FaceWidths wide{"Wide Sans", 0, {}};
    for (char16_t c = u' '; c <= u'~'; ++c) wide.advances.emplace_back(c, 667);
    FaceWidths boldOnly = wide;
    boldOnly.style = kRunBold;
    const std::string faceFit = fittedSpacing({});
    EXPECT_NE(faceFit, "0");
    EXPECT_EQ(fittedSpacing({wide}), "0");
    // Only the family's face of the run's style counts; other faces leave the face's widths.
    EXPECT_EQ(fittedSpacing({boldOnly}), faceFit);
}

TEST(DocumentWriter, RunsKeepTheirFamiliesAndStyles) {
    TempDir dir;
    std::optional<fs::path> path = writeInterchangeFile(styledChain(), dir / "in.doc");
    ASSERT_TRUE(path);
    ASSERT_EQ(writeDocument(*path, dir / "out.doc", latin1Options()).exitCode, kExitOk);
    const std::string rtf = readFile(dir / "out.doc");
    for (const char *part : {
             // the families after the three faces, in the order met; one of them is a face
             "{\\f2\\fmodern\\fprq1\\fcharset0 Courier New;}{\\f3\\fnil\\fcharset0 Georgia;}}",
             "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}",
             // 48 units of 29/100 point are 13.92 points: 28 half-points; 58 units 34
             "{\\plain\\f3\\fs28\\b\\cf1\\expndtw11 Alpha\\expndtw",
             "{\\plain\\f2\\fs28\\i\\cf1\\expndtw11 opens\\expndtw",
             "{\\plain\\f3\\fs34\\cf2\\expndtw11 page}",
             // the box's second line, bold, in the face its widths tell: 40 units, 23 half-points
             "{\\plain\\f0\\fs23\\b\\cf1\\expndtw9 bold}",
         }) {
        EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    }
    EXPECT_EQ(rtf.find("no such record"), std::string::npos);

    DocumentWriterOptions docx = latin1Options();
    docx.format = DocumentWriterOptions::Format::Docx;
    ASSERT_EQ(writeDocument(*path, dir / "out.docx", docx).exitCode, kExitOk);
    auto part = [&](const char *name) {
        return test::runProcess({"python3", "-c",
                                 "import sys, zipfile; "
                                 "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])"
                                 ".decode())",
                                 (dir / "out.docx").string(), name})
            .out;
    };
    const std::string document = part("word/document.xml");
    EXPECT_NE(document.find("<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" "
                            "w:cs=\"Courier New\"/><w:i/>"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<w:color w:val=\"FF0000\"/>"), std::string::npos);
    const std::string fonts = part("word/fontTable.xml");
    EXPECT_NE(fonts.find("<w:font w:name=\"Georgia\">"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("<w:font w:name=\"Courier New\">"), std::string::npos);
    EXPECT_NE(part("[Content_Types].xml").find("fontTable+xml"), std::string::npos);
}

TEST(DocumentWriter, UnwritableTargetFailsAndLeavesNothing) {
    TempDir dir;
    writeFile(dir / "in.tmp", sampleFile(dir));
    DocumentWriteResult result =
        writeDocument(dir / "in.tmp", dir / "missing" / "out.doc", latin1Options());
    EXPECT_EQ(result.exitCode, kExitCannotWrite);
    fs::create_directory(dir / "folder.doc");  // a folder where the document should go
    result = writeDocument(dir / "in.tmp", dir / "folder.doc", latin1Options());
    EXPECT_EQ(result.exitCode, kExitCannotWrite);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A document that cannot be written whole is a write failure, whichever page it happens on; the
// interchange file is not blamed for it.
TEST(DocumentWriter, FailedWritesAreReportedAsSuch) {
    TempDir dir;
    std::optional<fs::path> path = writeInterchangeFile(test::textPages(40), dir / "in.doc");
    ASSERT_TRUE(path);
    writeFile(dir / "old.doc", "previous document");
    DocumentWriteResult result;
    {
        test::FileSizeLimit limit(16 * 1024);  // far below the document's size
        result = writeDocument(*path, dir / "old.doc", latin1Options());
    }
    EXPECT_EQ(result.exitCode, kExitCannotWrite) << result.error;
    EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
    EXPECT_EQ(readFile(dir / "old.doc"), "previous document");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Pages of text on both sides of a rule, a picture on every third page.
std::vector<PageLayout> followedChain() {
    std::vector<PageLayout> chain;
    for (int page = 0; page < 7; ++page) {
        std::vector<LayoutEntry> entries;
        entries.push_back(test::sampleText(200, 300, 48, "page " + std::to_string(page + 1)));
        if (page % 3 == 0) entries.push_back(test::samplePicture(10, 10, 90, 60, 3, 2, 24, 0));
        entries.resize(entries.size() + 500);
        entries.push_back(test::sampleText(300, 900, 40, "lower text", kFlagTextBox));
        chain.push_back(test::samplePage(std::move(entries)));
    }
    // A page without text, whose height the text-box setting tells, before the pages that end
    // the file: a writer that follows the file meets it before it is told the setting.
    std::vector<LayoutEntry> rule;
    rule.push_back(test::sampleLine(100, 500, 800, 0, 6, 0x00FF0000, 1));
    chain.insert(chain.begin() + 3, test::samplePage(std::move(rule)));
    return chain;
}

// Writes the chain page by page while a writer follows the file through a pipe; `end` is what the
// pipe says after the file is finished ("" for nothing: the conversion was given up). Returns the
// writer's result.
DocumentWriteResult followWhileWriting(
    const fs::path &doc, const std::string &announce, const std::string &end,
    std::vector<PageLayout> chain = followedChain(),
    DocumentWriterOptions::Format format = DocumentWriterOptions::Format::Rtf) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    auto file = InterchangeFileWriter::create(doc);
    DocumentWriteResult result;
    std::thread writer([&] {
        DocumentWriterOptions options = latin1Options();
        options.follow = ends[0];
        options.format = format;
        result = writeDocument(file->path(), doc, options);
    });
    const auto say = [&](const std::string &line) {
        EXPECT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };
    file->onPageWritten(
        [&](uint64_t size) { say(announce.empty() ? std::to_string(size) + "\n" : announce); });
    for (PageLayout &page : chain) file->addPage(std::move(page));
    const fs::path path = file->path();
    EXPECT_TRUE(file->finish());
    const std::string size = std::to_string(fs::file_size(path));
    if (end == "end" || end == "end text-boxes")
        say("end " + size + end.substr(3) + "\n");
    else if (!end.empty())
        say(end);
    ::close(ends[1]);
    writer.join();
    ::close(ends[0]);
    file->remove();
    return result;
}

// Writes `doc` from a finished file of the chain, as a writer started after the conversion does.
void writeFinished(const std::vector<PageLayout> &chain, const fs::path &doc,
                   const DocumentWriterOptions &options = latin1Options()) {
    std::optional<fs::path> whole = writeInterchangeFile(chain, doc);
    ASSERT_TRUE(whole);
    EXPECT_EQ(writeDocument(*whole, doc, options).exitCode, kExitOk);
    fs::remove(*whole);
}

// A writer that reads the pages as they are written makes the document of a finished file; one
// whose conversion is given up, or that is told nonsense, writes nothing.
TEST(DocumentWriter, FollowsAFileAsItIsWritten) {
    TempDir dir;
    writeFinished(followedChain(), dir / "whole.doc");

    const DocumentWriteResult followed = followWhileWriting(dir / "followed.doc", "", "end");
    ASSERT_EQ(followed.exitCode, kExitOk) << followed.error;
    EXPECT_TRUE(readFile(dir / "followed.doc") == readFile(dir / "whole.doc"));

    // Text boxes, told at the end, as the command line tells them to a finished file.
    DocumentWriterOptions boxes = latin1Options();
    boxes.arrange.textBoxes = true;
    writeFinished(followedChain(), dir / "boxes.doc", boxes);
    ASSERT_EQ(followWhileWriting(dir / "followed.doc", "", "end text-boxes").exitCode, kExitOk);
    EXPECT_TRUE(readFile(dir / "followed.doc") == readFile(dir / "boxes.doc"));
    EXPECT_FALSE(readFile(dir / "boxes.doc") == readFile(dir / "whole.doc"));
    fs::remove(dir / "boxes.doc");

    struct Case {
        const char *name, *announce, *end;
        bool quiet;
    } cases[] = {
        {"given up", "", "", true},
        {"not a number", "many\n", "end", false},
        {"a size that goes back", "", "10\n", false},
        {"more than the file holds", "", "end 99999999\n", false},
        {"a page cut in two", "30\n", "end", false},
        {"a line without end", "123456789012345678901234567890123456789012345678901234567890123456",
         "", false},
    };
    for (const Case &c : cases) {
        writeFile(dir / "old.doc", "previous document");
        const DocumentWriteResult result = followWhileWriting(dir / "old.doc", c.announce, c.end);
        EXPECT_EQ(result.exitCode, kExitBadInterchange) << c.name;
        EXPECT_EQ(result.error.empty(), c.quiet) << c.name << ": " << result.error;
        EXPECT_EQ(readFile(dir / "old.doc"), "previous document") << c.name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// A text record as the layout writes it for ASCII `text` (lines apart by line feeds) set in
// `face`, 10 pixels high, its first baseline at `baseline` (page pixels): its width, the sum of the
// truncated advances, tells the face where the text is long enough.
LayoutEntry setText(double left, double baseline, std::string_view text, Face face,
                    uint32_t flags = kFlagTextBox) {
    constexpr double kScale = kDefaultZoom / kZoomDivisor, kEm = 10;
    int64_t advances = 0, running = 0;
    for (char c : text) {
        if (c == '\n') {
            running += static_cast<int64_t>(kEm);
            continue;
        }
        running =
            running == 0 ? static_cast<int64_t>(kEm) : (running + static_cast<int64_t>(kEm)) / 2;
        advances +=
            static_cast<int64_t>(std::floor(advanceMilliEm(c, face, false, false) * kEm / 1000));
    }
    const auto units = [](double pixels) { return static_cast<int32_t>(pixels * kScale); };
    LayoutEntry entry =
        test::sampleText(units(left + kEm / kBlockLeftInsetDivisor),
                         units(baseline - kBlockTopEms * kEm), 0, std::string(text), flags);
    entry.text->width = units(static_cast<double>(advances + 10));
    entry.text->height = units(static_cast<double>(running));
    entry.text->lineHeight = entry.text->height;
    return entry;
}

// Pages whose arrangement the later pages change: the face most text is set in is serif after the
// first page and sans from the third on, which sets the text too short to tell its face; the line
// distance of text boxes of two and three lines is told only once the boxes of the third page
// join those of the second. A page without text ends the chain.
std::vector<PageLayout> changingChain() {
    const std::string sentence = "Those light granite tables always range from general thoughts";
    std::vector<PageLayout> chain;
    std::vector<LayoutEntry> first;
    first.push_back(setText(100, 100, sentence, Face::Serif, 0));
    first.push_back(setText(100, 200, "7", Face::Serif, 0));
    chain.push_back(test::samplePage(std::move(first)));
    for (int page = 0; page < 3; ++page) {
        std::vector<LayoutEntry> entries;
        // Blocks 12 pixels a line apart with 6 pixels after each; those of the second page
        // alone tell no distance.
        const std::vector<int> lines =
            page == 0 ? std::vector<int>{2, 1, 1} : std::vector<int>{3, 1, 2, 1};
        double baseline = 100;
        for (int n : lines) {
            std::string text = "wide words here";
            for (int k = 1; k < n; ++k) text += "\nwide words here";
            entries.push_back(setText(100, baseline, text, Face::Sans));
            baseline += 12 * n + 6;
        }
        // Lines of flowing text below them, which decide the face.
        for (int k = 0; k < 3; ++k)
            entries.push_back(setText(100, 400 + 20 * k, sentence, Face::Sans, 0));
        chain.push_back(test::samplePage(std::move(entries)));
    }
    chain.emplace_back();
    return chain;
}

// A writer that follows the file writes each page ahead; the pages whose arrangement the rest of
// the file changes are written again, and the document is the one a finished file gives.
TEST(DocumentWriter, PagesWrittenAheadGiveTheSameDocument) {
    TempDir dir;
    writeFinished(changingChain(), dir / "whole.doc");

    const DocumentWriteResult followed =
        followWhileWriting(dir / "followed.doc", "", "end", changingChain());
    ASSERT_EQ(followed.exitCode, kExitOk) << followed.error;
    EXPECT_TRUE(readFile(dir / "followed.doc") == readFile(dir / "whole.doc"));

    // The backend's own word: every page's draft holds for the chain of the tests above, and not
    // for this one, whose first and second pages changed.
    const auto draftsHold = [&](const std::vector<PageLayout> &chain) {
        std::optional<fs::path> path = writeInterchangeFile(chain, dir / "drafted.doc");
        EXPECT_TRUE(path);
        CoreOptions options;
        options.folder = dir.path();
        options.ahead = true;
        auto backend = std::make_unique<DocumentCore>(createRtfBackend(), latin1, options);
        PageReader reader;
        EXPECT_TRUE(reader.open(*path));
        DocumentPage page;
        DocumentOutline outline;
        while (reader.next(page, true)) {
            if (outline.pageCount++ == 0) outline.firstPage = page.head;
            backend->survey(page);
            backend->draft(page);
        }
        std::FILE *out = std::tmpfile();
        backend->beginDocument(out, outline);
        uint32_t told = 0;
        const std::optional<bool> copied =
            backend->writeDrafts(outline.pageCount, [&](uint32_t pages) { told = pages; });
        backend->endDocument();
        std::fclose(out);
        fs::remove(*path);
        if (copied) {
            EXPECT_TRUE(*copied && told == outline.pageCount);
        }
        return copied.has_value();
    };
    EXPECT_TRUE(draftsHold(followedChain()));
    EXPECT_FALSE(draftsHold(changingChain()));
    // Nothing is left beside the documents.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A DOCX document is the same bytes however it is written: from the finished file, on one core, or
// while the file is followed, whether the pages written ahead hold or some are written again.
TEST(DocumentWriter, DocxIsTheSameWhicheverWayItIsWritten) {
    TempDir dir;
    DocumentWriterOptions docx = latin1Options();
    docx.format = DocumentWriterOptions::Format::Docx;
    DocumentWriterOptions oneCore = docx;
    oneCore.oneCore = true;
    for (const auto &chain : {followedChain, changingChain}) {
        writeFinished(chain(), dir / "whole.docx", docx);
        writeFinished(chain(), dir / "one.docx", oneCore);
        const DocumentWriteResult followed = followWhileWriting(
            dir / "followed.docx", "", "end", chain(), DocumentWriterOptions::Format::Docx);
        ASSERT_EQ(followed.exitCode, kExitOk) << followed.error;
        const std::string whole = readFile(dir / "whole.docx");
        EXPECT_EQ(whole.substr(0, 4), std::string("PK\x03\x04", 4));
        EXPECT_TRUE(readFile(dir / "one.docx") == whole);
        EXPECT_TRUE(readFile(dir / "followed.docx") == whole);
    }
    // Nothing is left beside the documents.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// The pages written ahead give their room on the disk back as they are copied: a disk that holds
// the interchange file and the document, and half as much again, takes the document of a writer
// that follows the file.
TEST(DocumentWriter, PagesWrittenAheadNeedNoRoomForASecondDocument) {
    TempDir dir;
    writeFinished(test::textPages(200), dir / "whole.doc");
    const uint64_t document = fs::file_size(dir / "whole.doc");
    std::optional<fs::path> interchange =
        writeInterchangeFile(test::textPages(200), dir / "sizes.doc");
    ASSERT_TRUE(interchange);
    const uint64_t file = fs::file_size(*interchange);
    ASSERT_GT(document, 1u << 20);

    test::SmallFilesystem disk(file + document + document / 2);
    if (!disk.available()) GTEST_SKIP() << disk.whyUnavailable();
    const DocumentWriteResult followed =
        followWhileWriting(disk.path() / "followed.doc", "", "end", test::textPages(200));
    ASSERT_EQ(followed.exitCode, kExitOk) << followed.error;
    EXPECT_TRUE(readFile(disk.path() / "followed.doc") == readFile(dir / "whole.doc"));
}

// A disk that fills while a followed file's document is written: the failure is told as what it is,
// with the document's name, and nothing is left behind.
TEST(DocumentWriter, AFullDiskIsToldAsSuch) {
    TempDir dir;
    writeFinished(test::textPages(200), dir / "whole.doc");
    const uint64_t document = fs::file_size(dir / "whole.doc");
    std::optional<fs::path> interchange =
        writeInterchangeFile(test::textPages(200), dir / "sizes.doc");
    ASSERT_TRUE(interchange);
    const uint64_t file = fs::file_size(*interchange);

    test::SmallFilesystem disk(file + document / 2);
    if (!disk.available()) GTEST_SKIP() << disk.whyUnavailable();
    const fs::path doc = disk.path() / "full.doc";
    const DocumentWriteResult followed = followWhileWriting(doc, "", "end", test::textPages(200));
    EXPECT_EQ(followed.exitCode, kExitCannotWrite);
    EXPECT_NE(followed.error.find(doc.string() + ": No space left on device"), std::string::npos)
        << followed.error;
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace docmint
