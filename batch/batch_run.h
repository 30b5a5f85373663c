// The batch: its files shared out to `jobs` workers, each a docmint process of its own, watched
// for their time and memory, and every file's end written to the report and shown.
//
// Each worker slot has a private settings folder and a staging folder inside the output folder;
// docmint writes the document there, and only a document that docmint says it wrote is moved to
// its place, so no part of a document ever lies at a document's path. A file that fails, runs out
// of time or memory, or is under way when the batch is stopped leaves nothing behind: its worker's
// process group is ended and the staging folder emptied.
//
// SIGINT and SIGTERM are taken in the batch's loop (signalfd): the workers are ended, the files
// under way reported as "interrupted", the private folders removed, and the batch then ends as
// the signal would have ended it, so --resume starts from a report of whole lines.
#pragma once

#include <iosfwd>
#include <string>

#include "batch/batch_options.h"

namespace docmint::batch {

// Exit statuses of docmint-batch.
inline constexpr int kBatchAllConverted = 0;
inline constexpr int kBatchUsage = 1;           // the command line was refused (or --help)
inline constexpr int kBatchNothingStarted = 2;  // no docmint, no output folder, no report
inline constexpr int kBatchSomeFailed = 3;      // the report says which

// How the batch shows its progress.
enum class ProgressStyle {
    Lines,     // one line per finished file on standard output (logs, pipes)
    Terminal,  // a progress line redrawn on standard error; failures as lines above it
};

// Runs the batch; returns its exit status (or ends the process as a signal would).
int runBatch(const BatchOptions &options, ProgressStyle style);

// The progress line: "12 of 340 files, 35.2 pages/s, 4:05 left" (the rate and time left only
// once they can be told).
std::string progressText(size_t finished, size_t total, double pagesPerSecond, double secondsLeft);

}  // namespace docmint::batch
