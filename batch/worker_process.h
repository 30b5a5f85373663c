// One docmint process converting one file for the batch: started with posix_spawn (an argument
// vector, never a shell) in a process group of its own, with its private settings folder, its
// standard error and its page reports (DOCMINT_PROGRESS_FD) on pipes that the batch reads, and its
// resident memory measured through /proc over docmint and every process it started (the writer).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace docmint::batch {

// Most of a worker's standard error kept for the report's message, in bytes: the last lines are
// the ones that say why a file failed.
inline constexpr size_t kKeptErrorBytes = 4096;

struct WorkerStart {
    std::string program;                 // docmint
    std::vector<std::string> arguments;  // after the program name
    std::string profileFolder;           // DOCMINT_PROFILE_DIR
    std::string cacheFolder;             // XDG_CACHE_HOME
};

// How a worker ended.
struct WorkerEnd {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    long peakKilobytes = 0;  // the kernel's peak of docmint and of the writer it waited for
};

class WorkerProcess {
public:
    // Starts the worker; started() tells whether it runs, startError() why not.
    explicit WorkerProcess(const WorkerStart &start);
    ~WorkerProcess();  // kills and reaps a worker still running
    WorkerProcess(const WorkerProcess &) = delete;
    WorkerProcess &operator=(const WorkerProcess &) = delete;

    bool started() const { return pid_ > 0; }
    const std::string &startError() const { return startError_; }
    pid_t pid() const { return pid_; }
    // The pipes to wait on (poll); -1 once closed.
    int errorPipe() const { return errorFd_; }
    int pagesPipe() const { return pagesFd_; }

    // Reads what the pipes hold, without blocking.
    void readPipes();
    // The last "page n of m" reported: n and m, 0 before the first.
    int pageBegun() const { return pageBegun_; }
    int pageCount() const { return pageCount_; }
    // The last message line docmint wrote to standard error, empty when none.
    std::string lastMessage() const;

    // Resident memory of docmint and its descendants now, in bytes (0 when it has ended).
    size_t residentBytes() const;

    // Ends the worker and everything it started at once (SIGKILL to its process group).
    void kill();
    // Reaps the worker when it has ended, without blocking; then reads the pipes to their end.
    std::optional<WorkerEnd> reap();
    // Waits for the end (after kill()).
    WorkerEnd waitForEnd();

private:
    void readPipe(int &fd, std::string &into, bool pages);
    void closePipes();
    // Ends what the worker left running, reaps it and reads its pipes to their end.
    WorkerEnd collect();

    pid_t pid_ = -1;
    bool reaped_ = false;
    int errorFd_ = -1, pagesFd_ = -1;
    std::string error_, pagesPending_;
    int pageBegun_ = 0, pageCount_ = 0;
    std::string startError_;
};

}  // namespace docmint::batch
