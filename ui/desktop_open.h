// Opening a link or a file with the desktop's program for it (xdg-open), without waiting for that
// program: the result arrives later on the window thread. xdg-open that ends at once reports
// whether a program took the link; one that is still running after kHandlerSettleTime has handed
// the link to a program that runs in its place, which counts as opened. A program started this
// way goes on running after the window has ended.
#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

namespace docmint::ui {

inline constexpr std::chrono::milliseconds kHandlerSettleTime{3000};

// Calls `done` once, on the window thread, with kOpenSucceeded or the reason the link could not
// be opened (window_dialogs.h), unless `context` has been destroyed by then. `program` is the
// opener to run, found on PATH as the desktop's own tools are.
void openWithDesktop(const QUrl &url, QObject *context, std::function<void(int)> done,
                     const char *program = "xdg-open");

}  // namespace docmint::ui
