// The conversion of one PDF into one Word document, on the worker thread: shows the file's name,
// size and version, works out the page range, captures and lays out each page, and hands the pages
// to the document writer.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/job_queue.h"
#include "frontend/run_control.h"

namespace docmint {

class ConversionView;
class PauseGate;

// What one file came to.
struct FileOutcome {
    // False only for a page range that is wrong or lies beyond the file; the worker then opens
    // nothing afterwards.
    bool result = true;
    // The writer produced the document at the output path.
    bool documentWritten = false;
};

// What the conversion talks to besides the library; the worker makes one for each file.
struct ConversionContext {
    ConversionView &view;
    const JobQueue &queue;  // its length is the number of files left
    // The worker's flags: the conversion goes on while `running` is set and ends the page loop
    // when `stopRequested` is set (the worker clears it when it takes the job, so that a Stop
    // pressed while the file is being opened still counts).
    WorkerFlags &flags;
    const RunOptions &run;      // runWithoutWindow keeps the messages off the screen
    PauseGate *gate = nullptr;  // passed before each page and before the hand-over
    JobSettings job{};          // the settings the job brings, in place of the stored ones
};

// Reads the zoom and the page range once, at the start, and the layout settings and the code page
// at the start of each page it lays out; what the job brings is used in place of the stored
// values. When the interchange file cannot be written (a full disk), capturing stops at once and
// the message says why.
FileOutcome convertFile(const ConversionContext &context, const std::string &pdfPath,
                        const std::string &docPath);

// "%d<%.2fM>" from 1024 KiB on, else "%d<%.2fK>", in the classic locale: 52224 gives 52224<51.00K>.
std::string sizeText(uintmax_t bytes);
// "%PDF-%.1f": 1.4 gives %PDF-1.4.
std::string versionText(float pdfVersion);
// The page size scale of the output: zoom × (1/29) in double precision, kept in single precision.
float layoutScaleFor(int zoomRatio);
// The current progress before page `index` (0-based) of `pageCount`: (100 × index + 99) / count.
int currentProgress(int index, int pageCount);

}  // namespace docmint
