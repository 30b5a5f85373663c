// The per-file conversion on fixture PDFs, with a stand-in writer program that keeps the
// interchange file as the document, so that every page the conversion handed over can be read back.
#include "frontend/convert_file.h"
#include "config/output_units.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/settings_table.h"
#include "frontend/command_line.h"
#include "frontend/document_type.h"
#include "frontend/job_queue.h"
#include "interchange/page_layout.h"
#include "tests/frontend/recording_view.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

using test::RecordingView;

struct PageHead {
    int32_t width, height, entryCount, entries;
    int textRecords;  // slots of type 1
};

int32_t word(const std::string &bytes, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The page heads of an interchange file, walking over every slot and record; a versioned file's
// head is passed over (a conversion whose profile cannot be read writes that form), and so are
// its extension slots (the text blocks' style runs) by their payload length.
std::vector<PageHead> pageHeads(const std::string &file) {
    std::vector<PageHead> heads;
    const bool versioned = file.rfind("DOCMINTX", 0) == 0;
    size_t at = versioned ? 16 : 0;
    while (at + 24 <= file.size()) {
        heads.push_back(
            {word(file, at), word(file, at + 4), word(file, at + 12), word(file, at + 16), 0});
        const int32_t slots = word(file, at + 12);
        at += 24;
        for (int32_t s = 0; s < slots; ++s) {
            const int32_t type = word(file, at);
            at += 8;
            if (type == 1) heads.back().textRecords += 1;
            if (type == 1)
                at += 56 + static_cast<size_t>(word(file, at + 48));
            else if (type == 2)
                at += 28 + static_cast<size_t>(word(file, at + 20));
            else if (type == 4)
                at += 28;
            else if (versioned && type >= 64)
                at += 4 + static_cast<size_t>(static_cast<uint32_t>(word(file, at)));
        }
    }
    return heads;
}

class ConvertFileTest : public ::testing::Test {
protected:
    ConvertFileTest() {
        // The conversion runs while the worker does.
        flags.running = true;
        // The stand-in writer: the document is the interchange file itself. Started while the
        // pages are written (--follow), it waits until its input says the file is complete.
        const std::filesystem::path writer =
            std::filesystem::path(std::getenv("DOCMINT_PROGRAM_DIR")) / "scrivex";
        test::writeFile(writer,
                        "#!/bin/sh\n"
                        "case \"$*\" in *--follow*)\n"
                        "  while read -r line; do case $line in end*) break;; esac; done;;\n"
                        "esac\n"
                        "exec cp \"$1\" \"$2\"\n");
        std::filesystem::permissions(writer, std::filesystem::perms::owner_all);
        queue.append({"current.pdf", "current.doc"});
        // The tests read the pages of the plain form.
        writeFlag(setting::kPlainInterchange, true);
    }
    // A PDF of `count` empty pages; page k is 100 + k points wide, so each page can be told apart
    // by its laid-out width.
    std::string pdfOfPages(int count) {
        test::PdfWriter pdf;
        for (int k = 1; k <= count; ++k) pdf.addPage(100 + k, 200, "");
        const std::string path = (dir / "in.pdf").string();
        EXPECT_TRUE(pdf.save(path));
        return path;
    }

    FileOutcome convert(const std::string &pdf) { return convertFile(context(), pdf, doc()); }
    ConversionContext context() { return {view, queue, flags, run}; }
    std::string doc() const { return (dir / "out.doc").string(); }

    // The laid-out widths of the pages in the document; 2480 stands for a page never laid out.
    std::vector<int32_t> widths() const { return widthsOf(doc()); }
    static std::vector<int32_t> widthsOf(const std::string &document) {
        std::vector<int32_t> result;
        for (const PageHead &head : pageHeads(test::readFile(document)))
            result.push_back(head.width);
        return result;
    }
    static int32_t laidOutWidth(int page, int zoom = 100) {
        return static_cast<int32_t>((100 + page) * layoutScaleFor(zoom));
    }

    test::IsolatedSettings settings;
    test::TempDir dir;
    JobQueue queue;
    RecordingView view;
    WorkerFlags flags;
    RunOptions run;
};

// By default the interchange file is of the versioned form, and a picture that the PDF stores as
// a plain JPEG carries its JPEG bytes; the profile's m_bPlainInterchange gives the plain form,
// with the picture's bitmap.
TEST_F(ConvertFileTest, TheProfileChoosesTheInterchangeForm) {
    std::string rgb;
    for (int i = 0; i < 8 * 6 * 3; ++i) rgb += static_cast<char>(i * 7);
    test::PdfWriter pdf;
    const int image = pdf.addJpegImage(8, 6, rgb);
    pdf.addPage(200, 200, "q 100 0 0 80 20 30 cm /Im1 Do Q", {}, {.xobjects = {{"Im1", image}}});
    const std::string path = (dir / "in.pdf").string();
    ASSERT_TRUE(pdf.save(path));
    const std::string jpeg = test::PdfWriter::encodeJpeg(8, 6, 3, rgb);

    ASSERT_TRUE(writeFlag(setting::kPlainInterchange, false));
    ASSERT_TRUE(convert(path).documentWritten);
    const std::string versioned = test::readFile(doc());
    ASSERT_EQ(versioned.substr(0, 16), std::string("DOCMINTX\1\0\0\0\x10\0\0\0", 16));
    // The page head, then the picture's slot: format 5, the JPEG's bytes.
    EXPECT_EQ(word(versioned, 16 + 24), ENTRY_PICTURE);
    EXPECT_EQ(word(versioned, 16 + 24 + 8 + 8), kPictureFormatJpeg);
    EXPECT_EQ(word(versioned, 16 + 24 + 8 + 20), static_cast<int32_t>(jpeg.size()));
    EXPECT_EQ(versioned.substr(16 + 24 + 8 + 28, jpeg.size()), jpeg);

    ASSERT_TRUE(writeFlag(setting::kPlainInterchange, true));
    ASSERT_TRUE(convert(path).documentWritten);
    const std::string plain = test::readFile(doc());
    EXPECT_EQ(word(plain, 24), ENTRY_PICTURE);
    EXPECT_EQ(word(plain, 24 + 8 + 8), kPictureFormatBitmap);
    EXPECT_EQ(word(plain, 24 + 8 + 20), 40 + 8 * 6 * 4);
}

TEST(ConversionFiguresTest, SizeVersionAndScale) {
    EXPECT_EQ(sizeText(52224), "52224<51.00K>");
    EXPECT_EQ(sizeText(1048575), "1048575<1024.00K>");
    EXPECT_EQ(sizeText(1048576), "1048576<1.00M>");
    EXPECT_EQ(sizeText(0), "0<0.00K>");
    EXPECT_EQ(sizeText(5000000000u), "5000000000<4768.37M>");
    EXPECT_EQ(versionText(1.4f), "%PDF-1.4");
    EXPECT_EQ(versionText(1.7f), "%PDF-1.7");
    EXPECT_EQ(versionText(0.0f), "%PDF-0.0");
    EXPECT_FLOAT_EQ(layoutScaleFor(100), 3.4482758f);
    EXPECT_FLOAT_EQ(layoutScaleFor(50), 1.7241379f);
    EXPECT_FLOAT_EQ(layoutScaleFor(200), 6.8965516f);
}

// Page ranges on a 10-page file.
struct RangeCase {
    const char *name;
    int type, from, to;
    bool quiet;           // runWithoutWindow
    int first, last;      // pages converted; 0 when none
    const char *message;  // start of the message shown, "" for none
    bool result;
};

class RangeTest : public ConvertFileTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, ConvertsTheRangeOrRefusesIt) {
    const RangeCase &c = GetParam();
    writeProfileInt("PageRangeType", "Type", c.type);
    writeProfileInt("PageRange", "From", c.from);
    writeProfileInt("PageRange", "To", c.to);
    run.runWithoutWindow = c.quiet;
    const FileOutcome outcome = convert(pdfOfPages(10));

    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.documentWritten, c.first != 0);
    if (c.first != 0) {
        std::vector<int32_t> expected;
        for (int page = c.first; page <= c.last; ++page) expected.push_back(laidOutWidth(page));
        EXPECT_EQ(widths(), expected);
    } else {
        EXPECT_FALSE(std::filesystem::exists(doc()));
    }
    const std::vector<std::string> shown = view.linesStartingWith("message ");
    const std::vector<std::string> quiet = view.linesStartingWith("quiet ");
    if (*c.message) {
        const std::vector<std::string> &lines = c.quiet ? quiet : shown;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        EXPECT_TRUE((c.quiet ? shown : quiet).empty());
    } else {
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(quiet.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(
        RangeCase{"All", 0, 4, 2, false, 1, 10, "", true},
        RangeCase{"FromZero", 1, 0, 3, false, 1, 3, "", true},
        RangeCase{"ToBeyondTheEnd", 1, 5, 100000, false, 5, 10, "", true},
        RangeCase{"OnePage", 1, 10, 10, false, 10, 10, "", true},
        RangeCase{"BeyondTheFile", 1, 12, 20, false, 0, 0, "The '", false},
        RangeCase{"BeyondTheFileQuiet", 1, 12, 20, true, 0, 0,
                  "file only contain 10 pages, please correct", false},
        RangeCase{"Reversed", 1, 3, 2, false, 0, 0,
                  "Page range is incorrect,Please check it in option dialog,and try again.", false},
        RangeCase{"ReversedQuiet", 1, 3, 2, true, 0, 0, "Page range is incorrect", false},
        RangeCase{"Negative", 1, -1, 5, false, 0, 0, "Page range is incorrect", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConvertFileTest, OnlyContainMessageNamesFileAndCount) {
    writeProfileInt("PageRangeType", "Type", 1);
    writeProfileInt("PageRange", "From", 12);
    writeProfileInt("PageRange", "To", 20);
    const std::string pdf = pdfOfPages(10);
    convert(pdf);
    EXPECT_EQ(view.linesStartingWith("message "),
              std::vector<std::string>{
                  "message The '" + pdf +
                  "' file only contain 10 pages, please correct the page range in the "
                  "setting dialog and try again."});
}

TEST_F(ConvertFileTest, RangeIsCheckedBeforeTheFileIsOpened) {
    writeProfileInt("PageRangeType", "Type", 1);
    writeProfileInt("PageRange", "From", 3);
    writeProfileInt("PageRange", "To", 2);
    const FileOutcome outcome = convert((dir / "missing.pdf").string());
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(view.linesStartingWith("message Can't extract").size(), 0u);
    EXPECT_EQ(view.linesStartingWith("message Page range is incorrect").size(), 1u);
}

TEST_F(ConvertFileTest, ShowsFileFiguresAndProgressPerPage) {
    const std::string pdf = pdfOfPages(4);
    const FileOutcome outcome = convert(pdf);
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.documentWritten);
    const std::string size = sizeText(std::filesystem::file_size(pdf));
    EXPECT_EQ(view.linesStartingWith("field 1012 "), std::vector<std::string>{"field 1012 " + pdf});
    EXPECT_EQ(view.linesStartingWith("field 1013 "),
              std::vector<std::string>{"field 1013 " + size});
    EXPECT_EQ(view.linesStartingWith("field 1017 page"),
              (std::vector<std::string>{"field 1017 page 1 of 4", "field 1017 page 2 of 4",
                                        "field 1017 page 3 of 4", "field 1017 page 4 of 4"}));
    EXPECT_EQ(view.linesStartingWith("field 1016 "),
              std::vector<std::string>(4, "field 1016 1 file(s) left."));
    EXPECT_EQ(view.linesStartingWith("field 1014 ").size(), 4u);
    EXPECT_EQ(view.linesStartingWith("progress 1000 "),
              (std::vector<std::string>{"progress 1000 24", "progress 1000 49", "progress 1000 74",
                                        "progress 1000 99", "progress 1000 0"}));
    EXPECT_EQ(view.linesStartingWith("progress 1001 "),
              std::vector<std::string>(4, "progress 1001 99"));
    // The window is hidden while the writer runs and shown again; the title ends as the program's.
    EXPECT_EQ(view.linesStartingWith("hide").size(), 1u);
    EXPECT_EQ(view.linesStartingWith("show").size(), 1u);
    EXPECT_EQ(view.linesStartingWith("title ").back(), std::string("title ") + kProgramTitle);
}

TEST_F(ConvertFileTest, ReducedPicturesAreToldOncePerFile) {
    // Two pages that each draw an image of 10,000 x 10,000 samples from a stream of ten bytes.
    test::PdfWriter pdf;
    const int image = pdf.addImage({.width = 10000, .height = 10000, .data = "0123456789"});
    for (int page = 0; page < 2; ++page) {
        pdf.addPage(200, 200, test::PdfWriter::drawImage("Im1", 0, 0, 200, 200), {},
                    {.xobjects = {{"Im1", image}}});
    }
    const std::string path = (dir / "pictures.pdf").string();
    ASSERT_TRUE(pdf.save(path));
    EXPECT_TRUE(convert(path).documentWritten);
    EXPECT_EQ(view.linesStartingWith("quiet "),
              std::vector<std::string>{"quiet Pictures of '" + path +
                                       "' were reduced: they need more memory than a page may "
                                       "take."});
    // A file whose pictures fit says nothing.
    RecordingView quiet;
    convertFile({quiet, queue, flags, run}, pdfOfPages(2), doc());
    EXPECT_TRUE(quiet.linesStartingWith("quiet ").empty());
}

TEST_F(ConvertFileTest, PagesCutShortAreToldOncePerFileAndNoJpegFileIsLeft) {
    // Two pages, each 40 forms deep (deeper than a page may go) and with a JPEG-coded mask, which
    // the library saves in the cache folder.
    test::PdfWriter pdf;
    int next = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "1 1 2 2 re f");
    for (int level = 1; level < 40; ++level) {
        next = pdf.addStream(
            "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources "
            "<< /XObject << /X " +
                test::PdfWriter::ref(next) + " >> >>",
            "/X Do");
    }
    const int mask = pdf.addJpegImageMask(8, 8, std::string(64, '\x40'));
    for (int page = 0; page < 2; ++page) {
        pdf.addPage(200, 200, "/X Do " + test::PdfWriter::drawImage("M", 0, 0, 20, 20), {},
                    {.xobjects = {{"X", next}, {"M", mask}}});
    }
    const std::string path = (dir / "deep.pdf").string();
    ASSERT_TRUE(pdf.save(path));
    EXPECT_TRUE(convert(path).documentWritten);
    EXPECT_EQ(view.linesStartingWith("quiet "),
              std::vector<std::string>{"quiet Pages of '" + path +
                                       "' were cut short: they ask for more work than a page may "
                                       "take."});
    const std::filesystem::path cache = settings.dir() / "cache" / "docmint";
    ASSERT_TRUE(std::filesystem::is_directory(cache));  // the library wrote its files there
    EXPECT_TRUE(std::filesystem::is_empty(cache));
}

TEST_F(ConvertFileTest, TwoFilesQueuedShowTheirCount) {
    queue.append({"next.pdf", "next.doc"});
    convert(pdfOfPages(1));
    EXPECT_EQ(view.linesStartingWith("field 1016 "),
              std::vector<std::string>{"field 1016 2 file(s) left."});
    EXPECT_EQ(view.linesStartingWith("progress 1001 "),
              std::vector<std::string>{"progress 1001 49"});
}

TEST_F(ConvertFileTest, StopDuringPageThreeKeepsPagesOneAndTwo) {
    view.onField = [this](Field field, const std::string &text) {
        if (field == Field::Pages && text == "page 3 of 5") flags.stopRequested = true;
    };
    const FileOutcome outcome = convert(pdfOfPages(5));
    EXPECT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.documentWritten);
    const std::vector<PageHead> heads = pageHeads(test::readFile(doc()));
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[0].width, laidOutWidth(1));
    EXPECT_EQ(heads[1].width, laidOutWidth(2));
    // The page whose layout the stop skipped and the one set up after it keep their defaults.
    for (int i : {2, 3}) {
        EXPECT_EQ(heads[i].width, 2480);
        EXPECT_EQ(heads[i].height, 3508);
        EXPECT_EQ(heads[i].entryCount, 0);
        EXPECT_EQ(heads[i].entries, 0);
    }
    EXPECT_EQ(view.linesStartingWith("field 1017 page").size(), 3u);
}

// A Stop pressed while the PDF is being opened (before the page loop) still counts: no page is
// laid out.
TEST_F(ConvertFileTest, StopWhileTheFileIsOpenedLaysOutNothing) {
    view.onField = [this](Field field, const std::string &) {
        if (field == Field::PdfName) flags.stopRequested = true;
    };
    const FileOutcome outcome = convert(pdfOfPages(3));
    EXPECT_TRUE(outcome.result);
    for (int32_t width : widths()) EXPECT_EQ(width, 2480);
    EXPECT_EQ(view.linesStartingWith("field 1017 page").size(), 1u);
}

// Two runs started at once each store their settings before either converts: each job still
// converts its own page range and zoom, whatever the profile holds by then.
TEST_F(ConvertFileTest, EachCommandLineConvertsWithItsOwnSettings) {
    const std::string pdf = pdfOfPages(5);
    const std::string first = (dir / "first.doc").string(), second = (dir / "second.doc").string();
    JobQueue jobs;
    EXPECT_TRUE(
        applyCommandLine(
            parseCommandLine({"-f", "1", "-l", "2", "-z", "50", "-i", pdf, "-o", first}), jobs)
            .empty());
    EXPECT_TRUE(
        applyCommandLine(
            parseCommandLine({"-f", "4", "-l", "5", "-z", "200", "-i", pdf, "-o", second}), jobs)
            .empty());
    while (std::optional<JobQueue::Taken> taken = jobs.front()) {
        ConversionContext own = context();
        own.job = taken->job.settings;
        EXPECT_TRUE(convertFile(own, taken->job.pdfPath, taken->job.docPath).documentWritten);
        jobs.removeFront(taken->ticket);
    }
    EXPECT_EQ(widthsOf(first), (std::vector<int32_t>{laidOutWidth(1, 50), laidOutWidth(2, 50)}));
    EXPECT_EQ(widthsOf(second), (std::vector<int32_t>{laidOutWidth(4, 200), laidOutWidth(5, 200)}));
    // The profile keeps what was stored last.
    EXPECT_EQ(readInteger(setting::kPageFrom), 4);
}

// A command line whose settings cannot be stored (the user's config folder is below a file, so
// neither the profile nor the user's config.ini can be written) still converts with its own range
// and character spacing, and says what was not stored.
TEST_F(ConvertFileTest, SettingsThatCannotBeStoredStillApplyToTheRun) {
    test::PdfWriter writer;
    const int font = writer.addStandardFont("Helvetica");
    for (int k = 0; k < 3; ++k)
        writer.addPage(300, 200, "BT /F1 12 Tf 20 150 Td (a) Tj 0 -14 Td (b) Tj 0 -14 Td (c) Tj ET",
                       {{"F1", font}});
    const std::string pdf = (dir / "text.pdf").string();
    ASSERT_TRUE(writer.save(pdf));
    test::writeFile(dir / "not-a-folder", "");
    setenv("DOCMINT_PROFILE_DIR", (dir / "not-a-folder" / "profile").c_str(), 1);

    JobQueue jobs;
    const std::vector<std::string> failures = applyCommandLine(
        parseCommandLine({"-f", "2", "-l", "3", "-b", "0", "-i", pdf, "-o", doc()}), jobs);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("could not be stored in '" + profilePath().string()),
              std::string::npos)
        << failures[0];
    EXPECT_NE(failures[1].find("could not be stored in '" + userConfigPath().string()),
              std::string::npos)
        << failures[1];

    std::optional<JobQueue::Taken> taken = jobs.front();
    ASSERT_TRUE(taken);
    ConversionContext own = context();
    own.job = taken->job.settings;
    EXPECT_TRUE(convertFile(own, pdf, doc()).documentWritten);
    const std::vector<PageHead> heads = pageHeads(test::readFile(doc()));
    ASSERT_EQ(heads.size(), 2u);  // pages 2 and 3
    // CharSpaces 0 joins no lines: one text record per letter (the stored 100 would join them).
    for (const PageHead &head : heads) EXPECT_EQ(head.textRecords, 3);
}

// When the interchange file cannot be written (here a file size limit; a full disk fails the same
// way), capturing stops at the page that failed, nothing is left beside the document, and the
// message says why.
TEST_F(ConvertFileTest, AnInterchangeFileThatCannotBeWrittenStopsTheCapture) {
    test::PdfWriter writer;
    std::string pixels;
    for (int i = 0; i < 200 * 200; ++i) pixels += std::string("\x10\x80\xF0", 3);
    const int image = writer.addRgbImage(200, 200, pixels);
    for (int k = 0; k < 6; ++k)
        writer.addPage(300, 300, test::PdfWriter::drawImage("Im1", 10, 10, 200, 200), {},
                       {.xobjects = {{"Im1", image}}});
    const std::string pdf = (dir / "pictures.pdf").string();
    ASSERT_TRUE(writer.save(pdf));

    FileOutcome outcome;
    {
        test::FileSizeLimit limit(64 * 1024);  // far below one page's picture
        outcome = convert(pdf);
    }
    EXPECT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.documentWritten);
    // Page 1 fails. With a second core it is written while pages 2 and 3 are captured, so the
    // capture ends at page 3 at the latest, far before the sixth.
    const size_t shownPages = view.linesStartingWith("field 1017 page").size();
    EXPECT_GE(shownPages, 1u);
    EXPECT_LE(shownPages, 3u);
    const std::vector<std::string> shown = view.linesStartingWith("message ");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("could not be written: writing '"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(std::strerror(EFBIG)), std::string::npos) << shown[0];
    EXPECT_FALSE(std::filesystem::exists(doc()));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tmp"));
}

TEST_F(ConvertFileTest, UnreadableFileIsReportedAndWritesNothing) {
    const std::string notPdf = (dir / "notes.pdf").string();
    test::writeFile(notPdf, "just some text, not a PDF\n");
    const FileOutcome outcome = convert(notPdf);
    EXPECT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.documentWritten);
    EXPECT_EQ(view.linesStartingWith("message "),
              std::vector<std::string>{
                  "message Can't extract the information from the '" + notPdf +
                  "' file, this pdf file perhaps been encrypted, please double check "
                  "this pdf file."});
    EXPECT_EQ(view.linesStartingWith("progress 1000 "),
              std::vector<std::string>{"progress 1000 0"});
    EXPECT_FALSE(std::filesystem::exists(doc()));
}

TEST_F(ConvertFileTest, APdfIsNeverReplacedByItsOwnDocument) {
    const std::string pdf = pdfOfPages(1);
    const std::string before = test::readFile(pdf);
    const FileOutcome outcome = convertFile(context(), pdf, pdf);
    EXPECT_FALSE(outcome.documentWritten);
    EXPECT_EQ(test::readFile(pdf), before);
    EXPECT_EQ(view.linesStartingWith("message ").size(), 1u);
}

// A PDF named like a document of the chosen type is named itself as output when it is dropped or
// given alone on the command line: refused, and the PDF kept. Named for the other type it converts.
TEST_F(ConvertFileTest, APdfNamedLikeADocumentOfItsTypeIsNotReplaced) {
    for (DocumentType type : {DocumentType::Doc, DocumentType::Docx}) {
        const std::string pdf = (dir / ("in" + std::string(documentExtension(type)))).string();
        std::filesystem::rename(pdfOfPages(1), pdf);
        const std::string before = test::readFile(pdf);
        ConversionContext own = context();
        own.job.documentType = type;
        EXPECT_FALSE(convertFile(own, pdf, withDocumentExtension(pdf, type)).documentWritten);
        EXPECT_EQ(test::readFile(pdf), before);

        const DocumentType other =
            type == DocumentType::Doc ? DocumentType::Docx : DocumentType::Doc;
        own.job.documentType = other;
        EXPECT_TRUE(convertFile(own, pdf, withDocumentExtension(pdf, other)).documentWritten);
        EXPECT_EQ(test::readFile(pdf), before);
    }
    EXPECT_EQ(view.linesStartingWith("message ").size(), 2u);
}

// The writer is asked for DOCX ("--docx") when the job brings that type or, bringing none, the
// profile holds it.
TEST_F(ConvertFileTest, TheDocumentTypeReachesTheWriter) {
    const std::filesystem::path program = std::getenv("DOCMINT_PROGRAM_DIR");
    test::writeFile(program / "scrivex",
                    "#!/bin/sh\n"
                    "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/runs\"\n"
                    "case \"$*\" in *--follow*)\n"
                    "  while read -r line; do case $line in end*) break;; esac; done;;\n"
                    "esac\n"
                    "exec cp \"$1\" \"$2\"\n");
    std::filesystem::permissions(program / "scrivex", std::filesystem::perms::owner_all);
    const std::string pdf = pdfOfPages(1);
    const struct {
        bool storedDocx;
        std::optional<DocumentType> job;
        bool docx;
    } cases[] = {{false, std::nullopt, false},
                 {true, std::nullopt, true},
                 {true, DocumentType::Doc, false},
                 {false, DocumentType::Docx, true}};
    for (const auto &c : cases) {
        writeInteger(setting::kDocumentType, c.storedDocx ? 1 : 0);
        std::filesystem::remove(program / "runs");
        ConversionContext own = context();
        own.job.documentType = c.job;
        EXPECT_TRUE(convertFile(own, pdf, doc()).documentWritten);
        const std::string runs = test::readFile(program / "runs");
        ASSERT_FALSE(runs.empty());
        // Each run of the writer (one that follows the file, or one started afterwards).
        for (size_t start = 0, end; (end = runs.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string run = runs.substr(start, end - start);
            EXPECT_EQ(run.find(" --docx") != std::string::npos, c.docx) << run;
        }
    }
}

TEST_F(ConvertFileTest, OutputFolderThatDoesNotExistIsReported) {
    const std::string pdf = pdfOfPages(2);
    const std::string missing = (dir / "no-such-folder" / "out.doc").string();
    const FileOutcome outcome = convertFile(context(), pdf, missing);
    EXPECT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.documentWritten);
    const std::vector<std::string> shown = view.linesStartingWith("message ");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("could not be written"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

TEST_F(ConvertFileTest, WorkerEndingStillHandsOverWhatWasLaidOut) {
    view.onField = [this](Field field, const std::string &text) {
        if (field == Field::Pages && text == "page 2 of 3") flags.running = false;
    };
    const FileOutcome outcome = convert(pdfOfPages(3));
    EXPECT_TRUE(outcome.documentWritten);
    EXPECT_EQ(widths(), (std::vector<int32_t>{laidOutWidth(1), 2480, 2480}));
}

// The layout settings are read at the start of every page: a change made while page 1 is converted
// applies from page 2 on. With text boxes on, a page is not stretched for flowing text.
TEST_F(ConvertFileTest, LayoutSettingsChangedDuringAFileApplyFromTheNextPage) {
    view.onField = [](Field field, const std::string &text) {
        if (field == Field::Pages && text == "page 2 of 3") writeFlag(setting::kUseTextBox, true);
    };
    convert(pdfOfPages(3));
    const std::vector<PageHead> heads = pageHeads(test::readFile(doc()));
    ASSERT_EQ(heads.size(), 3u);
    const int32_t scaled = static_cast<int32_t>(200 * layoutScaleFor(100));
    EXPECT_EQ(heads[0].height, static_cast<int32_t>(scaled * kFlowingPageStretch));
    EXPECT_EQ(heads[1].height, scaled);
    EXPECT_EQ(heads[2].height, scaled);
}

}  // namespace
}  // namespace docmint
