// The worker thread: takes the queued jobs in order, settles an existing output document, converts
// each file, and when the queue has been worked off says so, ends the program or opens the
// document.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/exit_codes.h"
#include "frontend/convert_file.h"
#include "frontend/job_queue.h"
#include "frontend/pause_gate.h"
#include "frontend/view.h"

namespace docmint {

// Converts one file; convertFile in the program, a fake in tests. The context is the worker's: its
// view, queue, gate, flags and run options, and the settings the job brings.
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
//   auto queue = std::make_shared<JobQueue>();  // likewise the view and the gate
//   ConversionWorker worker(queue, view, gate, convertFile, {.run = commandLine.run});
//   worker.start();
//
// The worker shares the queue, the view and the gate with its owner, and keeps its own state in
// one block shared with its thread: a thread still running after finish() gave up waiting keeps
// all of it alive, so the owner may destroy the worker and its own references at any time. A view
// that forwards to a window must itself drop what arrives after the window has gone.
class ConversionWorker {
public:
    ConversionWorker(std::shared_ptr<JobQueue> queue, std::shared_ptr<ConversionView> view,
                     std::shared_ptr<PauseGate> gate, ConvertFunction convert,
                     WorkerOptions options = {});
    ~ConversionWorker();
    ConversionWorker(const ConversionWorker &) = delete;
    ConversionWorker &operator=(const ConversionWorker &) = delete;

    // Sets the running flag and starts the thread. When the thread cannot be created, shows
    // "CreateThread error." and returns false.
    bool start();

    // Stop: the file under way is finished with the pages laid out so far; the queue is emptied.
    // A Stop that comes after the worker took a job but before its conversion began (during the
    // overwrite question, or while the PDF is opened) holds for that job too.
    void stop();
    // Pause and resume: the worker waits at its next step until resumed.
    void pause();
    void resume();

    // The window's end: clears the running flag and waits up to `limit` for the worker. True when
    // it ended; false when it did not: the thread is then left running on its own (it touches
    // nothing that this object's end destroys) and the program must end without running static
    // destructors (std::_Exit), since the conversion may still be inside the library.
    bool finish(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

    // kExitOk when every job taken so far produced its document, else kExitNotWritten.
    int exitStatus() const;

    // The flags shared with the window thread: whether the worker runs, a Stop not yet taken up by
    // the next file, and whether jobs are being worked on (Pause acts only then).
    const WorkerFlags &flags() const;

private:
    struct State;
    static int runWorker(State &state);

    std::shared_ptr<State> state;
    std::thread thread;
};

}  // namespace docmint
