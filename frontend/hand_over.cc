#include "frontend/hand_over.h"

#include "config/exit_codes.h"
#include "config/settings.h"
#include "config/signal_cleanup.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace docmint {

namespace {

constexpr std::string_view kTitleWhileWriting = "Docmint v1.4";
constexpr std::string_view kTitleAfterWriting = "Kelvane PDF to Word Converter";

// Sends every complete line of `pending` to the view and keeps the unfinished rest.
void forwardLines(std::string &pending, HandOverView &view, bool flushRest) {
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(pending.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        view.showWriterStatus(line.substr(0, kMaxStatusChars));
    }
    pending.erase(0, start);
    if (flushRest && !pending.empty()) {
        view.showWriterStatus(std::string_view(pending).substr(0, kMaxStatusChars));
        pending.clear();
    }
}

// Starts the writer with its standard output on a pipe; -1 when it cannot be started. The writer
// is registered to get a signal that ends the converter (`entry`), so that it removes its own
// temporary document before both programs end.
pid_t startWriter(const std::filesystem::path &program, const std::vector<std::string> &args,
                  int &readEnd, SignalCleanupEntry &entry, int input = -1) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Nothing of the converter's beyond the standard streams reaches the writer.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The converter blocks the signals that its cleanup thread takes; the writer starts without
    // that, so that it takes them itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int error;
    {
        std::unique_lock hold = holdSignalCleanup();
        error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        if (error == 0) entry = SignalCleanupEntry::child(pid);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        return -1;
    }
    readEnd = fds[0];
    return pid;
}

// The writer's arguments for the conversion.
std::vector<std::string> writerArguments(const std::filesystem::path &interchangePath,
                                         const std::filesystem::path &docPath, long windowId,
                                         const WriterArguments &arguments) {
    std::vector<std::string> args{interchangePath.string(), docPath.string(),
                                  std::to_string(windowId),
                                  "--zoom=" + std::to_string(arguments.zoom)};
    if (arguments.textBoxes) args.emplace_back("--text-boxes");
    if (arguments.docx) args.emplace_back("--docx");
    return args;
}

// Waits for the writer to end and reaps it. A writer killed outright (the out-of-memory killer)
// could not remove its temporary document where it had to give it a name: that file is removed
// here, before the process is reaped, while its number cannot yet be another's. -1 when the wait
// failed, else the status waitpid() gives.
int reapWriter(pid_t pid, const std::filesystem::path &docPath) {
    siginfo_t ended{};
    int waited;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0 && (ended.si_code == CLD_KILLED || ended.si_code == CLD_DUMPED))
        ::unlink(writerTemporaryPath(docPath, pid).c_str());
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == pid ? status : -1;
}

// Forwards the writer's status lines to the view until it closes its output, then waits for it.
HandOverResult collectWriter(pid_t pid, int readEnd, HandOverView &view, SignalCleanupEntry &writer,
                             const std::filesystem::path &docPath) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        forwardLines(pending, view, false);
        // A line without end is shown in pieces rather than gathered without bound.
        if (pending.size() > 16 * kMaxStatusChars) forwardLines(pending, view, true);
    }
    forwardLines(pending, view, true);
    ::close(readEnd);
    const int status = reapWriter(pid, docPath);
    writer.release();
    bool ok = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == kExitOk;
    return ok ? HandOverResult::WriterSucceeded : HandOverResult::WriterFailed;
}

}  // namespace

HandOverResult runDocumentWriter(const std::filesystem::path &interchangePath,
                                 const std::filesystem::path &docPath, HandOverView &view,
                                 long windowId, const WriterArguments &arguments) {
    // The file is ours until it is deleted below; a signal that ends the converter removes it.
    SignalCleanupEntry removal = SignalCleanupEntry::file(interchangePath.string());
    view.setTitle(kTitleWhileWriting);
    view.hideWindow();

    HandOverResult result = HandOverResult::WriterNotStarted;
    int readEnd = -1;
    SignalCleanupEntry writer;
    const std::filesystem::path program = programDirectory() / kWriterProgramName;
    pid_t pid = startWriter(program, writerArguments(interchangePath, docPath, windowId, arguments),
                            readEnd, writer);
    if (pid > 0) result = collectWriter(pid, readEnd, view, writer, docPath);

    view.setTitle(kTitleAfterWriting);
    view.showWindow();
    ::unlink(interchangePath.c_str());
    return result;
}

HandOverResult handOverToWriter(InterchangeFileWriter &file, const std::filesystem::path &docPath,
                                HandOverView &view, long windowId,
                                const WriterArguments &arguments) {
    if (!file.finish()) return HandOverResult::NoInterchangeFile;
    // Registered before it changes hands, so that no signal finds it registered by neither.
    SignalCleanupEntry removal = SignalCleanupEntry::file(file.path().string());
    std::filesystem::path path = file.release();
    return runDocumentWriter(path, docPath, view, windowId, arguments);
}

FollowingWriter::FollowingWriter(std::filesystem::path docPath, long windowId,
                                 WriterArguments arguments)
    : docPath_(std::move(docPath)), windowId_(windowId), arguments_(arguments) {}

FollowingWriter::~FollowingWriter() { giveUp(); }

void FollowingWriter::start(const std::filesystem::path &interchangePath) {
    if (pid_ > 0 || broken_) return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        broken_ = true;
        return;
    }
    // The text-box setting is told with the end of the file: it is the last page's.
    WriterArguments arguments = arguments_;
    arguments.textBoxes = false;
    std::vector<std::string> args =
        writerArguments(interchangePath, docPath_, windowId_, arguments);
    args.emplace_back("--follow");
    pid_ = startWriter(programDirectory() / kWriterProgramName, args, output_, entry_, ends[1]);
    ::close(ends[1]);
    if (pid_ < 0) {
        ::close(ends[0]);
        broken_ = true;
        return;
    }
    channel_ = ends[0];
}

void FollowingWriter::pagesWritten(uint64_t size) {
    if (pid_ > 0 && !broken_) broken_ = !tell(std::to_string(size) + "\n");
}

bool FollowingWriter::tell(const std::string &line) {
    for (size_t sent = 0; sent < line.size();) {
        const ssize_t done = ::send(channel_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        sent += static_cast<size_t>(done);
    }
    return true;
}

void FollowingWriter::giveUp() {
    if (pid_ < 0) return;
    // The writer reads the end of its input as a conversion given up, writes nothing and ends.
    ::close(channel_);
    ::close(output_);
    reapWriter(pid_, docPath_);
    entry_.release();
    pid_ = -1;
}

HandOverResult FollowingWriter::handOver(InterchangeFileWriter &file, HandOverView &view,
                                         const WriterArguments &arguments) {
    // A writer that has ended (or was started with another zoom or document type) is replaced by
    // one started now, as without it.
    siginfo_t ended{};
    if (pid_ > 0 &&
        ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid_) {
        reapWriter(pid_, docPath_);
        entry_.release();  // it ended before it was told the file is complete
        ::close(channel_);
        ::close(output_);
        pid_ = -1;
    }
    if (pid_ < 0 || broken_ || arguments.zoom != arguments_.zoom ||
        arguments.docx != arguments_.docx) {
        giveUp();
        return handOverToWriter(file, docPath_, view, windowId_, arguments);
    }
    if (!file.finish()) {
        giveUp();
        return HandOverResult::NoInterchangeFile;
    }
    SignalCleanupEntry removal = SignalCleanupEntry::file(file.path().string());
    const std::filesystem::path path = file.release();
    view.setTitle(kTitleWhileWriting);
    view.hideWindow();
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(path, sizeError);
    HandOverResult result = HandOverResult::WriterFailed;
    const std::string end =
        "end " + std::to_string(size) + (arguments.textBoxes ? " text-boxes\n" : "\n");
    if (!sizeError && tell(end)) {
        ::close(channel_);
        result = collectWriter(pid_, output_, view, entry_, docPath_);
        pid_ = -1;
    } else {
        giveUp();
    }
    view.setTitle(kTitleAfterWriting);
    view.showWindow();
    ::unlink(path.c_str());
    return result;
}

HandOverResult handOverToWriter(std::span<const PageLayout> chain,
                                const std::filesystem::path &docPath, HandOverView &view,
                                long windowId, const WriterArguments &arguments) {
    std::optional<std::filesystem::path> path = writeInterchangeFile(chain, docPath);
    if (!path) return HandOverResult::NoInterchangeFile;
    return runDocumentWriter(*path, docPath, view, windowId, arguments);
}

}  // namespace docmint
