// Handing the laid-out pages to the document writer program: the interchange file is finished,
// "scrivex" from the program directory runs on it while the window is hidden, each status line it
// prints reaches the window, and the interchange file is deleted when the writer has ended.
#pragma once

#include "config/output_units.h"
#include "config/signal_cleanup.h"
#include "interchange/interchange_file.h"

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string_view>

namespace docmint {

// What the hand-over shows; the main window implements it (calls arrive on the converting thread).
// Every operation does nothing by default, so a conversion without a window passes the base.
struct HandOverView {
    virtual ~HandOverView() = default;
    virtual void setTitle(std::string_view /*title*/) {}
    virtual void hideWindow() {}
    // Shows the window normally and brings it to the front.
    virtual void showWindow() {}
    // One status line of the writer, for the field beside "Total Pages:".
    virtual void showWriterStatus(std::string_view /*status*/) {}
};

// The writer's file name in the program directory.
inline constexpr const char *kWriterProgramName = "scrivex";
// Longest status text shown; longer lines are cut.
inline constexpr size_t kMaxStatusChars = 299;

// What the writer is told beyond the file names: the conversion's zoom, which sets the size of the
// interchange file's units, whether text boxes were on, which sets how tall a page is, and whether
// the document is DOCX rather than RTF.
struct WriterArguments {
    int zoom = kDefaultZoom;
    bool textBoxes = false;
    bool docx = false;
};

enum class HandOverResult {
    NoInterchangeFile,  // the file could not be made or written: nothing was started
    WriterNotStarted,   // the writer program could not be started
    WriterFailed,       // the writer ended with a non-zero status or by a signal
    WriterSucceeded,    // the writer ended with status 0
};

// Runs the writer on a finished interchange file and deletes the file afterwards, whatever the
// writer's result. The writer's arguments are the interchange path, the document path,
// `windowId` (0 without a window), "--zoom=<zoom>", with text boxes on "--text-boxes", and for a
// DOCX document "--docx".
// Hides the window, sets the titles and forwards the status lines through `view`.
HandOverResult runDocumentWriter(const std::filesystem::path &interchangePath,
                                 const std::filesystem::path &docPath, HandOverView &view,
                                 long windowId = 0, const WriterArguments &arguments = {});

// Hand-over of a conversion that wrote its pages as they were laid out: finishes the file (the
// last page added is written as the last page) and runs the writer as above; the file is gone
// afterwards.
HandOverResult handOverToWriter(InterchangeFileWriter &file, const std::filesystem::path &docPath,
                                HandOverView &view, long windowId = 0,
                                const WriterArguments &arguments = {});

// A writer started when the conversion begins to write its interchange file (scrivex --follow):
// it reads each page as soon as the page is in the file, so that its start and its first reading
// of the file run alongside the capture, and writes the document once handOver() tells it the
// file is complete (and whether text boxes were on). Until then nothing of the hand-over happens
// (titles, hidden window, status lines): handOver() shows the same as handOverToWriter(), and the
// document is the same as a writer started afterwards writes. A writer that is never handed over
// (the conversion failed) is told the conversion was given up and waited for when this object
// goes.
class FollowingWriter {
public:
    // `arguments.textBoxes` is not used: the hand-over's arguments tell it. The writer is told the
    // zoom and the document type now, with "--follow" after the other arguments.
    FollowingWriter(std::filesystem::path docPath, long windowId, WriterArguments arguments);
    ~FollowingWriter();
    FollowingWriter(const FollowingWriter &) = delete;
    FollowingWriter &operator=(const FollowingWriter &) = delete;

    // Starts the writer on the interchange file, which exists and is to be written.
    void start(const std::filesystem::path &interchangePath);

    // The pages up to `size` bytes are in the file (on the thread that writes them).
    void pagesWritten(uint64_t size);

    // Finishes the file and hands over to the writer started before; the file is gone
    // afterwards. When none was started or it ended early, the hand-over is handOverToWriter()'s.
    HandOverResult handOver(InterchangeFileWriter &file, HandOverView &view,
                            const WriterArguments &arguments);

private:
    bool tell(const std::string &line);
    void giveUp();

    std::filesystem::path docPath_;
    long windowId_;
    WriterArguments arguments_;
    pid_t pid_ = -1;
    int channel_ = -1;  // the writer's standard input
    int output_ = -1;   // its standard output
    bool broken_ = false;
    SignalCleanupEntry entry_;
};

// Hand-over of a whole chain, first page first: writes it with writeInterchangeFile() and runs
// the writer as above.
HandOverResult handOverToWriter(std::span<const PageLayout> chain,
                                const std::filesystem::path &docPath, HandOverView &view,
                                long windowId = 0, const WriterArguments &arguments = {});

}  // namespace docmint
