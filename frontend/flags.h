// Process-wide flags shared by the window thread and the worker thread. Each is written by one
// thread and read by the other; a change is seen at the other thread's next test.
#pragma once

#include <atomic>

namespace docmint {

// The worker goes on while this is set; cleared when the window ends.
extern std::atomic<bool> workerRunning;
// Set by Stop; cleared by the conversion at the start of each file.
extern std::atomic<bool> stopRequested;
// Set while the worker is working on jobs; Pause acts only while it is set.
extern std::atomic<bool> conversionActive;

// From the command line (-m, -r, -q), read for the whole run.
extern std::atomic<bool> runWithoutWindow;
extern std::atomic<bool> overwriteExisting;
extern std::atomic<bool> exitAfterConvert;

}  // namespace docmint
