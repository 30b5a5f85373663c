// The document writer: turns an interchange file into an RTF document, which word processors open
// under the ".doc" name. One section per page, sized from the page head; text blocks become
// flowing paragraphs or, when flagged as text boxes, positioned text boxes; pictures become PNG
// pictures and lines become line shapes, both positioned against the page.
//
// The file is read twice, page by page: the first pass checks its whole structure and gathers
// the page count and the text colours (the colour table heads the document); the second writes.
// Memory therefore does not grow with the page count, and a damaged file is refused before any
// output exists. The document is written to a temporary file beside the target and renamed over
// it only when complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace docmint {

// Exit codes of scrivex.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitBadInterchange = 2;  // missing, unreadable, truncated or damaged
inline constexpr int kExitCannotWrite = 3;     // the document could not be written

struct DocumentWriterOptions {
    // Called once per page as it is written, with "Page <n>/<count>".
    std::function<void(std::string_view)> status;
    // Code-page bytes of the text records to UTF-16; the configured code page when empty.
    std::function<std::u16string(std::string_view)> decode;
};

struct DocumentWriteResult {
    int exitCode = kExitOk;
    std::string error;  // one line, empty on success
};

DocumentWriteResult writeDocument(const std::filesystem::path &interchangePath,
                                  const std::filesystem::path &docPath,
                                  const DocumentWriterOptions &options = {});

}  // namespace docmint
