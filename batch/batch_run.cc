/*
 * Converts a list of files in a fixed set of slots, each running one worker process at a time, and
 * reports how the files ended. Batch::run drives it all from one thread: it blocks the signals,
 * calls prepare, then loops over filling free slots, polling a signalfd and the workers' pipes,
 * reaping workers that ended, and checking memory and time. finish moves a staged document into
 * place and hands the result to record, which updates the counters, the report and the screen.
 * SIGINT and SIGTERM leave the loop through interrupt, which does not return.
 */
#include "batch/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "batch/file_list.h"
#include "batch/report.h"
#include "batch/worker_process.h"
#include "batch/worker_profile.h"
#include "config/settings.h"

namespace docmint::batch {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How often the workers' memory and time are looked at: often enough that a file growing by
// hundreds of megabytes a second is stopped near its limit, rarely enough that reading /proc
// costs nothing beside a conversion.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
// How often the progress line is drawn again at most.
constexpr auto kProgressRedraw = std::chrono::milliseconds(500);
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

constexpr std::string_view kReturnToLineStart = "\r";
constexpr std::string_view kClearToLineEnd = "\x1b[K";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The name becomes part of the staging folder's name, so it must be a single path component and a
// '/' turns into '_'. The buffer starts zeroed and its last byte is held back, because gethostname
// need not terminate a name it cuts short.
std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
    for (char *c = name; *c != '\0'; ++c)
        if (*c == '/') *c = '_';
    return name;
}

// Moves the document into place, making its folder; across file systems it is copied.
std::string moveIntoPlace(const fs::path &from, const fs::path &to) {
    // The result is empty on success and otherwise the message for the report.
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error)
        return "cannot make the folder " + to.parent_path().string() + ": " + error.message();
    fs::rename(from, to, error);
    if (error == std::errc::cross_device_link) {
        // Copied beside its place first, so that the document appears whole or not at all.
        const fs::path beside = to.string() + ".part";
        error.clear();
        fs::copy_file(from, beside, fs::copy_options::overwrite_existing, error);
        // Both paths are in one folder now, so this rename stays within one file system.
        if (!error) fs::rename(beside, to, error);
        if (error) fs::remove(beside);
    }
    return error ? "cannot move the document into place: " + error.message() : "";
}

// Keeps the folder itself, since the slot's next worker writes there. It stops at the first error
// and does not report it.
void emptyFolder(const fs::path &folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        fs::remove_all(it->path(), error);
}

// Columns of standard error's terminal (80 when it cannot be asked).
int terminalColumns() {
    constexpr int kDefaultColumns = 80;
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col
                                                                             : kDefaultColumns;
}

// A place for one worker, used for one file after another. prepare makes the folders once, under
// the slot's own number, so workers running side by side do not share a profile, cache or staging
// folder. A null worker marks the slot as free.
struct Slot {
    fs::path profile, cache, staging;
    std::unique_ptr<WorkerProcess> worker;
    BatchFile file;
    Clock::time_point started;
    size_t peakBytes = 0;
    std::string stopStatus, stopMessage;  // set when the batch ended the worker
};

// The state of one run. finished_ is the sum of converted_, skipped_ and failed_, while
// attemptedFinished_ counts only the workers that ran and ended through finish. The destructor
// removes the private folders on the normal return from run and on the early ones.
class Batch {
public:
    Batch(const BatchOptions &options, ProgressStyle style) : options_(options), style_(style) {}
    ~Batch() { removePrivateFolders(); }

    int run();

private:
    int prepare();
    bool skipOnResume(const BatchFile &file) const;
    void start(Slot &slot, const BatchFile &file);
    void watch();
    void finish(Slot &slot, const WorkerEnd &end);
    void record(const ReportLine &line, bool converted);
    [[noreturn]] void interrupt(int signal);
    void showProgress(bool force);
    void clearProgress();
    void removePrivateFolders();
    fs::path documentPath(const BatchFile &file) const {
        return fs::path(options_.outputFolder) / file.document;
    }

    const BatchOptions &options_;
    const ProgressStyle style_;
    std::string docmint_;
    std::vector<BatchFile> files_;
    std::map<std::string, ReportLine> earlier_;  // the report of the run --resume continues
    std::vector<Slot> slots_;
    // -1 while no report is open; record tests this before it writes.
    int reportFd_ = -1;
    int signalFd_ = -1;
    fs::path privateFolder_, stagingFolder_;
    // lastWatch_ and lastDraw_ start at the clock's epoch, normally long past, so the first check
    // and the first drawing are due at once.
    Clock::time_point batchStart_ = Clock::now(), lastWatch_{}, lastDraw_{};
    size_t finished_ = 0, converted_ = 0, skipped_ = 0, failed_ = 0, attemptedFinished_ = 0;
    long pagesDone_ = 0;
    bool progressShown_ = false;
};

// Makes ready what run needs before the first worker. Here kBatchAllConverted just means "go on";
// the other result follows a message on standard error. The folder members are set before the
// steps that can fail after them, so the destructor can clean up a setup that stopped halfway.
int Batch::prepare() {
    docmint_ = (programDirectory() / "docmint").string();
    if (::access(docmint_.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "docmint-batch: cannot run %s: %s\n", docmint_.c_str(),
                     std::strerror(errno));
        return kBatchNothingStarted;
    }
    const std::string extension = options_.type == DocumentType::Docx ? ".docx" : ".doc";
    // The list is cut to this run's shard here, so the totals shown later are the shard's.
    files_ = shardOf(listBatchFiles(options_.inputs, extension), options_.shardIndex,
                     options_.shardCount);

    std::error_code error;
    fs::create_directories(options_.outputFolder, error);
    if (error || !fs::is_directory(options_.outputFolder)) {
        std::fprintf(stderr, "docmint-batch: cannot make the output folder %s: %s\n",
                     options_.outputFolder.c_str(),
                     error ? error.message().c_str() : "a file of that name is in the way");
        return kBatchNothingStarted;
    }

    if (!options_.reportPath.empty()) {
        int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
        if (options_.resume) {
            // The report starts again with the lines of the files this run skips, so that once
            // it is through every file has one line.
            earlier_ = readReport(options_.reportPath);
            // Written under another name and renamed over the report, so a failure before the
            // rename leaves the earlier report as it was. A file that will be converted again
            // loses its old line here and gets a new one from record.
            const std::string rewritten = options_.reportPath + ".resume";
            std::FILE *out = std::fopen(rewritten.c_str(), "wb");
            bool written = out != nullptr;
            for (const BatchFile &file : files_)
                if (written && skipOnResume(file))
                    written = std::fprintf(out, "%s\n", toJson(earlier_[file.pdf]).c_str()) > 0;
            // fclose writes out what is still buffered, so a full disk may show only here.
            if (out != nullptr && std::fclose(out) != 0) written = false;
            if (!written || std::rename(rewritten.c_str(), options_.reportPath.c_str()) != 0) {
                std::fprintf(stderr, "docmint-batch: cannot write the report %s: %s\n",
                             options_.reportPath.c_str(), std::strerror(errno));
                std::remove(rewritten.c_str());
                return kBatchNothingStarted;
            }
        } else {
            // Without --resume an old report is emptied. With it the lines just rewritten must
            // stay, and O_APPEND puts the new ones after them.
            flags |= O_TRUNC;
        }
        reportFd_ = ::open(options_.reportPath.c_str(), flags, 0644);
        if (reportFd_ < 0) {
            std::fprintf(stderr, "docmint-batch: cannot write the report %s: %s\n",
                         options_.reportPath.c_str(), std::strerror(errno));
            return kBatchNothingStarted;
        }
    }

    // The private folders: settings and caches in the temporary folder, the documents being
    // written in a folder of this run inside the output folder (the same file system as their
    // places, so that moving one there is a rename).
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/docmint-batch.XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "docmint-batch: cannot make a private folder in %s: %s\n",
                     fs::path(pattern).parent_path().c_str(), std::strerror(errno));
        return kBatchNothingStarted;
    }
    privateFolder_ = pattern;
    // The host name and process number keep apart runs that share an output folder, such as shards
    // on several machines.
    stagingFolder_ = fs::path(options_.outputFolder) /
                     (".docmint-batch." + hostName() + "." + std::to_string(::getpid()));
    const int jobs = options_.jobs > 0 ? options_.jobs : usableCores();
    const WorkerSettings settings = workerSettingsOf(options_);
    slots_.resize(static_cast<size_t>(std::max(1, jobs)));
    for (size_t k = 0; k < slots_.size(); ++k) {
        Slot &slot = slots_[k];
        const fs::path own = privateFolder_ / std::to_string(k);
        slot.profile = own / "profile";
        slot.cache = own / "cache";
        slot.staging = stagingFolder_ / std::to_string(k);
        // failed keeps the first problem: the steps after it still run but do not overwrite it.
        std::string failed = makeWorkerProfile(slot.profile, settings);
        fs::create_directories(slot.cache, error);
        if (failed.empty() && error) failed = "cannot make " + slot.cache.string();
        fs::create_directories(slot.staging, error);
        if (failed.empty() && error)
            failed = "cannot make " + slot.staging.string() + ": " + error.message();
        if (!failed.empty()) {
            std::fprintf(stderr, "docmint-batch: %s\n", failed.c_str());
            return kBatchNothingStarted;
        }
    }
    return kBatchAllConverted;
}

// True when the report says "done" and the document exists and is strictly newer than the PDF; a
// missing document, an unreadable time or equal times mean converting again. prepare uses this
// test to choose the lines it keeps and run to choose the files it skips, so a change here affects
// both.
bool Batch::skipOnResume(const BatchFile &file) const {
    if (!options_.resume || !file.problem.empty()) return false;
    const auto line = earlier_.find(file.pdf);
    if (line == earlier_.end() || line->second.status != "done") return false;
    std::error_code error;
    const auto documentTime = fs::last_write_time(documentPath(file), error);
    if (error) return false;
    const auto pdfTime = fs::last_write_time(file.pdf, error);
    return !error && documentTime > pdfTime;
}

// Starts a worker and returns without waiting for it. If the process cannot be started, the
// failure is recorded at once and the slot is left free for the next file.
void Batch::start(Slot &slot, const BatchFile &file) {
    slot.file = file;
    slot.started = Clock::now();
    slot.peakBytes = 0;
    // finish takes a non-empty stopStatus as the reason the worker ended, so what the slot's last
    // file left must go.
    slot.stopStatus.clear();
    slot.stopMessage.clear();
    WorkerStart start{docmint_, {"-q", "-m", "-r"}, slot.profile.string(), slot.cache.string()};
    if (options_.zoom)
        start.arguments.insert(start.arguments.end(), {"-z", std::to_string(*options_.zoom)});
    if (options_.firstPage)
        start.arguments.insert(start.arguments.end(), {"-f", std::to_string(*options_.firstPage)});
    if (options_.lastPage)
        start.arguments.insert(start.arguments.end(), {"-l", std::to_string(*options_.lastPage)});
    // The worker writes to the staging folder, and finish moves the document only after success,
    // so a half-written one does not appear under its final name. Files of the same name from
    // different folders do not collide, as each slot has its own folder.
    const fs::path staged = slot.staging / fs::path(file.document).filename();
    start.arguments.insert(start.arguments.end(), {"-i", file.pdf, "-o", staged.string()});
    slot.worker = std::make_unique<WorkerProcess>(start);
    if (!slot.worker->started()) {
        ReportLine line{file.pdf, documentPath(file).string(), "failed", 0, 0,
                        0,        slot.worker->startError()};
        slot.worker.reset();
        record(line, false);
    }
}

// Samples the workers' memory and kills those over a limit. The slot stays taken until run reaps
// the worker; finish then reports the reason stored here.
void Batch::watch() {
    // 0 stands for no limit, which is free for that use because the parser takes no value below 1.
    const size_t limit =
        options_.memoryMegabytes ? static_cast<size_t>(*options_.memoryMegabytes) * 1024 * 1024 : 0;
    for (Slot &slot : slots_) {
        // A worker already stopped is passed over, so its first reason stands.
        if (!slot.worker || !slot.stopStatus.empty()) continue;
        const size_t resident = slot.worker->residentBytes();
        slot.peakBytes = std::max(slot.peakBytes, resident);
        // With --memory 500 the limit is 524288000 bytes, and a worker found at 550502400 is
        // reported as stopped at 525.0 MB.
        if (limit != 0 && resident > limit) {
            slot.stopStatus = "memory";
            slot.stopMessage = "stopped at " + oneDecimal(resident / kBytesPerMegabyte) +
                               " MB, over the limit of " +
                               std::to_string(*options_.memoryMegabytes) + " MB";
            slot.worker->kill();
        } else if (options_.timeoutSeconds &&
                   secondsSince(slot.started) > *options_.timeoutSeconds) {
            slot.stopStatus = "timeout";
            slot.stopMessage =
                "stopped after " + oneDecimal(*options_.timeoutSeconds) + " s, the time limit";
            slot.worker->kill();
        }
    }
}

// Settles a worker that was reaped. The batch's own reason is looked at first, because a worker it
// killed can also show a signal and would otherwise be called crashed. Exit status 0 counts as
// success only if the document is there and can be moved into place.
void Batch::finish(Slot &slot, const WorkerEnd &end) {
    WorkerProcess &worker = *slot.worker;
    ReportLine line;
    line.path = slot.file.pdf;
    line.document = documentPath(slot.file).string();
    line.seconds = secondsSince(slot.started);
    // Samples 100 ms apart can miss a short peak, so the larger of them and the peak in WorkerEnd
    // counts: 157286400 bytes sampled against 204800 kB gives 200 MB.
    line.peakMemoryMegabytes =
        std::max<double>(slot.peakBytes, end.peakKilobytes * 1024.0) / kBytesPerMegabyte;
    // For a file that fails this stays the page last begun, which shows how far the worker got.
    line.pages = worker.pageBegun();
    const fs::path staged = slot.staging / fs::path(slot.file.document).filename();
    std::error_code error;
    if (!slot.stopStatus.empty()) {
        line.status = slot.stopStatus;
        line.message = slot.stopMessage;
    } else if (end.signal != 0) {
        line.status = "crashed";
        line.message = "docmint ended by signal " + std::to_string(end.signal) + " (" +
                       strsignal(end.signal) + ")";
    } else if (end.exitCode == 0 && fs::is_regular_file(staged, error)) {
        line.message = moveIntoPlace(staged, line.document);
        line.status = line.message.empty() ? "done" : "failed";
        if (line.message.empty()) line.pages = std::max(worker.pageCount(), worker.pageBegun());
    } else {
        line.status = "failed";
        line.message = worker.lastMessage();
        if (line.message.empty())
            line.message = "docmint ended with status " + std::to_string(end.exitCode) +
                           " and wrote no document";
    }
    // Must come after the last use of worker, which refers to the object destroyed here, and
    // before record: that may redraw the progress line, which adds the pages of slots that still
    // have a worker.
    slot.worker.reset();
    emptyFolder(slot.staging);
    ++attemptedFinished_;
    record(line, line.status == "done");
}

// Counts the end of one file and tells of it. The Lines style prints every result on standard
// output; otherwise only failures are printed, on standard error. Files skipped by --resume do not
// pass here, because prepare has already kept their lines.
void Batch::record(const ReportLine &line, bool converted) {
    ++finished_;
    if (converted) {
        ++converted_;
        pagesDone_ += line.pages;
    } else {
        ++failed_;
    }
    if (reportFd_ >= 0) {
        const std::string text = toJson(line) + "\n";
        // One write per line: a stop between two lines leaves whole lines only.
        ssize_t written;
        do {
            written = ::write(reportFd_, text.data(), text.size());
        } while (written < 0 && errno == EINTR);
        if (written != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "docmint-batch: cannot write the report %s: %s\n",
                         options_.reportPath.c_str(), std::strerror(errno));
    }
    if (style_ == ProgressStyle::Lines) {
        if (converted)
            std::fprintf(stdout, "done: %s (%d pages, %s s)\n", line.path.c_str(), line.pages,
                         oneDecimal(line.seconds).c_str());
        else
            std::fprintf(stdout, "%s: %s: %s\n", line.status.c_str(), line.path.c_str(),
                         line.message.c_str());
        std::fflush(stdout);
    } else if (!converted) {
        // The failure takes the place of the progress line, which is then drawn again below it.
        clearProgress();
        std::fprintf(stderr, "%s: %s: %s\n", line.status.c_str(), line.path.c_str(),
                     line.message.c_str());
        showProgress(true);
    }
}

// Rounds before splitting into units, so 3599.6 becomes 1:00:00 and not 59:60; 140 gives 2:20.
std::string timeText(double seconds) {
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

void Batch::showProgress(bool force) {
    if (style_ != ProgressStyle::Terminal) return;
    if (!force && Clock::now() - lastDraw_ < kProgressRedraw) return;
    lastDraw_ = Clock::now();
    long pages = pagesDone_;
    // Files in work count with the pages behind them: a worker on page 5 adds 4, and one that has
    // begun no page adds 0.
    for (const Slot &slot : slots_)
        if (slot.worker) pages += std::max(0, slot.worker->pageBegun() - 1);
    const double elapsed = secondsSince(batchStart_);
    const size_t toConvert = files_.size() - skipped_;
    // Mean time per attempted file times the files left: 60 s for 3 files, with 10 to convert,
    // gives 20 s times 7, or 140 s. The min keeps the unsigned subtraction from wrapping. Before
    // the first file ends the value is -1, which progressText leaves out.
    const double left =
        attemptedFinished_ > 0
            ? elapsed / static_cast<double>(attemptedFinished_) *
                  static_cast<double>(toConvert - std::min(toConvert, attemptedFinished_))
            : -1;
    std::string text = progressText(finished_, files_.size(),
                                    elapsed > 1 ? static_cast<double>(pages) / elapsed : -1, left);
    const int columns = terminalColumns();
    // One column stays free so that the line does not wrap: the carriage return goes back only to
    // the start of the last row, and a wrapped line could not be drawn over.
    if (static_cast<int>(text.size()) > columns - 1)
        text.resize(static_cast<size_t>(std::max(0, columns - 1)));
    std::fprintf(stderr, "%s%s%s", std::string(kReturnToLineStart).c_str(), text.c_str(),
                 std::string(kClearToLineEnd).c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

void Batch::clearProgress() {
    if (!progressShown_) return;
    std::fprintf(stderr, "%s%s", std::string(kReturnToLineStart).c_str(),
                 std::string(kClearToLineEnd).c_str());
    std::fflush(stderr);
    progressShown_ = false;
}

// An empty path marks a folder that was not set up; clearing the paths makes a second call do
// nothing.
void Batch::removePrivateFolders() {
    std::error_code error;
    if (!privateFolder_.empty()) fs::remove_all(privateFolder_, error);
    if (!stagingFolder_.empty()) fs::remove_all(stagingFolder_, error);
    privateFolder_.clear();
    stagingFolder_.clear();
}

// Ends the run for SIGINT or SIGTERM. Files in work are recorded as "interrupted", which
// skipOnResume does not take for "done", so a later --resume converts them again. Files not yet
// started get no line, and documents already in place stay.
void Batch::interrupt(int signal) {
    for (Slot &slot : slots_) {
        if (!slot.worker) continue;
        slot.worker->kill();
        // The worker must be gone before its staging folder is emptied, or it could still write
        // there.
        const WorkerEnd end = slot.worker->waitForEnd();
        ReportLine line{
            slot.file.pdf,
            documentPath(slot.file).string(),
            "interrupted",
            slot.worker->pageBegun(),
            secondsSince(slot.started),
            std::max<double>(slot.peakBytes, end.peakKilobytes * 1024.0) / kBytesPerMegabyte,
            "the batch was stopped while the file was converted"};
        slot.worker.reset();
        emptyFolder(slot.staging);
        record(line, false);
    }
    clearProgress();
    // The signal raised below ends the process without running destructors, so the folders have to
    // go here.
    removePrivateFolders();
    if (reportFd_ >= 0) ::close(reportFd_);
    std::fprintf(stderr, "docmint-batch: stopped by %s after %zu of %zu files\n", strsignal(signal),
                 finished_, files_.size());
    // Death by a signal does not flush stdio, so buffered output would be lost.
    std::fflush(nullptr);
    // Ends as the signal would have ended it, for the shell and the scheduler to see.
    std::signal(signal, SIG_DFL);
    // run blocked this signal, so raise alone would leave it pending. The default action is put
    // back before the unblocking, so that it applies as soon as the signal is delivered.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Reached only if the signal did not end the process; SIGTERM, 15, then gives status 143.
    std::_Exit(128 + signal);
}

int Batch::run() {
    // The signals the loop takes: blocked before any worker starts (the workers get them back).
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGINT);
    sigaddset(&taken, SIGTERM);
    // A worker's end makes signalFd_ readable and so wakes poll at once instead of at the next
    // check.
    sigaddset(&taken, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &taken, nullptr);
    // Non-blocking, because the loop below reads until no signal is pending.
    signalFd_ = ::signalfd(-1, &taken, SFD_CLOEXEC | SFD_NONBLOCK);
    // A closed standard output (a pipe whose reader left) must not end the batch without its
    // cleanup; the lines are simply lost.
    std::signal(SIGPIPE, SIG_IGN);
    if (signalFd_ < 0) {
        std::fprintf(stderr, "docmint-batch: cannot take signals: %s\n", std::strerror(errno));
        return kBatchNothingStarted;
    }
    if (const int status = prepare(); status != kBatchAllConverted) return status;

    size_t next = 0;
    for (;;) {
        for (Slot &slot : slots_) {
            // A file with a problem, a skipped file or a failed start leaves the slot free, so the
            // next file is tried at once. After these loops either all slots are busy or the list
            // is used up.
            while (!slot.worker && next < files_.size()) {
                const BatchFile &file = files_[next++];
                if (!file.problem.empty()) {
                    record({file.pdf, file.document.empty() ? "" : documentPath(file).string(),
                            "failed", 0, 0, 0, file.problem},
                           false);
                } else if (skipOnResume(file)) {
                    ++skipped_;
                    ++finished_;
                } else {
                    start(slot, file);
                }
            }
        }
        const bool running =
            std::any_of(slots_.begin(), slots_.end(), [](const Slot &s) { return bool(s.worker); });
        if (!running && next >= files_.size()) break;

        // Built anew on each pass, because workers and their pipes come and go.
        std::vector<pollfd> waits{{signalFd_, POLLIN, 0}};
        for (const Slot &slot : slots_) {
            if (!slot.worker) continue;
            if (slot.worker->errorPipe() >= 0)
                waits.push_back({slot.worker->errorPipe(), POLLIN, 0});
            if (slot.worker->pagesPipe() >= 0)
                waits.push_back({slot.worker->pagesPipe(), POLLIN, 0});
        }
        // Waits at most until the next check is due: 30 ms after the last one, 70 ms are left. An
        // overdue check gives 0, since a negative timeout would make poll wait without end.
        const auto untilWatch = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastWatch_ + kWatchInterval - Clock::now());
        ::poll(waits.data(), waits.size(),
               static_cast<int>(std::clamp<long>(untilWatch.count(), 0, kWatchInterval.count())));

        signalfd_siginfo info{};
        while (::read(signalFd_, &info, sizeof info) == sizeof info)
            if (info.ssi_signo == SIGINT || info.ssi_signo == SIGTERM)
                interrupt(static_cast<int>(info.ssi_signo));

        // Pending signals of one kind merge, so one SIGCHLD can stand for several workers and each
        // slot is asked. The pipes are read before reaping, because finish uses the last message
        // and the page numbers they brought.
        for (Slot &slot : slots_) {
            if (!slot.worker) continue;
            slot.worker->readPipes();
            if (std::optional<WorkerEnd> end = slot.worker->reap()) finish(slot, *end);
        }
        if (Clock::now() - lastWatch_ >= kWatchInterval) {
            lastWatch_ = Clock::now();
            watch();
        }
        showProgress(false);
    }
    clearProgress();
    if (reportFd_ >= 0) ::close(reportFd_);
    std::fprintf(stderr, "docmint-batch: %zu files: %zu converted, %zu done before, %zu failed\n",
                 files_.size(), converted_, skipped_, failed_);
    // A run with nothing left to convert, even with an empty list, counts as a success.
    return failed_ == 0 ? kBatchAllConverted : kBatchSomeFailed;
}

}  // namespace

// A negative rate or time leaves its part out. With 3, 10, 2.5 and 140 the text is "3 of 10 files,
// 2.5 pages/s, 2:20 left".
std::string progressText(size_t finished, size_t total, double pagesPerSecond, double secondsLeft) {
    std::string text = std::to_string(finished) + " of " + std::to_string(total) + " files";
    if (pagesPerSecond >= 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, ", %.1f pages/s", pagesPerSecond);
        text += rate;
    }
    if (secondsLeft >= 0) text += ", " + timeText(secondsLeft) + " left";
    return text;
}

// Batch keeps a reference to options, which outlives the local object here. After SIGINT or
// SIGTERM in the loop this call does not return.
int runBatch(const BatchOptions &options, ProgressStyle style) {
    Batch batch(options, style);
    return batch.run();
}

}  // namespace docmint::batch
