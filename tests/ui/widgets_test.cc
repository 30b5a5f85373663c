// The window's parts on their own: the banded progress bar, the program-drawn button, dialog
// units, the file dialogs' filters, the hyperlink control with its messages, the about box, the
// usage dialog, the folder browser and the opener of links.
#include <QAbstractButton>
#include <QDir>
#include <QEnterEvent>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

#include "frontend/command_line.h"
#include "tests/support/test_env.h"
#include "tests/ui/ui_test_support.h"
#include "ui/about_dialog.h"
#include "ui/desktop_open.h"
#include "ui/dialog_units.h"
#include "ui/folder_dialog.h"
#include "ui/hyperlink_control.h"
#include "ui/main_window.h"
#include "ui/picture_button.h"
#include "ui/progress_bar.h"
#include "ui/resources.h"
#include "ui/usage_dialog.h"

namespace docmint {
namespace {

namespace fs = std::filesystem;
using ui::BandedProgressBar;

// Checks the window's parts one by one against fixed numbers, texts and pixels. The fixture makes
// the shared application, and painted() turns a widget into an image, so that the progress bar and
// the button can be judged by the colours at computed positions. The link tests use
// ScriptedDialogs, which records messages and opened links and answers at once. The desktop tests
// start real shell scripts as the opener and run events until the result callback has come. One of
// them changes the signal mask, an ignored signal and the current folder, and puts them back at
// its end.
class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { test::application(); }

    static QImage painted(QWidget &widget) {
        QImage image(widget.size(), QImage::Format_ARGB32);
        // A new QImage holds uninitialised memory, so pixels the widget leaves alone need a
        // defined value before they are compared.
        image.fill(Qt::transparent);
        widget.render(&image);
        return image;
    }
};

// ---- Progress bar ------------------------------------------------------------------------------

TEST_F(WidgetsTest, ProgressBandsRunFromYellowTowardsBlue) {
    EXPECT_EQ(BandedProgressBar::bandCount(), 255);
    // 510 is twice 255, so every band is exactly two pixels wide here and truncation plays no
    // part.
    const BandedProgressBar::Band first = BandedProgressBar::band(0, 510);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, 2);
    EXPECT_EQ(first.colour, QColor(255, 255, 0));
    const BandedProgressBar::Band last = BandedProgressBar::band(254, 510);
    EXPECT_EQ(last.left, 508);
    EXPECT_EQ(last.right, 510);
    // Red and green fall by one per band while blue rises by one: band 254 has 255 - 254 = 1 and
    // 254, so pure blue is not reached.
    EXPECT_EQ(last.colour, QColor(1, 1, 254));
    // Bands of a bar narrower than 255 pixels may be empty; edges are truncated.
    EXPECT_EQ(BandedProgressBar::band(1, 100).left, 0);
    // Band 3 ends where band 4 would start: 4 * 100 / 255 is 1.57, cut to 1.
    EXPECT_EQ(BandedProgressBar::band(3, 100).right, 1);
}

TEST_F(WidgetsTest, ProgressFillsPositionOverUpperOfTheWidthAndIsEmptyAtEitherEnd) {
    EXPECT_EQ(BandedProgressBar::filledWidth(50, 0, 100, 300), 150);
    // 99 * 301 / 100 is 297.99; the expected 297 shows that the width is truncated, not rounded.
    EXPECT_EQ(BandedProgressBar::filledWidth(99, 0, 100, 301), 297);
    EXPECT_EQ(BandedProgressBar::filledWidth(0, 0, 100, 300), 0);
    // At the upper end the width drops to 0 instead of reaching 300, so a finished bar looks the
    // same as one not yet started.
    EXPECT_EQ(BandedProgressBar::filledWidth(100, 0, 100, 300), 0);
}

TEST_F(WidgetsTest, ProgressPaintsBandsUpToTheFirstBandPastTheFilledWidth) {
    BandedProgressBar bar;
    bar.setRange(0, 100);
    bar.resize(302, 12);  // a client area 300 pixels wide inside a one-pixel frame
    const QRect client = bar.contentsRect();
    ASSERT_EQ(client.width(), 300);
    const QColor face = bar.palette().color(QPalette::Button);
    const int y = client.center().y();
    // Takes x from the left edge of the client area, so the frame's pixel need not be added at
    // each use; the row is the middle one.
    auto at = [&](const QImage &image, int x) { return QColor(image.pixel(client.left() + x, y)); };

    bar.setPosition(50);
    const QImage half = painted(bar);
    EXPECT_EQ(at(half, 0), QColor(255, 255, 0));
    // The filled width is 150; band 128 spans 150 to 151 and is painted whole.
    EXPECT_EQ(at(half, 150), QColor(127, 127, 128));
    // Band 129 starts at 129 * 300 / 255 = 151, past the filled width of 150, so the painting has
    // stopped and the background shows.
    EXPECT_EQ(at(half, 151), face);
    EXPECT_EQ(at(half, 299), face);

    // Both ends give a filled width of 0, so not even band 0, which starts at pixel 0, may be
    // painted.
    for (int ends : {0, 100}) {
        bar.setPosition(ends);
        const QImage empty = painted(bar);
        for (int x : {0, 150, 299}) EXPECT_EQ(at(empty, x), face) << ends << " at " << x;
    }
}

// ---- Program-drawn button ----------------------------------------------------------------------

class PictureButtonTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        button.setText("&Open...");
        button.setPicture(ui::keyedPicture(QString::fromLatin1(ui::kOpenPicture)));
        // A height of 26 leaves 5 rows above the picture, so pictureAt() is (6, 5), and (7, 6)
        // with a shift of 1.
        button.resize(104, 26);
    }
    // Where the 16 x 16 picture sits: 6 pixels from the left, centred vertically.
    QPoint pictureAt(int shift = 0) const { return QPoint(6 + shift, (26 - 16) / 2 + shift); }

    ui::PictureButton button;
};

TEST_F(PictureButtonTest, DrawsItsPictureSixPixelsFromTheLeftAndMovesItWhenPressed) {
    const QImage picture =
        QImage(QString::fromLatin1(ui::kOpenPicture)).convertToFormat(QImage::Format_ARGB32);
    const QImage up = painted(button);
    // setDown() gives the pressed look without a click, so the button stays down while it is
    // painted.
    button.setDown(true);
    const QImage down = painted(button);
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Pixels that are not fully opaque mix with the face behind them and would differ from
            // the file even when drawn in the right place.
            if (qAlpha(picture.pixel(x, y)) != 255) continue;
            ++opaque;
            EXPECT_EQ(up.pixel(pictureAt() + QPoint(x, y)), picture.pixel(x, y));
            EXPECT_EQ(down.pixel(pictureAt(1) + QPoint(x, y)), picture.pixel(x, y));
        }
    }
    // Keeps the comparison from passing on a picture that failed to load or has hardly an opaque
    // pixel.
    EXPECT_GT(opaque, 50);
}

TEST_F(PictureButtonTest, DisabledGreysThePictureAndFocusDrawsADottedRectangle) {
    const QImage enabled = painted(button);
    button.setEnabled(false);
    const QImage disabled = painted(button);
    int coloured = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor c(disabled.pixel(pictureAt() + QPoint(x, y)));
            // In a grey, red and blue are close together; a gap of up to 40 is let through so that
            // a slightly tinted grey does not count as coloured.
            coloured += std::abs(c.red() - c.blue()) > 40;
        }
    EXPECT_EQ(coloured, 0);  // greyed
    // The focused image is compared with the one taken while enabled, so the button has to be
    // enabled again or the greying would count as marks.
    button.setEnabled(true);

    // The focus rectangle: 4 pixels inside the edges, starting right of the picture.
    auto marksOnRow = [&](const QImage &image, int y) {
        int marks = 0;
        // Runs from 24, right of the picture, to 99 on a button 104 wide, and counts the pixels
        // that changed since the image without focus.
        for (int x = 6 + 16 + 2; x < button.width() - 4; ++x)
            marks += QColor(image.pixel(x, y)) != QColor(enabled.pixel(x, y));
        return marks;
    };
    button.show();
    button.setFocus();
    // Focus arrives with the window's activation, which needs events to be processed; painting
    // straight after setFocus() could miss the rectangle.
    ASSERT_TRUE(test::waitUntil([&] { return button.hasFocus(); }, 5000));
    const QImage focused = painted(button);
    EXPECT_GT(marksOnRow(focused, 4), 10);
    // Row 26 - 5 = 21 mirrors row 4 at the bottom. The line is dotted, so the test asks for more
    // than 10 marks and not for a full row.
    EXPECT_GT(marksOnRow(focused, button.height() - 5), 10);
    // Row 2 lies outside the rectangle and must look the same with and without focus.
    EXPECT_EQ(marksOnRow(focused, 2), 0);
}

// ---- Dialog units and the window's size --------------------------------------------------------

TEST_F(WidgetsTest, DialogUnitsAreQuartersAndEighthsOfTheFontsCharacterCell) {
    const ui::DialogUnits units(ui::standInFont("Arial", 8));
    // Only lower bounds, because the exact cell size depends on the font's metrics on the machine.
    EXPECT_GT(units.baseX(), 3);
    EXPECT_GT(units.baseY(), 8);
    EXPECT_EQ(units.x(4), units.baseX());
    EXPECT_EQ(units.y(8), units.baseY());
    // The first rectangle ends at 7 + 69 = 76 units, where the second starts. Converting the width
    // alone could open a gap: with a base of 6, 7 units are 10.5 pixels and 69 are 103.5, which
    // cut separately end at 113, while 76 units are 114.
    const QRect a = units.rect(7, 4, 69, 15), b = units.rect(76, 4, 10, 15);
    EXPECT_EQ(a.right() + 1, b.left());  // neighbours stay flush
    EXPECT_TRUE(QFontInfo(ui::standInFont("Courier", 10)).fixedPitch());
    // QFontInfo reports the font really used, not the one asked for, so this also fails where
    // Liberation Sans is not installed.
    EXPECT_EQ(QFontInfo(ui::standInFont("Arial", 8)).family(), "Liberation Sans");
}

TEST_F(WidgetsTest, TheMainWindowsClientAreaHasItsSizeInDialogUnits) {
    test::IsolatedSettings settings;
    // Declared before the window that is given it, so that it is destroyed after the window.
    test::ScriptedDialogs dialogs;
    ui::MainWindow window([](const ConversionContext &, const std::string &,
                             const std::string &) { return FileOutcome{}; },
                          {}, dialogs);
    const ui::DialogUnits units(ui::standInFont("Arial", 8));
    // The window is not shown here, so its size must already be right after construction.
    EXPECT_EQ(window.centralWidget()->size(), units.size(305, 126));
}

// ---- File dialog filters -----------------------------------------------------------------------

TEST_F(WidgetsTest, FiltersMatchEitherCaseAndStarDotStarMatchesEveryFile) {
    // The input is pairs of label and pattern split by bars. Qt takes the patterns from the
    // parentheses, so the label's own "(*.PDF)" gives way to both cases, and "*.*" becomes "*"
    // because it would miss names without a dot.
    EXPECT_EQ(ui::nameFilters("PDF Files (*.PDF)|*.pdf|All Files (*.*)|*.*||"),
              QStringList({"PDF Files (*.pdf *.PDF)", "All Files (*)"}));
    EXPECT_EQ(ui::nameFilters("Word Files (*.doc)|*.doc|All Files (*.*)|*.*||"),
              QStringList({"Word Files (*.doc *.DOC)", "All Files (*)"}));
}

// ---- Hyperlink control and about box -----------------------------------------------------------

TEST_F(WidgetsTest, FailureReasonsByResult) {
    const std::pair<int, const char *> cases[] = {
        {31, "There is no application associated\nwith the given filename extension."},
        {2, "The specified file was not found."},
        {0, "The operating system is out\nof memory or resources."},
        {26, "A sharing violation occurred. "},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
         "being processed."},
        {99, "Unknown Error (99) occurred."},
        {-1, "Unknown Error (-1) occurred."},
    };
    // The last two cases have no text of their own, so their number must appear in the message;
    // printing the result tells which case failed.
    for (const auto &[result, reason] : cases)
        EXPECT_EQ(ui::hyperlinkFailureMessage(result),
                  QStringLiteral("Unable to open hyperlink:\n\n") + reason)
            << result;
}

TEST_F(WidgetsTest, AboutBoxLinksFailWithTheReasonAndTurnVisitedWhenOpened) {
    test::ScriptedDialogs dialogs;
    ui::AboutDialog about(nullptr, dialogs);
    EXPECT_EQ(about.windowTitle(), "Varnel PDF to Word Converter");
    EXPECT_EQ(about.findChild<QLabel *>("1031")->text(), "Varnel PDF to Word Converter");
    ui::HyperlinkControl *mail = about.mailLink();
    ui::HyperlinkControl *web = about.webLink();
    EXPECT_EQ(mail->text(), "Email: support@docmint.example");
    EXPECT_EQ(mail->linkTarget(), "mailto:support@docmint.example");
    EXPECT_EQ(web->text(), "https://docmint.example/");
    EXPECT_EQ(web->linkTarget(), "https://docmint.example/");
    EXPECT_EQ(mail->toolTip(), "mailto:support@docmint.example");
    EXPECT_FALSE(mail->font().underline());
    EXPECT_EQ(mail->cursor().shape(), Qt::PointingHandCursor);
    // Fitted to its text.
    EXPECT_EQ(mail->width(), mail->fontMetrics().size(Qt::TextSingleLine, mail->text()).width());

    // No program for mail links: the reason for result 31, the link colour stays.
    dialogs.openResult = ui::kNoAssociation;
    // The scripted openUrl() calls back before it returns, so the message is already recorded when
    // the click comes back and no waiting is needed.
    QTest::mouseClick(mail, Qt::LeftButton);
    // Stops the test here if no message came, since the next lines index the first one.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
              "filename extension.");
    EXPECT_EQ(dialogs.messages[0].icon, Icon::Warning);
    EXPECT_FALSE(mail->visited());
    EXPECT_EQ(mail->textColour(), QColor(0, 0, 238));

    // Opened: the visited colour, which stays.
    dialogs.openResult = ui::kOpenSucceeded;
    QTest::mouseClick(web, Qt::LeftButton);
    EXPECT_EQ(dialogs.opened.back(), QUrl("https://docmint.example/"));
    EXPECT_TRUE(web->visited());
    EXPECT_EQ(web->textColour(), QColor(85, 26, 139));
    // Still the one message from the failed mail link: a successful opening adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // Hovering: the highlight colour.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // Sent straight to the control, so the hover colour does not depend on where the pointer is.
    QApplication::sendEvent(web, &enter);
    EXPECT_EQ(web->textColour(), web->palette().color(QPalette::Active, QPalette::Highlight));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(web, &leave);
    // Leaving brings back the visited colour, not the blue of an unopened link.
    EXPECT_EQ(web->textColour(), QColor(85, 26, 139));
}

TEST_F(WidgetsTest, AHyperlinkWithoutTextShowsItsTarget) {
    test::ScriptedDialogs dialogs;
    ui::HyperlinkControl link(dialogs);
    link.setLinkTarget("https://docmint.example/help");
    EXPECT_EQ(link.text(), "https://docmint.example/help");
    ui::HyperlinkControl named(dialogs);
    named.setText("Docmint");
    named.setUnderline(true);
    // The fallback works the other way too: with a text and no target set, the text is the target.
    EXPECT_EQ(named.linkTarget(), "Docmint");
    EXPECT_TRUE(named.font().underline());
}

// ---- Usage dialog ------------------------------------------------------------------------------

TEST_F(WidgetsTest, UsageDialogShowsEveryLineInAFixedPitchFontAndOkClosesIt) {
    ui::UsageDialog usage;
    EXPECT_EQ(usage.windowTitle(), "Command line usage");
    QPlainTextEdit *text = usage.textField();
    EXPECT_EQ(text->objectName(), "1004");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
    QString expected = QString::fromStdString(usageText());
    // The usage text may hold CR LF line ends, while toPlainText() separates lines with a bare LF.
    expected.replace("\r\n", "\n");
    EXPECT_EQ(text->toPlainText().toStdString(), expected.toStdString());

    usage.show();
    // The spy has to be connected before the click, because it records just the signals sent after
    // it was made.
    QSignalSpy closed(&usage, &QDialog::finished);
    QTest::mouseClick(usage.findChild<QPushButton *>("1"), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(usage.result(), QDialog::Accepted);
}

// ---- Folder browser ----------------------------------------------------------------------------

TEST_F(WidgetsTest, FolderBrowserWithoutInitialFolderSelectsNothing) {
    ui::CFolderDialog browser(nullptr, "Please select directory to save word files:");
    browser.setInitialFolder("");
    EXPECT_EQ(browser.statusText(), "");
    EXPECT_EQ(browser.findChild<QLabel *>("prompt")->text(),
              "Please select directory to save word files:");
    browser.accept();  // OK without a folder does nothing
    EXPECT_EQ(browser.folder(), "");
}

TEST_F(WidgetsTest, FolderBrowserShowsTheSelectedFolderInItsStatusLine) {
    test::TempDir dir;
    // A real folder is made on disk, so the browser has something to select.
    fs::create_directories(dir / "out");
    const QString folder = QString::fromStdString((dir / "out").string());
    ui::CFolderDialog browser(nullptr, "Prompt");
    browser.setInitialFolder(folder);
    EXPECT_EQ(browser.statusText(), folder);
    browser.accept();
    EXPECT_EQ(browser.folder(), folder);
    EXPECT_EQ(browser.result(), QDialog::Accepted);
}

// ---- Opening with the desktop's program --------------------------------------------------------

class DesktopOpenTest : public WidgetsTest {
protected:
    // A stand-in for xdg-open that ends with `status`, or sleeps when `status` is negative.
    std::string opener(int status) {
        // The status is part of the name, so that openers with different statuses can stand side
        // by side in one folder.
        const fs::path script = dir / ("open-" + std::to_string(status));
        // exec turns the shell into the sleep itself, so the started process is the one still
        // running and no second one hangs below it.
        test::writeFile(script, status < 0 ? "#!/bin/sh\nexec sleep 6\n"
                                           : "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    // Starts the opener and turns its callback into a return value. The marker -100 means that no
    // result has come; after 30 seconds without one the expectation fails and -100 is returned.
    int open(const QUrl &url, const std::string &program) {
        QObject context;
        int result = -100;
        ui::openWithDesktop(
            url, &context, [&](int r) { result = r; }, program.c_str());
        EXPECT_TRUE(test::waitUntil([&] { return result != -100; }, 30000));
        return result;
    }

    test::TempDir dir;
};

TEST_F(DesktopOpenTest, TheOpenersStatusGivesTheResult) {
    const QUrl mail("mailto:support@docmint.example");
    EXPECT_EQ(open(mail, opener(0)), ui::kOpenSucceeded);
    EXPECT_EQ(open(mail, opener(3)), ui::kNoAssociation);  // no program for the link
    EXPECT_EQ(open(mail, opener(4)), ui::kNoAssociation);
    // This program is not created, so it can't be started at all, which has to give the same
    // result as statuses 3 and 4.
    EXPECT_EQ(open(mail, (dir / "missing-opener").string()), ui::kNoAssociation);
    // The opener would end with 0, so the result must come from the document's absence and not
    // from a status.
    EXPECT_EQ(
        open(QUrl::fromLocalFile(QString::fromStdString((dir / "gone.html").string())), opener(0)),
        ui::kFileNotFound);
}

// The opener is started as from the desktop, whatever the converter blocks or ignores, and is
// given a document's absolute path, whatever its name looks like.
TEST_F(DesktopOpenTest, TheOpenerStartsWithNoSignalBlockedOrIgnoredAndAnAbsolutePath) {
    const fs::path seen = dir / "seen";
    const fs::path script = dir / "record-opener";
    // The opener's own status, read by the program it becomes (a shell waiting for a child of its
    // own shows every signal blocked while it waits): the mask and the ignored signals stay
    // what they were across exec.
    test::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + seen.string() +
                                ".argument'\nexec sed -n 's/^Sig\\(Blk\\|Ign\\):\\t//p' "
                                "/proc/self/status > '" +
                                seen.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    // What the converter holds: its cleanup's signals blocked; and a signal ignored.
    sigset_t blocked, old;
    sigemptyset(&blocked);
    // A blocked mask is inherited through fork and exec. Left as it is, signals 2, 15, 1 and 13
    // would show up in the opener as 5003 in hexadecimal.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&blocked, signal);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    // An ignored signal stays ignored across exec, unlike one with a handler, which falls back to
    // its default; so this one would reach the opener unless it is reset.
    const auto oldQuit = std::signal(SIGQUIT, SIG_IGN);
    const fs::path oldFolder = fs::current_path();
    // The names below are relative, so they are found and made absolute from this folder.
    fs::current_path(dir.path());
    // The first name looks like a link with a scheme and the second like an option; the third is
    // the ordinary case.
    for (const char *name : {"https:x.doc", "-x.doc", "plain.doc"}) {
        test::writeFile(dir / name, "document");
        // A record left by the previous name must not pass for this one's.
        fs::remove(seen);
        EXPECT_EQ(open(QUrl::fromLocalFile(QString::fromUtf8(name)), script.string()),
                  ui::kOpenSucceeded)
            << name;
        // The kernel lists SigBlk before SigIgn, and sed keeps that order, so the first line is
        // the mask.
        std::istringstream lines(test::readFile(seen));
        std::string blockedSignals, ignoredSignals, argument;
        std::getline(lines, blockedSignals);
        std::getline(lines, ignoredSignals);
        argument = test::readFile(seen.string() + ".argument");
        // The script's printf ends the argument with a newline that is not part of the path.
        if (!argument.empty() && argument.back() == '\n') argument.pop_back();
        EXPECT_EQ(blockedSignals, "0000000000000000") << name;
        // The C library keeps the signals it reserves for itself (those from 32 below SIGRTMIN)
        // ignored in every child it spawns; no other may be.
        uint64_t reserved = 0;
        // Signal n is bit n - 1. With SIGRTMIN at 34, signals 32 and 33 are reserved, which gives
        // 180000000 in hexadecimal.
        for (int signal = 32; signal < SIGRTMIN; ++signal) reserved |= uint64_t{1} << (signal - 1);
        EXPECT_EQ(std::stoull(ignoredSignals, nullptr, 16) & ~reserved, 0u) << ignoredSignals;
        EXPECT_EQ(argument, (dir / name).string());
    }
    // Folder, signal action and mask outlive the test, so they are put back for the tests that
    // follow in the same program.
    fs::current_path(oldFolder);
    std::signal(SIGQUIT, oldQuit);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST_F(DesktopOpenTest, AnOpenerStillRunningHasHandedTheLinkOn) {
    // A negative status picks the script that sleeps for 6 seconds, well inside the 30 that open()
    // waits; the link counts as opened, as with status 0.
    EXPECT_EQ(open(QUrl("https://docmint.example/"), opener(-1)), ui::kOpenSucceeded);
}

}  // namespace
}  // namespace docmint
