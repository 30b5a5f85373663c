// What a program removes when SIGINT, SIGTERM, SIGHUP (its terminal closed, its ssh connection
// dropped) or SIGPIPE sent to it ends it: its temporary files (the interchange file of the
// converter, the document being written by the writer) and the child processes it waits for (the
// writer, which then removes its own). A write to a pipe whose reader has gone does not end the
// program: it fails with EPIPE, since SIGPIPE stays blocked in every thread.
//
// The signals are taken by one thread that waits for them (sigwait), so the cleanup runs as
// ordinary code, not in a signal handler. Both programs call startSignalCleanup() first in main,
// before any other thread starts: every thread inherits the blocked signals, and only the cleanup
// thread receives them. A child process started afterwards must get an empty signal mask
// (posix_spawnattr_setsigmask), or it would inherit the blocked signals.
//
// Files and children are registered while they exist, through the entries below. A file is
// registered right after it is made, under holdSignalCleanup(), so that no signal falls between
// the two; registering a path that may name someone else's file would remove it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <sys/types.h>

namespace docmint {

// How long the cleanup waits for a child it passed the signal on to.
inline constexpr std::chrono::milliseconds kChildEndWait{3000};

// The name the writer gives its temporary document where the file system cannot keep a file
// without a name (O_TMPFILE): ".<document's name>.scrivex-<pid>" beside the document. The converter
// removes it when the writer `pid` was killed outright (the out-of-memory killer, SIGKILL).
std::filesystem::path writerTemporaryPath(const std::filesystem::path &docPath, pid_t pid);

// Blocks SIGINT, SIGTERM, SIGHUP and SIGPIPE in the calling thread and starts the thread that takes
// them. On either signal it removes every registered file, passes the signal on to every registered
// child and waits for each up to kChildEndWait, then ends the program as the signal would have
// ended it. False when the thread could not be started; the signals are then unblocked again and
// act as before. Call once.
bool startSignalCleanup();

// Holds the cleanup off while a file is made and registered. The lock is recursive: entries may
// be made while it is held.
std::unique_lock<std::recursive_mutex> holdSignalCleanup();

// One registered file or child; it stays registered until the entry is destroyed or released.
class SignalCleanupEntry {
public:
    SignalCleanupEntry() = default;
    // A file removed if a signal ends the program.
    static SignalCleanupEntry file(const std::string &path);
    // A child process that gets the signal and is waited for.
    static SignalCleanupEntry child(pid_t pid);

    ~SignalCleanupEntry() { release(); }
    SignalCleanupEntry(SignalCleanupEntry &&other) noexcept : token_(other.token_) {
        other.token_ = 0;
    }
    SignalCleanupEntry &operator=(SignalCleanupEntry &&other) noexcept;
    SignalCleanupEntry(const SignalCleanupEntry &) = delete;
    SignalCleanupEntry &operator=(const SignalCleanupEntry &) = delete;

    // Unregisters now (the file was removed or handed on, the child has ended).
    void release();

private:
    explicit SignalCleanupEntry(uint64_t token) : token_(token) {}
    uint64_t token_ = 0;
};

}  // namespace docmint
