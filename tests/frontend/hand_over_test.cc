#include "frontend/hand_over.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    EXPECT_EQ(readFile(program / "size"), "48\n");  // two page heads, there while the writer ran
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
    EXPECT_EQ(readFile(settings.dir() / "program" / "size"), "24\n");
    std::vector<std::string> args = lines(readFile(settings.dir() / "program" / "args"));
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[2], "0");
    EXPECT_EQ(args[3], "--zoom=150");
    EXPECT_EQ(args[4], "--text-boxes");
    EXPECT_FALSE(fs::exists(out / "a.tmp"));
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

}  // namespace
}  // namespace docmint
