// docmint-batch end to end: the program over folders of fixture PDFs, converting with the docmint
// of the build tree. Each case checks the exit status, the documents, the report and that nothing
// is left behind (no staging folder, no interchange file, no private folder).
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "batch/report.h"
#include "tests/support/crafted_pdfs.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint::batch {
namespace {

namespace fs = std::filesystem;

// A PDF of `pages` pages whose text names it, so that each converts quickly and differently.
std::string goodPdf(const std::string &word, int pages = 1) {
    // The word goes into a PDF string literal as it stands, so a caller must pass none with a
    // backslash or an unbalanced parenthesis. The text starts at (72, 700) on the page, in 14
    // point type.
    return test::helveticaPdf("BT /F1 14 Tf 72 700 Td (The " + word + " file) Tj ET", pages);
}

// A folder for one run: the user's settings folder, a temporary folder and the output.
class BatchRun {
public:
    // Makes the settings and temporary folders only. The input folder appears with the first
    // add(), and the output folder is left to the program, since AWrongCommandLineStartsNothing
    // checks that it is absent after a refused command line.
    BatchRun() {
        fs::create_directories(dir_ / "profile");
        fs::create_directories(dir_ / "tmp");
        test::writeFile(dir_ / "profile" / "docmint.INI", kUserProfile);
    }
    const fs::path &dir() const { return dir_.path(); }
    fs::path in() const { return dir_ / "in"; }
    fs::path out() const { return dir_ / "out"; }
    fs::path report() const { return dir_ / "report.jsonl"; }

    // The path may name subfolders, such as "sub/deeper/THIRD.PDF"; they are made first, as the
    // file could not be written without them.
    void add(const std::string &relative, const std::string &bytes) {
        fs::create_directories((in() / relative).parent_path());
        test::writeFile(in() / relative, bytes);
    }

    // Options come first, then the input and the output folder as the last two arguments. Each
    // option and its value are separate elements, as in {"-j", "2"}.
    std::vector<std::string> command(std::vector<std::string> options) const {
        std::vector<std::string> argv{(test::binaryDir() / "batch" / "docmint-batch").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {in().string(), out().string()});
        return argv;
    }
    // Settings, cache and temporary files are all sent into this run's own folder, so the user's
    // real settings play no part and expectNothingLeftBehind() can look for leftovers in one known
    // place.
    test::ProcessOptions environment() const {
        test::ProcessOptions options;
        options.env = {"DOCMINT_PROFILE_DIR=" + (dir_ / "profile").string(),
                       "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                       "TMPDIR=" + (dir_ / "tmp").string(),
                       "DOCMINT_PROGRAM_DIR",
                       "DISPLAY=",
                       "WAYLAND_DISPLAY="};
        return options;
    }
    test::ProcessResult run(std::vector<std::string> options) const {
        return test::runProcess(command(std::move(options)), environment());
    }

    // The report's lines, in order.
    std::vector<ReportLine> lines() const {
        // A line that does not parse fails the test but is skipped, so the lines after it are
        // still checked. Only the file at report() is read; the shard test, which has one report
        // per shard, parses its own.
        std::vector<ReportLine> lines;
        std::istringstream text(test::readFile(report()));
        for (std::string line; std::getline(text, line);) {
            std::optional<ReportLine> parsed = parseReportLine(line);
            EXPECT_TRUE(parsed.has_value()) << line;
            if (parsed) lines.push_back(*parsed);
        }
        return lines;
    }
    // Keys are paths as the program reports them, so look them up with pdf(). A path with two
    // lines fails the test here, and the later line then decides its status.
    std::map<std::string, std::string> statusByPath() const {
        std::map<std::string, std::string> status;
        for (const ReportLine &line : lines()) {
            EXPECT_EQ(status.count(line.path), 0u) << line.path << " has two lines";
            status[line.path] = line.status;
        }
        return status;
    }
    // The input folder as given on the command line, joined with the relative name. The report and
    // the "done: " lines are compared with this very string, so a change in how the program spells
    // paths shows up as a missing key.
    std::string pdf(const std::string &relative) const { return (in() / relative).string(); }

    // Every file under the output folder, relative to it.
    std::set<std::string> outputFiles() const {
        // With the error code, an output folder that does not exist gives an empty set where the
        // iterator would otherwise throw. Folders themselves are not listed: a document in a
        // subfolder appears as "sub/second.doc".
        std::set<std::string> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(out(), error), end; !error && it != end;
             it.increment(error))
            if (!it->is_directory()) files.insert(fs::relative(it->path(), out()).string());
        return files;
    }
    void expectNothingLeftBehind() const {
        std::error_code error;
        // Searching backwards from position 0 can match only at the start of the name, so this
        // refuses names that begin with the prefix. Staging folders are looked for directly under
        // the output folder; deeper leftovers are caught by the extension check below.
        for (const auto &entry : fs::directory_iterator(out(), error))
            EXPECT_NE(entry.path().filename().string().rfind(".docmint-batch", 0), 0u)
                << entry.path();
        for (const std::string &file : outputFiles())
            EXPECT_EQ(fs::path(file).extension(), ".doc") << file;
        // The temporary folder itself has to survive the run: is_empty throws when the folder is
        // missing.
        EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "a private folder is left";
        // The settings are input only: a run that wrote back a changed zoom, for example after
        // --zoom 150, would fail here.
        EXPECT_EQ(test::readFile(dir_ / "profile" / "docmint.INI"), kUserProfile);
    }

private:
    static constexpr const char *kUserProfile = "[ZoomRatio]\nZoom=120\n";
    test::TempDir dir_;
};

// The documents carry the extension .doc but hold RTF, so the opening "{\rtf" is what tells a
// written document from an empty or foreign file.
bool isDocument(const fs::path &path) { return test::readFile(path).rfind("{\\rtf", 0) == 0; }

// One run over a tree that mixes good, broken and extreme files with things that are no input at
// all. The expected set is built alongside the files, so a file added here must also be added
// there if the program is to report it.
TEST(BatchRun, EveryFileOfATreeGetsALineAndEveryGoodOneItsDocument) {
    BatchRun batch;
    batch.add("good.pdf", goodPdf("first", 2));
    batch.add("sub/second.pdf", goodPdf("second"));
    // The capital extension counts as a PDF too, and its document is still named with a small one,
    // THIRD.doc.
    batch.add("sub/deeper/THIRD.PDF", goodPdf("third"));
    const std::string whole = goodPdf("damaged", 3);
    // Keeps the first two fifths of the bytes, which cuts off the end of the file, where a PDF has
    // its trailer.
    batch.add("damaged.pdf", whole.substr(0, whole.size() * 2 / 5));
    batch.add("not-a-pdf.pdf", "Shopping list: apples, pears.\n");
    batch.add("hostile/giant-box.pdf", test::craftedPdf("giant-box"));
    batch.add("hostile/huge-box.pdf", test::craftedPdf("huge-box"));
    // This file and the link made below are missing from the expected set on purpose: other
    // extensions and links that lead out of the tree must get no line in the report.
    batch.add("notes.txt", "not converted");
    test::writeFile(batch.dir() / "elsewhere.pdf", goodPdf("elsewhere"));
    fs::create_symlink(batch.dir() / "elsewhere.pdf", batch.in() / "link-out.pdf");
    std::set<std::string> expectedFailures = {"damaged.pdf", "not-a-pdf.pdf"};
    // Without qpdf the encrypted file is simply left out, of the tree and of the expectations
    // alike. The plain original is written outside the input folder, or it would be converted and
    // reported as well.
    if (test::haveProgram("qpdf")) {
        const fs::path plain = batch.dir() / "plain.pdf";
        test::writeFile(plain, goodPdf("secret"));
        ASSERT_TRUE(test::runProcess({"qpdf", "--encrypt", "user", "owner", "256", "--",
                                      plain.string(), batch.pdf("encrypted.pdf")})
                        .ok());
        expectedFailures.insert("encrypted.pdf");
    }

    const test::ProcessResult result = batch.run(
        {"-j", "2", "--report", batch.report().string(), "--zoom", "150", "--text-boxes"});
    // Status 3 means that the batch ran to its end but some file did not become a document; the
    // limit tests below get it for a single stopped file.
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;

    const std::map<std::string, std::string> status = batch.statusByPath();
    std::set<std::string> listed;
    for (const auto &[path, _] : status) listed.insert(fs::relative(path, batch.in()).string());
    std::set<std::string> expected = {"good.pdf", "sub/second.pdf", "sub/deeper/THIRD.PDF",
                                      "hostile/giant-box.pdf", "hostile/huge-box.pdf"};
    expected.insert(expectedFailures.begin(), expectedFailures.end());
    // The two hostile files must be listed, but nothing here fixes their status: whether they
    // convert or fail, they need a line of their own and may not disturb the others.
    EXPECT_EQ(listed, expected);
    for (const char *good : {"good.pdf", "sub/second.pdf", "sub/deeper/THIRD.PDF"}) {
        EXPECT_EQ(status.at(batch.pdf(good)), "done") << good;
        EXPECT_TRUE(isDocument(batch.out() / fs::path(good).replace_extension(".doc"))) << good;
    }
    for (const std::string &bad : expectedFailures) {
        EXPECT_EQ(status.at(batch.pdf(bad)), "failed") << bad;
        // A failed file leaves no document at all, not even a partial one that could be taken for
        // a result.
        EXPECT_FALSE(fs::exists(batch.out() / fs::path(bad).replace_extension(".doc"))) << bad;
    }
    // The message goes with the status: a failure must say something, a success must say nothing
    // and must name a document that exists and a measured peak of memory.
    for (const ReportLine &line : batch.lines()) {
        if (line.status == "failed") {
            EXPECT_NE(line.message, "") << line.path;
        } else if (line.status == "done") {
            EXPECT_EQ(line.message, "") << line.path;
            EXPECT_TRUE(isDocument(line.document)) << line.path;
            EXPECT_GT(line.peakMemoryMegabytes, 0) << line.path;
        }
    }
    for (const ReportLine &line : batch.lines()) {
        if (line.path == batch.pdf("good.pdf")) {
            EXPECT_EQ(line.pages, 2);
        }
    }
    // One line per file on standard output, which is no terminal here.
    size_t outputLines = 0;
    for (char c : result.out) outputLines += c == '\n';
    EXPECT_EQ(outputLines, expected.size()) << result.out;
    batch.expectNothingLeftBehind();
}

// Ctrl-C on a terminal, and what a scheduler sends to stop a job.
class BatchStopped : public ::testing::TestWithParam<int> {};

// Three runs over the same folders and report: one stopped by a signal, one that resumes it, and
// one after a PDF has become newer than its document.
TEST_P(BatchStopped, ResumeConvertsOnlyWhatWasLeft) {
    const int stopSignal = GetParam();
    BatchRun batch;
    const std::vector<std::string> names = {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"};
    for (const std::string &name : names) batch.add(name, goodPdf(name, 3));
    // One job at a time, so that files are still waiting when the signal arrives after the first
    // finished one.
    const std::vector<std::string> options = {"-j", "1", "--report", batch.report().string()};
    {
        test::StartedProcess first(batch.command(options), batch.environment());
        ASSERT_TRUE(first.started());
        // Waiting for the first "done: " ensures that the stopped run has something for the
        // resumed run to skip.
        ASSERT_TRUE(first.waitForOutput("done: "));
        first.signal(stopSignal);
        const test::ProcessResult result = first.finish();
        // The process must end by the signal itself and not by an ordinary exit, so that a shell
        // or scheduler can tell that it was stopped.
        EXPECT_EQ(result.signal, stopSignal) << result.out << result.err;
    }
    std::set<std::string> doneFirst;
    for (const ReportLine &line : batch.lines()) {
        EXPECT_TRUE(line.status == "done" || line.status == "interrupted") << line.status;
        if (line.status == "done") doneFirst.insert(line.path);
    }
    ASSERT_GE(doneFirst.size(), 1u);
    // If all six files were done before the signal took effect, the resumed run would have nothing
    // to do and the checks below would prove nothing.
    ASSERT_LT(doneFirst.size(), names.size()) << "the interrupt came too late to test anything";
    // An interrupted file has a line in the report but no document, so the documents match the
    // done lines exactly.
    EXPECT_EQ(batch.outputFiles().size(), doneFirst.size());
    batch.expectNothingLeftBehind();

    const test::ProcessResult second =
        batch.run({"-j", "2", "--resume", "--report", batch.report().string()});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    std::set<std::string> doneSecond;
    std::istringstream lines(second.out);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.rfind("done: ", 0), 0u) << line;
        // Takes the path out of a line such as "done: /x/in/b.pdf (3 pages, ...": it skips the six
        // characters of "done: " and stops before " (".
        doneSecond.insert(line.substr(6, line.find(" (") - 6));
    }
    for (const std::string &path : doneSecond) EXPECT_EQ(doneFirst.count(path), 0u) << path;
    EXPECT_EQ(doneFirst.size() + doneSecond.size(), names.size());
    // After resuming, the same report covers both runs: it keeps the files done first and has no
    // second line for one that was interrupted, which statusByPath() would reject.
    const std::map<std::string, std::string> status = batch.statusByPath();
    EXPECT_EQ(status.size(), names.size());
    for (const auto &[path, state] : status) EXPECT_EQ(state, "done") << path;
    EXPECT_EQ(batch.outputFiles().size(), names.size());
    batch.expectNothingLeftBehind();

    // A document older than its PDF is made again.
    const fs::path pdf = batch.pdf("a.pdf");
    // Puts the PDF five seconds after its document, a gap that coarse file times do not blur. The
    // other five files stay older than theirs, so exactly one line is expected.
    fs::last_write_time(pdf, fs::last_write_time(batch.out() / "a.doc") + std::chrono::seconds(5));
    const test::ProcessResult third = batch.run({"--resume", "--report", batch.report().string()});
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.out.rfind("done: " + pdf.string() + " (3 pages, ", 0), 0u) << third.out;
    EXPECT_EQ(std::count(third.out.begin(), third.out.end(), '\n'), 1) << third.out;
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchStopped, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// The option and its value are passed as two arguments. The crafted name serves both to fetch the
// fixture and, with ".pdf" added, as its file name in the input folder.
struct LimitCase {
    const char *option, *value;
    const char *crafted;  // a file of the crafted set that goes beyond the limit
    const char *status;
};

class BatchLimits : public ::testing::TestWithParam<LimitCase> {};

// The limit applies to each file: the crafted one is stopped with the status of that limit, while
// the two small ones in the same run are still converted.
TEST_P(BatchLimits, StopTheFileAndNotTheBatch) {
    const LimitCase &c = GetParam();
    BatchRun batch;
    batch.add("good.pdf", goodPdf("good"));
    batch.add(std::string(c.crafted) + ".pdf", test::craftedPdf(c.crafted));
    batch.add("later.pdf", goodPdf("later"));
    const test::ProcessResult result =
        batch.run({"-j", "2", c.option, c.value, "--report", batch.report().string()});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    const std::map<std::string, std::string> status = batch.statusByPath();
    EXPECT_EQ(status.at(batch.pdf("good.pdf")), "done");
    EXPECT_EQ(status.at(batch.pdf("later.pdf")), "done");
    EXPECT_EQ(status.at(batch.pdf(std::string(c.crafted) + ".pdf")), c.status);
    EXPECT_EQ(batch.outputFiles(), (std::set<std::string>{"good.doc", "later.doc"}));
    batch.expectNothingLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchLimits,
    ::testing::Values(
        // 2,000 pages, each a picture: a minute and more in a sanitizer build.
        LimitCase{"--timeout", "10", "shared-image-2000-pages", "timeout"},
        // Pictures whose streams expand to 100 MB each: some 270 MB within seconds.
        LimitCase{"--memory", "200", "doubly-compressed-images", "memory"}));

TEST(BatchRun, ShardsTakeEveryFileOnce) {
    BatchRun batch;
    std::vector<std::string> sorted;
    for (const char *name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"}) {
        batch.add(name, goodPdf(name));
        sorted.push_back(batch.pdf(name));
    }
    // A multiset, so that a file taken by two shards counts twice and spoils the comparison at the
    // end.
    std::multiset<std::string> reported;
    constexpr int kShards = 3;
    for (int k = 0; k < kShards; ++k) {
        const fs::path report = batch.dir() / ("report-" + std::to_string(k) + ".jsonl");
        const test::ProcessResult result =
            batch.run({"--shard", std::to_string(k) + "/" + std::to_string(kShards), "--report",
                       report.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::istringstream text(test::readFile(report));
        for (std::string line; std::getline(text, line);) {
            const std::optional<ReportLine> parsed = parseReportLine(line);
            ASSERT_TRUE(parsed.has_value()) << line;
            // A shard takes the files whose place in sorted order leaves its number as remainder:
            // of five files, shard 0 takes 1.pdf and 4.pdf, shard 1 takes 2.pdf and 5.pdf, shard 2
            // takes 3.pdf. An unknown path would get index 5 and pass in shard 2, but the final
            // comparison catches it.
            const size_t index =
                std::find(sorted.begin(), sorted.end(), parsed->path) - sorted.begin();
            EXPECT_EQ(static_cast<int>(index % kShards), k) << parsed->path;
            reported.insert(parsed->path);
        }
    }
    EXPECT_EQ(reported, std::multiset<std::string>(sorted.begin(), sorted.end()));
    EXPECT_EQ(batch.outputFiles().size(), sorted.size());
}

struct NothingStartsCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    // Makes the obstacle in the run's folder; returns the options that meet it.
    std::function<std::vector<std::string>(const BatchRun &)> obstacle;
};

class NothingStarts : public ::testing::TestWithParam<NothingStartsCase> {};

// The obstacle has to be made before the run, as it also yields the options. Status 2 with an
// empty standard output tells a batch that could not begin from status 3, where some files failed.
TEST_P(NothingStarts, WithStatus2) {
    BatchRun batch;
    batch.add("a.pdf", goodPdf("a"));
    const std::vector<std::string> options = GetParam().obstacle(batch);
    const test::ProcessResult result = batch.run(options);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("docmint-batch: cannot"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Batch, NothingStarts,
    ::testing::Values(
        NothingStartsCase{"OutputFolderIsAFile",
                          [](const BatchRun &b) {
                              test::writeFile(b.out(), "a file");
                              return std::vector<std::string>{};
                          }},
        NothingStartsCase{
            "ReportInAMissingFolder",
            [](const BatchRun &b) {
                return std::vector<std::string>{"--report", (b.dir() / "no" / "r.jsonl").string()};
            }}),
    [](const auto &info) { return std::string(info.param.name); });

// Shards count from 0, so with four of them 3 is the last and 4/4 is refused. The command line is
// judged before the output folder is made, hence the check that it is absent.
TEST(BatchRun, AWrongCommandLineStartsNothing) {
    BatchRun batch;
    const test::ProcessResult result = batch.run({"--shard", "4/4"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("--shard takes"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(batch.out()));
    // Started directly, because command() would add the two folders. Asking for help also ends
    // with status 1, but the usage goes to standard output.
    const test::ProcessResult help =
        test::runProcess({(test::binaryDir() / "batch" / "docmint-batch").string(), "--help"});
    EXPECT_EQ(help.exitCode, 1);
    EXPECT_EQ(help.out.rfind("Usage: docmint-batch", 0), 0u);
}

}  // namespace
}  // namespace docmint::batch
