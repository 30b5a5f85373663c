// The exported C functions: thin wrappers over pdflib/document.h that never let an exception
// cross the boundary. A failure of any kind gives the documented failure result. The exports that
// write text read the configured code page here, on each call, and hand it down.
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

// Runs `body`; anything it throws becomes `failure`.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace

extern "C" {

DOCMINT_API DocumentHandle *PDF_Open(const char *fileName, const char *ownerPassword,
                                     const char *userPassword, int32_t resolution) {
    return guarded<DocumentHandle *>(nullptr, [&] {
        return docmint::openDocument(fileName, ownerPassword, userPassword, resolution);
    });
}

DOCMINT_API void PDF_Close(DocumentHandle *handle) {
    guarded(0, [&] {
        docmint::closeDocument(handle);
        return 0;
    });
}

DOCMINT_API int32_t PDF_GetPageCount(DocumentHandle *handle) {
    return guarded<int32_t>(-1, [&] { return docmint::documentPageCount(handle); });
}

DOCMINT_API PageObject *PDF_GetPageObject(DocumentHandle *handle, int32_t page) {
    return guarded<PageObject *>(nullptr, [&] { return docmint::capturePageObject(handle, page); });
}

DOCMINT_API void PDF_DestroyPageObject(PageObject *pageObject) {
    guarded(0, [&] {
        docmint::destroyPageObject(pageObject);
        return 0;
    });
}

DOCMINT_API PageBitmap *PDF_GetPageBmp(DocumentHandle *handle, int32_t page) {
    return guarded<PageBitmap *>(nullptr, [&] {
        return reinterpret_cast<PageBitmap *>(docmint::capturePageBitmap(handle, page));
    });
}

DOCMINT_API int32_t PDF_ConvertToHtmlFile(int32_t, int32_t, int32_t) { return 1; }

// ---- SVG and BMP export ---------------------------------------------------------------------

namespace {
docmint::MemoryBlock *blockOf(PageBitmap *bitmap) {
    return reinterpret_cast<docmint::MemoryBlock *>(bitmap);
}
}  // namespace

DOCMINT_API int32_t PDF_WriteToSVGFile(const PageObject *pageObject, const char *fileName) {
    try {
        return docmint::writeSvgFile(pageObject, fileName, docmint::configuredCodePage());
    } catch (...) {
        return 0;
    }
}

DOCMINT_API void *PDF_LockPageBmp(PageBitmap *bitmap) {
    return docmint::lockMemoryBlock(blockOf(bitmap));
}

DOCMINT_API int32_t PDF_UnlockPageBmp(PageBitmap *bitmap) {
    return docmint::unlockMemoryBlock(blockOf(bitmap)) ? 1 : 0;
}

DOCMINT_API size_t PDF_GetPageBmpSize(PageBitmap *bitmap) {
    return docmint::memoryBlockSize(blockOf(bitmap));
}

DOCMINT_API void PDF_DestroyPageBmp(PageBitmap *bitmap) {
    docmint::freeMemoryBlock(blockOf(bitmap));
}

DOCMINT_API int32_t PDF_WriteToBMPFile(PageBitmap *bitmap, const char *fileName) {
    try {
        return docmint::writeBmpFile(blockOf(bitmap), fileName);
    } catch (...) {
        return 0;
    }
}

// ---- Links ------------------------------------------------------------------------------------

DOCMINT_API HtmLinkList *PDF_GetPageHtmLink(DocumentHandle *handle, int32_t page) {
    try {
        return docmint::pageLinkList(handle, page);
    } catch (...) {
        return nullptr;
    }
}

DOCMINT_API void PDF_DestroyHtmLink(HtmLinkList *list) { docmint::destroyLinkList(list); }

// ---- Outline and text ---------------------------------------------------------------------------

DOCMINT_API int32_t PDF_GetBookmark(DocumentHandle *handle, char *buffer, int32_t size) {
    try {
        return docmint::getBookmark(handle, buffer, size, docmint::configuredCodePage());
    } catch (...) {
        return 0;
    }
}

DOCMINT_API int32_t PDF_WriteToTXTFile(DocumentHandle *handle, int32_t page, const char *fileName) {
    try {
        return docmint::writeTextFile(handle, page, fileName, docmint::configuredCodePage());
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
