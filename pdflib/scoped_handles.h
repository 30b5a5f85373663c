// Scoped holders for the library's handles, for its C++ callers (the front end, the tests): each
// is a std::unique_ptr whose deleter is the handle's exported release function, so a handle is
// released on every way out of its scope.
//
//   docmint::ScopedDocument document(PDF_Open(path, nullptr, nullptr, 72));
//   docmint::ScopedPageObject page(PDF_GetPageObject(document.get(), 1));
//   docmint::ScopedPageBitmap bitmap(PDF_GetPageBmp(document.get(), 1));
//   docmint::ScopedLinkList links(PDF_GetPageHtmLink(document.get(), 1));
//
// C++ only, and not installed: the public header stays plain C.
#pragma once

#include "docmint/pdflib.h"
#include "model/page_object.h"  // ScopedPageObject, shared with the code below the library

#include <memory>

namespace docmint {

struct DocumentClose {
    void operator()(DocumentHandle *handle) const { PDF_Close(handle); }
};
using ScopedDocument = std::unique_ptr<DocumentHandle, DocumentClose>;

struct PageBitmapRelease {
    void operator()(PageBitmap *bitmap) const { PDF_DestroyPageBmp(bitmap); }
};
using ScopedPageBitmap = std::unique_ptr<PageBitmap, PageBitmapRelease>;

struct LinkListRelease {
    void operator()(HtmLinkList *list) const { PDF_DestroyHtmLink(list); }
};
using ScopedLinkList = std::unique_ptr<HtmLinkList, LinkListRelease>;

}  // namespace docmint
