// Exports that cannot be written whole report failure and leave no file behind: every write and
// the close are checked, and the file only takes its name once it is complete. A full disk is
// stood in for by a limit on the size of the files this process may write.
#include "model/page_object.h"
#include "pdflib/output_file.h"
#include "tests/pdflib/library_fixtures.h"
#include "tests/support/fixture_pdfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docmint {
namespace {

// Files this process writes may not grow past `bytes` while the object lives: a write beyond
// fails as on a full disk (EFBIG, with the signal that comes with it ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// The names in a folder.
std::vector<std::string> namesIn(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, CommitsWholeOrLeavesNothing) {
    test::TempDir dir;
    const auto target = dir / "out.txt";
    {
        OutputFile file(target.string());
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write("first"));
        // Nothing under the target's name until the file is complete.
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(test::readFile(target), "first");
    {
        OutputFile file(target.string());
        file.write("second, never committed");
    }
    EXPECT_EQ(test::readFile(target), "first");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});

    // Created as fopen creates files: mode 0666 less the umask.
    const mode_t mask = ::umask(022);
    {
        OutputFile file((dir / "mode.txt").string());
        EXPECT_TRUE(file.commit());
    }
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(dir / "mode.txt").permissions(),
              std::filesystem::perms(0644));

    // An existing file that cannot be written stays as it is; a folder is never replaced.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    if (::access(target.c_str(), W_OK) != 0) {  // (a privileged user may write anyway)
        OutputFile readOnly(target.string());
        EXPECT_FALSE(readOnly.isOpen());
    }
    std::filesystem::create_directory(dir / "folder");
    OutputFile folder((dir / "folder").string());
    EXPECT_FALSE(folder.commit());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(OutputFile((dir / "missing" / "x").string()).isOpen());
}

// ---- Every export on a disk that fills up

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        test::PdfWriter writer;
        std::string content = "BT /F1 12 Tf 72 700 Td ";
        for (int i = 0; i < 200; ++i) content += "(A line of text to fill the file) ' ";
        content += "ET 0 0 1 RG 10 10 m 500 500 l S";
        const int font = writer.addStandardFont("Helvetica");
        writer.addPage(612, 792, content, {{"F1", font}});
        writer.setOutline({{"One", "/Dest " + writer.dest(0)}, {"Two", "/Dest " + writer.dest(0)}});
        const auto pdf = settings_.dir() / "in.pdf";
        ASSERT_TRUE(writer.save(pdf));
        handle_ = test::openPdf(pdf);
        ASSERT_TRUE(handle_);
        page_.reset(PDF_GetPageObject(handle_.get(), 1));
        ASSERT_TRUE(page_);
        out_ = settings_.dir() / "out";
        std::filesystem::create_directory(out_);
    }

    test::IsolatedSettings settings_;
    ScopedDocument handle_;
    ScopedPageObject page_;
    std::filesystem::path out_;
};

TEST_F(FullDisk, ExportsFailAndLeaveNoFile) {
    ScopedPageBitmap bitmap(PDF_GetPageBmp(handle_.get(), 1));
    ASSERT_TRUE(bitmap);
    {
        FileSizeLimit limit(16);
        EXPECT_EQ(PDF_WriteToSVGFile(page_.get(), (out_ / "page.svg").c_str()), 0);
        EXPECT_EQ(PDF_WriteToBMPFile(bitmap.get(), (out_ / "page.bmp").c_str()), 0);
        EXPECT_EQ(PDF_WriteToTXTFile(handle_.get(), 1, (out_ / "page.txt").c_str()), -1);
        char buffer[512];
        EXPECT_EQ(PDF_GetBookmark(handle_.get(), buffer, sizeof buffer), 0);
    }
    EXPECT_TRUE(namesIn(out_).empty());
    EXPECT_FALSE(std::filesystem::exists(settings_.dir() / "cache" / "docmint" / "outlines.txt"));
    EXPECT_EQ(namesIn(settings_.dir() / "cache" / "docmint").size(), 0u);

    // With room again, every export writes its file.
    EXPECT_EQ(PDF_WriteToSVGFile(page_.get(), (out_ / "page.svg").c_str()), 1);
    EXPECT_EQ(PDF_WriteToBMPFile(bitmap.get(), (out_ / "page.bmp").c_str()), 1);
    EXPECT_EQ(PDF_WriteToTXTFile(handle_.get(), 1, (out_ / "page.txt").c_str()), 0);
    char buffer[512];
    EXPECT_EQ(PDF_GetBookmark(handle_.get(), buffer, sizeof buffer), 1);
    EXPECT_EQ(namesIn(out_), (std::vector<std::string>{"page.bmp", "page.svg", "page.txt"}));
}

TEST_F(FullDisk, AFailedExportKeepsTheFileItWouldHaveReplaced) {
    const auto svg = out_ / "page.svg";
    test::writeFile(svg, "an earlier export");
    {
        FileSizeLimit limit(16);
        EXPECT_EQ(PDF_WriteToSVGFile(page_.get(), svg.c_str()), 0);
    }
    EXPECT_EQ(test::readFile(svg), "an earlier export");
    EXPECT_EQ(namesIn(out_), std::vector<std::string>{"page.svg"});
}

TEST_F(FullDisk, OutlineThatCannotBeCreatedGivesZero) {
    // A folder stands where the outline file should go.
    const std::filesystem::path cache = settings_.dir() / "cache" / "docmint";
    std::filesystem::create_directories(cache / "outlines.txt");
    char buffer[512];
    EXPECT_EQ(PDF_GetBookmark(handle_.get(), buffer, sizeof buffer), 0);
    EXPECT_TRUE(std::filesystem::is_directory(cache / "outlines.txt"));
    EXPECT_EQ(namesIn(cache), std::vector<std::string>{"outlines.txt"});
}

}  // namespace
}  // namespace docmint
