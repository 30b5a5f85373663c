// The parts of docmint-batch that need no conversion: the command line, the sorted file list and
// its shards, the report's lines, and the workers' private settings folders.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "batch/batch_options.h"
#include "batch/file_list.h"
#include "batch/report.h"
#include "batch/worker_profile.h"
#include "config/settings.h"
#include "tests/support/test_env.h"

namespace docmint::batch {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, because the tests hand it paths such as one/a.pdf in a
// fresh temporary folder where "one" does not exist yet.
void writeMaking(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    test::writeFile(path, bytes);
}

// One command line the parser must refuse. The arguments leave out the program's name, and `said`
// is only a fragment, so the rest of a message may be reworded without touching the table.
struct RefusedCase {
    std::vector<std::string> arguments;
    const char *said;  // a part of the message
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, SaysWhatIsWrong) {
    const ParsedOptions parsed = parseBatchOptions(GetParam().arguments);
    // An accepted command line fails here too: its error would be empty, and none of the fragments
    // is found in an empty string.
    EXPECT_NE(parsed.error.find(GetParam().said), std::string::npos) << parsed.error;
}

// Several rows sit just past a limit: shard 3/3 is refused because indexes count from 0, so the
// last of three is 2/3. "1e3" is refused although the next test takes 2.5, so a timeout may have a
// decimal point but no exponent. In the last row the option ends the command line and finds no
// value to take.
INSTANTIATE_TEST_SUITE_P(
    Batch, RefusedCommandLine,
    ::testing::Values(RefusedCase{{"in"}, "output folder last"},
                      RefusedCase{{}, "output folder last"},
                      RefusedCase{{"-j", "0", "in", "out"}, "-j takes"},
                      RefusedCase{{"-j", "two", "in", "out"}, "-j takes"},
                      RefusedCase{{"--shard", "3/3", "in", "out"}, "--shard takes"},
                      RefusedCase{{"--shard", "1/0", "in", "out"}, "--shard takes"},
                      RefusedCase{{"--shard", "1", "in", "out"}, "--shard takes"},
                      RefusedCase{{"--shard", "-1/4", "in", "out"}, "--shard takes"},
                      RefusedCase{{"--zoom", "49", "in", "out"}, "--zoom takes"},
                      RefusedCase{{"--zoom", "201", "in", "out"}, "--zoom takes"},
                      RefusedCase{{"--first", "0", "in", "out"}, "--first takes"},
                      RefusedCase{{"--first", "5", "--last", "2", "in", "out"}, "before --first"},
                      RefusedCase{{"--timeout", "0", "in", "out"}, "--timeout takes"},
                      RefusedCase{{"--timeout", "1e3", "in", "out"}, "--timeout takes"},
                      RefusedCase{{"--memory", "-5", "in", "out"}, "--memory takes"},
                      RefusedCase{{"--type", "rtf", "in", "out"}, "--type takes"},
                      RefusedCase{{"--resume", "in", "out"}, "--report"},
                      RefusedCase{{"--bogus", "in", "out"}, "unknown option --bogus"},
                      RefusedCase{{"in", "out", "--timeout"}, "--timeout needs a value"}));

// Mixes both ways of giving a value ("--timeout=2.5" and "--memory 300") and puts plain arguments
// before and after the options. The plain arguments keep their order and the last one becomes the
// output folder, which leaves a.pdf and folder as inputs.
TEST(BatchOptions, TakesEveryOptionInGnuStyle) {
    const ParsedOptions parsed = parseBatchOptions(
        {"a.pdf",    "-j",      "3",      "--timeout=2.5", "--memory", "300", "--report", "r.jsonl",
         "--resume", "--shard", "2/4",    "--text-boxes",  "--zoom",   "150", "--first",  "2",
         "--last",   "9",       "--type", "docx",          "folder",   "out"});
    ASSERT_EQ(parsed.error, "");
    const BatchOptions &o = parsed.options;
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.pdf", "folder"}));
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_EQ(o.jobs, 3);
    // The optional values fall back to 0, which differs from each expected number, so an option
    // that was not stored fails the comparison instead of being read while empty.
    EXPECT_DOUBLE_EQ(o.timeoutSeconds.value_or(0), 2.5);
    EXPECT_EQ(o.memoryMegabytes.value_or(0), 300);
    EXPECT_EQ(o.reportPath, "r.jsonl");
    EXPECT_TRUE(o.resume);
    EXPECT_EQ(o.shardIndex, 2);
    EXPECT_EQ(o.shardCount, 4);
    EXPECT_TRUE(o.textBoxes);
    EXPECT_EQ(o.zoom.value_or(0), 150);
    EXPECT_EQ(o.firstPage.value_or(0), 2);
    EXPECT_EQ(o.lastPage.value_or(0), 9);
    EXPECT_EQ(o.type, DocumentType::Docx);
    // "--" ends the options: a file may be named "-j".
    EXPECT_EQ(parseBatchOptions({"--", "-j", "out"}).options.inputs,
              std::vector<std::string>{"-j"});
}

// Each file is named by its place in the list, so a test can tell from the name alone where a
// shard's entry came from.
std::vector<BatchFile> numbered(size_t count) {
    std::vector<BatchFile> files;
    for (size_t i = 0; i < count; ++i) files.push_back({std::to_string(i), "", ""});
    return files;
}

// Sizes 0 to 11 against 1 to 5 shards cover the empty list, fewer files than shards, and lists
// that do not divide evenly. With 11 files in 4 shards, the shard of index 2 holds files 2, 6 and
// 10.
TEST(Shards, PartitionTheListExactly) {
    for (size_t size = 0; size <= 11; ++size) {
        for (int count = 1; count <= 5; ++count) {
            std::multiset<std::string> seen;
            for (int index = 0; index < count; ++index) {
                const std::vector<BatchFile> shard = shardOf(numbered(size), index, count);
                // This loop sees only the entries a shard returned; a file left out of every shard
                // shows up in the totals after the loop.
                for (size_t k = 0; k < shard.size(); ++k) {
                    // The index-th file, then every count-th.
                    EXPECT_EQ(shard[k].pdf, std::to_string(index + k * count));
                    seen.insert(shard[k].pdf);
                }
            }
            // The multiset counts repeats and the set below does not. Both totals equal to the
            // list's size mean that no file is missing and none is in two shards.
            EXPECT_EQ(seen.size(), size) << size << " files in " << count << " shards";
            EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), size);
        }
    }
}

// Covers one folder tree, one file named directly and one path that does not exist. Results follow
// the order of the arguments, and the files of a folder are sorted within it.
TEST(FileList, WalksFoldersInSortedOrderAndKeepsLinksInTheTree) {
    test::TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "b" / "c");
    fs::create_directories(in / "a");
    // The extension counts in any mix of cases, while notes.txt and b/readme must not be listed.
    for (const char *name : {"z.pdf", "B.PDF", "a/x.pdf", "b/c/y.Pdf", "notes.txt", "b/readme"})
        test::writeFile(in / name, "%PDF");
    test::writeFile(dir / "outside.pdf", "%PDF");
    // This link's target lies outside the folder being walked, so it is absent from the expected
    // list. The next link points to a file inside the folder and is listed under its own name,
    // b/stays.pdf.
    fs::create_symlink(dir / "outside.pdf", in / "leaves.pdf");
    fs::create_symlink(in / "z.pdf", in / "b" / "stays.pdf");
    fs::create_symlink(in / "b", in / "loop");  // a folder link: not followed
    ::mkfifo((in / "pipe.pdf").c_str(), 0600);
    test::writeFile(dir / "single.PDF", "%PDF");

    const std::string root = in.string();
    const std::vector<BatchFile> files =
        listBatchFiles({root, (dir / "single.PDF").string(), (dir / "gone.pdf").string()}, ".docx");
    std::vector<std::pair<std::string, std::string>> got;
    for (const BatchFile &file : files) got.push_back({file.pdf, file.document});
    // Documents from a folder keep their path below that folder, and a file named directly keeps
    // only its file name. Capitals sort before small letters, so B.PDF comes ahead of a/x.pdf.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {root + "/B.PDF", "B.docx"},         {root + "/a/x.pdf", "a/x.docx"},
        {root + "/b/c/y.Pdf", "b/c/y.docx"}, {root + "/b/stays.pdf", "b/stays.docx"},
        {root + "/z.pdf", "z.docx"},         {(dir / "single.PDF").string(), "single.docx"},
        {(dir / "gone.pdf").string(), ""},
    };
    EXPECT_EQ(got, expected);
    // A missing input stays in the list with a problem and no document name, so it can still be
    // reported.
    EXPECT_EQ(files.back().problem, "no such file or folder");
    for (size_t k = 0; k + 1 < files.size(); ++k) EXPECT_EQ(files[k].problem, "") << files[k].pdf;
}

// Document names are relative to the folder given, so one/a.pdf and two/a.pdf both lead to a.doc.
// The first keeps the name; the second stays in the list with a problem, so it cannot overwrite
// the first one's result.
TEST(FileList, ASecondFileForOneDocumentIsRefused) {
    test::TempDir dir;
    writeMaking(dir / "one" / "a.pdf", "%PDF");
    writeMaking(dir / "two" / "a.pdf", "%PDF");
    const std::vector<BatchFile> files =
        listBatchFiles({(dir / "one").string(), (dir / "two").string()}, ".doc");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].problem, "");
    EXPECT_NE(files[1].problem.find("same document, a.doc"), std::string::npos);
}

// A dot in a folder's name is no extension, a name that only starts with a dot has none and gets
// one added, and of several extensions just the last is replaced.
TEST(FileList, ExtensionsAreReplacedInTheFileNameOnly) {
    EXPECT_EQ(withExtension("a.b/c", ".doc"), "a.b/c.doc");
    EXPECT_EQ(withExtension("a/c.pdf", ".docx"), "a/c.docx");
    EXPECT_EQ(withExtension("a/.pdf", ".doc"), "a/.pdf.doc");
    EXPECT_EQ(withExtension("c.tar.pdf", ".doc"), "c.tar.doc");
}

// The names hold what JSON must escape, UTF-8 characters of two to four bytes, and bytes that are
// not valid UTF-8. File names on this platform may hold such bytes, and they must come back
// unchanged for a path to match its file again.
TEST(Report, LinesReadBackAsWritten) {
    const std::vector<std::string> names = {"plain.pdf",
                                            "with \"quotes\" and \\ backslash.pdf",
                                            "line\nbreak\ttab\x01.pdf",
                                            "caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80.pdf",
                                            "latin1 \xE9\xFF.pdf",
                                            "cut \xE6\x96.pdf"};
    for (const std::string &name : names) {
        const ReportLine line{name, "out/" + name, "failed", 7, 1.25, 83.5, "why: " + name};
        const std::string json = toJson(line);
        // The report holds one record per line, so a line feed inside a name has to be written as
        // an escape.
        EXPECT_EQ(json.find('\n'), std::string::npos) << json;
        const std::optional<ReportLine> back = parseReportLine(json);
        ASSERT_TRUE(back.has_value()) << json;
        EXPECT_EQ(back->path, line.path);
        EXPECT_EQ(back->document, line.document);
        EXPECT_EQ(back->status, line.status);
        EXPECT_EQ(back->pages, 7);
        EXPECT_DOUBLE_EQ(back->seconds, 1.25);
        EXPECT_DOUBLE_EQ(back->peakMemoryMegabytes, 83.5);
        EXPECT_EQ(back->message, line.message);
    }
    // A line cut short, as a run ended by force might leave one, is no line.
    const std::string whole = toJson({"a.pdf", "a.doc", "done", 1, 1, 1, ""});
    // Tries every proper prefix, from the empty string to the line without its last character.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(parseReportLine(whole.substr(0, length)).has_value()) << length;
}

// a.pdf appears twice, and its page count of 3 shows that the whole later record replaced the
// earlier one. The unfinished record for c.pdf at the end is skipped without spoiling the lines
// before it.
TEST(Report, TheLastLineOfAPathWins) {
    test::TempDir dir;
    test::writeFile(dir / "r.jsonl", toJson({"a.pdf", "a.doc", "interrupted", 1, 1, 1, ""}) + "\n" +
                                         toJson({"b.pdf", "b.doc", "done", 2, 1, 1, ""}) + "\n" +
                                         toJson({"a.pdf", "a.doc", "done", 3, 1, 1, ""}) +
                                         "\n{\"path\":\"c.pdf\",\"sta");
    const std::map<std::string, ReportLine> lines = readReport((dir / "r.jsonl").string());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at("a.pdf").status, "done");
    EXPECT_EQ(lines.at("a.pdf").pages, 3);
}

TEST(WorkerProfile, CopiesTheUsersFilesAndWritesTheBatchsSettingsIntoTheCopies) {
    test::IsolatedSettings isolated;
    // The zoom of 80 is what cases without a zoom of their own must read back. The picture setting
    // is one the batch never sets, so it shows that unrelated keys survive the copying.
    const std::string userProfile =
        "; mine\n[ZoomRatio]\nZoom=80\n[CGraphicsDlg]\nm_bDeletePictures=1\n";
    const std::string userConfig = "[Docmint]\nCharSpaces=42\n";
    writeMaking(profilePath(), userProfile);
    writeMaking(userConfigPath(), userConfig);
    struct stat before {};
    ::stat(profilePath().c_str(), &before);

    struct Case {
        WorkerSettings settings;
        int textBox, zoom, rangeType, from, to, documentType;
    };
    // Giving either end of the page range switches the range type to 1, and the end not given
    // takes its default: only a last page of 4 gives 1 to 4, only a first page of 3 gives 3 to
    // 100000.
    const std::vector<Case> cases = {
        // Nothing given: the user's choices stand.
        {{}, 0, 80, 0, 1, 100000, 0},
        {{true, 150, 2, 9, DocumentType::Docx}, 1, 150, 1, 2, 9, 1},
        {{false, {}, {}, 4, DocumentType::Doc}, 0, 80, 1, 1, 4, 0},
        {{false, {}, 3, {}, DocumentType::Doc}, 0, 80, 1, 3, 100000, 0},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        // A folder for each case keeps one case from reading settings that an earlier one wrote.
        const fs::path folder = isolated.dir() / ("worker" + std::to_string(k));
        ASSERT_EQ(makeWorkerProfile(folder, c.settings), "");
        const fs::path profile = folder / "docmint.INI";
        auto read = [&](const Setting &entry) {
            return readIntFrom(profile, entry.section, entry.key, entry.defaultNumber);
        };
        EXPECT_EQ(read(setting::kUseTextBox), c.textBox) << k;
        EXPECT_EQ(read(setting::kZoomRatio), c.zoom) << k;
        EXPECT_EQ(read(setting::kPageRangeType), c.rangeType) << k;
        EXPECT_EQ(read(setting::kPageFrom), c.from) << k;
        EXPECT_EQ(read(setting::kPageTo), c.to) << k;
        EXPECT_EQ(read(setting::kDocumentType), c.documentType) << k;
        EXPECT_EQ(read(setting::kDeletePictures), 1) << k;
        EXPECT_EQ(test::readFile(folder / "docmint" / "config.ini"), userConfig) << k;
    }
    EXPECT_EQ(test::readFile(profilePath()), userProfile);
    EXPECT_EQ(test::readFile(userConfigPath()), userConfig);
    struct stat after {};
    ::stat(profilePath().c_str(), &after);
    // Equal contents alone would not reveal a file rewritten with the same bytes, so the
    // modification time must match as well, to the nanosecond.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

// With neither user files nor batch settings, no settings file is written, in the worker's folder
// or at the user's path.
TEST(WorkerProfile, WithoutUserFilesTheDefaultsApply) {
    test::IsolatedSettings isolated;
    const fs::path folder = isolated.dir() / "worker";
    ASSERT_EQ(makeWorkerProfile(folder, {}), "");
    EXPECT_FALSE(fs::exists(folder / "docmint.INI"));
    EXPECT_FALSE(fs::exists(folder / "docmint" / "config.ini"));
    EXPECT_FALSE(fs::exists(profilePath()));
}

TEST(ManualPage, HasAnItemForEveryOptionOfTheHelpText) {
    const std::string page = test::readFile(test::sourceDir() / "doc" / "man" / "docmint-batch.1");
    ASSERT_FALSE(page.empty());
    // The tags of the items (".TP" and the line after it) under OPTIONS, hyphens as written.
    std::string tags;
    std::istringstream lines(page);
    bool inOptions = false, tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        // Any section heading ends the previous section, and just the exact OPTIONS heading turns
        // collecting on.
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
        if (inOptions && tagNext) tags += line + "\n";
        // Set after the line has been looked at, so it applies to the next line, which holds the
        // item's tag.
        tagNext = line == ".TP";
    }
    const std::string help = batchUsageText();
    // The hyphens must follow a blank, a comma or the start, so the one inside "docmint-batch"
    // does not count as an option. The second group is the bare name.
    const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
    int count = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        std::string written;
        // The manual's source writes a hyphen as a backslash and a hyphen, so --zoom is looked up
        // as \-\-zoom.
        for (char c : name) written += c == '-' ? "\\-" : std::string(1, c);
        EXPECT_NE(tags.find(written), std::string::npos) << name << " has no item under OPTIONS";
        // The option is one the parser takes.
        const ParsedOptions parsed = parseBatchOptions({name, "1", "in", "out"});
        EXPECT_EQ(parsed.error.find("unknown option"), std::string::npos) << name;
        ++count;
    }
    // If the pattern matched nothing in the help text, the loop would check nothing and pass; the
    // minimum count rules that out.
    EXPECT_GE(count, 13);
}

}  // namespace
}  // namespace docmint::batch
