#include "frontend/worker.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "config/settings_table.h"
#include "frontend/conversion_settings.h"

namespace docmint {

namespace {

bool fileExists(const std::string &path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

// Everything the thread touches, shared between the worker object and its thread.
struct ConversionWorker::State {
    std::shared_ptr<JobQueue> queue;
    std::shared_ptr<ConversionView> view;
    std::shared_ptr<PauseGate> gate;
    ConvertFunction convert;
    WorkerOptions options;
    WorkerFlags flags;

    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;

    std::string lastDocPath;
    std::atomic<bool> everyJobWritten{true};

    int exitStatus() const { return everyJobWritten ? kExitOk : kExitNotWritten; }
    void endProgram() { view->endProgram(exitStatus()); }
    void setIdleState();
};

ConversionWorker::ConversionWorker(std::shared_ptr<JobQueue> queue,
                                   std::shared_ptr<ConversionView> view,
                                   std::shared_ptr<PauseGate> gate, ConvertFunction convert,
                                   WorkerOptions options)
    : state(std::make_shared<State>()) {
    state->queue = std::move(queue);
    state->view = std::move(view);
    state->gate = std::move(gate);
    state->convert = std::move(convert);
    state->options = options;
}

ConversionWorker::~ConversionWorker() { finish(); }

bool ConversionWorker::start() {
    state->flags.running = true;
    try {
        thread = std::thread([shared = state] {
            runWorker(*shared);
            std::lock_guard lock(shared->endMutex);
            shared->ended = true;
            shared->endChanged.notify_all();
        });
    } catch (const std::system_error &) {
        state->flags.running = false;
        state->view->showMessage({"CreateThread error.", "Error", Buttons::Ok, Icon::Error});
        return false;
    }
    return true;
}

void ConversionWorker::stop() {
    // The queue is emptied before the flag is set, and the worker clears the flag before it takes
    // a job: a Stop then either finds the queue empty for the worker or sets the flag after the
    // worker cleared it, never the other way round, and is never lost.
    state->queue->clear();
    state->flags.stopRequested = true;
}

void ConversionWorker::pause() { state->gate->pause(); }
void ConversionWorker::resume() { state->gate->resume(); }

bool ConversionWorker::finish(std::chrono::milliseconds limit) {
    state->flags.running = false;
    if (!thread.joinable()) return true;
    state->gate->release();
    state->queue->wake();
    std::unique_lock lock(state->endMutex);
    if (state->endChanged.wait_for(lock, limit, [&] { return state->ended; })) {
        lock.unlock();
        thread.join();
        return true;
    }
    // The worker is stuck in a step that does not return (a question nobody answers, a writer
    // that never ends). It holds its own share of the state, so it may go on after this object
    // has gone; the process is about to end and takes the thread with it.
    lock.unlock();
    thread.detach();
    return false;
}

int ConversionWorker::exitStatus() const { return state->exitStatus(); }

const WorkerFlags &ConversionWorker::flags() const { return state->flags; }

void ConversionWorker::State::setIdleState() {
    // The idle window shows Pause again, so a pause that came too late to hold this queue is over.
    gate->resume();
    flags.conversionActive = false;
    view->setWindowState(WindowState::Idle);
    view->setProgress(ProgressBar::Total, 0);
    for (Field field :
         {Field::PdfName, Field::PdfSize, Field::Version, Field::FilesLeft, Field::Pages})
        view->setField(field, "");
}

int ConversionWorker::runWorker(State &state) {
    ConversionView &view = *state.view;
    JobQueue &queue = *state.queue;
    PauseGate &gate = *state.gate;
    WorkerFlags &flags = state.flags;
    const WorkerOptions &options = state.options;
    while (flags.running) {
        while (flags.running && !queue.empty()) {
            gate.pass();
            if (!flags.running) break;
            bool result = true;
            flags.conversionActive = true;
            view.setWindowState(WindowState::Converting);

            // A Stop from here on belongs to the job taken next, however long the question or the
            // opening of the PDF takes; one that came before emptied the queue and is over.
            flags.stopRequested = false;
            std::optional<JobQueue::Taken> taken = queue.front();
            if (!taken) break;  // a Stop emptied the queue meanwhile
            ConversionJob job = taken->job;
            state.lastDocPath = job.docPath;

            bool skip = false;
            if (!options.run.overwriteExisting && fileExists(job.docPath)) {
                Answer answer = view.showMessage(
                    {job.docPath + " already exists. Overwrite it? Select Cancel to skip the file.",
                     kProgramTitle, Buttons::YesNoCancel, Icon::Question});
                if (answer == Answer::No) {
                    // The dialog offers the type the job's document is written in, and the
                    // job keeps that type whatever the store holds by its conversion.
                    const DocumentType type = readDocumentType(job.settings);
                    job.settings.documentType = type;
                    std::optional<std::string> chosen =
                        view.askSavePath({std::string(saveDialogExtension(type)), "",
                                          std::string(saveDialogFilter(type)), true});
                    if (chosen) {
                        job.docPath = *chosen;
                        state.lastDocPath = *chosen;
                    } else {
                        // The existing document must not be replaced: the job is skipped.
                        skip = true;
                    }
                } else if (answer != Answer::Yes) {
                    skip = true;
                }
            }
            // Stopped before its conversion began: nothing of the file was laid out, and an
            // existing document is not replaced by an empty one.
            if (flags.stopRequested) skip = true;

            bool written = false;
            if (!skip) {
                const ConversionContext context{view,        queue, flags,
                                                options.run, &gate, job.settings};
                FileOutcome outcome = state.convert(context, job.pdfPath, job.docPath);
                result = outcome.result;
                written = outcome.documentWritten;
            }
            if (!written) state.everyJobWritten = false;

            queue.removeFront(taken->ticket);
            gate.pass();
            if (queue.empty()) {
                if (options.run.exitAfterConvert) {
                    state.endProgram();
                    return 0;
                }
                view.showMessage(
                    {"Convert Finished!", "Confirm", Buttons::Ok, Icon::Question, true});
                if (result && readFlag(setting::kViewAfterConvert) && fileExists(state.lastDocPath))
                    view.openDocument(state.lastDocPath);
            }
        }
        if (!flags.running) break;
        if (queue.empty()) {
            state.setIdleState();
            if (options.endWhenIdle) {
                state.endProgram();
                return 0;
            }
            queue.waitForJob(options.pollInterval);
        }
    }
    return 0;
}

}  // namespace docmint
