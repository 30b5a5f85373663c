/*
 * Reads the start of a file, finds the PDF header mark in it and takes the version that follows,
 * both as text and as a number.
 */
#include "pdflib/pdf_header.h"

#include <charconv>

namespace docmint {

namespace {

constexpr std::string_view kHeaderMark = "%PDF-";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double leadingDecimal(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) ++end;
    }
    double value = 0;
    // Without a digit there is no number: "abc" and "." give 0, while "1.7x" gives 1.7.
    if (end == 0 || (end == 1 && text[0] == '.')) return 0;
    // from_chars ignores the locale, so "." is the decimal point everywhere; a number out of range
    // leaves the value at 0.
    std::from_chars(text.data(), text.data() + end, value, std::chars_format::fixed);
    return value;
}

std::optional<PdfHeader> findPdfHeader(std::string_view head) {
    head = head.substr(0, kHeaderSearchSize);
    const size_t at = head.find(kHeaderMark);
    // The mark must start within the first 1019 bytes (1024 minus its length).
    if (at == std::string_view::npos || at > kHeaderSearchSize - kHeaderMark.size() - 1) {
        return std::nullopt;
    }
    PdfHeader header;
    header.offset = at;
    std::string_view rest = head.substr(at + kHeaderMark.size());
    header.versionText = std::string(rest.substr(0, rest.find_first_of(" \t\n\r")));
    header.version = leadingDecimal(header.versionText);
    return header;
}

std::string readHead(std::FILE *file) {
    std::string head(kHeaderSearchSize, '\0');
    std::rewind(file);
    // Cutting to the bytes read keeps the zero padding of a short file out of the result.
    head.resize(std::fread(head.data(), 1, head.size(), file));
    return head;
}

}  // namespace docmint
