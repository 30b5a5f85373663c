#include "frontend/convert_file.h"

#include "config/output_units.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "config/codepage.h"
#include "capture/figure_painter.h"
#include "capture/family_metrics.h"
#include "capture/os_fonts.h"
#include "config/cores.h"
#include "docmint/pdflib.h"
#include "frontend/conversion_settings.h"
#include "frontend/job_queue.h"
#include "frontend/pause_gate.h"
#include "frontend/view.h"
#include "frontend/hand_over.h"
#include "interchange/interchange_file.h"
#include "layout/layout_page.h"
#include "pdflib/document.h"
#include "pdflib/outline_export.h"
#include "model/page_styles.h"
#include "pdflib/scoped_handles.h"

namespace docmint {

namespace {

// The library renders pages at one pixel per PDF point.
constexpr int32_t kCaptureResolution = 72;

// Fixed-point text of a number in the classic locale, whatever locale a window has set.
std::string fixed(double value, int decimals) {
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A message box, or under runWithoutWindow a message kept off the screen.
void tell(const ConversionContext &context, const std::string &text) {
    if (context.run.runWithoutWindow)
        context.view.noteQuietMessage(text);
    else
        context.view.showMessage({text, kProgramTitle, Buttons::Ok, Icon::None});
}

// The layout of the captured pages with the settings read for each of them. The code-page
// converter is kept from page to page while the configured code page stays the same.
class PageLayouter {
public:
    PageLayouter(float layoutScale, bool versioned)
        : layoutScale(layoutScale), versioned(versioned) {}

    void layOut(PageLayout &pageLayout, const PageObject &page, const PageSettings &settings) {
        try {
            if (!converter || converterPage != settings.codePage) {
                converter.reset();
                converter.emplace(settings.codePage);
                converterPage = settings.codePage;
            }
        } catch (const std::bad_alloc &) {
            return;  // the page keeps its defaults, as a page that ran out of memory does
        }
        LayoutSettings layout = settings.layout;
        layout.jpegPictures = versioned;
        layout.linePitchRecords = versioned;
        layout.lineExtentRecords = versioned;
        layout.lineWidthRecords = versioned;
        layout.figurePainter = paintFigure;
        layout.textRuns = versioned;
        if (versioned) {
            layout.familyAdvances = [this](std::string_view family, bool bold, bool italic,
                                           std::u16string_view chars) {
                return metrics.advances(family, bold, italic, chars);
            };
        }
        layoutPage(pageLayout, &page, layoutScale, layout, *converter);
        textBoxes = settings.layout.useTextBox;
    }

    // Whether the page laid out last had text boxes on, for the writer.
    bool textBoxes = false;

private:
    const float layoutScale;
    const bool versioned;  // the file's form carries JPEG pictures and extension records
    std::optional<CodePageConverter> converter;
    std::string converterPage;  // the name the converter was made for
    // The widths of the families the runs name, measured once per family and style for the file.
    FamilyMetrics metrics;
};

// The pages on their way from capture to the interchange file. Each captured page is laid out
// with the settings read when its capture ended, released, and written to the file at once, on
// the capturing thread, so the conversion holds one page object at a time. (Laid out on a thread
// of their own, every item of every page would pass from one core's cache to the other's, which
// costs more than the layout saves where the cores share no cache; the second core runs the
// writer instead.)
class PagePipeline {
public:
    PagePipeline(float layoutScale, InterchangeFileWriter &file)
        : layouter_(layoutScale, file.form() == InterchangeForm::Versioned), file_(file) {}

    // A page in the file's order: a captured page with the settings to lay it out with, or a
    // page that keeps its defaults (no page object, no settings). False once a page could not be
    // written to the file: no page after it can reach the document.
    bool add(ScopedPageObject page, std::optional<PageSettings> settings) {
        PageLayout layout;
        if (page && settings) layouter_.layOut(layout, *page, *settings);
        page.reset();
        if (!writeFailed_ && !file_.addPage(std::move(layout))) writeFailed_ = true;
        return !writeFailed_;
    }

    // Whether a page could not be written to the file.
    bool writeFailed() const { return writeFailed_; }

    // Whether the page laid out last had text boxes on.
    bool textBoxes() const { return layouter_.textBoxes; }

private:
    PageLayouter layouter_;
    InterchangeFileWriter &file_;
    bool writeFailed_ = false;
};

// The hand-over shows its titles, the hidden window and the writer's status through the view.
class HandOverThroughView : public HandOverView {
public:
    explicit HandOverThroughView(ConversionView &view) : view(view) {}
    void setTitle(std::string_view title) override { view.setTitle(std::string(title)); }
    void hideWindow() override { view.hideWindow(); }
    void showWindow() override { view.showWindow(); }
    void showWriterStatus(std::string_view status) override {
        view.setWriterStatus(std::string(status));
    }

private:
    ConversionView &view;
};

// Why the interchange file could not be made beside the document.
std::string notCreatedText(const std::string &docPath, int error) {
    return "The document '" + docPath +
           "' could not be written: no file can be made in its folder (" + std::strerror(error) +
           ").";
}

// Why writing the interchange file failed part way.
std::string notWrittenText(const std::string &interchangePath, int error,
                           const std::string &docPath) {
    return "The document '" + docPath + "' could not be written: writing '" + interchangePath +
           "' failed (" + std::strerror(error != 0 ? error : EIO) + ").";
}

std::string notWrittenText(HandOverResult result, const std::string &docPath) {
    switch (result) {
        case HandOverResult::WriterNotStarted:
            return "The document writer program could not be started; '" + docPath +
                   "' was not written.";
        default:
            return "The document writer program failed; '" + docPath + "' was not written.";
    }
}

// The installed font families, listed on a second thread while the document is opened and its
// first page read (fontconfig takes longer to start than a short document to capture). The list
// is the same whichever thread makes it.
class FontListOnSecondThread {
public:
    FontListOnSecondThread() {
        if (oneCoreRequested()) return;
        try {
            thread_ = std::thread(prepareOsFontList);
        } catch (const std::system_error &) {
            // no thread to spare: the first text run builds the list
        }
    }
    ~FontListOnSecondThread() {
        if (thread_.joinable()) thread_.join();
    }
    FontListOnSecondThread(const FontListOnSecondThread &) = delete;
    FontListOnSecondThread &operator=(const FontListOnSecondThread &) = delete;

private:
    std::thread thread_;
};

}  // namespace

std::string sizeText(uintmax_t bytes) {
    const std::string size = std::to_string(bytes);
    if (bytes / 1024 >= 1024)
        return size + "<" + fixed(static_cast<double>(bytes) / 1048576, 2) + "M>";
    return size + "<" + fixed(static_cast<double>(bytes) / 1024, 2) + "K>";
}

std::string versionText(float pdfVersion) { return "%PDF-" + fixed(pdfVersion, 1); }

float layoutScaleFor(int zoomRatio) { return static_cast<float>(zoomRatio * (1.0 / kZoomDivisor)); }

int currentProgress(int index, int pageCount) {
    return static_cast<int>((100LL * index + 99) / std::max(pageCount, 1));
}

FileOutcome convertFile(const ConversionContext &context, const std::string &pdfPath,
                        const std::string &docPath) {
    const FontListOnSecondThread fontList;
    ConversionView &view = context.view;
    WorkerFlags &flags = context.flags;
    view.setField(Field::PdfName, pdfPath);
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(pdfPath, sizeError);
    view.setField(Field::PdfSize, sizeError ? std::string() : sizeText(size));

    const ConversionSettings settings = readConversionSettings(context.job);
    const float layoutScale = layoutScaleFor(settings.zoomRatio);
    const bool selectedPages = settings.selectedPages;
    const int from = settings.from, to = settings.to;
    if (selectedPages && (to < from || from < 0 || to < 0)) {
        tell(context, "Page range is incorrect,Please check it in option dialog,and try again.");
        return {false, false};
    }

    // A PDF whose name already ends in the document's extension (".doc", or ".docx" for DOCX)
    // gets itself as output: writing the document would destroy the file it is made from.
    std::error_code sameError;
    if (std::filesystem::equivalent(pdfPath, docPath, sameError)) {
        tell(context,
             "The document '" + docPath +
                 "' would replace the PDF file it is made from; choose another output name.");
        return {true, false};
    }

    ScopedDocument document(PDF_Open(pdfPath.c_str(), nullptr, nullptr, kCaptureResolution));
    if (!document) {
        tell(
            context,
            "Can't extract the information from the '" + pdfPath +
                "' file, this pdf file perhaps been encrypted, please double check this pdf file.");
        view.setProgress(ProgressBar::Current, 0);
        return {true, false};
    }

    collectText(document.get(), false);  // no text is exported from a conversion
    // Stop ends the page under way too, within the operator being interpreted.
    setStopFlag(document.get(), &flags.stopRequested);
    const int count = PDF_GetPageCount(document.get());
    const int first = selectedPages ? std::max(from, 1) : 1;
    const int last = selectedPages ? std::min(to, count) : count;
    if (last < first) {
        tell(context,
             "The '" + pdfPath + "' file only contain " + std::to_string(count) +
                 " pages, please correct the page range in the setting dialog and try again.");
        return {false, false};
    }

    // Pages go to the interchange file as they are laid out, so the conversion holds a few pages
    // at most, however long the document.
    int createError = 0;
    std::unique_ptr<InterchangeFileWriter> interchange =
        InterchangeFileWriter::create(docPath, settings.interchangeForm, &createError);
    if (!interchange) {
        document.reset();
        tell(context, notCreatedText(docPath, createError));
        view.setProgress(ProgressBar::Current, 0);
        return {true, false};
    }

    const std::string interchangePath = interchange->path().string();  // for the messages
    // With a second core the writer starts now and reads the pages while the next ones are
    // captured.
    const bool secondCore = !oneCoreRequested();
    const bool docx = settings.documentType == DocumentType::Docx;
    FollowingWriter writer(docPath, view.windowId(),
                           WriterArguments{settings.zoomRatio, false, docx});
    if (secondCore) {
        writer.start(interchange->path());
        // Told every 256 KiB or so: each telling wakes the writer, and a page of text is some
        // 40 KB.
        interchange->onPageWritten([&writer](uint64_t size) { writer.pagesWritten(size); },
                                   256 * 1024);
    }
    PagePipeline pipeline(layoutScale, *interchange);
    // The outline's entries go with the pages they lead to, whose lines that read as their titles
    // become headings; only the versioned form carries them.
    const std::vector<OutlineEntry> outline = interchange->form() == InterchangeForm::Versioned
                                                  ? documentOutline(document.get())
                                                  : std::vector<OutlineEntry>();
    const int pages = last - first + 1;
    int handedOn = first - 1;  // the last page given to the pipeline
    for (int i = first; flags.running && i <= last; ++i) {
        if (context.gate) context.gate->pass();
        // After a Stop the queue is empty; the file under way still counts as one.
        const int jobs = std::max<int>(static_cast<int>(context.queue.size()), 1);
        view.setField(Field::FilesLeft, std::to_string(jobs) + " file(s) left.");
        view.setProgress(ProgressBar::Total, 99 / jobs);
        view.setField(Field::Pages,
                      "page " + std::to_string(i - first + 1) + " of " + std::to_string(pages));
        view.setProgress(ProgressBar::Current, currentProgress(i - first, pages));

        ScopedPageObject page(PDF_GetPageObject(document.get(), i));
        if (page) view.setField(Field::Version, versionText(page->pdfVersion));
        if (page) {
            for (const OutlineEntry &entry : outline)
                if (entry.page == i) notePageHeading(page.get(), {entry.level + 1, entry.title});
        }
        // The page is laid out with the settings of this moment.
        std::optional<PageSettings> settings;
        if (!flags.stopRequested && flags.running && page) settings = readPageSettings(context.job);
        // A page that cannot be written (a full disk) ends the capture: nothing after it could
        // reach the document.
        if (!pipeline.add(std::move(page), std::move(settings))) break;
        handedOn = i;
        if (flags.stopRequested) break;
    }
    // A conversion that ended early still hands over the page set up for the next one, which keeps
    // its defaults.
    if (handedOn < last) pipeline.add(nullptr, std::nullopt);
    const bool writing = !pipeline.writeFailed();
    // Pictures beyond what a page may hold were reduced or left out: said once for the file.
    if (reducedPictureCount(document.get()) > 0) {
        context.view.noteQuietMessage(
            "Pictures of '" + pdfPath +
            "' were reduced: they need more memory than a page may take.");
    }
    // Pages that asked for more work than a page may take were cut short: said once for the file.
    if (cutPageCount(document.get()) > 0) {
        context.view.noteQuietMessage("Pages of '" + pdfPath +
                                      "' were cut short: they ask for more work than a page may "
                                      "take.");
    }
    // The JPEG files of image masks are the library's export; the conversion reads none of them.
    removeExportedJpegFiles(document.get());
    document.reset();
    if (!writing) {
        tell(context, notWrittenText(interchangePath, interchange->error(), docPath));
        interchange.reset();  // removes the incomplete file
        view.setProgress(ProgressBar::Current, 0);
        return {true, false};
    }

    if (context.gate) context.gate->pass();
    HandOverThroughView handOverView(view);
    const HandOverResult handedOver =
        writer.handOver(*interchange, handOverView,
                        WriterArguments{settings.zoomRatio, pipeline.textBoxes(), docx});
    view.setTitle(kProgramTitle);

    std::error_code existsError;
    const bool written = handedOver == HandOverResult::WriterSucceeded &&
                         std::filesystem::is_regular_file(docPath, existsError);
    if (!written) {
        tell(context, handedOver == HandOverResult::NoInterchangeFile
                          ? notWrittenText(interchangePath, interchange->error(), docPath)
                          : notWrittenText(handedOver, docPath));
    }
    view.setProgress(ProgressBar::Current, 0);
    return {true, written};
}

}  // namespace docmint
