// The scrivex program itself: arguments, exit codes, status lines and error lines.
#include "config/exit_codes.h"
#include "interchange/interchange_file.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"
#include "tests/writer/sample_chain.h"
#include "writer/document_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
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
        EXPECT_NE(doc.find("page 3"), std::string::npos);
    }
}

}  // namespace
}  // namespace docmint
