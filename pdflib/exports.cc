// The exported C functions: thin wrappers that never let an exception cross the boundary.
#include "docmint/pdflib.h"

#include "capture/page_object.h"
#include "pdflib/bmp_export.h"
#include "pdflib/link_export.h"
#include "pdflib/svg_export.h"


extern "C" {

DOCMINT_API void PDF_DestroyPageObject(PageObject *pageObject) {
    docmint::destroyPageObject(pageObject);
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
        return docmint::writeSvgFile(pageObject, fileName);
    } catch (...) {
        return 0;
    }
}

DOCMINT_API void *PDF_LockPageBmp(PageBitmap *bitmap) { return docmint::lockMemoryBlock(blockOf(bitmap)); }

DOCMINT_API int32_t PDF_UnlockPageBmp(PageBitmap *bitmap) {
    return docmint::unlockMemoryBlock(blockOf(bitmap)) ? 1 : 0;
}

DOCMINT_API size_t PDF_GetPageBmpSize(PageBitmap *bitmap) {
    return docmint::memoryBlockSize(blockOf(bitmap));
}

DOCMINT_API void PDF_DestroyPageBmp(PageBitmap *bitmap) { docmint::freeMemoryBlock(blockOf(bitmap)); }

DOCMINT_API int32_t PDF_WriteToBMPFile(PageBitmap *bitmap, const char *fileName) {
    try {
        return docmint::writeBmpFile(blockOf(bitmap), fileName);
    } catch (...) {
        return 0;
    }
}

// ---- Links ------------------------------------------------------------------------------------

DOCMINT_API void PDF_DestroyHtmLink(HtmLinkList *list) { docmint::destroyLinkList(list); }

}  // extern "C"
