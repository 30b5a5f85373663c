// Reads an interchange file one page at a time into the document writer's page model, with every
// check of the interchange reader: a damaged file ends in an error message, never in a page that
// claims more than the file holds. Both forms of the file are read; a JPEG picture of the
// versioned form comes with the place and pixel size of its JPEG bytes (and no bitmap), or, when
// its frame header cannot be found, not at all.
#pragma once

#include "writer/document_page.h"

#include "interchange/interchange_reader.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    // Whether the file is of the versioned form; known once the first page has been read.
    bool versioned() const { return reader_.versioned(); }

private:
    // Gives the page's text record that `runs` names (the records read so far have the text
    // lengths given) its runs; runs that name no record, or start beyond its text, are dropped.
    static void attachRuns(DocumentPage &page, BlockRuns runs,
                           const std::vector<size_t> &textLengths, bool withText);
    // The pixel size of the JPEG at `where`, from its frame header.
    std::optional<JpegSize> jpegSize(PictureData where);

    InterchangeReader reader_;
};

}  // namespace docmint
