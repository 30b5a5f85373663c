// The exported C functions. Each is one call through the boundary below, which
//   - checks the handle it is given against the registry of live handles (documents, page
//     bitmaps) before anything reads it, so that a null, closed or foreign handle gives the
//     failure result;
//   - traps every exception (std::bad_alloc included), so that nothing is thrown into C code;
//   - returns the failure result its header comment names (null, -1 or 0) on either way out.
// The work itself is done in pdflib/document.h and the export files. The exports that write text
// read the configured code page here, on each call, and hand it down.
#include "docmint/pdflib.h"

#include "config/codepage.h"
#include "model/memory_block.h"
#include "model/page_object.h"
#include "pdflib/bmp_export.h"
#include "pdflib/document.h"
#include "pdflib/link_export.h"
#include "pdflib/outline_export.h"
#include "pdflib/svg_export.h"
#include "pdflib/text_export.h"

namespace {

using docmint::MemoryBlock;

// Runs `body` and returns its result; anything it throws gives `failure` instead.
template <typename Result, typename Body>
Result trapErrors(Result failure, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// The same for functions that return nothing: anything `body` throws is dropped.
template <typename Body>
void trapErrors(Body &&body) noexcept {
    try {
        body();
    } catch (...) {}
}

// Runs `body` on an open document; `failure` for a handle that is not live, which is not read.
template <typename Result, typename Body>
Result onDocument(DocumentHandle *handle, Result failure, Body &&body) noexcept {
    return trapErrors(failure, [&]() -> Result {
        if (!docmint::isLiveHandle(handle)) return failure;
        return body(handle);
    });
}

// Runs `body` on the memory block of a live page bitmap; `failure` for any other handle.
template <typename Result, typename Body>
Result onBitmap(PageBitmap *bitmap, Result failure, Body &&body) noexcept {
    return trapErrors(failure, [&]() -> Result {
        auto *block = reinterpret_cast<MemoryBlock *>(bitmap);
        if (!docmint::isLiveMemoryBlock(block)) return failure;
        return body(block);
    });
}

}  // namespace

extern "C" {

// ---- Documents and page objects -----------------------------------------------------------------

DOCMINT_API DocumentHandle *PDF_Open(const char *fileName, const char *ownerPassword,
                                     const char *userPassword, int32_t resolution) {
    return trapErrors<DocumentHandle *>(nullptr, [&] {
        return docmint::openDocument(fileName, ownerPassword, userPassword, resolution);
    });
}

DOCMINT_API void PDF_Close(DocumentHandle *handle) {
    onDocument(handle, 0, [](DocumentHandle *document) {
        docmint::closeDocument(document);
        return 0;
    });
}

DOCMINT_API int32_t PDF_GetPageCount(DocumentHandle *handle) {
    return onDocument<int32_t>(handle, -1, docmint::documentPageCount);
}

DOCMINT_API PageObject *PDF_GetPageObject(DocumentHandle *handle, int32_t page) {
    return onDocument<PageObject *>(handle, nullptr, [&](DocumentHandle *document) {
        return docmint::capturePageObject(document, page);
    });
}

DOCMINT_API void PDF_DestroyPageObject(PageObject *pageObject) {
    trapErrors([&] { docmint::destroyPageObject(pageObject); });
}

DOCMINT_API int32_t PDF_ConvertToHtmlFile(int32_t, int32_t, int32_t) {
    return trapErrors<int32_t>(1, [] { return 1; });
}

// ---- SVG export ---------------------------------------------------------------------------------

DOCMINT_API int32_t PDF_WriteToSVGFile(const PageObject *pageObject, const char *fileName) {
    return trapErrors<int32_t>(0, [&] {
        return docmint::writeSvgFile(pageObject, fileName, docmint::configuredCodePage());
    });
}

// ---- Page bitmaps and BMP export ----------------------------------------------------------------

DOCMINT_API PageBitmap *PDF_GetPageBmp(DocumentHandle *handle, int32_t page) {
    return onDocument<PageBitmap *>(handle, nullptr, [&](DocumentHandle *document) {
        return reinterpret_cast<PageBitmap *>(docmint::capturePageBitmap(document, page));
    });
}

DOCMINT_API void *PDF_LockPageBmp(PageBitmap *bitmap) {
    return onBitmap<void *>(bitmap, nullptr, docmint::lockMemoryBlock);
}

DOCMINT_API int32_t PDF_UnlockPageBmp(PageBitmap *bitmap) {
    return onBitmap<int32_t>(
        bitmap, 0, [](MemoryBlock *block) { return docmint::unlockMemoryBlock(block) ? 1 : 0; });
}

DOCMINT_API size_t PDF_GetPageBmpSize(PageBitmap *bitmap) {
    return onBitmap<size_t>(bitmap, 0, docmint::memoryBlockSize);
}

DOCMINT_API void PDF_DestroyPageBmp(PageBitmap *bitmap) {
    onBitmap(bitmap, 0, [](MemoryBlock *block) {
        docmint::freeMemoryBlock(block);
        return 0;
    });
}

DOCMINT_API int32_t PDF_WriteToBMPFile(PageBitmap *bitmap, const char *fileName) {
    return onBitmap<int32_t>(
        bitmap, 0, [&](MemoryBlock *block) { return docmint::writeBmpFile(block, fileName); });
}

// ---- Links --------------------------------------------------------------------------------------

DOCMINT_API HtmLinkList *PDF_GetPageHtmLink(DocumentHandle *handle, int32_t page) {
    return onDocument<HtmLinkList *>(handle, nullptr, [&](DocumentHandle *document) {
        return docmint::pageLinkList(document, page);
    });
}

DOCMINT_API void PDF_DestroyHtmLink(HtmLinkList *list) {
    trapErrors([&] { docmint::destroyLinkList(list); });
}

// ---- Outline and text ---------------------------------------------------------------------------

DOCMINT_API int32_t PDF_GetBookmark(DocumentHandle *handle, char *buffer, int32_t size) {
    return onDocument<int32_t>(handle, 0, [&](DocumentHandle *document) {
        return docmint::getBookmark(document, buffer, size, docmint::configuredCodePage());
    });
}

DOCMINT_API int32_t PDF_WriteToTXTFile(DocumentHandle *handle, int32_t page, const char *fileName) {
    return onDocument<int32_t>(handle, -1, [&](DocumentHandle *document) {
        return docmint::writeTextFile(document, page, fileName, docmint::configuredCodePage());
    });
}

}  // extern "C"
