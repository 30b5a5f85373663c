// Reads an interchange file one page at a time into the document writer's page model, with every
// check of the interchange reader: a damaged file ends in an error message, never in a page that
// claims more than the file holds.
#pragma once

#include "writer/document_page.h"

#include "interchange/interchange_reader.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace docmint {

class PageReader {
public:
    // False (with error() set) when the file cannot be opened or is empty.
    bool open(const std::filesystem::path &path);
    // Opens a file still being written; see InterchangeReader::openGrowing() and growTo().
    bool openGrowing(const std::filesystem::path &path) { return reader_.openGrowing(path); }
    bool growTo(uint64_t size) { return reader_.growTo(size); }
    uint64_t unread() const { return reader_.unread(); }

    // Reads the next page into `page`, replacing what it held. False at the end of the file or on
    // an error (check failed()). The page's pictures can be read while this reader lives. With
    // `withText` false the text records come without their text (a survey needs only the rest).
    bool next(DocumentPage &page, bool withText = true);

    bool failed() const { return reader_.failed(); }
    const std::string &error() const { return reader_.error(); }

private:
    InterchangeReader reader_;
};

}  // namespace docmint
