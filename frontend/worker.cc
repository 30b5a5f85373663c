#include "frontend/worker.h"

#include <filesystem>
#include <system_error>

#include "config/settings_table.h"

namespace docmint {

namespace {

bool fileExists(const std::string &path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

ConversionWorker::ConversionWorker(JobQueue &queue, ConversionView &view, PauseGate &gate,
                                   ConvertFunction convert, WorkerOptions options)
    : queue(queue), view(view), gate(gate), convert(std::move(convert)), options(options) {}

ConversionWorker::~ConversionWorker() { finish(); }

bool ConversionWorker::start() {
    workerFlags.running = true;
    try {
        thread = std::thread([this] {
            runWorker();
            std::lock_guard lock(endMutex);
            ended = true;
            endChanged.notify_all();
        });
    } catch (const std::system_error &) {
        workerFlags.running = false;
        view.showMessage({"CreateThread error.", "Error", Buttons::Ok, Icon::Error});
        return false;
    }
    return true;
}

void ConversionWorker::stop() {
    workerFlags.stopRequested = true;
    queue.clear();
}

void ConversionWorker::pause() { gate.pause(); }
void ConversionWorker::resume() { gate.resume(); }

bool ConversionWorker::finish(std::chrono::milliseconds limit) {
    workerFlags.running = false;
    if (!thread.joinable()) return true;
    gate.release();
    queue.wake();
    std::unique_lock lock(endMutex);
    if (endChanged.wait_for(lock, limit, [&] { return ended; })) {
        lock.unlock();
        thread.join();
        return true;
    }
    // The worker is stuck in a step that does not return (a question nobody answers, a writer
    // that never ends); the process is about to end and takes the thread with it.
    thread.detach();
    return false;
}

int ConversionWorker::exitStatus() const { return everyJobWritten ? kExitOk : kExitNotWritten; }

void ConversionWorker::endProgram() { view.endProgram(exitStatus()); }

void ConversionWorker::setIdleState() {
    // The idle window shows Pause again, so a pause that came too late to hold this queue is over.
    gate.resume();
    workerFlags.conversionActive = false;
    view.setWindowState(WindowState::Idle);
    view.setProgress(ProgressBar::Total, 0);
    for (Field field :
         {Field::PdfName, Field::PdfSize, Field::Version, Field::FilesLeft, Field::Pages})
        view.setField(field, "");
}

int ConversionWorker::runWorker() {
    const ConversionContext context{view, queue, workerFlags, options.run, &gate};
    while (workerFlags.running) {
        while (workerFlags.running && !queue.empty()) {
            gate.pass();
            if (!workerFlags.running) break;
            bool result = true;
            workerFlags.conversionActive = true;
            view.setWindowState(WindowState::Converting);

            std::optional<JobQueue::Taken> taken = queue.front();
            if (!taken) break;  // a Stop emptied the queue meanwhile
            ConversionJob job = taken->job;
            lastDocPath = job.docPath;

            bool skip = false;
            if (!options.run.overwriteExisting && fileExists(job.docPath)) {
                Answer answer = view.showMessage(
                    {job.docPath + " already exists. Overwrite it? Select Cancel to skip the file.",
                     kProgramTitle, Buttons::YesNoCancel, Icon::Question});
                if (answer == Answer::No) {
                    std::optional<std::string> chosen = view.askSavePath(
                        {"rtf", "", "Word Files (*.doc)|*.doc|All Files (*.*)|*.*||", true});
                    if (chosen) {
                        job.docPath = *chosen;
                        lastDocPath = *chosen;
                    } else {
                        // The existing document must not be replaced: the job is skipped.
                        skip = true;
                    }
                } else if (answer != Answer::Yes) {
                    skip = true;
                }
            }

            bool written = false;
            if (!skip) {
                FileOutcome outcome = convert(context, job.pdfPath, job.docPath);
                result = outcome.result;
                written = outcome.documentWritten;
            }
            if (!written) everyJobWritten = false;

            queue.removeFront(taken->ticket);
            gate.pass();
            if (queue.empty()) {
                if (options.run.exitAfterConvert) {
                    endProgram();
                    return 0;
                }
                view.showMessage(
                    {"Convert Finished!", "Confirm", Buttons::Ok, Icon::Question, true});
                if (result && readFlag(setting::kViewAfterConvert) && fileExists(lastDocPath))
                    view.openDocument(lastDocPath);
            }
        }
        if (!workerFlags.running) break;
        if (queue.empty()) {
            setIdleState();
            if (options.endWhenIdle) {
                endProgram();
                return 0;
            }
            queue.waitForJob(options.pollInterval);
        }
    }
    return 0;
}

}  // namespace docmint
