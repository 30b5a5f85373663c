// The docmint program when its run cannot end normally: a signal that ends it while the writer
// runs, and a disk that fills up under the interchange file. Neither may leave a file behind, and a
// full disk is reported as what it is.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "config/exit_codes.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;

// A settings folder and a program folder whose writer is `writer` (a script, or the real one).
struct Installation {
    test::TempDir dir;
    fs::path profile = dir / "profile";
    fs::path program = dir / "program";

    explicit Installation(const std::string &writerScript = "") {
        fs::create_directories(profile);
        fs::create_directories(program);
        if (writerScript.empty()) {
            fs::create_symlink(test::binaryDir() / "writer" / "scrivex", program / "scrivex");
        } else {
            test::writeFile(program / "scrivex", writerScript);
            fs::permissions(program / "scrivex", fs::perms::owner_all);
        }
    }
    test::ProcessOptions options() const {
        return {
            {},
            {"DOCMINT_PROFILE_DIR=" + profile.string(), "DOCMINT_PROGRAM_DIR=" + program.string()}};
    }
    std::vector<std::string> docmint(const fs::path &pdf, const fs::path &doc) const {
        return {(test::binaryDir() / "frontend" / "docmint").string(),
                "-q",
                "-m",
                "-r",
                "-i",
                pdf.string(),
                "-o",
                doc.string()};
    }
};

// Waits for a file to appear; false when it has not after a generous time.
bool appears(const fs::path &path) {
    for (int i = 0; i < 60000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Whether a process still runs (a process that ended but was not yet reaped does not count).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return false;
    return state != "Z" && state != "X";
}

class SignalTest : public ::testing::TestWithParam<int> {};

// The writer stands in as a script that says where it is and waits; the signal reaches docmint
// while the interchange file exists and the writer runs. The script's number appears under its
// final name only once written whole.
TEST_P(SignalTest, DocmintRemovesTheInterchangeFileAndEndsTheWriter) {
    Installation installation(
        "#!/bin/sh\necho $$ > \"$2.part\"\nmv \"$2.part\" \"$2.writer\"\nexec sleep 120\n");
    const fs::path pdf = installation.dir / "in.pdf";
    const fs::path doc = installation.dir / "out.doc";
    test::writeFile(pdf, test::helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello) Tj ET", 2));

    test::StartedProcess docmint(installation.docmint(pdf, doc), installation.options());
    ASSERT_TRUE(docmint.started());
    ASSERT_TRUE(appears(installation.dir / "out.doc.writer"));
    ASSERT_TRUE(fs::exists(installation.dir / "out.tmp"));
    pid_t writer = 0;
    std::ifstream(installation.dir / "out.doc.writer") >> writer;
    ASSERT_GT(writer, 0);

    docmint.signal(GetParam());
    const test::ProcessResult result = docmint.finish();
    EXPECT_EQ(result.signal, GetParam()) << result.err;
    EXPECT_FALSE(fs::exists(installation.dir / "out.tmp"));
    EXPECT_FALSE(fs::exists(doc));
    // The writer had the signal passed on and had ended before docmint did.
    EXPECT_FALSE(running(writer));
}

// SIGHUP: the terminal closed or the ssh connection dropped; SIGPIPE sent to it.
INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// The files in a folder, by name.
std::set<std::string> listing(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// The real writer's process while docmint runs it; 0 when docmint ends first or none appears in
// a generous time.
pid_t writerOf(pid_t docmint) {
    for (int i = 0; i < 60000 && running(docmint); ++i) {
        for (const auto &entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string pid, name, state, parent;
            if (stat >> pid >> name >> state >> parent && name == "(scrivex)" &&
                parent == std::to_string(docmint) && state != "Z")
                return std::stoi(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// A PDF whose document takes the writer a while: many pages of text.
std::string longPdf() {
    std::string content = "BT /F1 9 Tf 40 760 Td ";
    for (int line = 0; line < 60; ++line)
        content += "(Lines of text that the writer takes a while to write out) Tj 0 -12 Td ";
    return test::helveticaPdf(content + "ET", 300);
}

// Killed outright, either program: nothing is left but what the other program still holds.
TEST(KilledProgramTest, AWriterKilledOutrightLeavesNothing) {
    Installation installation;
    const fs::path pdf = installation.dir / "in.pdf";
    test::writeFile(pdf, longPdf());
    test::ProcessOptions options = installation.options();
    options.env.push_back("DOCMINT_ONE_CORE=1");  // the writer starts after the capture
    test::StartedProcess docmint(installation.docmint(pdf, installation.dir / "out.doc"), options);
    ASSERT_TRUE(docmint.started());
    const pid_t writer = writerOf(docmint.pid());
    ASSERT_GT(writer, 0) << docmint.finish().err;
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    const test::ProcessResult result = docmint.finish();
    EXPECT_EQ(result.exitCode, kExitNotWritten) << result.err;
    EXPECT_EQ(listing(installation.dir.path()),
              (std::set<std::string>{"in.pdf", "profile", "program"}));
}

// Where the file system keeps no file without a name, the writer names its temporary document
// after its process; one killed outright leaves it, and docmint removes it. The writer stands in
// as a script that makes that file and kills itself, with a second core (the writer started with
// the capture, and again at the hand-over) and without.
TEST(KilledProgramTest, DocmintRemovesTheNamedFileOfAKilledWriter) {
    Installation installation(
        "#!/bin/sh\necho part > \"$(dirname \"$2\")/.$(basename \"$2\").scrivex-$$\"\n"
        "kill -KILL $$\n");
    const fs::path pdf = installation.dir / "in.pdf";
    test::writeFile(pdf, test::helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello) Tj ET", 2));
    for (const char *cores : {"DOCMINT_ONE_CORE=1", "DOCMINT_ONE_CORE=0"}) {
        test::ProcessOptions options = installation.options();
        options.env.push_back(cores);
        const test::ProcessResult result =
            test::runProcess(installation.docmint(pdf, installation.dir / "out.doc"), options);
        EXPECT_EQ(result.exitCode, kExitNotWritten) << cores << result.err;
        EXPECT_EQ(listing(installation.dir.path()),
                  (std::set<std::string>{"in.pdf", "profile", "program"}))
            << cores;
    }
}

TEST(KilledProgramTest, AWriterWhoseConverterWasKilledFinishesTheDocument) {
    Installation installation;
    const fs::path pdf = installation.dir / "in.pdf";
    test::writeFile(pdf, longPdf());
    test::ProcessOptions options = installation.options();
    options.env.push_back("DOCMINT_ONE_CORE=1");
    test::StartedProcess docmint(installation.docmint(pdf, installation.dir / "out.doc"), options);
    ASSERT_TRUE(docmint.started());
    const pid_t writer = writerOf(docmint.pid());
    ASSERT_GT(writer, 0) << docmint.finish().err;
    docmint.signal(SIGKILL);
    EXPECT_EQ(docmint.finish().signal, SIGKILL);
    // Its status lines now go nowhere; it writes on instead of dying of SIGPIPE.
    for (int i = 0; i < 120000 && running(writer); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The interchange file stays: its converter was killed before it could remove it.
    EXPECT_EQ(listing(installation.dir.path()),
              (std::set<std::string>{"in.pdf", "out.doc", "out.tmp", "profile", "program"}));
    const std::string doc = test::readFile(installation.dir / "out.doc");
    EXPECT_EQ(doc.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(doc[doc.find_last_not_of("\r\n")], '}');  // complete
}

// The interchange file of six pages with a large picture each fills a disk of 64 KiB at the first
// page: docmint stops, says the disk is full, and leaves nothing on it.
TEST(FullDiskTest, IsReportedAndLeavesNothing) {
    test::SmallFilesystem disk(64 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.whyUnavailable();
    Installation installation;
    test::PdfWriter writer;
    std::string pixels;
    for (int i = 0; i < 200 * 200; ++i) pixels += std::string("\x10\x80\xF0", 3);
    const int image = writer.addRgbImage(200, 200, pixels);
    for (int k = 0; k < 6; ++k)
        writer.addPage(300, 300, test::PdfWriter::drawImage("Im1", 10, 10, 200, 200), {},
                       {.xobjects = {{"Im1", image}}});
    const fs::path pdf = installation.dir / "pictures.pdf";
    ASSERT_TRUE(writer.save(pdf));

    const fs::path doc = disk.path() / "out.doc";
    const test::ProcessResult result =
        test::runProcess(installation.docmint(pdf, doc), installation.options());
    EXPECT_EQ(result.exitCode, kExitNotWritten) << result.err;
    EXPECT_NE(result.err.find("could not be written: writing '"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(std::strerror(ENOSPC)), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(disk.path()));
}

}  // namespace
}  // namespace docmint
