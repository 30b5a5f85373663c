// What steers a run of the worker: the run options that the command line sets for the whole run,
// and the flags that the window thread and the worker thread share. Both are plain objects that the
// program (and a test) makes and hands on; nothing here is process-wide.
#pragma once

#include <atomic>

namespace docmint {

// The command line's choices for the whole run (-q, -m, -r), all off without it.
struct RunOptions {
    // End the program when the queue has been worked off, without a message or opening anything.
    bool exitAfterConvert = false;
    // Keep the window out of sight; the conversion's messages are kept off the screen.
    bool runWithoutWindow = false;
    // Replace an existing output document without asking.
    bool overwriteExisting = false;
};

// The worker's flags. Each is written by one thread and read by the other; a change is seen at the
// other thread's next test. The worker owns one set and hands it to each conversion.
struct WorkerFlags {
    // The worker goes on while this is set; cleared when the window ends.
    std::atomic<bool> running{false};
    // Set by Stop; cleared by the conversion at the start of each file.
    std::atomic<bool> stopRequested{false};
    // Set while the worker is working on jobs; Pause acts only while it is set.
    std::atomic<bool> conversionActive{false};
};

}  // namespace docmint
