// The scrivex program itself: arguments, exit codes, status lines and error lines.
#include "config/exit_codes.h"
#include "interchange/interchange_file.h"
#include "tests/support/run_process.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"
#include "writer/document_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace docmint {
namespace {

namespace fs = std::filesystem;
using test::readFile;

test::ProcessResult scrivex(std::vector<std::string> args) {
    args.insert(args.begin(), (test::binaryDir() / "writer" / "scrivex").string());
    return test::runProcess(args);
}

TEST(Scrivex, ExitCodesAndMessages) {
    test::IsolatedSettings settings;
    test::TempDir dir;
    std::vector<PageLayout> chain;
    for (int i = 0; i < 3; ++i) {
        std::vector<LayoutEntry> entries;
        entries.push_back(test::sampleText(100, 100, 40, "page " + std::to_string(i + 1)));
        chain.push_back(test::samplePage(std::move(entries)));
    }
    std::optional<fs::path> good = writeInterchangeFile(chain, dir / "good.doc");
    ASSERT_TRUE(good);
    std::string bytes = readFile(*good);
    test::writeFile(dir / "cut.tmp", bytes.substr(0, bytes.size() - 30));
    test::writeFile(dir / "old.doc", "previous document");

    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{}, kExitUsage},
        {{good->string()}, kExitUsage},
        {{(dir / "missing.tmp").string(), (dir / "old.doc").string(), "0"}, kExitBadInterchange},
        {{(dir / "cut.tmp").string(), (dir / "old.doc").string(), "0"}, kExitBadInterchange},
        {{good->string(), (dir / "missing" / "new.doc").string(), "0"}, kExitCannotWrite},
        // The zoom is kept within what the converter allows; unknown options are refused.
        {{good->string(), (dir / "old.doc").string(), "0", "--zoom=20"}, kExitUsage},
        {{good->string(), (dir / "old.doc").string(), "0", "--zoom=1x"}, kExitUsage},
        {{good->string(), (dir / "old.doc").string(), "--boxes"}, kExitUsage},
    };
    for (const Case &c : cases) {
        test::ProcessResult run = scrivex(c.args);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(readFile(dir / "old.doc"), "previous document");
    }

    // Success replaces the old document; the window number is optional.
    for (std::vector<std::string> args :
         {std::vector<std::string>{good->string(), (dir / "old.doc").string(), "0"},
          std::vector<std::string>{good->string(), (dir / "new.doc").string()},
          std::vector<std::string>{good->string(), (dir / "zoomed.doc").string(), "0", "--zoom=200",
                                   "--text-boxes"}}) {
        test::ProcessResult run = scrivex(args);
        EXPECT_TRUE(run.ok()) << run.err;
        EXPECT_EQ(run.out, "Page 1/3\nPage 2/3\nPage 3/3\n");
        EXPECT_EQ(run.err, "");
        std::string doc = readFile(args[1]);
        EXPECT_EQ(doc.rfind("{\\rtf1", 0), 0u);
        // The text, its word space perhaps widened to the width the record gives.
        EXPECT_TRUE(std::regex_search(
            doc, std::regex(R"(page( |\\expndtw-?[0-9]+  \\expndtw-?[0-9]+ )3)")));
    }
}

// A disk that fills up under the document is a write failure (exit 3), not a damaged interchange
// file, and nothing is left on it.
TEST(Scrivex, AFullDiskIsAWriteFailure) {
    test::SmallFilesystem disk(32 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.whyUnavailable();
    test::IsolatedSettings settings;
    test::TempDir dir;
    std::optional<fs::path> interchange = writeInterchangeFile(test::textPages(40), dir / "in.doc");
    ASSERT_TRUE(interchange);
    test::ProcessResult run = scrivex({interchange->string(), (disk.path() / "out.doc").string()});
    EXPECT_EQ(run.exitCode, kExitCannotWrite) << run.err;
    EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(disk.path()));
}

class ScrivexSignalTest : public ::testing::TestWithParam<int> {};

// A signal while the document is being written removes the temporary document. The writer is
// held part way by its status lines, which fill the pipe that the test stops reading.
TEST_P(ScrivexSignalTest, RemovesTheTemporaryDocument) {
    test::IsolatedSettings settings;
    test::TempDir dir;
    std::vector<PageLayout> chain(20000);
    for (PageLayout &page : chain) page = test::samplePage({});
    std::optional<fs::path> interchange = writeInterchangeFile(chain, dir / "in.doc");
    ASSERT_TRUE(interchange);
    test::writeFile(dir / "out.doc", "previous document");

    test::StartedProcess writer({(test::binaryDir() / "writer" / "scrivex").string(),
                                 interchange->string(), (dir / "out.doc").string()});
    ASSERT_TRUE(writer.started());
    ASSERT_TRUE(writer.waitForOutput("Page 1/20000\n"));
    writer.signal(GetParam());
    const test::ProcessResult result = writer.finish();
    EXPECT_EQ(result.signal, GetParam()) << result.err;
    // The interchange file and the old document, nothing else: the folder is listed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(readFile(dir / "out.doc"), "previous document");
}

// SIGKILL (the out-of-memory killer) gives no chance to clean up: the document has no name until
// it is complete.
INSTANTIATE_TEST_SUITE_P(Signals, ScrivexSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// A replaced document keeps its mode; a new one gets the usual mode of a new file; neither is
// readable by others while it is written.
TEST(Scrivex, AReplacedDocumentKeepsItsMode) {
    test::IsolatedSettings settings;
    test::TempDir dir;
    std::optional<fs::path> interchange = writeInterchangeFile(test::textPages(3), dir / "in.doc");
    ASSERT_TRUE(interchange);
    const mode_t mask = ::umask(022);
    for (const mode_t old : {0600, 0640, 0444}) {
        const fs::path doc = dir / ("old-" + std::to_string(old) + ".doc");
        test::writeFile(doc, "previous document");
        ASSERT_EQ(::chmod(doc.c_str(), old), 0);
        EXPECT_TRUE(scrivex({interchange->string(), doc.string()}).ok()) << old;
        struct stat st {};
        ASSERT_EQ(::stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, old);
        EXPECT_EQ(readFile(doc).rfind("{\\rtf1", 0), 0u) << old;
    }
    EXPECT_TRUE(scrivex({interchange->string(), (dir / "new.doc").string()}).ok());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.doc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ::umask(mask);
    // Nothing but the documents and the interchange file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);
}

}  // namespace
}  // namespace docmint
