// The view of a run without a display: fields and progress stay silent, messages go to standard
// error, questions get the answer that replaces nothing, and the program's end is handed to the
// thread waiting in waitForEnd().
#pragma once

#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <optional>

#include "frontend/view.h"

namespace docmint {

class HeadlessView : public ConversionView {
public:
    explicit HeadlessView(std::ostream &messages);
    HeadlessView();  // messages to standard error

    void setField(Field, const std::string &) override {}
    void setProgress(ProgressBar, int) override {}
    // Prints the text. A question with Yes, No and Cancel (the overwrite question) is answered No,
    // and the save dialog that follows is cancelled: the file is skipped.
    Answer showMessage(const Message &message) override;
    void noteQuietMessage(const std::string &text) override;
    std::optional<std::string> askSavePath(const SaveDialog &dialog) override;
    void setWindowState(WindowState) override {}
    void setTitle(const std::string &) override {}
    void hideWindow() override {}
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

    std::ostream &out;
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::optional<int> status;
};

}  // namespace docmint
