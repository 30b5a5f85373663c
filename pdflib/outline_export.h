// Outline export: the document's bookmarks as an indented text file "outlines.txt" in the user's
// private cache folder (capture/private_cache.h: ~/.cache/docmint), so that an installed program
// never writes into its installation and nobody else can read or redirect the file. The walk
// reads the catalog's objects directly; no outline model is built.
//
// One line per item, depth first (children follow their parent): one tab per nesting level, the
// title's bytes up to its first zero byte (unconverted; a UTF-16 title converted to the code page
// handed in), then for an item with a destination "<>," and nine integers separated by commas:
// page (one-based, 0 when not in the document), left, top, right, bottom, zoom (user units,
// fraction dropped) and the change-left, change-top and change-zoom flags; then "\n".
#pragma once

#include "docmint/pdflib.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class Dict;
class PDFDoc;

namespace docmint {

// The exported entry: 0 without doing anything unless the handle is live, the buffer non-null and
// size positive; otherwise the result of writeOutlineFile on the handle's document.
int32_t getBookmark(DocumentHandle *handle, char *buffer, int32_t size,
                    const std::string &codePage);

constexpr const char *kOutlineFileName = "outlines.txt";

// Where the outline file goes: "outlines.txt" in the private cache folder; nothing when that
// folder cannot be made or is refused.
std::optional<std::filesystem::path> outlineFilePath();

// Deletes any earlier outline file, writes the document's outline when its "Count" is positive
// (whole or not at all, output_file.h), and copies the file's path with its terminating zero into
// `buffer` when it fits in `size` bytes (otherwise the buffer receives an empty string; nothing is
// written beyond `size`; without a private cache folder the buffer receives an empty string).
// Returns 1 when the outline file was written; 0 when the document has no outline or the file
// could not be created or written (also for a document without a usable catalog, which leaves the
// file and the buffer alone).
int32_t writeOutlineFile(PDFDoc *doc, char *buffer, int32_t size, const std::string &codePage);

// Writes the items below `node` ("First" to "Last" through "Next") and, recursively, their
// children, one level deeper than the caller. `file` may be null: the items are then walked
// without writing. Cycles of "First" and "Next" entries and nesting deeper than
// kMaxOutlineDepth end the walk of the level where they occur.
void writeOutlineItems(PDFDoc *doc, Dict *node, std::FILE *file, const std::string &codePage);

constexpr int kMaxOutlineDepth = 256;

// One item of the document's outline as the conversion takes it: its nesting level (0 at the top),
// its title and the page its destination lies on (from 1; 0 when it has none or the page is not
// in the document).
struct OutlineEntry {
    int level = 0;
    std::u16string title;
    int page = 0;
};

// Items collected at most: an outline longer than this is cut.
constexpr size_t kMaxOutlineEntries = 100000;

// The outline of the handle's document, depth first as the file lists it; empty when the handle
// is not live or the document has none.
std::vector<OutlineEntry> documentOutline(DocumentHandle *handle);

}  // namespace docmint
