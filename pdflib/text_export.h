// Plain-text export of the page interpreted last, from the text collector of the document's
// capture device.
#pragma once

#include "docmint/pdflib.h"

#include <cstdint>
#include <string>

namespace docmint {

// Writes the text of `page` (which must be the page interpreted last) to the file, in `codePage`
// with the engine's line ends ("\n" on this platform). The file is written whole or not at all
// (output_file.h). 0 on success, -1 for a null or empty file name, a bad handle, a page that is
// not the one interpreted last (any page before the first was), or a file that cannot be created
// or written.
int32_t writeTextFile(DocumentHandle *handle, int32_t page, const char *fileName,
                      const std::string &codePage);

}  // namespace docmint
