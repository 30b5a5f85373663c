/*
 * Runs the main window: it turns files picked or dropped by the user into ConversionJobs on a
 * shared queue, and shows what the worker reports while it converts them. The worker does not hold
 * the window but a WindowView, which forwards each call while the window exists. Calls that only
 * show something are posted to the window's thread and return at once; questions go through ask(),
 * which blocks the caller until the user has answered or the window is ending. startWorker() comes
 * after construction, and shutDown() must run before the view is detached.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QThread>
#include <QUrl>

#include "config/exit_codes.h"
#include "config/settings_table.h"
#include "frontend/conversion_settings.h"
#include "frontend/document_type.h"
#include "ui/about_dialog.h"
#include "ui/dialog_units.h"
#include "ui/group_frame.h"
#include "ui/options_sheet.h"
#include "ui/picture_button.h"
#include "ui/product_links.h"
#include "ui/progress_bar.h"
#include "ui/resources.h"
#include "ui/window_dialogs.h"

namespace docmint::ui {

namespace {

// The window's client area in dialog units of its font ("Arial" 8 points).
constexpr int kClientWidth = 305;
constexpr int kClientHeight = 126;

constexpr const char *kStopText = "Stop";
constexpr const char *kCloseText = "Close";
constexpr const char *kPauseText = "Pause";
constexpr const char *kResumeText = "Resume";

// Paths travel as the file system's bytes.
std::string bytesOf(const QString &path) { return QFile::encodeName(path).toStdString(); }
QString pathOf(const std::string &bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}
// A fixed text of the program's, such as a dialog's filter.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel *caption(const QString &text, QWidget *parent, const QRect &where) {
    auto *label = new QLabel(text, parent);
    label->setGeometry(where);
    return label;
}

// A label the conversion writes: plain text, so that a file name is shown as it is.
QLabel *field(const char *id, QWidget *parent, const QRect &where) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(where);
    return label;
}

PictureButton *button(const char *id, const QString &text, const char *picture, QWidget *parent,
                      const QRect &where) {
    auto *pictureButton = new PictureButton(parent);
    pictureButton->setObjectName(QString::fromLatin1(id));
    pictureButton->setText(text);
    pictureButton->setPicture(keyedPicture(QString::fromLatin1(picture)));
    pictureButton->setGeometry(where);
    return pictureButton;
}

// The folder the open dialog starts in: the one a PDF was opened from last, else the home folder.
QString lastOpenFolder() {
    const QString folder = pathOf(readText(setting::kLastOpenPath));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

}  // namespace

MainWindow::MainWindow(ConvertFunction convert, RunOptions run, WindowDialogs &dialogs,
                       QWidget *parent)
    : QMainWindow(parent),
      dialogs(dialogs),
      forwarder(std::make_shared<WindowView>(*this)),
      worker(queue, forwarder, gate, std::move(convert), WorkerOptions{.run = run}) {
    // This replaces the whole set of flags and names no maximize button, in keeping with the fixed
    // size; the stay-on-top flag therefore has to be added after it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setWindowIcon(programIcon());
    buildControls();
    buildMenu();
    buildKeys();
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // no resizing
    setAcceptDrops(true);

    if (readFlag(setting::kWindowsTopMost)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        stayOnTop->setChecked(true);
    }
    pauseButton->setEnabled(false);
    loadDecoration();
}

MainWindow::~MainWindow() {
    // The order matters. A worker waiting in ask() holds the view's lock, and detach() needs that
    // lock; shutDown() first sets ending, which wakes the worker and frees it. Detaching first
    // would block the window's thread on a lock held by a worker that waits for that very thread.
    shutDown();
    forwarder->detach();
}

void MainWindow::buildControls() {
    auto *client = new QWidget(this);
    // The captions and fields inherit this font, and the units are measured from it, so text and
    // geometry scale together. With a base of 6 by 14 pixels, 305 by 126 units become 458 by 221
    // pixels.
    client->setFont(standInFont(QStringLiteral("Arial"), 8));
    const DialogUnits units(client->font());
    client->setFixedSize(units.size(kClientWidth, kClientHeight));
    setCentralWidget(client);

    auto *information = new GroupFrame(QStringLiteral("PDF Information"), client);
    information->setGeometry(units.rect(7, 4, 291, 74));
    caption(QStringLiteral("PDF Name:"), client, units.rect(14, 17, 44, 8));
    caption(QStringLiteral("PDF Size:"), client, units.rect(14, 31, 44, 8));
    caption(QStringLiteral("Version:"), client, units.rect(14, 42, 44, 8));
    caption(QStringLiteral("Total Pages:"), client, units.rect(14, 53, 44, 8));
    caption(QStringLiteral("Total Files:"), client, units.rect(14, 64, 44, 8));
    pdfName = new QLineEdit(client);
    pdfName->setObjectName(QStringLiteral("1012"));
    pdfName->setReadOnly(true);
    pdfName->setGeometry(units.rect(60, 15, 166, 12));
    pdfSize = field("1013", client, units.rect(60, 31, 166, 8));
    version = field("1014", client, units.rect(60, 42, 166, 8));
    pages = field("1017", client, units.rect(60, 53, 166, 8));
    filesLeft = field("1016", client, units.rect(60, 64, 166, 8));
    decoration = new QLabel(client);
    decoration->setObjectName(QStringLiteral("1046"));
    decoration->move(units.x(232), units.y(13));

    auto *progress = new GroupFrame(QStringLiteral("Progress"), client);
    progress->setGeometry(units.rect(7, 80, 291, 22));
    caption(QStringLiteral("Current:"), client, units.rect(14, 90, 34, 8));
    current = new BandedProgressBar(client);
    current->setObjectName(QStringLiteral("1000"));
    current->setRange(0, 100);
    current->setGeometry(units.rect(50, 89, 241, 9));

    openButton = button("1043", QStringLiteral("&Open..."), kOpenPicture, client,
                        units.rect(7, 106, 69, 15));
    optionsButton = button("1044", QStringLiteral("&Options..."), kOptionsPicture, client,
                           units.rect(81, 106, 69, 15));
    pauseButton = button("1024", QString::fromLatin1(kPauseText), kPausePicture, client,
                         units.rect(155, 106, 69, 15));
    stopCloseButton = button("8", QString::fromLatin1(kCloseText), kClosePicture, client,
                             units.rect(229, 106, 69, 15));
    // The button starts as Close; both pictures are kept so that applyState() can swap them with
    // the text without loading them again.
    closePicture = stopCloseButton->picture();
    stopPicture = keyedPicture(QString::fromLatin1(kStopPicture));
    connect(openButton, &PictureButton::clicked, this, &MainWindow::open);
    connect(optionsButton, &PictureButton::clicked, this, &MainWindow::showOptions);
    connect(pauseButton, &PictureButton::clicked, this, &MainWindow::pauseOrResume);
    connect(stopCloseButton, &PictureButton::clicked, this, &MainWindow::closeOrStop);
}

void MainWindow::buildMenu() {
    // The shortcuts after the tab are shown only: the keys that act are those of buildKeys().
    auto command = [this](QMenu *menu, const char *id, const QString &text,
                          void (MainWindow::*run)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(id));
        connect(action, &QAction::triggered, this, run);
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    command(file, "32771", QStringLiteral("&Open...\tCtrl+O"), &MainWindow::open);
    file->addSeparator();
    command(file, "32773", QStringLiteral("Op&tions...\tCtrl+T"), &MainWindow::showOptions);
    file->addSeparator();
    command(file, "32772", QStringLiteral("&Exit\tCtrl+Q"), &MainWindow::cancel);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    command(help, "32777", QStringLiteral("&Contents...\tF1"), &MainWindow::showHelp);
    help->addSeparator();
    command(help, "32776", QStringLiteral("&Technical support ..."),
            &MainWindow::showTechnicalSupport);
    help->addSeparator();
    command(help, "32774", QStringLiteral("&About Ostrel PDF to Word Converter..."),
            &MainWindow::showAbout);

    // Commands without a menu item.
    auto hidden = [this](const char *id, void (MainWindow::*run)()) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(id));
        connect(action, &QAction::triggered, this, run);
        // An action's shortcut works only when the action belongs to a widget, so the hidden ones
        // are added to the window.
        addAction(action);
        return action;
    };
    hidden("32788", &MainWindow::openProductManual);
    hidden("32790", &MainWindow::openProductPage);
    hidden("32791", &MainWindow::resetCaption);
    hidden("32793", &MainWindow::resetCaption);
    stayOnTop = hidden("32778", &MainWindow::toggleStayOnTop);
    stayOnTop->setCheckable(true);
    stayOnTop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
}

// Shortcuts belong to the window and act while it is active, whichever of its controls has the
// focus.
void MainWindow::buildKeys() {
    auto key = [this](QKeyCombination combination, void (MainWindow::*run)()) {
        auto *shortcut = new QShortcut(QKeySequence(combination), this);
        connect(shortcut, &QShortcut::activated, this, run);
    };
    key(Qt::CTRL | Qt::Key_F, &MainWindow::open);
    key(Qt::CTRL | Qt::Key_D, &MainWindow::showOptions);
    key(Qt::CTRL | Qt::Key_Q, &MainWindow::cancel);
    key(QKeyCombination(Qt::Key_Escape), &MainWindow::cancel);
    key(QKeyCombination(Qt::Key_F1), &MainWindow::showHelp);
    // Enter acts as Esc does: it never closes the window during a conversion.
    key(QKeyCombination(Qt::Key_Return), &MainWindow::cancel);
    key(QKeyCombination(Qt::Key_Enter), &MainWindow::cancel);
}

bool MainWindow::startWorker() {
    // winId() creates the native window if there is none yet and belongs on the window's thread,
    // so the id is stored before the worker can ask for it.
    nativeId = static_cast<long>(winId());
    if (!worker.start()) return false;
    workerRunning = true;
    return true;
}

bool MainWindow::shutDown() {
    // main() calls this after the event loop and the destructor calls it again; the stored result
    // makes the second call return at once.
    if (shutDownResult) return *shutDownResult;
    {
        std::lock_guard lock(questionMutex);
        // Set under the mutex, so that a thread in ask() cannot test ending as false and then
        // begin to wait after the notification has passed.
        ending = true;
    }
    questionAnswered.notify_all();
    // A worker that was never started counts as ended; false means that worker.finish() could not
    // end it.
    shutDownResult = !workerRunning || worker.finish();
    return *shutDownResult;
}

// ---- Commands ----------------------------------------------------------------------------------

bool MainWindow::converting() const {
    // The button's text is the record of the shown state. It changes when a posted applyState()
    // runs, so it can trail worker.flags() for a moment; while paused it still says Stop.
    return stopCloseButton->text() == QString::fromLatin1(kStopText);
}

void MainWindow::open() {
    // Also reached from the menu and the keyboard, where the disabled button does not hold it
    // back.
    if (worker.flags().conversionActive) return;
    const QStringList files = dialogs.chooseFilesToOpen(
        this, {QStringLiteral("Open PDF Files"),
               QStringLiteral("PDF Files (*.PDF)|*.pdf|All Files (*.*)|*.*||"),
               QStringLiteral("PDF"), lastOpenFolder(), QString()});
    if (files.isEmpty()) return;

    // Each job is named for the stored document type and carries it to its conversion.
    const DocumentType type = readDocumentType();
    const JobSettings settings{.documentType = type};
    if (files.size() == 1) {
        const QFileInfo pdf(files.first());
        // Written before the save dialog, so the folder is remembered even when that dialog is
        // cancelled; with several files it is written after the target folder has been chosen.
        writeText(setting::kLastOpenPath, bytesOf(pdf.absolutePath()));
        // The worker asks before an existing document is replaced.
        const std::optional<QString> chosen = dialogs.chooseSavePath(
            this, {QString(), qText(saveDialogFilter(type)), qText(saveDialogExtension(type)),
                   pdf.absolutePath(), pdf.completeBaseName(), false});
        if (!chosen) return;
        queue->append(
            {bytesOf(pdf.filePath()), withDocumentExtension(bytesOf(*chosen), type), settings});
    } else {
        const std::optional<QString> folder = dialogs.chooseFolder(
            this, QStringLiteral("Please select directory to save word files:"),
            pathOf(readText(setting::kSaveDirectory)));
        if (!folder) return;
        writeText(setting::kSaveDirectory, bytesOf(*folder));
        writeText(setting::kLastOpenPath, bytesOf(QFileInfo(files.first()).absolutePath()));
        std::string out = bytesOf(*folder);
        // A folder such as / already ends in a slash and gets no second one; /out and a.pdf are
        // joined as /out/ and the name with the document's extension.
        if (!out.ends_with('/')) out += '/';
        std::vector<ConversionJob> jobs;
        for (const QString &file : files)
            jobs.push_back({bytesOf(file),
                            out + withDocumentExtension(bytesOf(QFileInfo(file).fileName()), type),
                            settings});
        queue->appendAll(jobs);
    }
    updateBusyCursor();
}

void MainWindow::dropFiles(const QStringList &paths) {
    // Whatever the file's type, and also while a conversion runs; named for the stored document
    // type, which the job carries to its conversion.
    const DocumentType type = readDocumentType();
    // The whole source path goes to withDocumentExtension(), so the document is to land in the
    // folder of its source, with no question here about the place.
    std::vector<ConversionJob> jobs;
    for (const QString &path : paths)
        jobs.push_back({bytesOf(path), withDocumentExtension(bytesOf(path), type),
                        JobSettings{.documentType = type}});
    queue->appendAll(jobs);
    updateBusyCursor();
}

void MainWindow::showOptions() {
    if (worker.flags().conversionActive) return;
    CPropertySheetWithLogoDlg sheet(this, dialogs);
    dialogs.runModal(sheet);
}

void MainWindow::cancel() {
    // A paused conversion also counts, so Exit, Esc, Enter and the close box are all refused until
    // it has ended.
    if (converting()) {
        dialogs.showMessage(
            this, {"Please stop converting process.", "Confirm", Buttons::Ok, Icon::Question});
        return;
    }
    emit programEndRequested(kExitOk);
}

void MainWindow::closeOrStop() {
    if (converting()) {
        // The button still says Stop after this; it turns back into Close when applyState() runs
        // with another state.
        worker.stop();
        updateBusyCursor();
        return;
    }
    emit programEndRequested(kExitOk);
}

void MainWindow::pauseOrResume() {
    if (!worker.flags().conversionActive) return;
    // The button names the action it will do, so the text Pause means the conversion is running.
    if (pauseButton->text() == QString::fromLatin1(kPauseText)) {
        worker.pause();
        pauseButton->setText(QString::fromLatin1(kResumeText));
        // Stop is unavailable during a pause: the user has to resume first.
        stopCloseButton->setEnabled(false);
    } else {
        worker.resume();
        pauseButton->setText(QString::fromLatin1(kPauseText));
        stopCloseButton->setEnabled(true);
    }
    updateBusyCursor();
}

void MainWindow::toggleStayOnTop() {
    // The window flag decides, not the action's check mark, which triggering has already flipped;
    // setChecked() below brings the mark back in line with the flag.
    const bool onTop = !windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Read before the flags change, as a hidden window must not be brought up by this.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) show();  // changing the flags hides the window
    stayOnTop->setChecked(onTop);
    writeFlag(setting::kWindowsTopMost, onTop);
}

void MainWindow::showHelp() {
    // Without the help page there is simply no help.
    const QString page = dataFile(QString::fromLatin1(kHelpPage));
    if (!page.isEmpty()) dialogs.openUrl(QUrl::fromLocalFile(page), this, [](int) {});
}

void MainWindow::showTechnicalSupport() {
    dialogs.openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress)), this,
                    [](int) {});
}

void MainWindow::showAbout() {
    AboutDialog about(this, dialogs);
    dialogs.runModal(about);
}

void MainWindow::openProductManual() {
    const QString manual = dataFile(QString::fromLatin1(kProductManual));
    if (!manual.isEmpty()) dialogs.openUrl(QUrl::fromLocalFile(manual), this, [](int) {});
}

void MainWindow::resetCaption() {
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    loadDecoration();
}

void MainWindow::openProductPage() {
    dialogs.openUrl(QUrl(QString::fromUtf8(kProductWebPage)), this, [](int) {});
}

void MainWindow::loadDecoration() {
    // A missing picture leaves the place empty.
    const QPixmap picture = decorationPicture(devicePixelRatioF());
    decoration->setPixmap(picture);
    // The label's size is in device-independent pixels: a picture of 200 by 100 pixels with a
    // ratio of 2 needs 100 by 50.
    decoration->resize(picture.isNull() ? QSize() : picture.deviceIndependentSize().toSize());
}

void MainWindow::applyState(WindowState state) {
    if (shownState == state) return;
    shownState = state;
    const bool busy = state == WindowState::Converting;
    stopCloseButton->setText(QString::fromLatin1(busy ? kStopText : kCloseText));
    stopCloseButton->setPicture(busy ? stopPicture : closePicture);
    pauseButton->setEnabled(busy);
    if (!busy) {
        // The worker has resumed its gate on becoming idle: a pause is over.
        pauseButton->setText(QString::fromLatin1(kPauseText));
        stopCloseButton->setEnabled(true);
    }
    openButton->setEnabled(!busy);
    optionsButton->setEnabled(!busy);
    updateBusyCursor();
}

void MainWindow::updateBusyCursor() {
    // Busy while jobs wait or run and the conversion is not paused.
    const bool busy = !queue->empty() && pauseButton->text() == QString::fromLatin1(kPauseText);
    if (busy == busyShown) return;
    busyShown = busy;
    if (busy)
        centralWidget()->setCursor(busyCursor());
    else
        centralWidget()->unsetCursor();
}

// ---- Events ------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event) {
    // The close box is Exit: refused while converting, otherwise the program ends.
    event->ignore();
    // The event is ignored even when the program may end: the end comes from
    // programEndRequested(), which main() connects to the event loop's exit.
    cancel();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event) {
    QStringList paths;
    // Links to remote places are left out; if nothing local remains, the drop is not accepted.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    dropFiles(paths);
    event->acceptProposedAction();
}

// ---- The worker's view -------------------------------------------------------------------------

void MainWindow::post(std::function<void()> call) {
    // Queued calls run on the window's thread in the order they were posted, and those still
    // waiting when the window is destroyed are dropped with it. The caller does not wait.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// Puts a question to the user on behalf of another thread and returns the answer, or unanswered
// when the window ends first. The question is posted to the window's thread while the caller
// sleeps on questionAnswered.
template <typename Result>
Result MainWindow::ask(std::function<Result()> question, Result unanswered) {
    // On the window's own thread a wait would block the event loop that has to run the question,
    // so it is asked directly.
    if (QThread::currentThread() == thread()) return question();
    struct Pending {
        std::optional<Result> answer;
    };
    // Shared with the posted call, which may still run after the caller has given up waiting and
    // left this function.
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard lock(questionMutex);
        // Once ending is set, the event loop may no longer run, so a posted question might never
        // be answered.
        if (ending) return unanswered;
    }
    post([this, pending, question] {
        // Asked without the mutex: a dialog can stay open for long, and shutDown() needs the mutex
        // to set ending.
        Result answer = question();
        {
            std::lock_guard lock(questionMutex);
            pending->answer = std::move(answer);
        }
        questionAnswered.notify_all();
    });
    std::unique_lock lock(questionMutex);
    // The condition is tested under the lock, which covers an answer that came before the wait as
    // well as a spurious wake-up.
    questionAnswered.wait(lock, [&] { return pending->answer.has_value() || ending; });
    // An answer that did arrive counts even when the window is ending.
    return pending->answer ? *pending->answer : unanswered;
}

void MainWindow::setField(Field which, const std::string &text) {
    // The text is converted into a copy here, as the caller's string may be gone when the posted
    // call runs.
    post([this, which, value = QString::fromStdString(text)] {
        if (which == Field::PdfName) {
            // setText() would clear a selection and move the cursor, so an unchanged name is not
            // set again.
            if (pdfName->text() != value) pdfName->setText(value);
            return;
        }
        QLabel *label = which == Field::PdfSize     ? pdfSize
                        : which == Field::Version   ? version
                        : which == Field::FilesLeft ? filesLeft
                                                    : pages;
        if (label->text() != value) label->setText(value);
    });
}

void MainWindow::setProgress(ProgressBar bar, int position) {
    // The bar over the queue is never shown, so it is not built.
    if (bar != ProgressBar::Current) return;
    post([this, position] { current->setPosition(position); });
}

Answer MainWindow::showMessage(const Message &message) {
    // What the worker gets if the window ends first: Cancel for a Yes/No/Cancel message, otherwise
    // Ok.
    const Answer unanswered = message.buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
    return ask<Answer>(
        [this, message] {
            updateBusyCursor();
            return dialogs.showMessage(this, message);
        },
        unanswered);
}

std::optional<std::string> MainWindow::askSavePath(const SaveDialog &dialog) {
    return ask<std::optional<std::string>>(
        [this, dialog]() -> std::optional<std::string> {
            const std::optional<QString> chosen = dialogs.chooseSavePath(
                this, {QString(), QString::fromStdString(dialog.filter),
                       QString::fromStdString(dialog.defaultExtension), QString(),
                       QString::fromStdString(dialog.initialName), dialog.promptToReplace});
            // No value means that the dialog was cancelled, the same result as when the window
            // ends before an answer.
            if (!chosen) return std::nullopt;
            return bytesOf(*chosen);
        },
        std::nullopt);
}

void MainWindow::setWindowState(WindowState state) {
    post([this, state] { applyState(state); });
}

void MainWindow::setTitle(const std::string &title) {
    post([this, value = QString::fromStdString(title)] { setWindowTitle(value); });
}

void MainWindow::hideWindow() {
    post([this] { hide(); });
}

void MainWindow::showWindow() {
    post([this] {
        showNormal();
        raise();
        activateWindow();
    });
}

void MainWindow::openDocument(const std::string &path) {
    post([this, file = pathOf(path)] {
        dialogs.openUrl(QUrl::fromLocalFile(file), this, [](int) {});
    });
}

void MainWindow::endProgram(int exitStatus) {
    post([this, exitStatus] { emit programEndRequested(exitStatus); });
}

// ---- WindowView --------------------------------------------------------------------------------

void WindowView::detach() {
    // Waits for a call in progress to end, so when detach() returns no call uses the window and
    // later ones get their default.
    std::lock_guard hold(lock);
    window = nullptr;
}

// Runs one call on the window, or returns gone after detach(). The lock is held for the whole
// call, which keeps the window from going away meanwhile; a question can hold it for as long as
// its dialog is open, and other calls through the view wait that long.
template <typename Result, typename Call>
Result WindowView::forward(Call call, Result gone) const {
    std::lock_guard hold(lock);
    return window != nullptr ? call(*window) : gone;
}

void WindowView::setField(Field field, const std::string &text) {
    // The window's method returns nothing, while forward() has to return a value; the comma
    // expression supplies an unused true.
    forward([&](MainWindow &w) { return (w.setField(field, text), true); }, false);
}

void WindowView::setProgress(ProgressBar bar, int position) {
    forward([&](MainWindow &w) { return (w.setProgress(bar, position), true); }, false);
}

Answer WindowView::showMessage(const Message &message) {
    const Answer unanswered = message.buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
    return forward([&](MainWindow &w) { return w.showMessage(message); }, unanswered);
}

std::optional<std::string> WindowView::askSavePath(const SaveDialog &dialog) {
    return forward([&](MainWindow &w) { return w.askSavePath(dialog); },
                   std::optional<std::string>());
}

void WindowView::setWindowState(WindowState state) {
    forward([&](MainWindow &w) { return (w.setWindowState(state), true); }, false);
}

void WindowView::setTitle(const std::string &title) {
    forward([&](MainWindow &w) { return (w.setTitle(title), true); }, false);
}

void WindowView::hideWindow() {
    forward([](MainWindow &w) { return (w.hideWindow(), true); }, false);
}

void WindowView::showWindow() {
    forward([](MainWindow &w) { return (w.showWindow(), true); }, false);
}

void WindowView::openDocument(const std::string &path) {
    forward([&](MainWindow &w) { return (w.openDocument(path), true); }, false);
}

long WindowView::windowId() const {
    // After detach() the id is 0; the literal is 0L so that Result becomes long.
    return forward([](MainWindow &w) { return w.windowId(); }, 0L);
}

void WindowView::endProgram(int exitStatus) {
    forward([&](MainWindow &w) { return (w.endProgram(exitStatus), true); }, false);
}

}  // namespace docmint::ui
