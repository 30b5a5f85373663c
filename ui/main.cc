// The window module's entry point: opens the window system, shows the usage dialog for a bad
// command line, or shows the main window with its worker, hands it the command line's job and
// runs until the window ends. Only the program's name reaches the toolkit, never its options.
#include <QApplication>
#include <QByteArrayList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/exit_codes.h"
#include "frontend/command_line.h"
#include "frontend/window_module.h"
#include "ui/main_window.h"
#include "ui/resources.h"
#include "ui/usage_dialog.h"
#include "ui/window_dialogs.h"

namespace {

using namespace docmint;

// The platform tried last when none of the wanted ones can be opened; it always opens, and is
// then taken as "no window system".
constexpr const char *kFallbackPlatform = "offscreen";

// The toolkit keeps references to its argument count and vector for its whole life.
int toolkitArgc = 0;
char *toolkitArgv[4] = {};
QByteArray platformArgument;

// Messages of the toolkit while it looks for a window system are dropped: the program says
// once, in its own words, that it runs without window.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The application, or null when no window system can be reached.
std::unique_ptr<QApplication> openWindowSystem(char *programName) {
    QByteArray wanted = qgetenv("QT_QPA_PLATFORM");
    if (wanted.isEmpty())
        wanted = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
    bool fallbackWanted = false;
    for (const QByteArray &platform : wanted.split(';'))
        fallbackWanted = fallbackWanted || platform.split(':').first() == kFallbackPlatform;
    platformArgument = wanted + ';' + kFallbackPlatform;

    static char platformOption[] = "-platform";
    toolkitArgc = 3;
    toolkitArgv[0] = programName;
    toolkitArgv[1] = platformOption;
    toolkitArgv[2] = platformArgument.data();
    toolkitArgv[3] = nullptr;

    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    auto application = std::make_unique<QApplication>(toolkitArgc, toolkitArgv);
    qInstallMessageHandler(previous);
    if (!fallbackWanted && QGuiApplication::platformName() == QLatin1String(kFallbackPlatform))
        return nullptr;
    return application;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int docmint_window_main(
    const WindowStart *start) {
    QCoreApplication::setApplicationName(QStringLiteral("docmint"));
    QGuiApplication::setDesktopFileName(QStringLiteral("docmint"));
    std::unique_ptr<QApplication> application = openWindowSystem(start->argv[0]);
    if (!application) return kWindowUnavailable;
    QApplication::setWindowIcon(ui::programIcon());
    // The program ends when the window says so, not when its last window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    const CommandLine &commandLine = *start->commandLine;
    if (start->hasArguments && (commandLine.failed || commandLine.help)) {
        ui::UsageDialog usage;
        usage.exec();
        return kExitUsage;
    }

    ui::DesktopDialogs dialogs;
    ui::MainWindow window(start->convert, commandLine.run, dialogs);
    QObject::connect(&window, &ui::MainWindow::programEndRequested, application.get(),
                     [](int status) { QCoreApplication::exit(status); });
    window.show();
    // Without a worker the command line is not read.
    if (window.startWorker() && start->hasArguments) {
        // A store that cannot be written changes nothing of this run's job, which converts with
        // the command line's values; the window has no place for the message, the terminal may.
        for (const std::string &failure : applyCommandLine(commandLine, window.jobQueue()))
            std::fprintf(stderr, "%s\n", failure.c_str());
    }
    const int status = QApplication::exec();
    if (!window.shutDown()) {
        // The worker is stuck in a step that does not return; the process ends without it.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
