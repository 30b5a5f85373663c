/*
 * Checks the way from raw arguments to a queued conversion. The arguments are parsed into a
 * CommandLine, and from it come the output path, the settings a job carries and, through
 * applyCommandLine, the values written to the store and the job put in the queue. The rules are
 * mainly tables of cases run through one test body, so a new rule is usually a new row. Tests that
 * apply a command line create an IsolatedSettings first and write their starting values before
 * applying; the others run without one.
 */
#include "frontend/command_line.h"

#include <climits>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/settings_table.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

// One row of the parser table. The arguments start at the first option, with no program name in
// front.
struct ParseCase {
    std::vector<std::string> args;
    CommandLine expected;
};

// Starts from a default CommandLine and changes only what the case names, so every other compared
// field is expected to keep its default. The parameter is a plain function pointer, so the lambdas
// passed in must not capture anything.
CommandLine expect(void (*change)(CommandLine &)) {
    CommandLine c;
    change(c);
    return c;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Compares field by field with EXPECT, so one run reports each field that differs. A field added
// to CommandLine is not covered until it gets a line here.
TEST_P(ParseTest, Parses) {
    const CommandLine got = parseCommandLine(GetParam().args);
    const CommandLine &want = GetParam().expected;
    EXPECT_EQ(got.firstPage, want.firstPage);
    EXPECT_EQ(got.lastPage, want.lastPage);
    EXPECT_EQ(got.zoom, want.zoom);
    EXPECT_EQ(got.charSpaces, want.charSpaces);
    EXPECT_EQ(got.input, want.input);
    EXPECT_EQ(got.output, want.output);
    EXPECT_EQ(got.run.exitAfterConvert, want.run.exitAfterConvert);
    EXPECT_EQ(got.run.runWithoutWindow, want.run.runWithoutWindow);
    EXPECT_EQ(got.run.overwriteExisting, want.run.overwriteExisting);
    EXPECT_EQ(got.help, want.help);
    EXPECT_EQ(got.failed, want.failed);
    EXPECT_EQ(got.rest, want.rest);
}

// The first row pins the starting point: no arguments give a default CommandLine and no failure.
// The later rows are read against those defaults.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseTest,
    ::testing::Values(
        ParseCase{{}, {}},
        ParseCase{{"-q", "-f", "5", "-l", "8", "-i", "c:\\a.pdf", "-o", "c:\\a.doc"},
                  expect([](CommandLine &c) {
                      c.run.exitAfterConvert = true;
                      c.firstPage = 5;
                      c.lastPage = 8;
                      c.input = "c:\\a.pdf";
                      c.output = "c:\\a.doc";
                  })},
        ParseCase{{"-m", "-r", "-z", "150", "-b", "0"}, expect([](CommandLine &c) {
                      c.run.runWithoutWindow = true;
                      c.run.overwriteExisting = true;
                      c.zoom = 150;
                      // Zero is a real value for -b, not a sign that the option is missing:
                      // applying "-b 0" stores "0", while a run without -b leaves the stored
                      // spacing alone.
                      c.charSpaces = 0;
                  })},
        // Signs and an empty digit run.
        ParseCase{{"-f", "-3", "-l", "+7", "-z", "-", "-b", ""}, expect([](CommandLine &c) {
                      // A leading dash does not turn the argument into an option here: "-3"
                      // directly after -f is taken as its number.
                      c.firstPage = -3;
                      c.lastPage = 7;
                      // A sign with no digits after it counts as 0 and does not fail the parse;
                      // the empty argument after -b is treated the same way.
                      c.zoom = 0;
                      c.charSpaces = 0;
                  })},
        ParseCase{{"-l", "99999999999"}, expect([](CommandLine &c) { c.lastPage = INT_MAX; })},
        ParseCase{{"-f", "-99999999999"}, expect([](CommandLine &c) { c.firstPage = INT_MIN; })},
        // A bad integer fails the parse; only the option is removed, the rest is parsed on.
        ParseCase{{"-f", "abc", "-q"}, expect([](CommandLine &c) {
                      // The failure does not stop the parse: -f is dropped, "abc" goes to the
                      // rest, and -q is still recognised. A caller must therefore check failed
                      // before using the other fields, which may be filled in.
                      c.failed = true;
                      c.run.exitAfterConvert = true;
                      c.rest = {"abc"};
                  })},
        ParseCase{{"-f", "-l", "3"}, expect([](CommandLine &c) {
                      // "-l" is no integer, so -f fails without using it up. It is then read as an
                      // option of its own and takes the 3, which is why the rest stays empty.
                      c.failed = true;
                      c.lastPage = 3;
                  })},
        ParseCase{{"-f", "1x"}, expect([](CommandLine &c) {
                      // One trailing letter spoils the whole number. "1x" is not read as 1:
                      // firstPage keeps its default and the argument lands whole in the rest.
                      c.failed = true;
                      c.rest = {"1x"};
                  })},
        ParseCase{{"-o", "x.doc", "-i"}, expect([](CommandLine &c) {
                      // An -i at the very end has no argument to take and fails the parse, yet the
                      // output path read before it is kept.
                      c.failed = true;
                      c.output = "x.doc";
                  })},
        ParseCase{{"-z"}, expect([](CommandLine &c) { c.failed = true; })},
        // A text option takes the next argument whatever it is.
        ParseCase{{"-i", "-q"}, expect([](CommandLine &c) { c.input = "-q"; })},
        ParseCase{{"-h"}, expect([](CommandLine &c) { c.help = true; })},
        ParseCase{{"-?"}, expect([](CommandLine &c) { c.help = true; })},
        // Unknown arguments and wrong case are passed over without failing.
        ParseCase{{"a.pdf", "-x", "-Q", "-i", "b.pdf"}, expect([](CommandLine &c) {
                      // Passed-over arguments are kept in the order given. The lower-case -i after
                      // them still works, so an unknown argument does not end the options.
                      c.input = "b.pdf";
                      c.rest = {"a.pdf", "-x", "-Q"};
                  })},
        ParseCase{{"-r", "--", "-q", "-i", "a.pdf"}, expect([](CommandLine &c) {
                      // "--" ends the options and is itself dropped. The -q and -i behind it are
                      // plain arguments, so neither exitAfterConvert nor input is set.
                      c.run.overwriteExisting = true;
                      c.rest = {"-q", "-i", "a.pdf"};
                  })}));

TEST(ParseTest, KeepsLongPathsWholeAndRefusesImpossibleOnes) {
    // 405 characters: the slash, 400 letters and ".pdf". Comparing with the full string would show
    // a path cut to a shorter fixed buffer.
    const std::string longPath = "/" + std::string(400, 'a') + ".pdf";
    EXPECT_EQ(parseCommandLine({"-i", longPath}).input, longPath);
    // One character over the limit is enough to be refused. The path is dropped as a whole, so a
    // shortened name can never be taken for the output.
    const CommandLine tooLong =
        parseCommandLine({"-o", std::string(kMaxPathOptionLength + 1, 'b')});
    EXPECT_TRUE(tooLong.failed);
    EXPECT_EQ(tooLong.output, "");
}

TEST(UsageTextTest, IsByteForByte) {
    const std::string expected =
        "Usage: Docmint [Option] <PDF File> [<RTF File>]\r\n"
        "-f <page number> : First page to be converted\r\n"
        "-l <page number> : Last page to be converted\r\n"
        "-z <zoom ratio>  : Set zoom ratio when conversion, the range is from 50 to 200\r\n"
        "-b <space number>: Space between characters\r\n"
        "-q               : Exit after converting\r\n"
        "-m               : Run without window\r\n"
        "-r               : Overwrite an existing destination file without prompting to confirm\r\n"
        "-h or -?         : Print usage information\r\n"
        "-i <input PDF file name>   : PDF file will be converted\r\n"
        "-o <output RTF file name>  : RTF file will be generated\r\n"
        "\r\n"
        "For example      : \r\n"
        "\tDocmint -i c:\\a.pdf\r\n"
        "\tDocmint -i c:\\a.pdf -o c:\\a.doc\r\n"
        "\tDocmint -q -f 5 -l 8 -i c:\\a.pdf -o c:\\a.doc\r\n"
        "\tDocmint -q -f 1 -l 1 -i c:\\a.pdf -o c:\\a.rtfdocr\n"
        "\tDocmint -q -m -r -b 50 -f 1 -l 1 -i c:\\a.pdf -o c:\\a.doc\r\n";
    // Compares the whole text, so a changed space, tab or line end fails the test as much as a
    // changed word.
    EXPECT_EQ(usageText(), expected);
    // 18 lines: 17 CR LF ends and the lone LF of line 17.
    size_t lineFeeds = 0, crlf = 0;
    // Counts the line ends of the expected text itself, so that an edit to the literal above which
    // alters one is noticed. The check for i > 0 keeps the look back at the previous character
    // inside the string. A lone LF raises only the first count, which is why the two totals differ
    // by one.
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] == '\n') {
            ++lineFeeds;
            if (i > 0 && expected[i - 1] == '\r') ++crlf;
        }
    EXPECT_EQ(lineFeeds, 18u);
    EXPECT_EQ(crlf, 17u);
}

// The output name for each document type: -o's (or -i's) drive, folder and base name with the
// type's extension, whatever extension the name had; a PDF named like a document gets its own name.
struct OutputCase {
    // An empty output stands for a command line without -o; the name is then made from the input.
    std::string input, output;
    std::string doc, docx;  // the output for ".doc" and for ".docx"
};

class OutputPathTest : public ::testing::TestWithParam<OutputCase> {};

// Asks for both types from the same CommandLine, so a row shows that only the extension depends on
// the type. The paths are set directly, without the parser.
TEST_P(OutputPathTest, AlwaysEndsInTheTypesExtension) {
    CommandLine c;
    c.input = GetParam().input;
    c.output = GetParam().output;
    EXPECT_EQ(outputPathFor(c, DocumentType::Doc), GetParam().doc);
    EXPECT_EQ(outputPathFor(c, DocumentType::Docx), GetParam().docx);
}

// Only the last extension of the file name is replaced: "a.tar.pdf" becomes "a.tar.doc". In
// "dir.v2/file" the dot belongs to the folder, so nothing is cut and ".doc" is added to the end.
// Backslash paths with a drive keep both, as in "c:\\out\\b.docx".
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPathTest,
    ::testing::Values(
        OutputCase{"/in/a.pdf", "", "/in/a.doc", "/in/a.docx"},
        OutputCase{"/in/a.pdf", "/out/b.rtf", "/out/b.doc", "/out/b.docx"},
        OutputCase{"a.pdf", "c:\\out\\b.rtf", "c:\\out\\b.doc", "c:\\out\\b.docx"},
        OutputCase{"a.tar.pdf", "", "a.tar.doc", "a.tar.docx"},
        OutputCase{"noext", "", "noext.doc", "noext.docx"},
        OutputCase{"dir.v2/file", "", "dir.v2/file.doc", "dir.v2/file.docx"},
        // A name given as a document of the other type takes the stored type's extension.
        OutputCase{"x.pdf", "out/report.doc", "out/report.doc", "out/report.docx"},
        OutputCase{"x.pdf", "out/report.docx", "out/report.doc", "out/report.docx"},
        OutputCase{"x.pdf", "out/report.DOCX", "out/report.doc", "out/report.docx"},
        // A PDF named "*.doc" or "*.docx" is its own output for that type; the conversion
        // refuses it.
        OutputCase{"/in/a.doc", "", "/in/a.doc", "/in/a.docx"},
        OutputCase{"/in/a.docx", "", "/in/a.doc", "/in/a.docx"}));

// The stored document type names the job's output and travels with the job.
struct DocumentTypeJobCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char *name;
    const char *stored;  // the stored m_idxDocumentType, "" for none
    std::vector<std::string> args;
    std::string doc;
    DocumentType type;
};

class DocumentTypeJobTest : public ::testing::TestWithParam<DocumentTypeJobCase> {};

TEST_P(DocumentTypeJobTest, NamesTheOutputAndTravelsWithTheJob) {
    const DocumentTypeJobCase &c = GetParam();
    test::IsolatedSettings settings;
    // Looks at the first character only: for "" nothing is written, so the Default case runs with
    // the key absent and not with an empty value.
    if (*c.stored) writeProfileText("COptionsDlg", "m_idxDocumentType", c.stored);
    JobQueue queue;
    EXPECT_TRUE(applyCommandLine(parseCommandLine(c.args), queue).empty());
    std::optional<JobQueue::Taken> taken = queue.front();
    // Stops the test here if nothing was queued, because the lines below look inside the optional.
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->job.docPath, c.doc);
    EXPECT_EQ(taken->job.settings.documentType, c.type);
    // The command line stores no type of its own.
    EXPECT_EQ(readProfileText("COptionsDlg", "m_idxDocumentType", ""), c.stored);
}

// The stored type wins over the extension given with -o: with "1" stored, "/out/b.doc" is queued
// as "/out/b.docx", and with "0" the reverse happens. The path and the type in the job have to
// agree, so each row gives both.
INSTANTIATE_TEST_SUITE_P(
    Types, DocumentTypeJobTest,
    ::testing::Values(
        DocumentTypeJobCase{"Default", "", {"-i", "/in/a.pdf"}, "/in/a.doc", DocumentType::Doc},
        DocumentTypeJobCase{"Docx", "1", {"-i", "/in/a.pdf"}, "/in/a.docx", DocumentType::Docx},
        DocumentTypeJobCase{"DocxGivenDoc",
                            "1",
                            {"-i", "/in/a.pdf", "-o", "/out/b.doc"},
                            "/out/b.docx",
                            DocumentType::Docx},
        DocumentTypeJobCase{"DocGivenDocx",
                            "0",
                            {"-i", "/in/a.pdf", "-o", "/out/b.docx"},
                            "/out/b.doc",
                            DocumentType::Doc},
        // A value edited by hand outside 0..1 is ".doc".
        DocumentTypeJobCase{
            "OutOfRange", "7", {"-i", "/in/a.pdf"}, "/in/a.doc", DocumentType::Doc}),
    [](const auto &info) { return std::string(info.param.name); });

// After parsing: the stored settings and the queued job.
struct ApplyCase {
    std::vector<std::string> args;
    int zoom;            // ("ZoomRatio", "Zoom") afterwards; 120 was stored before
    std::string spaces;  // CharSpaces afterwards; "77" was stored before
    // Type 1 means selected pages and 0 means all. From and To are the stored numbers, which start
    // as 2 and 9 and stay so when the type is 0.
    int rangeType, from, to;
    std::vector<std::string> job;  // {pdf, doc} or empty
};

class ApplyTest : public ::testing::TestWithParam<ApplyCase> {};

// Stores values that no row passes as an option, so a setting left alone can be told from one that
// was written. They must be stored before applyCommandLine runs, and the reads afterwards look at
// the same isolated store.
TEST_P(ApplyTest, StoresSettingsAndQueues) {
    test::IsolatedSettings settings;
    writeInteger(setting::kZoomRatio, 120);
    writeInteger(setting::kCharSpaces, 77);
    writeInteger(setting::kPageFrom, 2);
    writeInteger(setting::kPageTo, 9);
    JobQueue queue;
    const CommandLine commandLine = parseCommandLine(GetParam().args);
    // The rows are about applying, so a row whose arguments do not parse stops here and does not
    // go on to misleading store checks.
    ASSERT_FALSE(commandLine.failed);
    EXPECT_TRUE(applyCommandLine(commandLine, queue).empty());

    EXPECT_EQ(readInteger(setting::kZoomRatio), GetParam().zoom);
    // CharSpaces as the decimal text it is stored as.
    EXPECT_EQ(readConfigText("Docmint", "CharSpaces", ""), GetParam().spaces);
    // The range type is not stored beforehand. The fallback of -1 matches no row, so the check
    // also proves that applying wrote the key, even for "all".
    EXPECT_EQ(readProfileInt("PageRangeType", "Type", -1), GetParam().rangeType);
    EXPECT_EQ(readInteger(setting::kPageFrom), GetParam().from);
    EXPECT_EQ(readInteger(setting::kPageTo), GetParam().to);
    std::optional<JobQueue::Taken> job = queue.front();
    // A row without -i expects an empty queue: its settings are stored, but there is nothing to
    // convert.
    if (GetParam().job.empty()) {
        EXPECT_FALSE(job);
    } else {
        ASSERT_TRUE(job);
        EXPECT_EQ(queue.size(), 1u);
        EXPECT_EQ(job->job.pdfPath, GetParam().job[0]);
        EXPECT_EQ(job->job.docPath, GetParam().job[1]);
    }
}

// The settings a job of a command line converts with, whatever the store holds.
struct JobSettingsCase {
    std::vector<std::string> args;
    // An empty value means the job brings none of its own, so the stored one is used when the
    // conversion reads its settings.
    std::optional<int> zoom, charSpaces;
    bool selected;
    int from, to;
};

class JobSettingsTest : public ::testing::TestWithParam<JobSettingsCase> {};

// The page range must be present even when no page option was given. Were it left empty, a range
// stored earlier would apply to a job meant for all pages. From and To are compared only for
// selected pages.
TEST_P(JobSettingsTest, ComeFromTheCommandLine) {
    const JobSettingsCase &c = GetParam();
    const JobSettings job = jobSettingsOf(parseCommandLine(c.args));
    EXPECT_EQ(job.zoomRatio, c.zoom);
    EXPECT_EQ(job.charSpaces, c.charSpaces);
    ASSERT_TRUE(job.pageRange);
    EXPECT_EQ(job.pageRange->selectedPages, c.selected);
    if (c.selected) {
        EXPECT_EQ(job.pageRange->from, c.from);
        EXPECT_EQ(job.pageRange->to, c.to);
    }
}

// With "-l 3" alone, From is 0 and the range still counts as selected. A zoom of 300 or a spacing
// of 201 is left out of the job, not moved to the nearest limit.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, JobSettingsTest,
    ::testing::Values(
        JobSettingsCase{{"-f", "5", "-l", "8", "-z", "150", "-b", "0"}, 150, 0, true, 5, 8},
        JobSettingsCase{{"-l", "3"}, std::nullopt, std::nullopt, true, 0, 3},
        // Out of range: the stored values apply.
        JobSettingsCase{{"-z", "300", "-b", "201"}, std::nullopt, std::nullopt, false, 0, 0},
        // Neither -f nor -l: all pages, whatever range is stored.
        JobSettingsCase{{"-q"}, std::nullopt, std::nullopt, false, 0, 0}));

// The rows sit on both sides of each limit: a zoom of 50 or 200 is stored, while 49 and 300 leave
// 120. A spacing of 0 or 200 is stored, while -1 and 201 leave "77". An -o without -i queues
// nothing; with -i the job's path is "/out/b.doc" although "/out/b.rtf" was given.
INSTANTIATE_TEST_SUITE_P(
    Runs, ApplyTest,
    ::testing::Values(ApplyCase{{"-q", "-f", "5", "-l", "8", "-i", "/in/a.pdf", "-o", "/out/a.doc"},
                                120,
                                "77",
                                1,
                                5,
                                8,
                                {"/in/a.pdf", "/out/a.doc"}},
                      // -l alone stores From 0; the conversion reads that as the first page.
                      ApplyCase{{"-l", "3"}, 120, "77", 1, 0, 3, {}},
                      // Any run without -f and -l stores "All".
                      ApplyCase{{"-q"}, 120, "77", 0, 2, 9, {}},
                      ApplyCase{{"-z", "50"}, 50, "77", 0, 2, 9, {}},
                      ApplyCase{{"-z", "200"}, 200, "77", 0, 2, 9, {}},
                      ApplyCase{{"-z", "49"}, 120, "77", 0, 2, 9, {}},
                      ApplyCase{{"-z", "300"}, 120, "77", 0, 2, 9, {}},
                      ApplyCase{{"-b", "0"}, 120, "0", 0, 2, 9, {}},
                      ApplyCase{{"-b", "200"}, 120, "200", 0, 2, 9, {}},
                      ApplyCase{{"-b", "201"}, 120, "77", 0, 2, 9, {}},
                      ApplyCase{{"-b", "-1"}, 120, "77", 0, 2, 9, {}},
                      ApplyCase{{"-o", "/out/b.rtf"}, 120, "77", 0, 2, 9, {}},
                      ApplyCase{{"-i", "/in/a.pdf", "-o", "/out/b.rtf"},
                                120,
                                "77",
                                0,
                                2,
                                9,
                                {"/in/a.pdf", "/out/b.doc"}}));

// Parses twice in a row to show that no flag carries over: after all three were set, a second
// command line with only -m has just that one.
TEST(RunOptionsTest, ComeFromEachCommandLineAlone) {
    const RunOptions all = parseCommandLine({"-q", "-m", "-r"}).run;
    EXPECT_TRUE(all.exitAfterConvert);
    EXPECT_TRUE(all.runWithoutWindow);
    EXPECT_TRUE(all.overwriteExisting);
    const RunOptions quiet = parseCommandLine({"-m"}).run;
    EXPECT_FALSE(quiet.exitAfterConvert);
    EXPECT_TRUE(quiet.runWithoutWindow);
    EXPECT_FALSE(quiet.overwriteExisting);
}

}  // namespace
}  // namespace docmint
