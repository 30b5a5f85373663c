// The "%PDF-" header of a document: where it starts and the version it announces.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace docmint {

// How many leading bytes of a file are searched for the header.
constexpr size_t kHeaderSearchSize = 1024;
// Versions above this draw the "newer than supported" diagnostic (the open goes on).
constexpr double kNewestKnownVersion = 1.5001;

struct PdfHeader {
    size_t offset = 0;        // where "%PDF-" starts; file offsets count from here
    std::string versionText;  // the text after "%PDF-" up to the first blank, tab, LF or CR
    double version = 0;       // its leading decimal number, 0 when there is none
};

// Looks for "%PDF-" starting within the first kHeaderSearchSize - 5 bytes of `head` (the first
// match wins); nothing when there is none.
std::optional<PdfHeader> findPdfHeader(std::string_view head);

// The leading decimal number of `text` (digits, optionally a point and more digits), read in the
// classic locale; 0 when `text` does not start with one.
double leadingDecimal(std::string_view text);

// Reads the first kHeaderSearchSize bytes of an open file from its start.
std::string readHead(std::FILE *file);

}  // namespace docmint
