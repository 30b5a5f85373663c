/*
 * Starts a worker process, follows it through two pipes and /proc, and collects its end. The
 * constructor makes the pipes and spawns the worker as leader of its own process group; readPipes
 * and residentBytes can then be called repeatedly while it runs. Both reap and waitForEnd finish
 * through collect, which kills what is left of the group, reaps the worker, drains the pipes and
 * closes them. The flag reaped_ guards all use of the process number afterwards, since the system
 * may by then have given it to another process.
 */
#include "batch/worker_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace docmint::batch {

namespace {

// The descriptor docmint reports its pages on (DOCMINT_PROGRESS_FD).
constexpr int kPagesDescriptor = 3;

// Environment variables the batch sets for each worker, replacing the batch's own.
constexpr const char *kProfileVariable = "DOCMINT_PROFILE_DIR";
constexpr const char *kCacheVariable = "XDG_CACHE_HOME";
constexpr const char *kPagesVariable = "DOCMINT_PROGRESS_FD";

bool startsWithName(const char *entry, const char *name) {
    const size_t length = std::strlen(name);
    // The "=" must follow at once, so a variable whose name merely begins with this one is not
    // matched. Equal first characters also mean the entry is long enough for this index.
    return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

// The batch's environment with the worker's own settings folder, cache and page channel.
std::vector<std::string> workerEnvironment(const WorkerStart &start) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        // The batch's own values are left out rather than followed by a second entry, since with a
        // name given twice it would depend on the reader which one counts.
        if (startsWithName(*entry, kProfileVariable) || startsWithName(*entry, kCacheVariable) ||
            startsWithName(*entry, kPagesVariable))
            continue;
        environment.emplace_back(*entry);
    }
    environment.push_back(std::string(kProfileVariable) + "=" + start.profileFolder);
    environment.push_back(std::string(kCacheVariable) + "=" + start.cacheFolder);
    environment.push_back(std::string(kPagesVariable) + "=" + std::to_string(kPagesDescriptor));
    return environment;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn is done. The null at the end is how posix_spawn finds the end of each list.
std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> result;
    for (std::string &s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// The process and its descendants, found through each thread's list of children.
void addTree(pid_t pid, std::vector<pid_t> &tree, int depth) {
    // Deeper than docmint -> scrivex -> anything it might start is no tree of ours.
    constexpr int kDeepestTree = 8;
    // The worker itself comes in at depth 0, so nine levels at most are followed, which also
    // bounds the recursion.
    if (depth > kDeepestTree) return;
    tree.push_back(pid);
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end;
         it.increment(error)) {
        // The kernel lists children by the thread that started them, so every thread has to be
        // asked. For a thread that has just ended the file does not open, and nothing is added.
        std::ifstream children(it->path() / "children");
        for (long child; children >> child;) addTree(static_cast<pid_t>(child), tree, depth + 1);
    }
}

size_t residentOf(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    size_t size = 0, resident = 0;
    // The second field is the resident size in pages: 2560 pages of 4096 bytes make 10485760
    // bytes. A process that has ended meanwhile counts as 0.
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

WorkerProcess::WorkerProcess(const WorkerStart &start) {
    int errorPipe[2], pagesPipe[2];
    // Close-on-exec keeps these descriptors out of other programs the batch starts. A write end
    // inherited by another worker would hold the pipe open after this worker's end.
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        startError_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    if (::pipe2(pagesPipe, O_CLOEXEC) != 0) {
        startError_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in the child in the order added. The copies made by dup2 do not carry
    // close-on-exec, so descriptors 2 and 3 stay open in the worker, and the last action closes
    // everything from 4 up.
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pagesPipe[1], kPagesDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, kPagesDescriptor + 1);

    // Its own process group, so that the batch can end docmint and its writer together and a
    // Ctrl-C on the terminal reaches the batch alone; the signals the batch blocks and ignores
    // are the worker's own again.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group numbered like the worker itself, which is why kill() can address
    // the group as -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv{start.program};
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = workerEnvironment(start);
    std::vector<char *> argvPointers = pointers(argv);
    std::vector<char *> environmentPointers = pointers(environment);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not report through errno.
    const int error = ::posix_spawn(&pid, start.program.c_str(), &actions, &attributes,
                                    argvPointers.data(), environmentPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    ::close(pagesPipe[1]);
    // The batch's copies of the write ends are closed by now, whether the spawn worked or not.
    // With one still open here, reading would never come to the end of the pipe.
    if (error != 0) {
        ::close(errorPipe[0]);
        ::close(pagesPipe[0]);
        startError_ = "cannot start " + start.program + ": " + std::strerror(error);
        return;
    }
    pid_ = pid;
    // Only the read ends are made non-blocking; the worker's writes still wait when a pipe is
    // full.
    errorFd_ = errorPipe[0];
    pagesFd_ = pagesPipe[0];
    ::fcntl(errorFd_, F_SETFL, O_NONBLOCK);
    ::fcntl(pagesFd_, F_SETFL, O_NONBLOCK);
}

WorkerProcess::~WorkerProcess() {
    // A worker that never started or was already reaped is left alone, as its number may belong to
    // no process or to another one.
    if (pid_ > 0 && !reaped_) {
        kill();
        waitForEnd();
    }
    closePipes();
}

// Reads until the pipe is empty for now or at its end, where the descriptor is closed and set to
// -1 so that the caller stops polling it. With `pages` the text is taken apart line by line;
// otherwise only its tail is kept.
void WorkerProcess::readPipe(int &fd, std::string &into, bool pages) {
    if (fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;  // nothing more now
        if (got == 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        into.append(buffer, static_cast<size_t>(got));
        if (pages) {
            size_t end;
            // One read may bring several reports or part of one: "page 3 of 1" stays in `into`
            // until "2" and the line feed arrive. Lines of another form are dropped without
            // changing the counts.
            while ((end = into.find('\n')) != std::string::npos) {
                int begun = 0, count = 0;
                if (std::sscanf(into.substr(0, end).c_str(), "page %d of %d", &begun, &count) ==
                    2) {
                    pageBegun_ = begun;
                    pageCount_ = count;
                }
                into.erase(0, end + 1);
            }
            // A line without end is no report of ours.
            if (into.size() > kKeptErrorBytes) into.clear();
        } else if (into.size() > 2 * kKeptErrorBytes) {
            // Cut only past twice the limit, so that not every read moves the text: 8192 bytes
            // held and 4096 more are cut to the last 4096.
            into.erase(0, into.size() - kKeptErrorBytes);
        }
    }
}

void WorkerProcess::readPipes() {
    readPipe(errorFd_, error_, false);
    readPipe(pagesFd_, pagesPending_, true);
}

std::string WorkerProcess::lastMessage() const {
    std::string text = error_;
    // Line ends and spaces at the end go first, or the last line would be the empty one after the
    // final line feed: "a\nb\n" gives "b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

size_t WorkerProcess::residentBytes() const {
    if (pid_ <= 0 || reaped_) return 0;
    std::vector<pid_t> tree;
    addTree(pid_, tree, 0);
    size_t total = 0;
    for (pid_t pid : tree) total += residentOf(pid);
    return total;
}

void WorkerProcess::kill() {
    if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
}

WorkerEnd WorkerProcess::collect() {
    // The ended docmint stays a zombie until it is reaped, so its process group's number cannot
    // go to another process meanwhile: whatever it left running goes first.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    rusage usage{};
    pid_t got;
    do {
        got = ::wait4(pid_, &status, 0, &usage);
    } while (got < 0 && errno == EINTR);
    reaped_ = true;
    // Read after the end, so that the worker's last lines are caught; being non-blocking, the
    // reads cannot hang even if some process still has a write end open.
    readPipes();
    closePipes();
    WorkerEnd end;
    if (got == pid_ && WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (got == pid_ && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    // The peak of the largest single process, not a sum, so it can lie below what residentBytes
    // gave for the whole tree.
    end.peakKilobytes = got == pid_ ? usage.ru_maxrss : 0;
    return end;
}

std::optional<WorkerEnd> WorkerProcess::reap() {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    // Zeroed because waitid also returns 0 when the worker is still running, and si_pid then tells
    // the two cases apart. WNOWAIT leaves the ended worker unreaped for collect(), which needs its
    // number still taken.
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result != 0 || info.si_pid != pid_) return std::nullopt;
    return collect();
}

// Blocks until the worker is gone, but not for its work to finish, since collect() kills the group
// first. With nothing to wait for it returns the defaults, exit code -1 and signal 0.
WorkerEnd WorkerProcess::waitForEnd() {
    if (pid_ <= 0 || reaped_) return {};
    return collect();
}

void WorkerProcess::closePipes() {
    if (errorFd_ >= 0) ::close(errorFd_);
    if (pagesFd_ >= 0) ::close(pagesFd_);
    // Set to -1 so that a second call, as from the destructor after collect(), closes nothing
    // twice.
    errorFd_ = pagesFd_ = -1;
}

}  // namespace docmint::batch
