// Starting helper programs from tests (qpdf, pdfinfo, pdftotext, a headless office suite): always
// with an argument vector through posix_spawn, never through a shell.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace docmint::test {

struct ProcessResult {
    bool started = false;  // false when the program could not be started (not installed, ...)
    int exitCode = -1;     // the exit status; -1 when the program was ended by a signal
    int signal = 0;        // the signal that ended it, 0 when it exited
    std::string out;       // everything it wrote to standard output
    std::string err;       // everything it wrote to standard error
    bool ok() const { return started && exitCode == 0; }
};

struct ProcessOptions {
    std::filesystem::path workingDir{};  // empty: the caller's
    std::vector<std::string>
        env{};  // "NAME=value" entries added to (or replacing in) the environment
};

// This process's environment with `changes` applied: "NAME=value" sets NAME, "NAME" alone removes
// it.
std::vector<std::string> environmentWith(const std::vector<std::string> &changes);

// The strings' data as a null-terminated array, for posix_spawn (the strings must outlive it).
std::vector<char *> pointers(std::vector<std::string> &strings);

// Runs argv[0] (looked up on PATH) with the given arguments, standard input from /dev/null, and
// waits for it to end.
ProcessResult runProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});

// A program started as runProcess starts it, left running so that the test can act on it (send it
// a signal, read what it has printed so far) before it waits for the end.
class StartedProcess {
public:
    StartedProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});
    ~StartedProcess();  // ends a program not waited for with SIGKILL
    StartedProcess(const StartedProcess &) = delete;
    StartedProcess &operator=(const StartedProcess &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Reads standard output until it holds `text` or the output ends; true when it was found.
    // What was read stays part of the result.
    bool waitForOutput(std::string_view text);
    void signal(int signal);
    // Reads the rest of both outputs and waits for the program to end.
    ProcessResult finish();

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    ProcessResult result_;
    bool finished_ = false;
};

// True when a program of that name is found on PATH.
bool haveProgram(const std::string &name);

// The text pdftotext extracts from a PDF (extra arguments such as "-layout", "-f", "2" go before
// the file name); nullopt when pdftotext fails.
std::optional<std::string> pdfToText(const std::filesystem::path &pdf,
                                     const std::vector<std::string> &extraArgs = {});

// Turns a document given as text into a PDF with headless LibreOffice (soffice), for tests on
// documents from a real producer. extension names the text's format: "fodt" (flat ODF text),
// "html", "txt", ... The work happens in dir, which gets the input file, a private office profile
// and the PDF; returns the PDF's path, or nullopt when soffice is missing or produces no PDF.
// Each call takes a few seconds: keep such tests few.
std::optional<std::filesystem::path> officeToPdf(std::string_view document,
                                                 const std::string &extension,
                                                 const std::filesystem::path &dir);

}  // namespace docmint::test
