// Fixture PDFs that tests in several folders build the same way, so that each test states only
// its content stream. Anything more particular is built with PdfWriter directly.
#pragma once

#include <string>
#include <string_view>

namespace docmint::test {

// One page of width × height points drawing `content`, without resources.
std::string onePagePdf(std::string_view content, double width = 612, double height = 792);

// `pages` pages of width × height points, each drawing `content` with the standard Helvetica
// (WinAnsi encoding) as /F1: helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello) Tj ET").
std::string helveticaPdf(std::string_view content, int pages = 1, double width = 612,
                         double height = 792);

}  // namespace docmint::test
