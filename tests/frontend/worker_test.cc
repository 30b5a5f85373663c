// The worker on a fake conversion: order of jobs, the overwrite question, the end of a queue,
// Stop and Pause. Every test lets the worker end by itself when the queue is worked off, so
// nothing waits on a clock.
#include "frontend/worker.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "config/exit_codes.h"
#include "config/settings_table.h"
#include "tests/frontend/recording_view.h"
#include "tests/support/test_env.h"

namespace docmint {
namespace {

using test::RecordingView;

class WorkerTest : public ::testing::Test {
protected:
    // Runs the worker over the queued jobs until it ends by itself; returns the exit status.
    int run() {
        ConversionWorker worker(
            sharedQueue, sharedView, sharedGate,
            [this](const ConversionContext &context, const std::string &pdf,
                   const std::string &doc) { return convert(context, pdf, doc); },
            WorkerOptions{.run = runOptions, .endWhenIdle = true});
        if (beforeStart) beforeStart(worker);
        workerUnderTest = &worker;
        EXPECT_TRUE(worker.start());
        if (whileRunning) whileRunning(worker);
        const int status = view.waitForEnd();
        EXPECT_TRUE(worker.finish());
        activeAtEnd = worker.flags().conversionActive;
        return status;
    }

    // The fake conversion: records the call, writes the document unless told otherwise.
    FileOutcome convert(const ConversionContext &context, const std::string &pdf,
                        const std::string &doc) {
        {
            std::lock_guard lock(mutex);
            converted.push_back(pdf + " -> " + doc);
        }
        if (duringConversion) duringConversion(pdf);
        stopSeen = stopSeen || context.flags.stopRequested;
        {
            std::lock_guard lock(mutex);
            stopSeenBy[pdf] = context.flags.stopRequested;
        }
        if (onContext) onContext(context);
        auto outcome = outcomes.find(pdf);
        FileOutcome result = outcome != outcomes.end() ? outcome->second : FileOutcome{true, true};
        if (result.documentWritten) test::writeFile(doc, "new document");
        return result;
    }

    std::string path(const std::string &name) const { return (dir / name).string(); }

    test::IsolatedSettings settings;
    test::TempDir dir;
    RunOptions runOptions;
    // The worker shares these with the test, which uses them by reference.
    std::shared_ptr<JobQueue> sharedQueue = std::make_shared<JobQueue>();
    std::shared_ptr<PauseGate> sharedGate = std::make_shared<PauseGate>();
    std::shared_ptr<RecordingView> sharedView = std::make_shared<RecordingView>();
    JobQueue &queue = *sharedQueue;
    PauseGate &gate = *sharedGate;
    RecordingView &view = *sharedView;
    std::mutex mutex;
    std::vector<std::string> converted;
    std::map<std::string, FileOutcome> outcomes;
    std::function<void(const std::string &)> duringConversion;
    std::function<void(ConversionWorker &)> beforeStart, whileRunning;
    std::function<void(const ConversionContext &)> onContext;
    ConversionWorker *workerUnderTest = nullptr;
    std::atomic<bool> stopSeen{false};       // a conversion saw the stop request
    std::map<std::string, bool> stopSeenBy;  // whether each conversion began with a stop
    bool activeAtEnd = true;                 // the worker's conversionActive when it had ended
};

TEST_F(WorkerTest, ConvertsJobsInOrderAndFinishesOnce) {
    queue.append({"a.pdf", path("a.doc")});
    queue.append({"b.pdf", path("b.doc")});
    EXPECT_EQ(run(), kExitOk);
    EXPECT_EQ(converted,
              (std::vector<std::string>{"a.pdf -> " + path("a.doc"), "b.pdf -> " + path("b.doc")}));
    const std::vector<std::string> log = view.log();
    EXPECT_EQ(view.linesStartingWith("message Convert Finished!").size(), 1u);
    // The message follows the second conversion; then the window goes idle and the program ends.
    auto finished = std::find(log.begin(), log.end(), "message Convert Finished!");
    EXPECT_EQ(std::count(log.begin(), finished, "converting"), 2);
    EXPECT_EQ(log.back(), "end 0");
    EXPECT_NE(std::find(finished, log.end(), "idle"), log.end());
    EXPECT_FALSE(activeAtEnd);
}

TEST_F(WorkerTest, TheConversionGetsTheWorkersFlagsAndRunOptions) {
    runOptions.runWithoutWindow = true;
    queue.append({"a.pdf", path("a.doc")});
    bool checked = false;
    onContext = [&](const ConversionContext &context) {
        EXPECT_EQ(&context.flags, &workerUnderTest->flags());
        EXPECT_TRUE(context.flags.running);
        EXPECT_TRUE(context.flags.conversionActive);
        EXPECT_TRUE(context.run.runWithoutWindow);
        EXPECT_EQ(&context.view, &view);
        EXPECT_EQ(&context.queue, &queue);
        EXPECT_EQ(context.gate, &gate);
        checked = true;
    };
    EXPECT_EQ(run(), kExitOk);
    EXPECT_TRUE(checked);
}

TEST_F(WorkerTest, EmptyQueueEndsAtOnceWithSuccess) {
    EXPECT_EQ(run(), kExitOk);
    EXPECT_TRUE(converted.empty());
    EXPECT_TRUE(view.linesStartingWith("message").empty());
}

// The overwrite question and what each answer does, with view after convert on.
struct OverwriteCase {
    const char *name;
    bool overwriteFlag;
    Answer answer;
    bool saveDialogConfirms;
    bool asks, converts;
    const char *convertedInto;  // "a.doc" or "other.doc"
    const char *opened;         // document opened afterwards, or "" for none
    int status;
};

class OverwriteTest : public WorkerTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, SettlesTheExistingDocument) {
    const OverwriteCase &c = GetParam();
    writeFlag(setting::kViewAfterConvert, true);
    runOptions.overwriteExisting = c.overwriteFlag;
    test::writeFile(path("a.doc"), "old document");
    view.overwriteAnswer = c.answer;
    if (c.saveDialogConfirms) view.savePath = path("other.doc");
    queue.append({"a.pdf", path("a.doc")});

    EXPECT_EQ(run(), c.status);
    EXPECT_EQ(
        view.linesStartingWith("message " + path("a.doc") +
                               " already exists. Overwrite it? Select Cancel to skip the file.")
            .size(),
        c.asks ? 1u : 0u);
    if (c.converts) {
        EXPECT_EQ(converted, std::vector<std::string>{"a.pdf -> " + path(c.convertedInto)});
    } else {
        EXPECT_TRUE(converted.empty());
    }
    // Nothing but a Yes (or -r) replaces the existing document.
    const bool replaced = c.converts && std::string(c.convertedInto) == "a.doc";
    EXPECT_EQ(test::readFile(path("a.doc")), replaced ? "new document" : "old document");
    const std::vector<std::string> opened = view.linesStartingWith("open ");
    if (*c.opened) {
        EXPECT_EQ(opened, std::vector<std::string>{"open " + path(c.opened)});
    } else {
        EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(view.linesStartingWith("message Convert Finished!").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteTest,
    ::testing::Values(OverwriteCase{"Yes", false, Answer::Yes, false, true, true, "a.doc", "a.doc",
                                    kExitOk},
                      OverwriteCase{"NoThenNewName", false, Answer::No, true, true, true,
                                    "other.doc", "other.doc", kExitOk},
                      // The save dialog cancelled: the job is skipped like Cancel.
                      OverwriteCase{"NoThenCancel", false, Answer::No, false, true, false, "",
                                    "a.doc", kExitNotWritten},
                      OverwriteCase{"Cancel", false, Answer::Cancel, false, true, false, "",
                                    "a.doc", kExitNotWritten},
                      OverwriteCase{"OverwriteFlag", true, Answer::Cancel, false, false, true,
                                    "a.doc", "a.doc", kExitOk}),
    [](const auto &info) { return std::string(info.param.name); });

// The save dialog after the overwrite question offers the type the job's document is written in:
// the job's own (the type its name was made for), else the stored one; the job converts in it.
struct SaveDialogTypeCase {
    const char *name;
    bool storedDocx;
    std::optional<DocumentType> job;
    const char *dialog;  // the recorded default extension and filter
    DocumentType converted;
};

class SaveDialogTypeTest : public WorkerTest,
                           public ::testing::WithParamInterface<SaveDialogTypeCase> {};

TEST_P(SaveDialogTypeTest, OffersTheJobsType) {
    const SaveDialogTypeCase &c = GetParam();
    if (c.storedDocx) writeInteger(setting::kDocumentType, 1);
    test::writeFile(path("a.doc"), "old document");
    view.overwriteAnswer = Answer::No;
    view.savePath = path("other");
    JobSettings settings;
    settings.documentType = c.job;
    queue.append({"a.pdf", path("a.doc"), settings});
    std::optional<DocumentType> convertedAs;
    onContext = [&](const ConversionContext &context) { convertedAs = context.job.documentType; };

    EXPECT_EQ(run(), kExitOk);
    EXPECT_EQ(view.linesStartingWith("save dialog "),
              std::vector<std::string>{std::string("save dialog ") + c.dialog});
    // The name confirmed is taken as it stands.
    EXPECT_EQ(converted, std::vector<std::string>{"a.pdf -> " + path("other")});
    EXPECT_EQ(convertedAs, c.converted);
}

const char *const kDocDialog = "rtf Word Files (*.doc)|*.doc|All Files (*.*)|*.*||";
const char *const kDocxDialog = "docx Word Files (*.docx)|*.docx|All Files (*.*)|*.*||";

INSTANTIATE_TEST_SUITE_P(
    Types, SaveDialogTypeTest,
    ::testing::Values(
        SaveDialogTypeCase{"Default", false, std::nullopt, kDocDialog, DocumentType::Doc},
        SaveDialogTypeCase{"StoredDocx", true, std::nullopt, kDocxDialog, DocumentType::Docx},
        SaveDialogTypeCase{"JobDocxOverStoredDoc", false, DocumentType::Docx, kDocxDialog,
                           DocumentType::Docx},
        SaveDialogTypeCase{"JobDocOverStoredDocx", true, DocumentType::Doc, kDocDialog,
                           DocumentType::Doc}),
    [](const auto &info) { return std::string(info.param.name); });

// What a file's outcome means for view after convert and for the exit status.
struct OutcomeCase {
    const char *name;
    FileOutcome outcome;
    bool opened;
    int status;
};

class OutcomeTest : public WorkerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, OpensOnlyAWrittenDocument) {
    writeFlag(setting::kViewAfterConvert, true);
    outcomes["a.pdf"] = GetParam().outcome;
    queue.append({"a.pdf", path("a.doc")});
    EXPECT_EQ(run(), GetParam().status);
    EXPECT_EQ(view.linesStartingWith("open ").size(), GetParam().opened ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(OutcomeCase{"Written", {true, true}, true, kExitOk},
                      // A PDF that cannot be read: nothing to open, and the run failed.
                      OutcomeCase{"Unreadable", {true, false}, false, kExitNotWritten},
                      OutcomeCase{"PageRangeError", {false, false}, false, kExitNotWritten}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkerTest, ViewAfterConvertOffOpensNothing) {
    queue.append({"a.pdf", path("a.doc")});
    EXPECT_EQ(run(), kExitOk);
    EXPECT_TRUE(view.linesStartingWith("open ").empty());
}

TEST_F(WorkerTest, ExitAfterConvertEndsRightAfterTheLastJob) {
    writeFlag(setting::kViewAfterConvert, true);
    runOptions.exitAfterConvert = true;
    outcomes["b.pdf"] = {true, false};
    queue.append({"a.pdf", path("a.doc")});
    queue.append({"b.pdf", path("b.doc")});
    EXPECT_EQ(run(), kExitNotWritten);
    EXPECT_EQ(converted.size(), 2u);
    EXPECT_TRUE(view.linesStartingWith("message").empty());
    EXPECT_TRUE(view.linesStartingWith("open ").empty());
    EXPECT_EQ(view.log().back(), "end 2");
}

TEST_F(WorkerTest, StopEmptiesTheQueueAndFinishes) {
    for (const char *name : {"a", "b", "c"})
        queue.append({std::string(name) + ".pdf", path(std::string(name) + ".doc")});
    duringConversion = [this](const std::string &) { workerUnderTest->stop(); };
    run();
    EXPECT_EQ(converted.size(), 1u);
    // The file under way sees the stop.
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(view.linesStartingWith("message Convert Finished!").size(), 1u);
    EXPECT_TRUE(queue.empty());
}

TEST_F(WorkerTest, JobsQueuedDuringAConversionFollowIt) {
    queue.append({"a.pdf", path("a.doc")});
    duringConversion = [this](const std::string &pdf) {
        if (pdf == "a.pdf") queue.append({"dropped.pdf", path("dropped.doc")});
    };
    EXPECT_EQ(run(), kExitOk);
    EXPECT_EQ(converted, (std::vector<std::string>{"a.pdf -> " + path("a.doc"),
                                                   "dropped.pdf -> " + path("dropped.doc")}));
    EXPECT_EQ(view.linesStartingWith("message Convert Finished!").size(), 1u);
}

TEST_F(WorkerTest, AJobQueuedAfterAStopIsNotTakenForTheStoppedOne) {
    queue.append({"a.pdf", path("a.doc")});
    queue.append({"b.pdf", path("b.doc")});
    duringConversion = [this](const std::string &pdf) {
        if (pdf != "a.pdf") return;
        workerUnderTest->stop();
        queue.append({"c.pdf", path("c.doc")});
    };
    run();
    EXPECT_EQ(converted,
              (std::vector<std::string>{"a.pdf -> " + path("a.doc"), "c.pdf -> " + path("c.doc")}));
    // The Stop was a's; c begins without it.
    EXPECT_FALSE(stopSeenBy["c.pdf"]);
}

// A Stop pressed while the overwrite question is open holds for the file asked about: it is not
// converted, whatever the answer, and the existing document stays.
TEST_F(WorkerTest, StopDuringTheOverwriteQuestionSkipsTheFile) {
    test::writeFile(path("a.doc"), "old document");
    queue.append({"a.pdf", path("a.doc")});
    queue.append({"b.pdf", path("b.doc")});
    view.overwriteAnswer = Answer::Yes;
    view.onMessage = [this](const Message &message) {
        if (message.buttons == Buttons::YesNoCancel) workerUnderTest->stop();
    };
    EXPECT_EQ(run(), kExitNotWritten);
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(test::readFile(path("a.doc")), "old document");
    EXPECT_EQ(view.linesStartingWith("message Convert Finished!").size(), 1u);
}

// finish() gives up on a worker stuck in a conversion; its owner then lets go of the worker, the
// queue, the view and the gate, and the worker, when it goes on, still finds them all.
TEST(WorkerLifetimeTest, AWorkerLeftRunningKeepsWhatItUses) {
    auto started = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::weak_ptr<RecordingView> viewLeft;
    {
        auto queue = std::make_shared<JobQueue>();
        auto view = std::make_shared<RecordingView>();
        auto gate = std::make_shared<PauseGate>();
        viewLeft = view;
        queue->append({"a.pdf", "a.doc"});
        // -q ends the program after the job without reading any setting.
        ConversionWorker worker(
            queue, view, gate,
            [started, released](const ConversionContext &context, const std::string &,
                                const std::string &) {
                started->set_value();
                released.wait();
                context.view.setField(Field::Pages, "after the owner left");
                context.gate->pass();
                return FileOutcome{true, context.flags.stopRequested};
            },
            WorkerOptions{.run = {.exitAfterConvert = true}});
        ASSERT_TRUE(worker.start());
        started->get_future().wait();
        EXPECT_FALSE(worker.finish(std::chrono::milliseconds(1)));
    }
    EXPECT_FALSE(viewLeft.expired());
    release->set_value();
    // The thread lets go of the last share as it ends.
    for (int i = 0; i < 30000 && !viewLeft.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(viewLeft.expired());
}

TEST_F(WorkerTest, PauseHoldsTheWorkerUntilResumed) {
    queue.append({"a.pdf", path("a.doc")});
    beforeStart = [this](ConversionWorker &worker) { worker.pause(); };
    whileRunning = [this](ConversionWorker &worker) {
        ASSERT_TRUE(gate.waitUntilHolding(std::chrono::seconds(30)));
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(converted.empty());
        }
        // The window thread can still use the queue while the worker waits.
        queue.append({"b.pdf", path("b.doc")});
        EXPECT_EQ(queue.size(), 2u);
        worker.resume();
    };
    EXPECT_EQ(run(), kExitOk);
    EXPECT_EQ(converted.size(), 2u);
}

TEST_F(WorkerTest, FinishEndsAPausedWorker) {
    queue.append({"a.pdf", path("a.doc")});
    ConversionWorker worker(sharedQueue, sharedView, sharedGate,
                            [this](const ConversionContext &context, const std::string &pdf,
                                   const std::string &doc) { return convert(context, pdf, doc); });
    worker.pause();
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(gate.waitUntilHolding(std::chrono::seconds(30)));
    EXPECT_TRUE(worker.finish());
    EXPECT_FALSE(worker.flags().running);
    EXPECT_TRUE(converted.empty());
}

}  // namespace
}  // namespace docmint
