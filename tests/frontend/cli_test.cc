// End to end through the docmint program: fixture PDFs in, documents out, read back with a headless
// office suite (each document turned into a PDF, whose text and pages are then read). All runs
// happen once for the suite and the office suite converts every document in one batch, so the
// cases below only look at the results.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "config/exit_codes.h"
#include "config/settings.h"
#include "frontend/command_line.h"
#include "frontend/convert_file.h"
#include "frontend/headless_view.h"
#include "frontend/worker.h"
#include "tests/frontend/recording_view.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;

// One word per page of the five-page fixture, so that the pages of a document can be told apart.
const std::vector<std::string> pageWords = {"Apricot", "Blueberry", "Cherry", "Damson",
                                            "Elderberry"};

std::string fivePagePdf() {
    test::PdfWriter pdf;
    const int heading = pdf.addStandardFont("Helvetica-Bold");
    const int body = pdf.addStandardFont("Times-Roman");
    for (int k = 0; k < 5; ++k) {
        const std::string content = "BT /F1 20 Tf 72 700 Td (Chapter " + std::to_string(k + 1) +
                                    ") Tj ET\n" + "BT /F2 12 Tf 72 660 Td (The " + pageWords[k] +
                                    " orchard lies south of the river.) Tj ET\n";
        pdf.addPage(612, 792, content, {{"F1", heading}, {"F2", body}});
    }
    return pdf.bytes();
}

struct RunResult {
    int status = -1;
    std::string out, err;
    fs::path doc;
    fs::path profile;  // the run's settings folder
    fs::path program;  // the run's program folder (config.ini, the writer)
};

struct Results {
    test::TempDir dir;
    bool haveOffice = false;
    std::map<std::string, RunResult> runs;
    // Text and page facts of each document, read from the office suite's PDF of it.
    std::map<std::string, std::string> text;
    std::map<std::string, int> pages;
    std::map<std::string, double> pageWidth;
};

Results *results = nullptr;

fs::path pdfPath() { return results->dir / "five.pdf"; }

// A fresh settings folder and program folder holding the writer, as an installation has it.
std::pair<fs::path, fs::path> freshFolders(const std::string &name) {
    const fs::path base = results->dir / ("run-" + name);
    fs::create_directories(base / "profile");
    fs::create_directories(base / "program");
    fs::create_symlink(test::binaryDir() / "writer" / "scrivex", base / "program" / "scrivex");
    return {base / "profile", base / "program"};
}

// Runs docmint with the given settings folders; safe to call from several threads at once.
RunResult runDocmintWith(std::vector<std::string> args, const fs::path &doc,
                         const fs::path &profile, const fs::path &program) {
    args.insert(args.begin(), (test::binaryDir() / "frontend" / "docmint").string());
    test::ProcessOptions options;
    options.env = {"DOCMINT_PROFILE_DIR=" + profile.string(),
                   "DOCMINT_PROGRAM_DIR=" + program.string()};
    test::ProcessResult process = test::runProcess(args, options);
    return {
        process.started ? process.exitCode : -2, process.out, process.err, doc, profile, program};
}

RunResult &runDocmint(const std::string &name, std::vector<std::string> args, const fs::path &doc) {
    auto [profile, program] = freshFolders(name);
    args.insert(args.begin(), (test::binaryDir() / "frontend" / "docmint").string());
    test::ProcessOptions options;
    // No display: a run without -m must never open a window and wait for a user.
    options.env = {"DOCMINT_PROFILE_DIR=" + profile.string(),
                   "DOCMINT_PROGRAM_DIR=" + program.string(), "DISPLAY=", "WAYLAND_DISPLAY="};
    test::ProcessResult process = test::runProcess(args, options);
    RunResult &run = results->runs[name];
    run = {
        process.started ? process.exitCode : -2, process.out, process.err, doc, profile, program};
    return run;
}

// The arguments -q -m [extra] -i five.pdf -o out/<name>.doc, and that document.
std::pair<std::vector<std::string>, fs::path> fiveArgs(const std::string &name,
                                                       std::vector<std::string> extra) {
    const fs::path doc = results->dir / "out" / (name + ".doc");
    std::vector<std::string> args = {"-q", "-m"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-i", pdfPath().string(), "-o", doc.string()});
    return {args, doc};
}

// Converts with docmint -q -m [extra] -i five.pdf -o out/<name>.doc.
RunResult &convertFive(const std::string &name, std::vector<std::string> extra) {
    auto [args, doc] = fiveArgs(name, std::move(extra));
    return runDocmint(name, args, doc);
}

// Runs in this process: the worker over real conversions, with a view given by the caller, as the
// program makes it. `beforeStart` may reach the worker (for its Stop) before it runs.
void runInProcess(const std::string &name, const std::shared_ptr<ConversionView> &view,
                  const std::vector<ConversionJob> &jobs,
                  const std::function<void(ConversionWorker &)> &beforeStart = {}) {
    auto [profile, program] = freshFolders(name);
    setenv("DOCMINT_PROFILE_DIR", profile.c_str(), 1);
    setenv("DOCMINT_PROGRAM_DIR", program.c_str(), 1);
    auto queue = std::make_shared<JobQueue>();
    queue->appendAll(jobs);
    ConversionWorker worker(queue, view, std::make_shared<PauseGate>(), convertFile,
                            WorkerOptions{.endWhenIdle = true});
    if (beforeStart) beforeStart(worker);
    worker.start();
    RunResult &run = results->runs[name];
    run.doc = jobs.back().docPath;
    if (auto *headless = dynamic_cast<HeadlessView *>(view.get()))
        run.status = headless->waitForEnd();
    if (auto *recording = dynamic_cast<test::RecordingView *>(view.get()))
        run.status = recording->waitForEnd();
    worker.finish();
    unsetenv("DOCMINT_PROFILE_DIR");
    unsetenv("DOCMINT_PROGRAM_DIR");
}

void readBackDocuments() {
    results->haveOffice = test::haveProgram("soffice") && test::haveProgram("pdfinfo");
    if (!results->haveOffice) return;
    std::vector<std::string> args = {
        "soffice",
        "-env:UserInstallation=file://" + (results->dir / "office").string(),
        "--headless",
        "--convert-to",
        "pdf",
        "--outdir",
        (results->dir / "read-back").string()};
    std::map<std::string, std::string> stemToRun;
    for (const auto &[name, run] : results->runs) {
        if (run.doc.empty() || !fs::exists(run.doc)) continue;
        // Documents from different runs may share a name; each gets its own copy to convert.
        const fs::path copy = results->dir / "to-read" / (name + ".doc");
        fs::create_directories(copy.parent_path());
        fs::copy_file(run.doc, copy, fs::copy_options::overwrite_existing);
        args.push_back(copy.string());
        stemToRun[name] = name;
    }
    test::runProcess(args);
    for (const auto &[stem, name] : stemToRun) {
        const fs::path pdf = results->dir / "read-back" / (stem + ".pdf");
        if (!fs::exists(pdf)) continue;
        results->text[name] = test::pdfToText(pdf).value_or("");
        const std::string info = test::runProcess({"pdfinfo", pdf.string()}).out;
        std::istringstream lines(info);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Pages:", 0) == 0) results->pages[name] = std::stoi(line.substr(6));
            if (line.rfind("Page size:", 0) == 0)
                results->pageWidth[name] = std::stod(line.substr(10));
        }
    }
}

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        results = new Results;
        fs::create_directories(results->dir / "out");
        test::writeFile(pdfPath(), fivePagePdf());
        test::writeFile(results->dir / "notes.pdf", "Shopping list: apples, pears.\n");

        convertFive("all", {});
        convertFive("pages2to3", {"-f", "2", "-l", "3"});
        convertFive("from0", {"-f", "0", "-l", "2"});
        convertFive("toBeyond", {"-f", "4", "-l", "100000"});
        convertFive("zoom50", {"-z", "50"});
        convertFive("zoom100", {"-z", "100"});
        convertFive("zoom200", {"-z", "200"});
        convertFive("spacing0", {"-b", "0"});
        convertFive("onlyContain", {"-f", "7", "-l", "9"});
        convertFive("rangeIncorrect", {"-f", "3", "-l", "2"});
        runDocmint("notPdf",
                   {"-q", "-m", "-i", (results->dir / "notes.pdf").string(), "-o",
                    (results->dir / "out" / "notes.doc").string()},
                   results->dir / "out" / "notes.doc");
        runDocmint("missingFolder",
                   {"-q", "-m", "-r", "-i", pdfPath().string(), "-o",
                    (results->dir / "no-such" / "x.doc").string()},
                   results->dir / "no-such" / "x.doc");
        test::writeFile(results->dir / "plain-file", "not a folder");
        runDocmint("parentIsFile",
                   {"-q", "-m", "-r", "-i", pdfPath().string(), "-o",
                    (results->dir / "plain-file" / "x.doc").string()},
                   results->dir / "plain-file" / "x.doc");

        // An existing document: kept without -r, replaced with it.
        fs::create_directories(results->dir / "existing");
        const fs::path keep = results->dir / "existing" / "keep.doc";
        const fs::path replace = results->dir / "existing" / "replace.doc";
        test::writeFile(keep, "precious");
        test::writeFile(replace, "old");
        runDocmint("existingKept", {"-q", "-m", "-i", pdfPath().string(), "-o", keep.string()},
                   keep);
        runDocmint("existingReplaced",
                   {"-q", "-m", "-r", "-i", pdfPath().string(), "-o", replace.string()}, replace);
        // Without -q the run still ends when the queue is worked off.
        runDocmint("withoutQ",
                   {"-m", "-r", "-i", pdfPath().string(), "-o",
                    (results->dir / "out" / "withoutQ.doc").string()},
                   results->dir / "out" / "withoutQ.doc");

        // Two runs started at once on one profile, each with its own range and zoom.
        {
            auto [profile, program] = freshFolders("atOnce");
            auto [firstArgs, firstDoc] =
                fiveArgs("atOnceFirst", {"-f", "1", "-l", "2", "-z", "50"});
            auto [secondArgs, secondDoc] =
                fiveArgs("atOnceSecond", {"-f", "4", "-l", "5", "-z", "200"});
            RunResult first, second;
            std::thread other([&, profile = profile, program = program] {
                second = runDocmintWith(secondArgs, secondDoc, profile, program);
            });
            first = runDocmintWith(firstArgs, firstDoc, profile, program);
            other.join();
            results->runs["atOnceFirst"] = first;
            results->runs["atOnceSecond"] = second;
        }
        // Settings that cannot be stored: the user's config folder is a file, so neither the
        // profile nor the user's config.ini can be made.
        {
            auto [profile, program] = freshFolders("unstorable");
            test::writeFile(profile / "docmint.INI.parent", "");
            auto [args, doc] = fiveArgs("unstorable", {"-f", "2", "-l", "3", "-b", "0"});
            results->runs["unstorable"] =
                runDocmintWith(args, doc, profile / "docmint.INI.parent", program);
        }
        // Two queued jobs through the worker: one "Convert Finished!".
        {
            std::ostringstream messages;
            auto view = std::make_shared<HeadlessView>(messages);
            runInProcess("twoJobs", view,
                         {{pdfPath().string(), (results->dir / "out" / "first.doc").string()},
                          {pdfPath().string(), (results->dir / "out" / "second.doc").string()}});
            results->runs["twoJobs"].err = messages.str();
        }
        // Stop while page 3 of 5 begins.
        {
            auto view = std::make_shared<test::RecordingView>();
            runInProcess("stopAtPage3", view,
                         {{pdfPath().string(), (results->dir / "out" / "stopped.doc").string()}},
                         [&view](ConversionWorker &worker) {
                             view->onField = [&worker](Field field, const std::string &text) {
                                 if (field == Field::Pages && text == "page 3 of 5") worker.stop();
                             };
                         });
        }
        readBackDocuments();
    }
    static void TearDownTestSuite() {
        delete results;
        results = nullptr;
    }

    const RunResult &run(const std::string &name) { return results->runs.at(name); }
    void requireOffice() {
        if (!results->haveOffice) GTEST_SKIP() << "no headless office suite to read documents";
    }
    // The page words found in a document's text, in the order they appear.
    std::vector<std::string> wordsIn(const std::string &name) {
        const std::string &text = results->text[name];
        std::vector<std::pair<size_t, std::string>> found;
        for (const std::string &word : pageWords)
            if (size_t at = text.find(word); at != std::string::npos) found.push_back({at, word});
        std::sort(found.begin(), found.end());
        std::vector<std::string> words;
        for (auto &[at, word] : found) words.push_back(word);
        return words;
    }
};

struct DocumentCase {
    const char *run;
    int firstPage, lastPage;  // of the five-page fixture
};

class CliDocumentTest : public CliTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(CliDocumentTest, HoldsThePagesOfTheRangeInOrder) {
    const DocumentCase &c = GetParam();
    const RunResult &r = run(c.run);
    EXPECT_EQ(r.status, kExitOk) << r.err;
    ASSERT_TRUE(fs::exists(r.doc));
    requireOffice();
    std::vector<std::string> expected(pageWords.begin() + c.firstPage - 1,
                                      pageWords.begin() + c.lastPage);
    EXPECT_EQ(wordsIn(c.run), expected) << results->text[c.run];
    EXPECT_EQ(results->pages[c.run], c.lastPage - c.firstPage + 1);
    EXPECT_NE(results->text[c.run].find("orchard lies south of the river"), std::string::npos)
        << results->text[c.run];
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CliDocumentTest,
    ::testing::Values(DocumentCase{"all", 1, 5}, DocumentCase{"pages2to3", 2, 3},
                      DocumentCase{"from0", 1, 2}, DocumentCase{"toBeyond", 4, 5},
                      DocumentCase{"zoom50", 1, 5}, DocumentCase{"zoom200", 1, 5},
                      DocumentCase{"existingReplaced", 1, 5}, DocumentCase{"withoutQ", 1, 5},
                      DocumentCase{"twoJobs", 1, 5}, DocumentCase{"atOnceFirst", 1, 2},
                      DocumentCase{"atOnceSecond", 4, 5}, DocumentCase{"unstorable", 2, 3}),
    [](const auto &info) { return std::string(info.param.run); });

// Runs that must fail clearly: exit status 2, a message on standard error, no document.
struct FailureCase {
    const char *run;
    const char *message;
};

class CliFailureTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, ExitsWithTwoAndSaysWhy) {
    const RunResult &r = run(GetParam().run);
    EXPECT_EQ(r.status, kExitNotWritten);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(r.doc));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CliFailureTest,
    ::testing::Values(
        FailureCase{"onlyContain",
                    "five.pdf' file only contain 5 pages, please correct the page range"},
        FailureCase{"rangeIncorrect",
                    "Page range is incorrect,Please check it in option dialog,and try again."},
        FailureCase{"notPdf", "Can't extract the information from the '"},
        FailureCase{"missingFolder", "could not be written"},
        FailureCase{"parentIsFile", "could not be written"}),
    [](const auto &info) { return std::string(info.param.run); });

TEST_F(CliTest, ZoomScalesThePage) {
    for (const char *name : {"zoom50", "zoom100", "zoom200"})
        EXPECT_EQ(run(name).status, kExitOk) << name;
    requireOffice();
    const double w50 = results->pageWidth["zoom50"], w100 = results->pageWidth["zoom100"],
                 w200 = results->pageWidth["zoom200"];
    EXPECT_NEAR(w100 / w50, 2.0, 0.02) << w50 << " " << w100;
    EXPECT_NEAR(w200 / w100, 2.0, 0.02) << w100 << " " << w200;
    EXPECT_EQ(readIntFrom(run("zoom200").profile / "docmint.INI", "ZoomRatio", "Zoom", 0), 200);
}

TEST_F(CliTest, SpacingZeroIsStoredAndConverts) {
    const RunResult &r = run("spacing0");
    EXPECT_EQ(r.status, kExitOk) << r.err;
    // In the user's config.ini; the program's folder is never written.
    EXPECT_EQ(readTextFrom(r.profile / "docmint" / "config.ini", "Docmint", "CharSpaces", ""), "0");
    EXPECT_FALSE(fs::exists(r.program / "config.ini"));
    requireOffice();
    EXPECT_EQ(results->pages["spacing0"], 5);
}

// Both runs stored their settings in one profile; each converted its own range (checked with the
// documents above) and its own zoom.
TEST_F(CliTest, RunsStartedAtOnceEachConvertWithTheirOwnZoom) {
    EXPECT_EQ(run("atOnceFirst").status, kExitOk) << run("atOnceFirst").err;
    EXPECT_EQ(run("atOnceSecond").status, kExitOk) << run("atOnceSecond").err;
    requireOffice();
    EXPECT_NEAR(results->pageWidth["atOnceSecond"] / results->pageWidth["atOnceFirst"], 4.0, 0.04);
}

TEST_F(CliTest, SettingsThatCannotBeStoredAreReportedAndStillApply) {
    const RunResult &r = run("unstorable");
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_NE(r.err.find("The page range and zoom could not be stored in '" +
                         (r.profile / "docmint.INI").string() + "'"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("The character spacing could not be stored in '" +
                         (r.profile / "docmint" / "config.ini").string() + "'"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(r.program / "config.ini"));
}

TEST_F(CliTest, ExistingDocumentIsKeptWithoutPermission) {
    const RunResult &kept = run("existingKept");
    EXPECT_EQ(kept.status, kExitNotWritten);
    EXPECT_NE(
        kept.err.find("keep.doc already exists. Overwrite it? Select Cancel to skip the file."),
        std::string::npos)
        << kept.err;
    EXPECT_EQ(test::readFile(kept.doc), "precious");
    EXPECT_NE(test::readFile(run("existingReplaced").doc), "old");
}

TEST_F(CliTest, TwoJobsFinishOnce) {
    const RunResult &r = run("twoJobs");
    EXPECT_EQ(r.status, kExitOk);
    size_t count = 0;
    for (size_t at = r.err.find("Convert Finished!"); at != std::string::npos;
         at = r.err.find("Convert Finished!", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << r.err;
    EXPECT_TRUE(fs::exists(results->dir / "out" / "first.doc"));
}

TEST_F(CliTest, StopDuringPageThreeKeepsPagesOneAndTwo) {
    const RunResult &r = run("stopAtPage3");
    ASSERT_TRUE(fs::exists(r.doc));
    requireOffice();
    EXPECT_EQ(wordsIn("stopAtPage3"), (std::vector<std::string>{"Apricot", "Blueberry"}));
}

TEST_F(CliTest, UsageGoesToStandardOutputWithStatusOne) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"-h"}, {"-?"}, {"-f", "abc"}, {"-i"}}) {
        RunResult &r = runDocmint("usage" + std::to_string(results->runs.size()), args, {});
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_EQ(r.out, usageText());
    }
}

}  // namespace
}  // namespace docmint
