// The exported C functions: thin wrappers that never let an exception cross the boundary.
#include "docmint/pdflib.h"

#include "capture/page_object.h"

extern "C" {

DOCMINT_API void PDF_DestroyPageObject(PageObject *pageObject) {
    docmint::destroyPageObject(pageObject);
}

DOCMINT_API int32_t PDF_ConvertToHtmlFile(int32_t, int32_t, int32_t) { return 1; }

}  // extern "C"
