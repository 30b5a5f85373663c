// The view of a run without a display: messages go to standard error, questions get the answer that
// replaces nothing, the progress bars and most fields stay silent, and the program's end is handed
// to the thread waiting in waitForEnd().
//
// On a terminal the page under way is shown on one line of standard error, "page 3 of 10:
// report.pdf", redrawn in place (a carriage return, the line, then ESC [ K to clear what an
// earlier, longer line left) and cleared (carriage return, ESC [ K) before any message, before the
// document writer starts (it shares standard error) and at the end. The line is shown only when
// standard error is a terminal and TERM names one that takes those sequences (set and not "dumb");
// anywhere else nothing beyond the messages is written, so scripts and logs read what they always
// read.
//
// A program that runs docmint and wants to follow it (the batch converter) hands it a pipe as
// file descriptor DOCMINT_PROGRESS_FD: each page begun is written there as one line, "page 3 of
// 10", whether or not standard error is a terminal.
#pragma once

#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/view.h"

namespace docmint {

// Columns of a terminal whose size cannot be asked.
inline constexpr int kDefaultTerminalColumns = 80;

// The terminal's width in columns, asked before each redraw (the window may have been resized).
using TerminalColumns = std::function<int()>;

// The progress line for `pages` ("page 3 of 10") and the PDF `file`: "page 3 of 10: file", within
// columns - 1 columns (a character in the last column makes some terminals wrap, and the carriage
// return would then go back to the wrong line). A file name too long for the room is cut from the
// left and starts with "..."; with too little room for any of it, or no file, only the pages are
// shown.
// Control characters and bytes that are no UTF-8 become '?', and every character beyond ASCII
// counts as two columns (as a wide one takes), so the line never runs over.
std::string progressLine(std::string_view pages, std::string_view file, int columns);

// True when standard error is a terminal that the progress line can be drawn on.
bool standardErrorTakesProgress();

// The descriptor named by DOCMINT_PROGRESS_FD's value: decimal digits naming an open descriptor
// above standard error, which is then closed on exec (the writer never sees it). nullopt for
// anything else, and when the value is null.
std::optional<int> progressChannel(const char *value);

class HeadlessView : public ConversionView {
public:
    // Messages to `messages`; with `terminal`, also the progress line, for a terminal that wide.
    explicit HeadlessView(std::ostream &messages, TerminalColumns terminal = {});
    // Messages to standard error, with the progress line when standardErrorTakesProgress().
    HeadlessView();

    // Writes each page begun, "page 3 of 10" and a line feed, to `fd` (progressChannel), which
    // stays open for the life of the program. A write that fails ends the reporting.
    void reportPagesTo(int fd);

    // The file's name and the pages under way make the progress line.
    void setField(Field field, const std::string &text) override;
    void setProgress(ProgressBar, int) override {}
    // Prints the text. A question with Yes, No and Cancel (the overwrite question) is answered No,
    // and the save dialog that follows is cancelled: the file is skipped.
    Answer showMessage(const Message &message) override;
    void noteQuietMessage(const std::string &text) override;
    std::optional<std::string> askSavePath(const SaveDialog &dialog) override;
    void setWindowState(WindowState) override {}
    void setTitle(const std::string &) override {}
    // The document writer runs while the window is hidden: the progress line is cleared first.
    void hideWindow() override;
    void showWindow() override {}
    void setWriterStatus(const std::string &) override {}
    // There is no desktop to open it on: says where the document is.
    void openDocument(const std::string &path) override;
    void endProgram(int exitStatus) override;

    // Blocks until endProgram has been called; returns its exit status.
    int waitForEnd();
    std::optional<int> exitStatus() const;

private:
    void print(const std::string &line);
    // Both with `mutex` held.
    void drawProgress(const std::string &pages);
    void clearProgress();

    std::ostream &out;
    const TerminalColumns terminal;  // empty: no progress line
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::optional<int> status;
    std::string file;            // the PDF under way
    bool progressShown = false;  // the line is on the terminal
    int pagesChannel = -1;       // reportPagesTo's descriptor, -1 when none
};

}  // namespace docmint
