// A view for tests: records every call as a line of text, answers questions as scripted, and lets
// the test wait for the program's end.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frontend/view.h"

namespace docmint::test {

class RecordingView : public ConversionView {
public:
    // Answers of the overwrite question and of the save dialog that may follow.
    Answer overwriteAnswer = Answer::Cancel;
    std::optional<std::string> savePath;
    // Called with each field text as it is set (on the worker thread); tests use it to act at a
    // precise point of a conversion, such as pressing Stop when page 3 begins.
    std::function<void(Field, const std::string &)> onField;
    // Called with each message before it is answered.
    std::function<void(const Message &)> onMessage;

    void setField(Field field, const std::string &text) override {
        if (onField) onField(field, text);
        record("field " + std::to_string(static_cast<int>(field)) + " " + text);
    }
    void setProgress(ProgressBar bar, int position) override {
        record("progress " + std::to_string(static_cast<int>(bar)) + " " +
               std::to_string(position));
    }
    Answer showMessage(const Message &message) override {
        if (onMessage) onMessage(message);
        record("message " + message.text);
        return message.buttons == Buttons::YesNoCancel ? overwriteAnswer : Answer::Ok;
    }
    void noteQuietMessage(const std::string &text) override { record("quiet " + text); }
    std::optional<std::string> askSavePath(const SaveDialog &dialog) override {
        record("save dialog " + dialog.defaultExtension + " " + dialog.filter);
        return savePath;
    }
    void setWindowState(WindowState state) override {
        record(state == WindowState::Idle ? "idle" : "converting");
    }
    void setTitle(const std::string &title) override { record("title " + title); }
    void hideWindow() override { record("hide"); }
    void showWindow() override { record("show"); }
    void setWriterStatus(const std::string &text) override { record("status " + text); }
    void openDocument(const std::string &path) override { record("open " + path); }
    void endProgram(int exitStatus) override {
        std::lock_guard lock(mutex);
        events.push_back("end " + std::to_string(exitStatus));
        status = exitStatus;
        changed.notify_all();
    }

    int waitForEnd() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return status.has_value(); });
        return *status;
    }
    std::vector<std::string> log() const {
        std::lock_guard lock(mutex);
        return events;
    }
    // The recorded lines that start with `prefix`.
    std::vector<std::string> linesStartingWith(const std::string &prefix) const {
        std::vector<std::string> found;
        for (const std::string &line : log())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

private:
    void record(std::string line) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(line));
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::optional<int> status;
};

}  // namespace docmint::test
