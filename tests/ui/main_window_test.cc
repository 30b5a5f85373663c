// The main window with its real worker converting small fixture PDFs through the document writer:
// the states of the table, Open with one and with several files, dropped files, Stop, Pause, the
// refused Exit, stay on top, and what the worker's calls do to the window. Dialogs are answered by
// the test (ScriptedDialogs); a conversion can be held at its start, so that a state is looked at
// while it lasts.
#include "ui/main_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "config/settings_table.h"
#include "frontend/convert_file.h"
#include "frontend/document_type.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"
#include "tests/ui/ui_test_support.h"
#include "ui/picture_button.h"
#include "ui/progress_bar.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;
using ui::MainWindow;

// Drives a real window by clicks, keys and drops, and checks its controls, the files written and
// the dialogs asked for. Files dropped or opened become jobs in the window's queue; its worker
// thread takes them in turn through a callback that first passes the latch and then converts for
// real. The fixture owns the private settings, the folders, the scripted dialogs, the latch and
// the window. Dialog answers and a hold on the latch are set before the action that uses them, and
// the results of a conversion are read after waiting for the worker.
std::string pdfOfPages(int pages) {
    test::PdfWriter pdf;
    const int font = pdf.addStandardFont("Helvetica");
    for (int k = 0; k < pages; ++k)
        pdf.addPage(612, 792, "BT /F1 14 Tf 72 700 Td (Page " + std::to_string(k + 1) + ") Tj ET\n",
                    {{"F1", font}});
    return pdf.bytes();
}

// Holds every conversion at its start until released, and counts the files converted.
class Latch {
public:
    // Takes no lock, so it belongs before window() starts the worker, as in the tests that use it;
    // starting a thread makes earlier writes visible to it.
    void hold() { held = true; }
    // The flag changes under the mutex, so a worker that has just tested it and is about to sleep
    // cannot miss the wake-up. The latch then stays open, and files that arrive later pass
    // straight through.
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    // Called on the worker thread at the start of each file.
    void arrive(const std::string &pdf) {
        std::unique_lock lock(mutex);
        // Recorded before the wait, so files() also lists the file that is being held.
        started.push_back(pdf);
        changed.notify_all();
        // The predicate covers wake-ups without a release and returns at once when nothing is
        // held.
        changed.wait(lock, [&] { return !held; });
    }
    // Returns a copy made under the lock, since the worker may add a file while the test still
    // reads the list.
    std::vector<std::string> files() {
        std::lock_guard lock(mutex);
        return started;
    }

private:
    // Guards the list of files, and the flag once the worker runs.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::vector<std::string> started;
};

class MainWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        latch.release();  // a failed test must not leave the worker held
        // Ends the window while the latch and the dialogs that it was given are still there.
        mainWindow.reset();
    }

    void SetUp() override {
        test::application();
        // Puts the writer program under the private settings folder. The link is made even if its
        // target is absent, so a writer that was not built would show up only later, in a
        // conversion; a missing parent folder throws here.
        fs::create_symlink(test::binaryDir() / "writer" / "scrivex",
                           settings.dir() / "program" / "scrivex");
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
            test::writeFile(dir / "in" / name, pdfOfPages(3));
        test::writeFile(dir / "in" / "notes.txt", "not a PDF\n");
    }

    // The window with its worker running (unless `startWorker` is off); `run` are the command
    // line's options.
    MainWindow &window(RunOptions run = {}, bool startWorker = true) {
        // The new window is built before the assignment destroys an earlier one, so a test that
        // calls this twice has both for a moment. The callback runs on the worker thread, which is
        // why it goes through the latch and touches nothing else of the fixture.
        mainWindow = std::make_unique<MainWindow>(
            [this](const ConversionContext &context, const std::string &pdf,
                   const std::string &doc) {
                latch.arrive(pdf);
                return convertFile(context, pdf, doc);
            },
            run, dialogs);
        mainWindow->show();
        mainWindow->activateWindow();
        // Shortcuts reach only the active window, so key tests would fail without this wait.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        if (startWorker) EXPECT_TRUE(mainWindow->startWorker());
        return *mainWindow;
    }

    // Controls are found by object name, which is their numeric id as text. The id must exist with
    // the type asked for: callers use the pointer directly.
    template <typename Widget>
    Widget *control(const char *id) {
        Widget *found = mainWindow->findChild<Widget *>(QString::fromLatin1(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    ui::PictureButton *button(const char *id) { return control<ui::PictureButton>(id); }
    QString text(const char *id) { return control<QLabel>(id)->text(); }

    // Sends the two events that matter of a drag, enter and drop, at the window's centre.
    // sendEvent delivers at once, so the mime data on the stack outlives both events.
    void drop(const std::vector<fs::path> &files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path &file : files)
            urls << QUrl::fromLocalFile(QString::fromStdString(file));
        data.setUrls(urls);
        const QPoint at = mainWindow->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mainWindow.get(), &enter);
        // A desktop delivers a drop only where the enter was accepted; sendEvent would deliver it
        // regardless, so this is checked here. The ASSERT leaves only this helper, not the test.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mainWindow.get(), &dropped);
    }

    // Hands the outcome back instead of asserting, so that the caller's ASSERT_TRUE can stop the
    // test itself.
    bool waitForText(const char *id, const QString &wanted) {
        return test::waitUntil([&] { return button(id)->text() == wanted; });
    }
    // Waits for the end of the queue: "Convert Finished!" and the idle window.
    void waitForIdle(int finished = 1) {
        // The messages add up over a test, so a wait for a second queue must pass 2; with 1 the
        // first message would satisfy it at once.
        ASSERT_TRUE(
            test::waitUntil([&] { return dialogs.count("Convert Finished!") >= finished; }));
        // The idle state, then the fields emptied after it.
        ASSERT_TRUE(test::waitUntil([&] {
            // All three are tested in one poll: the button alone may already read Close while the
            // fields still hold the last file's text.
            return button("8")->text() == "Close" && text("1017").isEmpty() &&
                   control<QLineEdit>("1012")->text().isEmpty();
        }));
    }

    // Looks once and waits for nothing, so it belongs after waitForIdle() or on a fresh window.
    // Button 8 carries both roles, Close when idle and Stop while converting.
    void expectIdle() {
        EXPECT_EQ(button("8")->text(), "Close");
        EXPECT_TRUE(button("8")->isEnabled());
        EXPECT_EQ(button("1024")->text(), "Pause");
        EXPECT_FALSE(button("1024")->isEnabled());
        EXPECT_TRUE(button("1043")->isEnabled());
        EXPECT_TRUE(button("1044")->isEnabled());
        EXPECT_EQ(control<QLineEdit>("1012")->text(), "");
        for (const char *id : {"1013", "1014", "1016", "1017"}) EXPECT_EQ(text(id), "") << id;
        EXPECT_EQ(control<ui::BandedProgressBar>("1000")->position(), 0);
    }

    test::IsolatedSettings settings;
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    // Starts open; a test that never calls hold() converts without a stop.
    Latch latch;
    // Declared last and so destroyed first, as it uses the dialogs and the latch above.
    std::unique_ptr<MainWindow> mainWindow;
};

TEST_F(MainWindowTest, StartsIdleWithItsControlsMenuAndCaption) {
    window();
    EXPECT_EQ(mainWindow->windowTitle(), "Varnel PDF to Word Converter");
    expectIdle();
    EXPECT_EQ(button("1043")->text(), "&Open...");
    EXPECT_EQ(button("1044")->text(), "&Options...");
    // The menu: its texts, with the shortcuts shown after the tab, and the command numbers.
    QStringList items;
    for (QAction *menu : mainWindow->menuBar()->actions()) {
        items << menu->text();
        for (QAction *item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-")
                                          : item->objectName() + ' ' + item->text());
    }
    // Qt draws the text after a tab in the shortcut column and binds no key to it, so this list
    // proves only what is shown.
    EXPECT_EQ(items, QStringList({"&File", "32771 &Open...\tCtrl+O", "-",
                                  "32773 Op&tions...\tCtrl+T", "-", "32772 &Exit\tCtrl+Q", "&Help",
                                  "32777 &Contents...\tF1", "-", "32776 &Technical support ...",
                                  "-", "32774 &About Ostrel PDF to Word Converter..."}));
    // No resizing.
    EXPECT_EQ(mainWindow->minimumSize(), mainWindow->maximumSize());
}

TEST_F(MainWindowTest, IdleEscCtrlQEnterAndTheCloseBoxEndTheProgramAndCtrlODoesNothing) {
    struct Case {
        const char *name;
        std::function<void(MainWindow &)> act;
        bool ends;
    };
    const Case cases[] = {
        {"Esc", [](MainWindow &w) { QTest::keyClick(&w, Qt::Key_Escape); }, true},
        {"Ctrl+Q", [](MainWindow &w) { QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); },
         true},
        {"Enter", [](MainWindow &w) { QTest::keyClick(&w, Qt::Key_Return); }, true},
        {"close box", [](MainWindow &w) { w.close(); }, true},
        // The menu shows Ctrl+O and Ctrl+T after its items, but only Ctrl+F opens.
        {"Ctrl+O", [](MainWindow &w) { QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier); },
         false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        window();
        // Attached to the window just made, since each round has its own. The window only asks for
        // the end by this signal, so the test process runs on.
        QSignalSpy ended(mainWindow.get(), &MainWindow::programEndRequested);
        each.act(*mainWindow);
        ASSERT_EQ(ended.count(), each.ends ? 1 : 0);
        if (each.ends) EXPECT_EQ(ended.at(0).at(0).toInt(), 0);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(dialogs.openRequests.empty());
    }
}

TEST_F(MainWindowTest, DroppedPdfAndTextFileAreBothQueuedAndTheTextFileReportedUnreadable) {
    window();
    drop({dir / "in" / "a.pdf", dir / "in" / "notes.txt"});
    waitForIdle();
    EXPECT_TRUE(fs::is_regular_file(dir / "in" / "a.doc"));
    // Drops are not filtered by extension: the text file gets as far as the conversion and fails
    // there, and the queue still ends with its usual message.
    EXPECT_EQ(latch.files(), (std::vector<std::string>{(dir / "in" / "a.pdf").string(),
                                                       (dir / "in" / "notes.txt").string()}));
    EXPECT_EQ(dialogs.count("Can't extract the information from the '" +
                            (dir / "in" / "notes.txt").string() +
                            "' file, this pdf file perhaps been encrypted, please double check "
                            "this pdf file."),
              1);
    EXPECT_FALSE(fs::exists(dir / "in" / "notes.doc"));
    EXPECT_EQ(dialogs.count("Convert Finished!"), 1);
    EXPECT_EQ(mainWindow->windowTitle(), "Varnel PDF to Word Converter");
    expectIdle();
}

TEST_F(MainWindowTest, OpenWithOneFileAsksForTheDocumentAndAlwaysWritesDoc) {
    window();
    // The answers are set before the click because the dialogs are asked while the click is
    // handled. The chosen x.rtf becomes x.doc, since the extension comes from the document type,
    // which is Doc when none is stored.
    dialogs.filesToOpen = {QString::fromStdString((dir / "in" / "a.pdf").string())};
    dialogs.savePath = QString::fromStdString((dir / "out" / "x.rtf").string());
    QTest::mouseClick(button("1043"), Qt::LeftButton);
    waitForIdle();

    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].title, "Open PDF Files");
    EXPECT_EQ(dialogs.openRequests[0].filter, "PDF Files (*.PDF)|*.pdf|All Files (*.*)|*.*||");
    EXPECT_EQ(dialogs.openRequests[0].folder, QDir::homePath());  // nothing stored yet
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].initialName, "a");
    EXPECT_EQ(dialogs.saveRequests[0].defaultExtension, "rtf");
    EXPECT_EQ(dialogs.saveRequests[0].filter, "Word Files (*.doc)|*.doc|All Files (*.*)|*.*||");
    EXPECT_FALSE(dialogs.saveRequests[0].confirmReplace);  // the worker asks
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / "x.doc"));
    EXPECT_FALSE(fs::exists(dir / "out" / "x.rtf"));
    EXPECT_EQ(readText(setting::kLastOpenPath), (dir / "in").string());
    EXPECT_TRUE(dialogs.folderRequests.empty());

    // The next Open starts in the folder stored.
    dialogs.filesToOpen.clear();
    // No files are left to give, so this Open ends as a cancelled one and only records the folder
    // it began in.
    QTest::keyClick(mainWindow.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_EQ(dialogs.openRequests[1].folder, QString::fromStdString((dir / "in").string()));
}

TEST_F(MainWindowTest, OpenWithThreeFilesAsksForAFolderAndNamesEachDocumentAfterItsPdf) {
    window();
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        dialogs.filesToOpen << QString::fromStdString((dir / "in" / name).string());
    dialogs.folder = QString::fromStdString((dir / "out").string());
    QTest::mouseClick(button("1043"), Qt::LeftButton);
    waitForIdle();

    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests[0].first, "Please select directory to save word files:");
    EXPECT_EQ(dialogs.folderRequests[0].second, "");
    // The number of files picks the dialog: one file asks for a name, several for a folder.
    EXPECT_TRUE(dialogs.saveRequests.empty());
    for (const char *name : {"a.doc", "b.doc", "c.doc"})
        EXPECT_TRUE(fs::is_regular_file(dir / "out" / name)) << name;
    EXPECT_EQ(latch.files().size(), 3u);
    EXPECT_EQ(dialogs.count("Convert Finished!"), 1);  // once, after the last
    EXPECT_EQ(readText(setting::kSaveDirectory), (dir / "out").string());
    EXPECT_EQ(readText(setting::kLastOpenPath), (dir / "in").string());
}

// Every name the window makes takes the stored document type's extension, and each job carries
// that type to its conversion: dropped files, one file opened (whatever extension the save
// dialog's name has), several files opened into a folder.
TEST_F(MainWindowTest, JobsAreNamedForTheStoredDocumentType) {
    for (DocumentType type : {DocumentType::Doc, DocumentType::Docx}) {
        const std::string ext(documentExtension(type));
        SCOPED_TRACE(ext);
        writeInteger(setting::kDocumentType, static_cast<int>(type));
        // Emptied so that indexes 0 and 1 below are this round's two single-file requests.
        dialogs.saveRequests.clear();
        window({}, false);  // nothing is converted: the queue is looked at
        drop({dir / "in" / "a.pdf", dir / "in" / "notes.txt"});
        dialogs.filesToOpen = {QString::fromStdString((dir / "in" / "b.pdf").string())};
        dialogs.savePath = QString::fromStdString((dir / "out" / "x.rtf").string());
        mainWindow->open();
        dialogs.savePath = QString::fromStdString((dir / "out" / "y.doc").string());
        mainWindow->open();
        dialogs.filesToOpen = {QString::fromStdString((dir / "in" / "b.pdf").string()),
                               QString::fromStdString((dir / "in" / "c.pdf").string())};
        dialogs.folder = QString::fromStdString((dir / "out").string());
        mainWindow->open();

        std::vector<std::string> docs;
        // The jobs come out in the order they were queued. With Docx, the chosen x.rtf and y.doc
        // are expected as x.docx and y.docx, and b.pdf and c.pdf give b.docx and c.docx in the
        // chosen folder.
        while (std::optional<JobQueue::Taken> taken = mainWindow->jobQueue().front()) {
            docs.push_back(taken->job.docPath);
            EXPECT_EQ(taken->job.settings.documentType, type) << taken->job.docPath;
            mainWindow->jobQueue().removeFront(taken->ticket);
        }
        EXPECT_EQ(docs,
                  (std::vector<std::string>{
                      (dir / "in" / ("a" + ext)).string(), (dir / "in" / ("notes" + ext)).string(),
                      (dir / "out" / ("x" + ext)).string(), (dir / "out" / ("y" + ext)).string(),
                      (dir / "out" / ("b" + ext)).string(), (dir / "out" / ("c" + ext)).string()}));
        ASSERT_EQ(dialogs.saveRequests.size(), 2u);
        EXPECT_EQ(dialogs.saveRequests[0].defaultExtension,
                  type == DocumentType::Docx ? "docx" : "rtf");
        EXPECT_EQ(dialogs.saveRequests[0].filter,
                  type == DocumentType::Docx ? "Word Files (*.docx)|*.docx|All Files (*.*)|*.*||"
                                             : "Word Files (*.doc)|*.doc|All Files (*.*)|*.*||");
        mainWindow.reset();
    }
}

TEST_F(MainWindowTest, CancelledDialogsQueueNothing) {
    window();
    // No save path or folder is scripted, which stands for Cancel. The second file added below
    // turns the next Open into a folder question.
    dialogs.filesToOpen = {QString::fromStdString((dir / "in" / "a.pdf").string())};
    QTest::mouseClick(button("1043"), Qt::LeftButton);  // the save dialog is cancelled
    dialogs.filesToOpen << QString::fromStdString((dir / "in" / "b.pdf").string());
    QTest::mouseClick(button("1043"), Qt::LeftButton);  // the folder browser is cancelled
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_TRUE(mainWindow->jobQueue().empty());
}

TEST_F(MainWindowTest, ConvertingAndPausedStatesEscRefusedPauseDisablesStop) {
    latch.hold();
    window();
    QSignalSpy ended(mainWindow.get(), &MainWindow::programEndRequested);
    drop({dir / "in" / "a.pdf"});
    // The latch keeps the worker inside this file, so the converting state lasts for the checks
    // below.
    ASSERT_TRUE(waitForText("8", "Stop"));
    // Converting.
    EXPECT_TRUE(button("8")->isEnabled());
    EXPECT_EQ(button("1024")->text(), "Pause");
    EXPECT_TRUE(button("1024")->isEnabled());
    EXPECT_FALSE(button("1043")->isEnabled());
    EXPECT_FALSE(button("1044")->isEnabled());
    EXPECT_EQ(mainWindow->centralWidget()->cursor().shape(), Qt::BitmapCursor);  // busy

    // Esc, the close box and Enter are refused with the same message; the window stays.
    QTest::keyClick(mainWindow.get(), Qt::Key_Escape);
    mainWindow->close();
    QTest::keyClick(mainWindow.get(), Qt::Key_Return);
    EXPECT_EQ(dialogs.count("Please stop converting process."), 3);
    EXPECT_EQ(dialogs.messages.back().title, "Confirm");
    EXPECT_EQ(dialogs.messages.back().icon, Icon::Question);
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(ended.count(), 0);
    // Options and Open are ignored while converting.
    QTest::keyClick(mainWindow.get(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(mainWindow.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.modalDialogs.empty());
    EXPECT_TRUE(dialogs.openRequests.empty());

    // Paused: the worker holds at its next step, Stop is disabled.
    QTest::mouseClick(button("1024"), Qt::LeftButton);
    EXPECT_EQ(button("1024")->text(), "Resume");
    EXPECT_FALSE(button("8")->isEnabled());
    EXPECT_EQ(button("8")->text(), "Stop");
    EXPECT_EQ(mainWindow->centralWidget()->cursor().shape(), Qt::ArrowCursor);
    // Released only after Pause was pressed: the worker then runs from the latch into the pause
    // gate. In the other order it could finish the file first.
    latch.release();
    EXPECT_TRUE(mainWindow->pauseGate().waitUntilHolding(std::chrono::seconds(60)));
    // Runs the event loop a little longer, so that a document or a change of state that came in
    // spite of the pause would be seen below.
    QTest::qWait(50);
    EXPECT_FALSE(fs::exists(dir / "in" / "a.doc"));
    EXPECT_EQ(button("8")->text(), "Stop");

    // Resumed: Stop enabled again, and the conversion ends.
    QTest::mouseClick(button("1024"), Qt::LeftButton);
    EXPECT_EQ(button("1024")->text(), "Pause");
    EXPECT_TRUE(button("8")->isEnabled());
    waitForIdle();
    EXPECT_TRUE(fs::is_regular_file(dir / "in" / "a.doc"));
    expectIdle();
    EXPECT_EQ(mainWindow->centralWidget()->cursor().shape(), Qt::ArrowCursor);

    // Idle, Esc ends the program with status 0.
    QTest::keyClick(mainWindow.get(), Qt::Key_Escape);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0);
}

TEST_F(MainWindowTest, StopEmptiesTheQueueAndFinishesTheFileUnderWay) {
    latch.hold();
    window();
    drop({dir / "in" / "a.pdf", dir / "in" / "b.pdf", dir / "in" / "c.pdf"});
    ASSERT_TRUE(waitForText("8", "Stop"));
    QTest::mouseClick(button("8"), Qt::LeftButton);
    // Checked before the release, so it is the click that emptied the queue and not the worker.
    EXPECT_TRUE(mainWindow->jobQueue().empty());
    latch.release();
    waitForIdle();
    EXPECT_EQ(latch.files(), std::vector<std::string>{(dir / "in" / "a.pdf").string()});
    EXPECT_TRUE(fs::is_regular_file(dir / "in" / "a.doc"));
    EXPECT_FALSE(fs::exists(dir / "in" / "b.doc"));
    EXPECT_FALSE(fs::exists(dir / "in" / "c.doc"));
    EXPECT_EQ(dialogs.count("Convert Finished!"), 1);
}

TEST_F(MainWindowTest, FilesDroppedDuringAConversionAreConvertedAfterIt) {
    latch.hold();
    window();
    drop({dir / "in" / "a.pdf"});
    ASSERT_TRUE(waitForText("8", "Stop"));
    // Dropping still works while the Open button is disabled. The worker finds this job when it
    // finishes the first, hence a single closing message.
    drop({dir / "in" / "b.pdf"});
    latch.release();
    waitForIdle();
    EXPECT_EQ(latch.files().size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(dir / "in" / "b.doc"));
    EXPECT_EQ(dialogs.count("Convert Finished!"), 1);
}

TEST_F(MainWindowTest, CtrlTTwiceLeavesTheWindowAsItWasAndStoresZero) {
    window();
    // Ctrl+T switches stay on top, although the menu shows it beside Options, which opens with
    // Ctrl+D.
    QTest::keyClick(mainWindow.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(mainWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(readFlag(setting::kWindowsTopMost));
    EXPECT_TRUE(mainWindow->findChild<QAction *>("32778")->isChecked());
    QTest::keyClick(mainWindow.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(mainWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(readInteger(setting::kWindowsTopMost), 0);
    // Qt hides a window whose flags are changed, so it has to be shown again after each switch.
    EXPECT_TRUE(mainWindow->isVisible());
}

TEST_F(MainWindowTest, TheNextStartHonoursTheStoredStayOnTop) {
    writeFlag(setting::kWindowsTopMost, true);
    window();
    EXPECT_TRUE(mainWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainWindowTest, OptionsAboutHelpAndSupportGoThroughTheDesktop) {
    window();
    QTest::keyClick(mainWindow.get(), Qt::Key_D, Qt::ControlModifier);
    mainWindow->findChild<QAction *>("32774")->trigger();
    EXPECT_EQ(dialogs.modalDialogs,
              (std::vector<QString>{"Options", "Varnel PDF to Word Converter"}));
    mainWindow->findChild<QAction *>("32776")->trigger();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0], QUrl("mailto:support@docmint.example"));
}

TEST_F(MainWindowTest, WorkerCallsReachTheWindowFromTheWorkerThread) {
    window({}, false);  // the idle worker would empty the fields
    std::thread worker([&] {
        mainWindow->view()->setField(Field::PdfName, "/tmp/<b>bold</b>.pdf");
        mainWindow->view()->setField(Field::Version, "%PDF-1.4");
        mainWindow->view()->setWriterStatus("Writing page 2");
        mainWindow->view()->setProgress(ProgressBar::Current, 49);
        mainWindow->view()->setTitle("Docmint v1.4");
    });
    // Joined before the event loop runs again: these calls must not wait for the window thread, or
    // this would never return.
    worker.join();
    // The title was set last, so once it is there the earlier calls have arrived as well.
    ASSERT_TRUE(test::waitUntil([&] { return mainWindow->windowTitle() == "Docmint v1.4"; }));
    EXPECT_EQ(control<QLineEdit>("1012")->text(), "/tmp/<b>bold</b>.pdf");
    EXPECT_EQ(text("1014"), "%PDF-1.4");
    EXPECT_EQ(text("1017"), "Writing page 2");  // the writer's status line
    // Plain text keeps a status with angle brackets from being read as markup.
    EXPECT_EQ(control<QLabel>("1017")->textFormat(), Qt::PlainText);
    EXPECT_EQ(control<ui::BandedProgressBar>("1000")->position(), 49);
}

TEST_F(MainWindowTest, AQuestionOfTheWorkerIsAnsweredOnTheWindowThread) {
    window();
    dialogs.questionAnswer = Answer::Yes;
    std::atomic<bool> answered{false};
    Answer answer = Answer::Ok;
    std::thread worker([&] {
        answer =
            mainWindow->view()->showMessage({"x.doc already exists.", "t", Buttons::YesNoCancel});
        answered = true;
    });
    // The question needs this thread's event loop for its answer, so the join comes after the
    // wait; joining first would block both threads for good.
    ASSERT_TRUE(test::waitUntil([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(answer, Answer::Yes);
    EXPECT_EQ(dialogs.messageThread, mainWindow->thread());

    // Once the window is ending, a question gets the answer that changes nothing.
    mainWindow->shutDown();
    std::thread late([&] {
        answer = mainWindow->view()->showMessage({"?", "t", Buttons::YesNoCancel});
    });
    // Nothing runs the event loop here, so the answer has to come without the window thread. The
    // script would still say Yes; Cancel shows that it was not asked.
    late.join();
    EXPECT_EQ(answer, Answer::Cancel);
}

TEST_F(MainWindowTest, AViewOutlivingItsWindowDropsCallsAndAnswersQuestionsUnchanged) {
    window({}, false);
    // A worker that did not end with the window keeps the view.
    const std::shared_ptr<ConversionView> kept = mainWindow->view();
    mainWindow.reset();
    // The start values differ from the expected answers, so a call that left them as they were
    // would be noticed.
    Answer answer = Answer::Yes;
    std::optional<std::string> path = "x";
    long id = -1;
    std::thread worker([&] {
        kept->setField(Field::PdfName, "/tmp/a.pdf");
        kept->setWindowState(WindowState::Converting);
        kept->setTitle("Docmint v1.4");
        kept->endProgram(0);
        answer = kept->showMessage({"x.doc already exists.", "t", Buttons::YesNoCancel});
        path = kept->askSavePath({"rtf", "a", "Word Files (*.doc)|*.doc||"});
        id = kept->windowId();
    });
    worker.join();
    // Delivers anything the late calls may have posted, so that a call aimed at the destroyed
    // window would show up here.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, Answer::Cancel);
    EXPECT_EQ(path, std::nullopt);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST_F(MainWindowTest, ExitAfterConvertEndsTheProgramWhenTheQueueIsDone) {
    window(RunOptions{.exitAfterConvert = true});
    QSignalSpy ended(mainWindow.get(), &MainWindow::programEndRequested);
    drop({dir / "in" / "a.pdf"});
    // waitForIdle() cannot serve here, since this mode ends without the closing message it waits
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0);
    EXPECT_EQ(dialogs.count("Convert Finished!"), 0);
    EXPECT_TRUE(fs::is_regular_file(dir / "in" / "a.doc"));
}

}  // namespace
}  // namespace docmint
