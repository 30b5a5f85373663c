// SVG export of a captured page: one element per text run, line and filled polygon, in drawing
// order and in the page's device pixels. Pictures and clip changes are not exported.
#pragma once

#include "docmint/pdflib.h"

#include <cstdint>
#include <string>

namespace docmint {

class CodePageConverter;

// The element line for one page item (with its line end); empty for pictures, clip changes, and
// text that converts to nothing or to more than the 1023 bytes a run may take.
std::string svgElement(const PageItem &item, CodePageConverter &converter);

// Writes the page object as an SVG file, text in `codePage` (in UTF-8 when XML has no name for
// it), which the XML declaration names. The file is written whole or not at all (output_file.h).
// 1 when written; 0 for a null page object, a null or empty file name, or a file that cannot be
// created or written.
int32_t writeSvgFile(const PageObject *page, const char *fileName, const std::string &codePage);

}  // namespace docmint
