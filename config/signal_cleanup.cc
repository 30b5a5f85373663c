/*
 * Keeps a process-wide registry of files and child processes and clears it up when a termination
 * signal arrives. One detached thread waits for the signals; on the first it unlinks the files,
 * passes the signal to the children, waits for them and ends the process by that same signal.
 * Entries get a token when they register and give it up on release. Both steps take the mutex that
 * the cleanup locks and never unlocks, so once cleanup has begun, other threads block there until
 * the process ends.
 */
#include "config/signal_cleanup.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <pthread.h>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace docmint {

namespace {

struct Registered {
    std::string path;  // a file, or empty
    pid_t pid = 0;     // a child, or 0
    int pidfd = -1;    // the child's process descriptor: a signal through it never reaches another
                       // process that took the number after the child was reaped
};

struct Registry {
    // Recursive because a thread that holds it through holdSignalCleanup() locks it again when it
    // adds or releases an entry.
    std::recursive_mutex mutex;
    std::map<uint64_t, Registered> entries;
    // Starts at 1, since token 0 marks an entry that holds nothing.
    uint64_t next = 1;
};

// Never destroyed: the cleanup thread may use it while the program ends.
Registry &registry() {
    static Registry *const instance = new Registry;
    return *instance;
}

sigset_t cleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGPIPE);
    return set;
}

// Returns -1 when the system call fails or is not available. The child is then signalled by its
// number and is not waited for.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void passSignal(const Registered &child, int signal) {
#ifdef SYS_pidfd_send_signal
    if (child.pidfd >= 0) {
        ::syscall(SYS_pidfd_send_signal, child.pidfd, signal, nullptr, 0);
        return;
    }
#endif
    ::kill(child.pid, signal);
}

// Waits until every child whose descriptor is known has ended, or the time is up.
void waitForChildren(Registry &r) {
    // One deadline serves all children: if the first takes 2000 of the 3000 ms, the rest have 1000
    // ms left between them.
    const auto deadline = std::chrono::steady_clock::now() + kChildEndWait;
    for (auto &[token, entry] : r.entries) {
        if (entry.pidfd < 0) continue;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd ended{entry.pidfd, POLLIN, 0};
            const int ready = ::poll(&ended, 1, static_cast<int>(left.count()));
            // A process descriptor turns readable when its process ends. Only an interrupted poll
            // goes round again, with the time left worked out afresh.
            if (ready >= 0 || errno != EINTR) break;
        }
    }
}

[[noreturn]] void cleanUpAndEnd(int signal) {
    Registry &r = registry();
    r.mutex.lock();  // kept: nothing is registered or released any more
    for (const auto &[token, entry] : r.entries)
        if (!entry.path.empty()) ::unlink(entry.path.c_str());
    for (const auto &[token, entry] : r.entries)
        if (entry.pid > 0) passSignal(entry, signal);
    waitForChildren(r);
    // End as the signal ends a program that does not take it, so that the caller sees which.
    std::signal(signal, SIG_DFL);
    // The signal is still blocked in this thread, so raise() alone would leave it pending. Should
    // the process outlive it, the exit status follows the shell's convention, 143 for SIGTERM
    // (15).
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

uint64_t add(Registered entry) {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const uint64_t token = r.next++;
    r.entries.emplace(token, std::move(entry));
    return token;
}

}  // namespace

std::filesystem::path writerTemporaryPath(const std::filesystem::path &docPath, pid_t pid) {
    std::filesystem::path dir = docPath.parent_path();
    // A bare "a.doc" has no parent; with pid 42 the result is "./.a.doc.scrivex-42".
    if (dir.empty()) dir = ".";
    return dir / ("." + docPath.filename().string() + ".scrivex-" + std::to_string(pid));
}

bool startSignalCleanup() {
    const sigset_t set = cleanupSignals();
    // Must come before the thread is created, which inherits this mask; sigwait needs the signals
    // blocked.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    try {
        std::thread([set] {
            for (;;) {
                int signal = 0;
                if (::sigwait(&set, &signal) == 0) cleanUpAndEnd(signal);
            }
        }).detach();
    } catch (const std::system_error &) {
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return false;
    }
    return true;
}

std::unique_lock<std::recursive_mutex> holdSignalCleanup() {
    return std::unique_lock<std::recursive_mutex>(registry().mutex);
}

SignalCleanupEntry SignalCleanupEntry::file(const std::string &path) {
    return SignalCleanupEntry(add({path, 0, -1}));
}

// Call this before the child is reaped, while the number still belongs to it.
SignalCleanupEntry SignalCleanupEntry::child(pid_t pid) {
    return SignalCleanupEntry(add({std::string(), pid, openProcessDescriptor(pid)}));
}

SignalCleanupEntry &SignalCleanupEntry::operator=(SignalCleanupEntry &&other) noexcept {
    if (this != &other) {
        // Drops the registration held so far before taking over the other's; without the
        // self-check, assigning an entry to itself would unregister it.
        release();
        token_ = other.token_;
        other.token_ = 0;
    }
    return *this;
}

// Only ends the registration: the file stays on disk and the child is neither signalled nor waited
// for. A second call does nothing, nor does one on a moved-from entry.
void SignalCleanupEntry::release() {
    if (token_ == 0) return;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.entries.find(token_);
    if (found != r.entries.end()) {
        if (found->second.pidfd >= 0) ::close(found->second.pidfd);
        r.entries.erase(found);
    }
    token_ = 0;
}

}  // namespace docmint
