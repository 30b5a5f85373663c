// The DOCX backend: the document as an Office Open XML package (".docx"). Each arranged page is
// spelt out as RTF spells it: a section of the page's size that starts a new page, whose first
// paragraph holds the page's drawings (pictures behind the text, anchored against the page, and
// line shapes), the page's text boxes as frames (paragraphs positioned against the page, which
// every reader keeps the text of) with a page's tables positioned against the page among them,
// where they read, and the flowing text as one paragraph per line with its exact
// line height and the space before it; a band of columns is a continuous section with those
// columns. Pictures are stored as PNG, or as the JPEG bytes the PDF had.
//
// The package's entries come in a fixed order with a fixed time stamp, so the same interchange
// file gives the same bytes. The text of each page is deflated on its own (writer/zip_package.h),
// so that a page written ahead is copied into the document as it stands.
#pragma once

#include "writer/document_backend.h"

#include <memory>

namespace docmint {

std::unique_ptr<DocumentBackend> createDocxBackend();

}  // namespace docmint
