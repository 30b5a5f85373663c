/*
 * Starts helper programs without a shell, collects what they print and builds the two document
 * converters on top. The StartedProcess constructor connects the child's outputs to two pipes;
 * waitForOutput() may read part of standard output while the child runs, and finish() drains the
 * rest and reaps the child. runProcess() is simply the constructor followed by finish(). When the
 * start fails, pid_ stays -1, which turns the later calls into no-ops and leaves started false in
 * the result.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

extern char **environ;

namespace docmint::test {

namespace {

// Closes a file descriptor once, on scope exit too.
struct Fd {
    // -1 means that nothing is owned. Setting it from outside hands the descriptor over without
    // closing it.
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string> &changes) {
    // An entry without '=' makes find return npos, so the whole string is the name. The change
    // "HOME" thus matches the entry "HOME=/root".
    const auto nameOf = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        bool changed = false;
        for (const std::string &change : changes) changed = changed || nameOf(change) == nameOf(*e);
        if (!changed) env.emplace_back(*e);
    }
    // A bare name is not added back: the loop above has already left its variable out, which is
    // the removal.
    for (const std::string &change : changes)
        if (change.find('=') != std::string::npos) env.push_back(change);
    return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> out;
    // The strings are taken by non-const reference because posix_spawn expects writable char
    // pointers.
    for (std::string &s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

StartedProcess::StartedProcess(const std::vector<std::string> &argv,
                               const ProcessOptions &options) {
    if (argv.empty()) return;
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of started programs; the copies that dup2 makes on 1 and 2
    // do not inherit the flag. A stray write end in another child would keep the reader from ever
    // seeing the end of output.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return;
    Fd outRead{outPipe[0]}, outWrite{outPipe[1]};
    if (pipe2(errPipe, O_CLOEXEC) != 0) return;
    Fd errRead{errPipe[0]}, errWrite{errPipe[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
    // The change of folder takes place in the child, so the test's own working folder stays as it
    // is.
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

    // Writable copies, because argv is const. They must stay alive until posix_spawnp returns,
    // since argp and envp point into them.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentWith(options.env);
    std::vector<char *> argp = pointers(args), envp = pointers(env);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // rc is itself the error number. Returning here closes all four pipe ends through the Fd
    // destructors.
    if (rc != 0) return;
    pid_ = pid;
    result_.started = true;
    out_ = outRead.fd;
    err_ = errRead.fd;
    // The read ends now belong to the object. The write ends are still closed on return, which
    // matters: the pipes report their end only once no writer is left in this process either.
    outRead.fd = errRead.fd = -1;
}

StartedProcess::~StartedProcess() {
    // A test that did not wait for the program has no more use for it.
    if (pid_ > 0 && !finished_) kill(pid_, SIGKILL);
    // Still needed after the kill, to close the pipes and reap the child so that no zombie
    // remains. After an earlier finish() it does nothing.
    finish();
}

bool StartedProcess::waitForOutput(std::string_view text) {
    char buffer[4096];
    // Searches everything read so far, so a text split over two reads ("rea", then "dy") is found.
    // Standard error is left in its pipe for finish() to collect.
    while (out_ >= 0 && result_.out.find(text) == std::string::npos) {
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n > 0) {
            result_.out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(out_);
            // Tells finish() that this pipe has ended and is closed.
            out_ = -1;
        }
    }
    return result_.out.find(text) != std::string::npos;
}

void StartedProcess::signal(int signal) {
    // Both conditions matter: kill with -1 would signal every process it may reach, and the number
    // of a reaped child can be given to another process.
    if (pid_ > 0 && !finished_) kill(pid_, signal);
}

ProcessResult StartedProcess::finish() {
    if (finished_ || pid_ <= 0) return result_;
    finished_ = true;
    // Drain both pipes together so that a chatty child never blocks on a full pipe.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string *sinks[2] = {&result_.out, &result_.err};
    // Counts the pipes still to be drained. One that waitForOutput() has closed is -1, which poll
    // ignores.
    int open = (out_ >= 0) + (err_ >= 0);
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Accepts every event, not just POLLIN, because a closed pipe may report only a
            // hang-up; the read then returns 0 and ends that channel.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    out_ = err_ = -1;
    int status = 0;
    // Waiting comes after draining, since a child stuck on a full pipe would never exit.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    // A program that exits with 3 gives exitCode 3 and signal 0; one ended by SIGKILL gives -1 and
    // 9.
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result_;
}

ProcessResult runProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
    StartedProcess process(argv, options);
    return process.finish();
}

bool haveProgram(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin", 13 characters long, the pieces start at 0 and 9; start then becomes 14
    // and the loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Empty entries are passed over, so the current folder is not searched.
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::optional<std::string> pdfToText(const std::filesystem::path &pdf,
                                     const std::vector<std::string> &extraArgs) {
    std::vector<std::string> argv = {"pdftotext", "-q", "-enc", "UTF-8"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    argv.push_back(pdf.string());
    // The dash sends the text to standard output, where runProcess collects it.
    argv.push_back("-");
    ProcessResult r = runProcess(argv);
    if (!r.ok()) return std::nullopt;
    return r.out;
}

namespace {

// A file: URL for an absolute path, with every byte outside the unreserved set and '/' escaped.
std::string fileUrl(const std::filesystem::path &path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, as isalnum is undefined for negative values and the shift below needs 0 to 255. A
    // space, 0x20, becomes %20.
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 15];
        }
    }
    return url;
}

}  // namespace

std::optional<std::filesystem::path> officeToPdf(std::string_view document,
                                                 const std::string &extension,
                                                 const std::filesystem::path &dir) {
    if (extension.empty()) return std::nullopt;
    for (unsigned char c : extension)
        if (!std::isalnum(c)) return std::nullopt;  // the extension becomes part of a file name
    std::filesystem::path input = dir / ("document." + extension);
    // soffice takes only an output folder and names the PDF after the input file.
    std::filesystem::path output = dir / "document.pdf";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(document.data(), static_cast<std::streamsize>(document.size()));
        if (!out) return std::nullopt;
    }
    std::error_code ignored;
    // A PDF left by an earlier call in the same folder would otherwise pass for the result of this
    // one.
    std::filesystem::remove(output, ignored);
    // With a profile of its own, the run does not hand the job to an office instance already open
    // under the user's profile.
    std::vector<std::string> argv = {"soffice", "--headless", "--norestore", "--nolockcheck",
                                     "-env:UserInstallation=" + fileUrl(dir / "office-profile")};
    // HTML would otherwise open in the web view, whose PDF export drops headings and adds pages.
    if (extension == "html" || extension == "htm") argv.push_back("--infilter=HTML (StarWriter)");
    for (const char *arg : {"--convert-to", "pdf", "--outdir"}) argv.push_back(arg);
    argv.push_back(dir.string());
    argv.push_back(input.string());
    ProcessResult r = runProcess(argv);
    // Success is judged by a non-empty PDF, not by the exit code.
    if (!r.started || !std::filesystem::exists(output) ||
        std::filesystem::file_size(output, ignored) == 0)
        return std::nullopt;
    return output;
}

}  // namespace docmint::test
