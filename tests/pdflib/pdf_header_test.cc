/*
 * Checks the search for the "%PDF-" mark at the start of a file and the parsing of the number
 * after it. A table of file beginnings gives the expected offset and version, and a second test
 * runs the number parser alone.
 */
#include "pdflib/pdf_header.h"

#include <gtest/gtest.h>

#include <string>

namespace docmint {
namespace {

TEST(PdfHeader, FindsTheMarkAndReadsTheVersion) {
    // The limit cases: at offset 1018 the mark fills bytes 1018 to 1022 and byte 1023 is the "1";
    // at 1019 it ends exactly at the limit, and a mark with nothing after it is not found.
    struct Case {
        std::string head;
        bool found;
        size_t offset;
        double version;
    } cases[] = {
        {"%PDF-1.4\n%\xE2\xE3\n", true, 0, 1.4},
        {"%PDF-1.7\r\n", true, 0, 1.7},
        {"garbage\n\n%PDF-1.3 rest", true, 9, 1.3},
        {"%PDF-2.0", true, 0, 2.0},
        {"%PDF-1.10\n", true, 0, 1.1},    // a decimal number, not major and minor
        {"%PDF-1.5abc\n", true, 0, 1.5},  // its leading numeric part
        {"%PDF-x1.4\n", true, 0, 0},
        {"%PDF-\n1.4", true, 0, 0},
        {"%PDF-1", true, 0, 1.0},
        {"no header here", false, 0, 0},
        {"%PD-1.4 %pdf-1.4", false, 0, 0},
        {std::string(1018, ' ') + "%PDF-1.6", true, 1018, 1.0},  // only "1" lies within 1024 bytes
        {std::string(1019, ' ') + "%PDF-1.6", false, 0, 0},
        {std::string("\0\0%PDF-1.2\n", 11), true, 2, 1.2},
    };
    for (const auto &c : cases) {
        auto header = findPdfHeader(c.head);
        ASSERT_EQ(header.has_value(), c.found) << c.head.substr(0, 40);
        if (!header) continue;
        EXPECT_EQ(header->offset, c.offset) << c.head.substr(0, 40);
        EXPECT_DOUBLE_EQ(header->version, c.version) << c.head.substr(0, 40);
    }
}

TEST(PdfHeader, LeadingDecimalIsLocaleFree) {
    EXPECT_DOUBLE_EQ(leadingDecimal("1.7"), 1.7);
    EXPECT_DOUBLE_EQ(leadingDecimal("12"), 12);
    EXPECT_DOUBLE_EQ(leadingDecimal(".5"), 0.5);
    EXPECT_DOUBLE_EQ(leadingDecimal("."), 0);
    EXPECT_DOUBLE_EQ(leadingDecimal(""), 0);
    // A comma ends the number in any locale, leaving 1.
    EXPECT_DOUBLE_EQ(leadingDecimal("1,5"), 1);
    EXPECT_DOUBLE_EQ(leadingDecimal("inf"), 0);
    EXPECT_EQ(static_cast<float>(leadingDecimal("1.7")), 1.7f);
}

}  // namespace
}  // namespace docmint
