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
                  int &readEnd, SignalCleanupEntry &entry) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    std::vector<std::string> args{interchangePath.string(), docPath.string(),
                                  std::to_string(windowId),
                                  "--zoom=" + std::to_string(arguments.zoom)};
    if (arguments.textBoxes) args.emplace_back("--text-boxes");
    pid_t pid = startWriter(program, args, readEnd, writer);
    if (pid > 0) {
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
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        writer.release();
        bool ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == kExitOk;
        result = ok ? HandOverResult::WriterSucceeded : HandOverResult::WriterFailed;
    }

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

HandOverResult handOverToWriter(std::span<const PageLayout> chain,
                                const std::filesystem::path &docPath, HandOverView &view,
                                long windowId, const WriterArguments &arguments) {
    std::optional<std::filesystem::path> path = writeInterchangeFile(chain, docPath);
    if (!path) return HandOverResult::NoInterchangeFile;
    return runDocumentWriter(*path, docPath, view, windowId, arguments);
}

}  // namespace docmint
