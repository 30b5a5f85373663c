#include "frontend/hand_over.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// Records what the hand-over shows, in order.
struct RecordingView : HandOverView {
    std::vector<std::string> calls;
    void setTitle(std::string_view title) override {
        calls.push_back("title " + std::string(title));
    }
    void hideWindow() override { calls.push_back("hide"); }
    void showWindow() override { calls.push_back("show"); }
    void showWriterStatus(std::string_view status) override {
        calls.push_back("status " + std::string(status));
    }
};

// A stand-in for the writer in the program folder: records its arguments one per line and
// whether the interchange file existed while it ran, prints status lines and ends with `status`.
void installFakeWriter(const fs::path &programDir, int status) {
    fs::path script = programDir / kWriterProgramName;
    test::writeFile(script,
                    "#!/bin/sh\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                    "[ -f \"$1\" ] && wc -c < \"$1\" > \"$(dirname \"$0\")/size\"\n"
                    "printf 'Page 1/2\\n'\n"
                    "printf 'Page 2/2\\r\\n'\n"
                    "printf 'last line without end'\n"
                    "exit " +
                        std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

TEST(HandOver, RunsTheWriterWithArgumentsShowsItsStatusAndDeletesTheFile) {
    test::IsolatedSettings settings;
    const fs::path program = settings.dir() / "program";
    installFakeWriter(program, 0);
    test::TempDir out;
    // Blanks and quotes reach the writer as they are: no shell sits between.
    fs::path doc = out / "my \"quoted\" report.doc";

    RecordingView view;
    std::vector<PageLayout> chain(2);
    EXPECT_EQ(handOverToWriter(chain, doc, view, 4711), HandOverResult::WriterSucceeded);

    fs::path interchange = out / "my \"quoted\" report.tmp";
    EXPECT_EQ(lines(readFile(program / "args")),
              (std::vector<std::string>{interchange.string(), doc.string(), "4711", "--zoom=100"}));
    // The file's head and two page heads, there while the writer ran.
    EXPECT_EQ(readFile(program / "size"), std::to_string(kFileHeadSize + 48) + "\n");
    EXPECT_FALSE(fs::exists(interchange));
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"title Docmint v1.4", "hide", "status Page 1/2",
                                        "status Page 2/2", "status last line without end",
                                        "title Kelvane PDF to Word Converter", "show"}));
}

TEST(HandOver, PageByPageFileIsFinishedAndDeleted) {
    test::IsolatedSettings settings;
    installFakeWriter(settings.dir() / "program", 3);
    test::TempDir out;
    auto file = InterchangeFileWriter::create(out / "a.doc");
    ASSERT_TRUE(file);
    file->addPage(PageLayout{});
    HandOverView quiet;  // no window: every call does nothing
    EXPECT_EQ(handOverToWriter(*file, out / "a.doc", quiet, 0, WriterArguments{150, true}),
              HandOverResult::WriterFailed);
    EXPECT_EQ(readFile(settings.dir() / "program" / "size"),
              std::to_string(kFileHeadSize + 24) + "\n");
    std::vector<std::string> args = lines(readFile(settings.dir() / "program" / "args"));
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[2], "0");
    EXPECT_EQ(args[3], "--zoom=150");
    EXPECT_EQ(args[4], "--text-boxes");
    EXPECT_FALSE(fs::exists(out / "a.tmp"));
}

// A DOCX document is asked for with "--docx" after the other arguments.
TEST(HandOver, TheWriterIsToldTheDocumentType) {
    test::IsolatedSettings settings;
    const fs::path program = settings.dir() / "program";
    installFakeWriter(program, 0);
    test::TempDir out;
    const fs::path doc = out / "a.docx", interchange = out / "a.tmp";
    const struct {
        WriterArguments arguments;
        std::vector<std::string> tail;
    } cases[] = {
        {{100, false, false}, {"--zoom=100"}},
        {{100, false, true}, {"--zoom=100", "--docx"}},
        {{150, true, true}, {"--zoom=150", "--text-boxes", "--docx"}},
    };
    for (const auto &c : cases) {
        HandOverView quiet;
        std::vector<PageLayout> chain(1);
        EXPECT_EQ(handOverToWriter(chain, doc, quiet, 0, c.arguments),
                  HandOverResult::WriterSucceeded);
        std::vector<std::string> expected{interchange.string(), doc.string(), "0"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(lines(readFile(program / "args")), expected) << c.tail.back();
        EXPECT_FALSE(fs::exists(interchange));
    }
}

TEST(HandOver, MissingWriterStillRestoresTheWindowAndDeletesTheFile) {
    test::IsolatedSettings settings;  // the program folder holds no writer
    test::TempDir out;
    RecordingView view;
    std::vector<PageLayout> chain(1);
    EXPECT_EQ(handOverToWriter(chain, out / "a.doc", view), HandOverResult::WriterNotStarted);
    EXPECT_FALSE(fs::exists(out / "a.tmp"));
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"title Docmint v1.4", "hide",
                                        "title Kelvane PDF to Word Converter", "show"}));
}

TEST(HandOver, NoInterchangeFileStartsNothing) {
    test::IsolatedSettings settings;
    installFakeWriter(settings.dir() / "program", 0);
    test::TempDir out;
    RecordingView view;
    std::vector<PageLayout> chain(1);
    EXPECT_EQ(handOverToWriter(chain, out / "missing" / "a.doc", view),
              HandOverResult::NoInterchangeFile);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(fs::exists(settings.dir() / "program" / "args"));
}

// A stand-in for a writer started while the pages are written: records its arguments (each run's
// after a line "run"), and, with --follow, every line of its input until "end", or "given up"
// when the input ends first (or "left" at once, ending with 1, when it is to leave at once); then
// prints a status line.
void installFollowingWriter(const fs::path &programDir, bool leaveAtOnce = false) {
    fs::path script = programDir / kWriterProgramName;
    test::writeFile(script,
                    "#!/bin/sh\n"
                    "dir=$(dirname \"$0\")\n"
                    "echo run >> \"$dir/args\"\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$dir/args\"\n"
                    "case \"$*\" in *--follow*)\n" +
                        std::string(leaveAtOnce ? "  echo left > \"$dir/input\"; exit 1\n" : "") +
                        "  while read -r line; do\n"
                        "    echo \"$line\" >> \"$dir/input\"\n"
                        "    case $line in end*) printf 'Page 1/3\\n'; exit 0;; esac\n"
                        "  done\n"
                        "  echo 'given up' >> \"$dir/input\"; exit 2;;\n"
                        "esac\n"
                        "printf 'Page 1/3\\n'\n");
    fs::permissions(script, fs::perms::owner_all);
}

// Three pages written one by one with a writer that follows them.
struct FollowedFile {
    explicit FollowedFile(const fs::path &doc, FollowingWriter &writer) {
        file = InterchangeFileWriter::create(doc);
        writer.start(file->path());
        file->onPageWritten([&writer](uint64_t size) { writer.pagesWritten(size); });
        for (int page = 0; page < 3; ++page) file->addPage(PageLayout{});
    }
    std::unique_ptr<InterchangeFileWriter> file;
};

TEST(HandOver, WriterFollowsThePagesAndShowsTheSameAtTheEnd) {
    test::IsolatedSettings settings;
    const fs::path program = settings.dir() / "program";
    installFollowingWriter(program);
    test::TempDir out;
    RecordingView view;
    {
        FollowingWriter writer(out / "a.doc", 7, WriterArguments{120, false});
        FollowedFile followed(out / "a.doc", writer);
        EXPECT_TRUE(view.calls.empty());  // nothing shows before the hand-over
        EXPECT_EQ(writer.handOver(*followed.file, view, WriterArguments{120, true}),
                  HandOverResult::WriterSucceeded);
    }
    EXPECT_EQ(lines(readFile(program / "args")),
              (std::vector<std::string>{"run", (out / "a.tmp").string(), (out / "a.doc").string(),
                                        "7", "--zoom=120", "--follow"}));
    // Two pages complete while the third was kept (the file's 16-byte head came with the first),
    // then the whole file of three 24-byte page heads, with the text-box setting the conversion
    // ended with.
    EXPECT_EQ(lines(readFile(program / "input")),
              (std::vector<std::string>{"40", "64", "end 88 text-boxes"}));
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"title Docmint v1.4", "hide", "status Page 1/3",
                                        "title Kelvane PDF to Word Converter", "show"}));
    EXPECT_FALSE(fs::exists(out / "a.tmp"));
}

// A conversion that fails gives the writer up; a writer that ended before the hand-over is
// replaced by one started as without a following one.
TEST(HandOver, FollowingWriterIsGivenUpOrReplaced) {
    test::IsolatedSettings settings;
    const fs::path program = settings.dir() / "program";
    installFollowingWriter(program);
    test::TempDir out;
    {
        FollowingWriter writer(out / "a.doc", 0, WriterArguments{});
        FollowedFile followed(out / "a.doc", writer);
    }
    // The writer has ended when the conversion has.
    EXPECT_EQ(lines(readFile(program / "input")),
              (std::vector<std::string>{"40", "64", "given up"}));
    EXPECT_FALSE(fs::exists(out / "a.tmp"));

    installFollowingWriter(program, true);
    fs::remove(program / "args");
    fs::remove(program / "input");
    RecordingView view;
    {
        FollowingWriter writer(out / "a.doc", 0, WriterArguments{});
        FollowedFile followed(out / "a.doc", writer);
        for (int wait = 0; wait < 1000 && !fs::exists(program / "input"); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // until it has ended
        EXPECT_EQ(writer.handOver(*followed.file, view, WriterArguments{100, true}),
                  HandOverResult::WriterSucceeded);
    }
    const std::vector<std::string> runs = lines(readFile(program / "args"));
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "run"), 2);
    EXPECT_EQ(runs.back(), "--text-boxes");  // the second run, without --follow
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"title Docmint v1.4", "hide", "status Page 1/3",
                                        "title Kelvane PDF to Word Converter", "show"}));
    EXPECT_FALSE(fs::exists(out / "a.tmp"));
}
// The arguments of each run of a following writer, split at its "run" lines.
std::vector<std::vector<std::string>> runsOf(const std::string &args) {
    std::vector<std::vector<std::string>> runs;
    for (const std::string &line : lines(args)) {
        if (line == "run")
            runs.emplace_back();
        else if (!runs.empty())
            runs.back().push_back(line);
    }
    return runs;
}

// The following writer is told the document type when it starts, before "--follow"; a hand-over
// of another type than it was started with replaces it by a writer of that type.
struct FollowedTypeCase {
    const char *name;
    bool startDocx, handOverDocx;
    std::vector<std::vector<std::string>> tails;  // of each run, after the window id
};

class FollowedTypeTest : public ::testing::TestWithParam<FollowedTypeCase> {};

TEST_P(FollowedTypeTest, ReachesTheWriter) {
    const FollowedTypeCase &c = GetParam();
    test::IsolatedSettings settings;
    const fs::path program = settings.dir() / "program";
    installFollowingWriter(program);
    test::TempDir out;
    const fs::path doc = out / "a.docx";
    HandOverView quiet;
    {
        FollowingWriter writer(doc, 0, WriterArguments{120, false, c.startDocx});
        FollowedFile followed(doc, writer);
        EXPECT_EQ(
            writer.handOver(*followed.file, quiet, WriterArguments{120, true, c.handOverDocx}),
            HandOverResult::WriterSucceeded);
    }
    std::vector<std::vector<std::string>> expected;
    for (const std::vector<std::string> &tail : c.tails) {
        expected.push_back({(out / "a.tmp").string(), doc.string(), "0"});
        expected.back().insert(expected.back().end(), tail.begin(), tail.end());
    }
    EXPECT_EQ(runsOf(readFile(program / "args")), expected);
    EXPECT_FALSE(fs::exists(out / "a.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Types, FollowedTypeTest,
    ::testing::Values(
        FollowedTypeCase{"Doc", false, false, {{"--zoom=120", "--follow"}}},
        FollowedTypeCase{"Docx", true, true, {{"--zoom=120", "--docx", "--follow"}}},
        FollowedTypeCase{"BecomesDocx",
                         false,
                         true,
                         {{"--zoom=120", "--follow"}, {"--zoom=120", "--text-boxes", "--docx"}}},
        FollowedTypeCase{"BecomesDoc",
                         true,
                         false,
                         {{"--zoom=120", "--docx", "--follow"}, {"--zoom=120", "--text-boxes"}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
