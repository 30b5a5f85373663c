#include "pdflib/document.h"

#include "capture/capture_device.h"
#include "capture/engine_errors.h"
#include "model/page_object.h"
#include "pdflib/engine_setup.h"
#include "pdflib/font_mapping.h"
#include "pdflib/pdf_header.h"
#include "pdflib/read_ahead_stream.h"

#include <Annot.h>
#include <Gfx.h>
#include <Link.h>
#include <PDFDoc.h>
#include <Page.h>
#include <goo/GooString.h>

#include <cstdio>
#include <cstring>
#include <set>

DocumentHandle::DocumentHandle() {
    std::strncpy(versionText, docmint::kHandleVersionText, sizeof versionText - 1);
}

DocumentHandle::~DocumentHandle() = default;

namespace docmint {

namespace {

// The version the header check compares with in its diagnostic.
constexpr char kSupportedVersionText[] = "1.5";
// Where exported JPEG files of image masks go (see capture/jpeg_export.h for its local meaning).
constexpr char kImageFileRoot[] = "c:\\tmp";

std::string withCase(std::string text, bool upper) {
    for (char &c : text) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::optional<GooString> enginePassword(const std::optional<std::string> &password) {
    if (!password) return std::nullopt;
    return GooString(*password);
}

std::optional<std::string> optionalText(const char *text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

// The header's version, with the engine's diagnostics for a missing or unexpected one (the
// engine itself moves the stream's start to the header).
double readHeaderVersion(const std::string &fileName) {
    std::FILE *file = std::fopen(fileName.c_str(), "rb");
    if (!file) return 0;
    const std::string head = readHead(file);
    std::fclose(file);
    auto header = findPdfHeader(head);
    if (!header) return 0;  // the engine reports "May not be a PDF file (continuing anyway)"
    const bool digit = !header->versionText.empty() && header->versionText[0] >= '0' &&
                       header->versionText[0] <= '9';
    if (!digit || header->version > kNewestKnownVersion) {
        raiseEngineDiagnostic("PDF version " + header->versionText +
                              " -- current supports version " + kSupportedVersionText +
                              " (continuing anyway)");
    }
    return header->version;
}

// Handles that are open now. A handle is read only once it is found here, so a stale or foreign
// pointer is never dereferenced.
std::set<const DocumentHandle *> &liveHandles() {
    static std::set<const DocumentHandle *> handles;
    return handles;
}

// Clears the surface's current page object however the interpretation ends.
class RecordingScope {
public:
    RecordingScope(CaptureSurface &surface, PageObject *page) : surface_(surface) {
        surface_.setCurrentPageObject(page);
    }
    ~RecordingScope() { surface_.setCurrentPageObject(nullptr); }
    RecordingScope(const RecordingScope &) = delete;
    RecordingScope &operator=(const RecordingScope &) = delete;

private:
    CaptureSurface &surface_;
};

bool validPage(DocumentHandle *handle, int32_t page) {
    return isLiveHandle(handle) && page >= 1 && page <= handle->document->pageCount();
}

}  // namespace

// ---- PdfDocument ------------------------------------------------------------------------------

std::unique_ptr<PdfDocument> PdfDocument::open(const std::string &fileName,
                                               const std::optional<std::string> &ownerPassword,
                                               const std::optional<std::string> &userPassword) {
    installEngineErrorSink();
    const auto owner = enginePassword(ownerPassword);
    const auto user = enginePassword(userPassword);
    const std::string names[] = {fileName, withCase(fileName, false), withCase(fileName, true)};
    for (size_t i = 0; i < std::size(names); ++i) {
        if (i > 0 && names[i] == names[i - 1]) continue;  // that form was just tried
        std::unique_ptr<ReadAheadStream> stream = ReadAheadStream::open(names[i]);
        if (!stream) continue;  // no such file, or not readable
        auto doc = std::make_unique<PDFDoc>(stream.release(), owner, user);
        if (!doc->isOk()) return nullptr;
        std::unique_ptr<PdfDocument> document(new PdfDocument);
        document->headerVersion_ = readHeaderVersion(names[i]);
        document->doc_ = std::move(doc);
        return document;
    }
    return nullptr;
}

PdfDocument::~PdfDocument() {
    links_.reset();  // the links refer to the document's objects
    doc_.reset();
}

int PdfDocument::pageCount() const { return doc_->getNumPages(); }

bool PdfDocument::interpretPage(int pageNumber, OutputDev &device, int resolution,
                                bool (*abort)(void *), void *abortData) {
    Page *page = doc_->getPage(pageNumber);
    if (!page) return false;
    currentPage_ = pageNumber;
    links_.reset();
    links_ = page->getLinks();

    const double dpi = resolution;
    // The media box is displayed, clipped to the crop box when the page has one; the page's own
    // rotation applies, no other. The Gfx's end is the end of the page.
    std::unique_ptr<Gfx> gfx(page->createGfx(&device, dpi, dpi, 0, /*useMediaBox=*/true,
                                             /*crop=*/page->isCropped(), -1, -1, -1, -1,
                                             /*printing=*/false, abort, abortData,
                                             doc_->getXRef()));
    page->display(gfx.get());
    if (links_) {
        for (AnnotLink *link : links_->getLinks()) device.processLink(link);
    }
    if (Annots *annots = page->getAnnots()) {
        for (Annot *annot : annots->getAnnots()) {
            if (annot->getType() == Annot::typeWidget) annot->draw(gfx.get(), false);
        }
    }
    gfx.reset();
    return true;
}

// ---- Handles ----------------------------------------------------------------------------------

bool isLiveHandle(const DocumentHandle *handle) {
    return handle && liveHandles().count(handle) && handle->magic == kHandleMagic;
}

DocumentHandle *openDocument(const char *fileName, const char *ownerPassword,
                             const char *userPassword, int32_t resolution) {
    if (!fileName || !*fileName) return nullptr;
    auto handle = std::make_unique<DocumentHandle>();
    handle->fileName = fileName;
    handle->resolution = resolution;

    engine_parameters::beginOpen();
    handle->ownerPassword = optionalText(ownerPassword);
    handle->userPassword = optionalText(userPassword);

    handle->document =
        PdfDocument::open(handle->fileName, handle->ownerPassword, handle->userPassword);
    if (!handle->document) return nullptr;  // the engine parameters stay for the next open

    handle->device = createCaptureDevice(nullptr, kImageFileRoot);
    handle->device->startDocument(handle->document->engine().getXRef());

    liveHandles().insert(handle.get());
    engine_parameters::documentOpened();
    return handle.release();
}

void closeDocument(DocumentHandle *handle) {
    if (!isLiveHandle(handle)) return;
    liveHandles().erase(handle);
    handle->magic = 0;
    std::unique_ptr<DocumentHandle> owned(handle);
    owned->device.reset();  // with its surface: the canvas, the run fonts and their engine fonts
    owned->document.reset();
    owned.reset();
    engine_parameters::documentClosed();
}

int32_t documentPageCount(DocumentHandle *handle) {
    if (!isLiveHandle(handle)) return -1;
    return handle->document->pageCount();
}

PageObject *capturePageObject(DocumentHandle *handle, int32_t page) {
    if (!validPage(handle, page)) return nullptr;
    // Released on every way out unless handed over.
    ScopedPageObject object(createPageObject());
    if (!object) return nullptr;
    object->resolution = handle->resolution;
    loadFontMapping();  // the settings of a page start, read before its text runs
    {
        RecordingScope recording(handle->device->surface(), object.get());
        if (!handle->document->interpretPage(
                page, *handle->device, handle->resolution, &RenderingDevice::abortCheck,
                static_cast<RenderingDevice *>(handle->device.get()))) {
            return nullptr;
        }
    }
    object->width = handle->device->pagePixelWidth;
    object->height = handle->device->pagePixelHeight;
    object->pageNumber = page;
    object->pageCount = handle->document->pageCount();
    object->pdfVersion = static_cast<float>(handle->document->headerVersion());
    return object.release();
}

void collectText(DocumentHandle *handle, bool on) {
    if (isLiveHandle(handle) && handle->device) handle->device->collectText(on);
}

int64_t cutPageCount(DocumentHandle *handle) {
    if (!isLiveHandle(handle)) return 0;
    return handle->device->cutPageCount();
}

void removeExportedJpegFiles(DocumentHandle *handle) {
    if (isLiveHandle(handle) && handle->device) handle->device->removeExportedJpegFiles();
}

void setStopFlag(DocumentHandle *handle, const std::atomic<bool> *stop) {
    if (isLiveHandle(handle) && handle->device) handle->device->setStopFlag(stop);
}

int64_t reducedPictureCount(DocumentHandle *handle) {
    if (!isLiveHandle(handle)) return 0;
    return handle->device->reducedPictureCount();
}

MemoryBlock *capturePageBitmap(DocumentHandle *handle, int32_t page) {
    if (!validPage(handle, page)) return nullptr;
    loadFontMapping();
    CaptureSurface &surface = handle->device->surface();
    surface.setCurrentPageObject(nullptr);
    if (!handle->document->interpretPage(page, *handle->device, handle->resolution,
                                         &RenderingDevice::abortCheck,
                                         static_cast<RenderingDevice *>(handle->device.get()))) {
        return nullptr;
    }
    return surface.canvasAsPackedDib();
}

}  // namespace docmint
