// The worker thread: takes the queued jobs in order, settles an existing output document, converts
// each file, and when the queue has been worked off says so, ends the program or opens the
// document.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "config/exit_codes.h"
#include "frontend/convert_file.h"
#include "frontend/job_queue.h"
#include "frontend/pause_gate.h"
#include "frontend/view.h"

namespace docmint {

// Converts one file; convertFile in the program, a fake in tests. The context is the worker's: its
// view, queue, gate, flags and run options.
using ConvertFunction = std::function<FileOutcome(
    const ConversionContext &context, const std::string &pdfPath, const std::string &docPath)>;

struct WorkerOptions {
    // The command line's options for the whole run.
    RunOptions run{};
    // End the program once the queue has been worked off, also without -q: set when there is no
    // window that the user could close.
    bool endWhenIdle = false;
    // How long the idle worker waits for a job before it looks again.
    std::chrono::milliseconds pollInterval{100};
};

// The program (and later the window) makes the queue, the view and the gate, hands them to the
// worker with the conversion and the options, and starts it:
//
//   ConversionWorker worker(queue, view, gate, convertFile, {.run = commandLine.run});
//   worker.start();
class ConversionWorker {
public:
    ConversionWorker(JobQueue &queue, ConversionView &view, PauseGate &gate,
                     ConvertFunction convert, WorkerOptions options = {});
    ~ConversionWorker();
    ConversionWorker(const ConversionWorker &) = delete;
    ConversionWorker &operator=(const ConversionWorker &) = delete;

    // Sets the running flag and starts the thread. When the thread cannot be created, shows
    // "CreateThread error." and returns false.
    bool start();

    // Stop: the file under way is finished with the pages laid out so far; the queue is emptied.
    void stop();
    // Pause and resume: the worker waits at its next step until resumed.
    void pause();
    void resume();

    // The window's end: clears the running flag and waits up to `limit` for the worker. True when
    // it ended; false when it did not, and the thread is then left to the end of the process.
    bool finish(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

    // kExitOk when every job taken so far produced its document, else kExitNotWritten.
    int exitStatus() const;

    // The flags shared with the window thread: whether the worker runs, a Stop not yet taken up by
    // the next file, and whether jobs are being worked on (Pause acts only then).
    const WorkerFlags &flags() const { return workerFlags; }

private:
    int runWorker();
    void setIdleState();
    void endProgram();

    JobQueue &queue;
    ConversionView &view;
    PauseGate &gate;
    ConvertFunction convert;
    WorkerOptions options;
    WorkerFlags workerFlags;

    std::thread thread;
    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;

    std::string lastDocPath;
    std::atomic<bool> everyJobWritten{true};
};

}  // namespace docmint
