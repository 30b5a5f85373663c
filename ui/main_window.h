// The main window: the details of the PDF being converted, its progress, and the buttons Open,
// Options, Pause and Close/Stop, with the menu, the keys and dropped files. It makes the job queue,
// the pause gate, the worker and the worker's view of the window (WindowView), and shares the
// first two and the view with the worker.
//
// The worker calls the view from its own thread. Every call is handed to the window thread as a
// queued call; the questions (message boxes and the save dialog) are shown there while the worker
// waits for the answer, and the window thread never waits on the worker, except for at most five
// seconds at its end. What the worker says after the window has gone is dropped.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "frontend/job_queue.h"
#include "frontend/pause_gate.h"
#include "frontend/run_control.h"
#include "frontend/view.h"
#include "frontend/worker.h"

class QAction;
class QLabel;
class QLineEdit;

namespace docmint::ui {

class PictureButton;
class BandedProgressBar;
class WindowDialogs;

class MainWindow;

// The worker's view of the window. The worker may outlive the window (when it does not end within
// five seconds of the window's end), so it holds this small object rather than the window: it
// forwards each call while the window exists, and afterwards drops what it is told and gives each
// question the answer that changes nothing.
class WindowView final : public ConversionView {
public:
    explicit WindowView(MainWindow &window) : window(&window) {}
    // The window's end: nothing reaches it from now on.
    void detach();

    void setField(Field field, const std::string &text) override;
    void setProgress(ProgressBar bar, int position) override;
    Answer showMessage(const Message &message) override;
    std::optional<std::string> askSavePath(const SaveDialog &dialog) override;
    void setWindowState(WindowState state) override;
    void setTitle(const std::string &title) override;
    void hideWindow() override;
    void showWindow() override;
    void openDocument(const std::string &path) override;
    long windowId() const override;
    void endProgram(int exitStatus) override;

private:
    // Runs `call` with the window while it exists, else returns `gone`. A question waits inside
    // the call; the window's end first releases every waiting question, then detaches.
    template <typename Result, typename Call>
    Result forward(Call call, Result gone) const;

    mutable std::mutex lock;
    MainWindow *window;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window with its queue, gate and worker; the worker starts with startWorker().
    MainWindow(ConvertFunction convert, RunOptions run, WindowDialogs &dialogs,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Starts the worker; false when it could not be started ("CreateThread error." was shown).
    bool startWorker();
    // The end of the window: questions still waiting get the answer that changes nothing, the
    // worker is asked to end and waited for up to five seconds. True when it ended.
    bool shutDown();

    JobQueue &jobQueue() { return *queue; }
    PauseGate &pauseGate() { return *gate; }
    const WorkerFlags &workerFlags() const { return worker.flags(); }
    // The view the worker calls, from its own thread.
    std::shared_ptr<ConversionView> view() const { return forwarder; }

    // The commands.
    void open();
    void showOptions();
    void cancel();  // Exit, Ctrl+Q, Esc, Enter, the close box
    void closeOrStop();
    void pauseOrResume();
    void toggleStayOnTop();
    void showHelp();
    void showTechnicalSupport();
    void showAbout();
    void openProductManual();
    void resetCaption();
    void openProductPage();
    // Queues each path, as dropping it on the window does.
    void dropFiles(const QStringList &paths);

    // What the worker asks of the window, through WindowView, on the worker thread.
    void setField(Field field, const std::string &text);
    void setProgress(ProgressBar bar, int position);
    Answer showMessage(const Message &message);
    std::optional<std::string> askSavePath(const SaveDialog &dialog);
    void setWindowState(WindowState state);
    void setTitle(const std::string &title);
    void hideWindow();
    void showWindow();
    void openDocument(const std::string &path);
    long windowId() const { return nativeId; }
    void endProgram(int exitStatus);

signals:
    // The program is to end with this status (Close, Exit, or the queue worked off with -q).
    void programEndRequested(int exitStatus);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void buildKeys();
    void applyState(WindowState state);
    void updateBusyCursor();
    void loadDecoration();
    bool converting() const;
    QString stopCloseText() const;

    // Runs `call` on the window thread.
    void post(std::function<void()> call);
    // Runs `question` on the window thread and waits for its answer; `unanswered` once the
    // window is ending.
    template <typename Result>
    Result ask(std::function<Result()> question, Result unanswered);

    WindowDialogs &dialogs;
    std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
    std::shared_ptr<PauseGate> gate = std::make_shared<PauseGate>();
    std::shared_ptr<WindowView> forwarder;
    ConversionWorker worker;
    long nativeId = 0;

    std::mutex questionMutex;
    std::condition_variable questionAnswered;
    bool ending = false;
    bool workerRunning = false;
    std::optional<bool> shutDownResult;

    QLineEdit *pdfName = nullptr;
    QLabel *pdfSize = nullptr;
    QLabel *version = nullptr;
    QLabel *pages = nullptr;
    QLabel *filesLeft = nullptr;
    QLabel *decoration = nullptr;
    BandedProgressBar *current = nullptr;
    PictureButton *openButton = nullptr;
    PictureButton *optionsButton = nullptr;
    PictureButton *pauseButton = nullptr;
    PictureButton *stopCloseButton = nullptr;
    QAction *stayOnTop = nullptr;
    QIcon closePicture, stopPicture;
    // The state shown last: the idle worker sets its state at every look at the queue.
    std::optional<WindowState> shownState;
    bool busyShown = false;
};

}  // namespace docmint::ui
