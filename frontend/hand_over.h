// Handing the laid-out pages to the document writer program: the interchange file is finished,
// "scrivex" from the program directory runs on it while the window is hidden, each status line it
// prints reaches the window, and the interchange file is deleted when the writer has ended.
#pragma once

#include "interchange/interchange_file.h"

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
// interchange file's units, and whether text boxes were on, which sets how tall a page is.
struct WriterArguments {
    int zoom = 100;
    bool textBoxes = false;
};

enum class HandOverResult {
    NoInterchangeFile,  // the file could not be made or written: nothing was started
    WriterNotStarted,   // the writer program could not be started
    WriterFailed,       // the writer ended with a non-zero status or by a signal
    WriterSucceeded,    // the writer ended with status 0
};

// Runs the writer on a finished interchange file and deletes the file afterwards, whatever the
// writer's result. The writer's arguments are the interchange path, the document path,
// `windowId` (0 without a window), "--zoom=<zoom>" and, with text boxes on, "--text-boxes".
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

// Hand-over of a whole chain, first page first: writes it with writeInterchangeFile() and runs
// the writer as above.
HandOverResult handOverToWriter(std::span<const PageLayout> chain,
                                const std::filesystem::path &docPath, HandOverView &view,
                                long windowId = 0, const WriterArguments &arguments = {});

}  // namespace docmint
