// Open documents: the handle the exported functions hand out, the engine document behind it, and
// the capture of a page as a page object or a page bitmap.
//
// From C++ the sequence is the exported one:
//   DocumentHandle *handle = docmint::openDocument("in.pdf", nullptr, nullptr, 72);
//   PageObject *page = docmint::capturePageObject(handle, 1);   // caller owns it
//   docmint::destroyPageObject(page);
//   docmint::closeDocument(handle);
// Every function here may throw std::bad_alloc; the exported wrappers catch everything.
#pragma once

#include "docmint/pdflib.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Links;
class OutputDev;
class PDFDoc;

namespace docmint {

class CaptureDevice;
struct MemoryBlock;

// The tag of a live handle: the bit pattern of the single-precision number 1.4.
constexpr uint32_t kHandleMagic = 0x3FB33333;
// The version text every handle carries.
constexpr char kHandleVersionText[] = "20020108";

// The engine document of one open file, with the number of the page interpreted last and the
// version its "%PDF-" header announced.
class PdfDocument {
public:
    // Opens the file under its name as given, else under the whole path in lower case, else in
    // upper case. Either password may be absent. Null when no form of the name opens or the
    // cross-reference table or catalog cannot be read (wrong passwords included).
    static std::unique_ptr<PdfDocument> open(const std::string &fileName,
                                             const std::optional<std::string> &ownerPassword,
                                             const std::optional<std::string> &userPassword);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    PDFDoc &engine() { return *doc_; }
    int pageCount() const;
    // -1 until a page has been interpreted, then the one-based number of the last one.
    int currentPage() const { return currentPage_; }
    // The header's version as a number, 0 when the file has no "%PDF-" header.
    double headerVersion() const { return headerVersion_; }
    // The link set of the page interpreted last; null before the first page.
    const Links *pageLinks() const { return links_.get(); }

    // Interprets a page (1 <= page <= pageCount()) on the device at `resolution` dots per inch:
    // the page start, the content, each link (processLink), the form fields' appearances, the
    // page end. False when the page cannot be found in the page tree; currentPage() then stays.
    // `abort`, when given, is asked between operators with `abortData`; true ends the page's
    // interpretation there (its links and page end still follow).
    bool interpretPage(int page, OutputDev &device, int resolution, bool (*abort)(void *) = nullptr,
                       void *abortData = nullptr);

private:
    PdfDocument() = default;

    std::unique_ptr<PDFDoc> doc_;
    int currentPage_ = -1;
    double headerVersion_ = 0;
    std::unique_ptr<Links> links_;
};

}  // namespace docmint

// The handle of an open document. Its first field is the tag that every function checks.
struct DocumentHandle {
    uint32_t magic = docmint::kHandleMagic;
    char versionText[16] = {};
    std::unique_ptr<docmint::PdfDocument> document;
    std::string fileName;
    std::optional<std::string> ownerPassword;
    std::optional<std::string> userPassword;
    int32_t resolution = 72;
    std::unique_ptr<docmint::CaptureDevice> device;

    DocumentHandle();
    ~DocumentHandle();
};

namespace docmint {

// True for a handle returned by openDocument and not yet closed (a stale or foreign pointer is
// recognised without being read).
bool isLiveHandle(const DocumentHandle *handle);

// Opens a document; null for a null or empty name or a file that does not open.
DocumentHandle *openDocument(const char *fileName, const char *ownerPassword,
                             const char *userPassword, int32_t resolution);
// Closes a live handle and releases it; anything else is ignored.
void closeDocument(DocumentHandle *handle);
// The page count, -1 for a handle that is not live.
int32_t documentPageCount(DocumentHandle *handle);
// Captures a page as a new page object (the caller's); null for a bad handle or page.
PageObject *capturePageObject(DocumentHandle *handle, int32_t page);
// Pictures reduced or left out since the document was opened because the page or the picture
// had no room for them (capture/image_pixels.h gives the bounds); 0 for a handle that is not live.
// The converter tells the user once per file when this is not 0.
int64_t reducedPictureCount(DocumentHandle *handle);
// Pages cut short since the document was opened because they asked for more work than a page may
// take (capture/page_work.h); 0 for a handle that is not live. The converter tells the user once
// per file when this is not 0.
int64_t cutPageCount(DocumentHandle *handle);
// Removes the JPEG files the handle's captures have written (capture/jpeg_export.h); nothing for a
// handle that is not live. The converter calls it when its conversion ends: nothing reads them.
void removeExportedJpegFiles(DocumentHandle *handle);
// A flag that ends the capture of the page under way as soon as it is set (the window's Stop),
// and of every later page while it stays set; null for none. Not owned: it must outlive the
// handle's use. Ignored for a handle that is not live.
void setStopFlag(DocumentHandle *handle, const std::atomic<bool> *stop);
// Turns the collection of the pages' text for PDF_WriteToTXTFile off (or on again) for a live
// handle; with it off the text export of the handle fails. The converter turns it off: it never
// exports text.
void collectText(DocumentHandle *handle, bool on);
// Paints a page and returns the canvas as a new packed bitmap block (the caller's); null for a
// bad handle or page or when there is no canvas (a page beyond the canvas bounds).
MemoryBlock *capturePageBitmap(DocumentHandle *handle, int32_t page);

}  // namespace docmint
