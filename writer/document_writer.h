// The document writer: turns an interchange file into a document through the writer's core
// (writer/document_core.h) and a backend of the format asked for: RTF (writer/rtf_backend.h) or
// DOCX (writer/docx_backend.h).
//
// The file is read twice, page by page: the first reading checks its whole structure and shows
// every page to the backend's survey; the second writes. Memory therefore does not grow with the
// page count, and a damaged file is refused before any output exists. The document is written to
// a temporary file beside the target and renamed over it only when complete.
#pragma once

#include "config/exit_codes.h"
#include "writer/page_arrangement.h"
#include "writer/page_sink.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace docmint {

// Called once per page as it is written, with "Page <n>/<count>".
using WriterStatus = std::function<void(std::string_view)>;

struct DocumentWriterOptions {
    WriterStatus status;
    // Code-page bytes of the text records to UTF-16; a converter for `codePage` when empty.
    std::function<std::u16string(std::string_view)> decode;
    // The code page of the text records; scrivex reads it from config.ini at its start.
    std::string codePage = "UTF-8";
    // The conversion's zoom and text-box setting, from scrivex's command line.
    ArrangeOptions arrange;
    // A descriptor when the interchange file is still being written (see writeDocument()); -1
    // for a finished file.
    int follow = -1;
    enum class Format { Rtf, Docx } format = Format::Rtf;
    // Every step on the calling thread, one after the other (DOCMINT_ONE_CORE); the document is
    // the same byte for byte.
    bool oneCore = false;
};

struct DocumentWriteResult {
    int exitCode = kExitOk;
    std::string error;  // one line, empty on success
};

// Writes the document in the format the options ask for.
DocumentWriteResult writeDocument(const std::filesystem::path &interchangePath,
                                  const std::filesystem::path &docPath,
                                  const DocumentWriterOptions &options = {});

// Writes the document through `sink`, with the second reading prepared on a thread of its own
// unless `oneCore`.
//
// With `follow`, a descriptor, the interchange file is still being written when the writer
// starts, and the first reading follows it: the descriptor carries a line with the file's size in
// bytes ("81920") each time the pages up to that size are complete, and "end <size>" once the
// last page is ("end <size> text-boxes" when the conversion had text boxes on). The first reading
// takes each page as it is completed, and the second starts after "end". When the descriptor ends
// without "end" the conversion was given up: nothing is written, and the result is
// kExitBadInterchange with no error text.
DocumentWriteResult writeDocument(const std::filesystem::path &interchangePath,
                                  const std::filesystem::path &docPath, PageSink &sink,
                                  const WriterStatus &status = {}, int follow = -1,
                                  bool oneCore = false);

}  // namespace docmint
