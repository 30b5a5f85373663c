/*
 * Defines the atomic switches, all false from constant initialization, before any other static
 * object's constructor can run.
 */
#include "frontend/flags.h"

namespace docmint {

std::atomic<bool> workerRunning{false};
std::atomic<bool> stopRequested{false};
std::atomic<bool> conversionActive{false};
std::atomic<bool> runWithoutWindow{false};
std::atomic<bool> overwriteExisting{false};
std::atomic<bool> exitAfterConvert{false};

}  // namespace docmint
