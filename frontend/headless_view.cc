#include "frontend/headless_view.h"

#include <iostream>

namespace docmint {

HeadlessView::HeadlessView(std::ostream &messages) : out(messages) {}
HeadlessView::HeadlessView() : out(std::cerr) {}

void HeadlessView::print(const std::string &line) {
    std::lock_guard lock(mutex);
    out << line << '\n';
    out.flush();
}

Answer HeadlessView::showMessage(const Message &message) {
    print(message.text);
    return message.buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
}

void HeadlessView::noteQuietMessage(const std::string &text) { print(text); }

std::optional<std::string> HeadlessView::askSavePath(const SaveDialog &) {
    print("Skipped: an existing document is replaced only with -r.");
    return std::nullopt;
}

void HeadlessView::openDocument(const std::string &path) { print("Document: " + path); }

void HeadlessView::endProgram(int exitStatus) {
    {
        std::lock_guard lock(mutex);
        if (!status) status = exitStatus;
    }
    ended.notify_all();
}

int HeadlessView::waitForEnd() {
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return status.has_value(); });
    return *status;
}

std::optional<int> HeadlessView::exitStatus() const {
    std::lock_guard lock(mutex);
    return status;
}

}  // namespace docmint
