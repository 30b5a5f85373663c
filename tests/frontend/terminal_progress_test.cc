// The progress line of a run without window: the line itself, the view's drawing and clearing, and
// the docmint program with standard error on a pseudo-terminal, on a terminal that takes no
// sequences, and on a pipe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/exit_codes.h"
#include "frontend/headless_view.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;

// ---- The line ----------------------------------------------------------------------------------

struct LineCase {
    const char *name;
    const char *pages;
    const char *file;
    int columns;
    const char *expected;
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, FitsTheTerminal) {
    const LineCase &c = GetParam();
    EXPECT_EQ(progressLine(c.pages, c.file, c.columns), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineTest,
    ::testing::Values(
        LineCase{"Whole", "page 1 of 5", "in/report.pdf", 80, "page 1 of 5: in/report.pdf"},
        // 26 characters fill 27 columns but the last.
        LineCase{"JustFits", "page 1 of 5", "in/report.pdf", 27, "page 1 of 5: in/report.pdf"},
        LineCase{"CutFromTheLeft", "page 2 of 9", "/home/user/documents/reports/annual.pdf", 30,
                 "page 2 of 9: ...ts/annual.pdf"},
        LineCase{"OneColumnShort", "page 1 of 5", "in/report.pdf", 26, "page 1 of 5: ...eport.pdf"},
        LineCase{"NoRoomForTheName", "page 2 of 9", "/x/report.pdf", 16, "page 2 of 9"},
        LineCase{"NarrowerThanThePages", "page 2 of 9", "/x/report.pdf", 7, "page 2"},
        LineCase{"NoColumns", "page 2 of 9", "/x/report.pdf", 0, ""},
        LineCase{"NoFile", "page 1 of 3", "", 80, "page 1 of 3"},
        // Nothing in a name can move the cursor or start a sequence.
        LineCase{"ControlCharacters", "page 1 of 1", "a\x1b[2Jb\n\r\t\x7f.pdf", 80,
                 "page 1 of 1: a?[2Jb????.pdf"},
        LineCase{"NoUtf8", "page 1 of 1", "\xff\xc3.pdf\xe2\x82", 80, "page 1 of 1: ??.pdf??"},
        LineCase{"C1Control", "page 1 of 1",
                 "a\xc2\x9b"
                 "2Jb.pdf",
                 80, "page 1 of 1: a?2Jb.pdf"},
        // Characters beyond ASCII stay whole and count two columns each: 13 columns of the tail.
        LineCase{"Utf8KeptWhole", "page 1 of 1", "r\xc3\xa9sum\xc3\xa9-\xc3\xa9t\xc3\xa9.pdf", 30,
                 "page 1 of 1: ...m\xc3\xa9-\xc3\xa9t\xc3\xa9.pdf"},
        // One column is left over rather than half of a wide character shown.
        LineCase{"WideCharacterNotHalved", "page 1 of 1",
                 "\xe6\x96\x87\xe6\x9b\xb8\xe6\x96\x87\xe6\x9b\xb8.pdf", 24,
                 "page 1 of 1: ...\xe6\x9b\xb8.pdf"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The view ----------------------------------------------------------------------------------

// What one conversion shows: two pages, a message, the writer, and the end.
void showConversion(HeadlessView &view) {
    view.setField(Field::PdfName, "in.pdf");
    view.setField(Field::PdfSize, "1024<1.00K>");
    view.setField(Field::Pages, "page 1 of 2");
    view.setProgress(ProgressBar::Current, 50);
    view.setField(Field::Pages, "page 2 of 2");
    view.noteQuietMessage("Pictures of 'in.pdf' were reduced.");
    view.setField(Field::Pages, "page 2 of 2");
    view.hideWindow();  // the writer starts
    view.setWriterStatus("Page 1/2");
    view.showWindow();
    view.endProgram(kExitOk);
}

TEST(HeadlessViewTest, OnATerminalDrawsInPlaceAndClearsBeforeMessagesTheWriterAndTheEnd) {
    std::ostringstream out;
    HeadlessView view(out, [] { return 40; });
    showConversion(view);
    EXPECT_EQ(out.str(),
              "\rpage 1 of 2: in.pdf\x1b[K"
              "\rpage 2 of 2: in.pdf\x1b[K"
              "\r\x1b[KPictures of 'in.pdf' were reduced.\n"
              "\rpage 2 of 2: in.pdf\x1b[K"
              "\r\x1b[K");
}

TEST(HeadlessViewTest, ElsewherePrintsTheMessagesAlone) {
    std::ostringstream out;
    HeadlessView view(out);
    showConversion(view);
    EXPECT_EQ(out.str(), "Pictures of 'in.pdf' were reduced.\n");
}

TEST(HeadlessViewTest, TheIdleStateClearsTheLine) {
    std::ostringstream out;
    HeadlessView view(out, [] { return 40; });
    view.setField(Field::PdfName, "in.pdf");
    view.setField(Field::Pages, "page 1 of 1");
    view.setField(Field::Pages, "");
    view.endProgram(kExitOk);  // nothing left to clear
    EXPECT_EQ(out.str(), "\rpage 1 of 1: in.pdf\x1b[K\r\x1b[K");
}

// ---- The page channel (DOCMINT_PROGRESS_FD) ----------------------------------------------------

TEST(PageChannelTest, OnlyAnOpenDescriptorAboveStandardErrorIsTaken) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // without close-on-exec, which the channel then gets
    const std::string open = std::to_string(fds[1]);
    for (const char *refused : {"", "x", "2", "1", "0", "-4", "+5", "3x", "99999", "123456789012"})
        EXPECT_FALSE(progressChannel(refused).has_value()) << refused;
    EXPECT_FALSE(progressChannel(nullptr).has_value());
    ::close(fds[0]);
    EXPECT_EQ(progressChannel(open.c_str()), fds[1]);
    EXPECT_NE(::fcntl(fds[1], F_GETFD) & FD_CLOEXEC, 0);
    ::close(fds[1]);
    EXPECT_FALSE(progressChannel(open.c_str()).has_value()) << "a closed descriptor";
}

TEST(PageChannelTest, EachPageBegunIsOneLineWithOrWithoutATerminal) {
    for (const bool terminal : {false, true}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::ostringstream out;
        HeadlessView view(out, terminal ? TerminalColumns([] { return 40; }) : TerminalColumns());
        view.reportPagesTo(fds[1]);
        showConversion(view);
        view.setWriterStatus("Writing page 2");
        view.setField(Field::Pages, "");
        ::close(fds[1]);
        std::string lines;
        char buffer[256];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<size_t>(got));
        ::close(fds[0]);
        EXPECT_EQ(lines, "page 1 of 2\npage 2 of 2\npage 2 of 2\n") << terminal;
    }
}

TEST(PageChannelTest, AChannelWhoseReaderLeftEndsTheReportingAndNothingElse) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::ostringstream out;
    HeadlessView view(out);
    // The write fails with EPIPE once SIGPIPE is ignored, as a reader that died leaves it.
    void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
    view.reportPagesTo(fds[1]);
    showConversion(view);
    std::signal(SIGPIPE, old);
    ::close(fds[1]);
    EXPECT_EQ(out.str(), "Pictures of 'in.pdf' were reduced.\n");
}

// ---- The program -------------------------------------------------------------------------------

constexpr int kTerminalColumns = 40;

struct ProgramRun {
    int status = -1;
    std::string err;
};

// Runs the program with standard error on a new pseudo-terminal of kTerminalColumns columns, whose
// output is passed on unchanged (no "\r\n" for "\n"), and returns what reached the terminal.
ProgramRun runOnTerminal(std::vector<std::string> argv, const std::vector<std::string> &changes) {
    winsize size{};
    size.ws_col = kTerminalColumns;
    size.ws_row = 24;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(slave, TCSANOW, &mode);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    std::vector<std::string> env = test::environmentWith(changes);
    std::vector<char *> argp = test::pointers(argv), envp = test::pointers(env);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    ProgramRun run;
    char buffer[4096];
    const auto readSome = [&] {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) run.err.append(buffer, static_cast<size_t>(got));
    };
    if (error == 0) {
        // The terminal's buffer is small: read while the program runs.
        int status = 0;
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) readSome();
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR)) break;
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A mark written after the program's end arrives after everything the program wrote.
        const std::string mark = "<end of run>";
        if (::write(slave, mark.data(), mark.size()) == static_cast<ssize_t>(mark.size())) {
            while (run.err.size() < mark.size() ||
                   run.err.compare(run.err.size() - mark.size(), mark.size(), mark) != 0)
                readSome();
            run.err.resize(run.err.size() - mark.size());
        }
    }
    ::close(slave);
    ::close(master);
    return run;
}

ProgramRun runOnPipe(const std::vector<std::string> &argv,
                     const std::vector<std::string> &changes) {
    test::ProcessOptions options;
    options.env = changes;
    test::ProcessResult process = test::runProcess(argv, options);
    return {process.started ? process.exitCode : -2, process.err};
}

// The text without the progress lines and their clearing: each "\r...ESC [ K".
std::string withoutProgress(const std::string &text) {
    std::string rest;
    size_t i = 0;
    while (i < text.size()) {
        const size_t line = text.find('\r', i);
        const size_t clear = line == std::string::npos ? line : text.find("\x1b[K", line);
        const bool drawn =
            clear != std::string::npos && text.find('\n', line) > clear;  // within one line
        if (!drawn) {
            rest += text.substr(i);
            break;
        }
        rest += text.substr(i, line - i);
        i = clear + 3;
    }
    return rest;
}

// The lines drawn: what stands between each "\r" and its "ESC [ K", empty ones left out.
std::vector<std::string> drawnLines(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t line = text.find('\r'); line != std::string::npos;
         line = text.find('\r', line + 1)) {
        const size_t clear = text.find("\x1b[K", line);
        if (clear != std::string::npos && clear > line + 1)
            lines.push_back(text.substr(line + 1, clear - line - 1));
    }
    return lines;
}

struct ProgramCase {
    const char *name;
    const char *term;  // nullptr: TERM not set
    bool withWriter;   // the program folder holds the writer
    bool expectProgress;
};

class TerminalProgressTest : public ::testing::TestWithParam<ProgramCase> {
protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        test::PdfWriter pdf;
        const int font = pdf.addStandardFont("Helvetica");
        for (int k = 1; k <= 3; ++k)
            pdf.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(k) + ") Tj ET\n",
                        {{"F1", font}});
        // A folder name long enough that the line must cut the file's name.
        fs::create_directories(pdfPath().parent_path());
        test::writeFile(pdfPath(), pdf.bytes());
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static fs::path pdfPath() {
        return *dir / "a-folder-whose-name-is-rather-long" / "three pages.pdf";
    }

    // Runs docmint -q -m -r -i <pdf> -o <case>.doc with fresh settings folders.
    ProgramRun convert(const ProgramCase &c, const std::string &run, bool onTerminal) {
        const fs::path base = *dir / run;
        fs::create_directories(base / "profile");
        fs::create_directories(base / "program");
        if (c.withWriter)
            fs::create_symlink(test::binaryDir() / "writer" / "scrivex",
                               base / "program" / "scrivex");
        // Both runs of a case write the same document, so that their messages are the same.
        const std::vector<std::string> argv = {
            (test::binaryDir() / "frontend" / "docmint").string(),
            "-q",
            "-m",
            "-r",
            "-i",
            pdfPath().string(),
            "-o",
            (*dir / (std::string(c.name) + ".doc")).string()};
        std::vector<std::string> changes = {"DOCMINT_PROFILE_DIR=" + (base / "profile").string(),
                                            "DOCMINT_PROGRAM_DIR=" + (base / "program").string(),
                                            "DISPLAY=", "WAYLAND_DISPLAY="};
        if (!onTerminal) return runOnPipe(argv, changes);
        changes.push_back(c.term ? std::string("TERM=") + c.term : std::string("TERM"));
        return runOnTerminal(argv, changes);
    }

    static test::TempDir *dir;
};

test::TempDir *TerminalProgressTest::dir = nullptr;

TEST_P(TerminalProgressTest, ShowsTheProgressOnlyOnATerminalAndOtherwiseWhatAPipeGets) {
    const ProgramCase &c = GetParam();
    const ProgramRun piped = convert(c, std::string(c.name) + "-pipe", false);
    const ProgramRun shown = convert(c, std::string(c.name) + "-shown", true);
    const int expectedStatus = c.withWriter ? kExitOk : kExitNotWritten;
    ASSERT_EQ(piped.status, expectedStatus) << piped.err;
    ASSERT_EQ(shown.status, expectedStatus) << shown.err;
    // A pipe sees the messages alone, as it always has.
    EXPECT_EQ(piped.err.find_first_of("\r\x1b"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.empty(), c.withWriter) << piped.err;

    if (!c.expectProgress) {
        EXPECT_EQ(shown.err, piped.err);
        return;
    }
    // Each page drawn in turn, every line within the terminal and naming the file's end.
    const std::vector<std::string> lines = drawnLines(shown.err);
    ASSERT_EQ(lines.size(), 3u) << shown.err;
    for (int k = 0; k < 3; ++k) {
        const std::string &line = lines[static_cast<size_t>(k)];
        EXPECT_EQ(line.rfind("page " + std::to_string(k + 1) + " of 3: ...", 0), 0u) << line;
        EXPECT_LT(line.size(), static_cast<size_t>(kTerminalColumns)) << line;
        EXPECT_EQ(line.substr(line.size() - 15), "three pages.pdf") << line;
    }
    // Cleared before the message, or at the end; without the line, what the pipe got.
    const std::string clear = "\r\x1b[K";
    if (piped.err.empty()) {
        ASSERT_GE(shown.err.size(), clear.size());
        EXPECT_EQ(shown.err.substr(shown.err.size() - clear.size()), clear) << shown.err;
    } else {
        EXPECT_NE(shown.err.find(clear + piped.err), std::string::npos) << shown.err;
    }
    EXPECT_EQ(withoutProgress(shown.err), piped.err) << shown.err;
}

INSTANTIATE_TEST_SUITE_P(Runs, TerminalProgressTest,
                         ::testing::Values(ProgramCase{"Terminal", "xterm", true, true},
                                           ProgramCase{"TerminalWriterMissing", "xterm", false,
                                                       true},
                                           ProgramCase{"DumbTerminal", "dumb", true, false},
                                           ProgramCase{"NoTerm", nullptr, true, false},
                                           ProgramCase{"EmptyTerm", "", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docmint
