// docmint: converts PDF files into Word documents, in its window or from the command line.
//
// With a display and without -m the window module shows the main window; with -m, without a
// display, or when the window cannot be shown, the run uses the headless view, which prints
// messages to standard error and ends the program once the queue has been worked off.
//
// SIGINT and SIGTERM end the run without leaving the interchange file or the writer's temporary
// document behind.
//
// Exit status: 0 when every queued file produced its document (and when the window is closed),
// 1 after the usage text (a bad command line, -h or -?), 2 when a file produced no document
// (unreadable PDF, wrong page range, output that could not be written, an existing document not
// replaced).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/exit_codes.h"
#include "config/memory_policy.h"
#include "config/signal_cleanup.h"
#include "frontend/command_line.h"
#include "frontend/convert_file.h"
#include "frontend/headless_view.h"
#include "frontend/job_queue.h"
#include "frontend/pause_gate.h"
#include "frontend/window_module.h"
#include "frontend/worker.h"

// Leak reports a sanitizer build of the program ignores: fontconfig keeps a few blocks from parsing
// its configuration for the life of the process, which no caller can free. Weak, so that a
// definition elsewhere in the program wins.
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions() {
    // The window toolkit's session bus library keeps its connection's buffers for the process
    // likewise.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
extern "C" __attribute__((weak)) const char *__lsan_default_options() {
    return "print_suppressions=0";
}

int main(int argc, char **argv) {
    using namespace docmint;
    // First, before any thread starts: SIGINT and SIGTERM then remove the interchange file and end
    // the writer (which removes its temporary document) before the program ends.
    startSignalCleanup();
    keepFreedMemoryForTheNextPage();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine commandLine;
    if (!arguments.empty()) commandLine = parseCommandLine(arguments);

    if (!commandLine.run.runWithoutWindow && displayNamed()) {
        const WindowStart start{argc, argv, &commandLine, !arguments.empty(), convertFile};
        std::string whyNot;
        if (std::optional<int> status = runWindow(start, whyNot)) return *status;
        std::fprintf(stderr, "docmint: no window (%s); running without window.\n", whyNot.c_str());
    }

    if (commandLine.failed || commandLine.help) {
        const std::string &usage = usageText();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return kExitUsage;
    }

    auto queue = std::make_shared<JobQueue>();
    auto gate = std::make_shared<PauseGate>();
    auto view = std::make_shared<HeadlessView>();
    if (std::optional<int> channel = progressChannel(std::getenv("DOCMINT_PROGRESS_FD")))
        view->reportPagesTo(*channel);
    if (!arguments.empty()) {
        // A store that cannot be written changes nothing of this run, which converts with its
        // own values; later runs keep what was stored before.
        for (const std::string &failure : applyCommandLine(commandLine, *queue))
            std::fprintf(stderr, "%s\n", failure.c_str());
    }
    if (queue->empty()) std::fputs("Nothing to convert: name a PDF file with -i.\n", stderr);

    ConversionWorker worker(queue, view, gate, convertFile,
                            {.run = commandLine.run, .endWhenIdle = true});
    if (!worker.start()) return kExitNotWritten;
    const int status = view->waitForEnd();
    if (!worker.finish()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
