// Fixture PDFs that tests in several folders build the same way, so that each test states only
// its content stream. Anything more particular is built with PdfWriter directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace docmint::test {

// One page of width × height points drawing `content`, without resources.
std::string onePagePdf(std::string_view content, double width = 612, double height = 792);

// `pages` pages of width × height points, each drawing `content` with the standard Helvetica
// (WinAnsi encoding) as /F1: helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello) Tj ET").
std::string helveticaPdf(std::string_view content, int pages = 1, double width = 612,
                         double height = 792);

// ---- Pages that ask for much work (the capture's page budget, capture/page_work.h)

// `depth` form XObjects, each drawing the next one twice (the last fills a small square): the page
// asks for 2^depth fills.
std::string nestedFormsPdf(int depth);

// A page filled with a tiling pattern whose cell is `cell` points square (a dot in each).
std::string tiledPatternPdf(double cell);

// `lines` short line strokes on one page, each its own path.
std::string lineStrokesPdf(int lines);

// `runs` text runs of `glyphs` characters in Helvetica, in lines down the page and over again.
std::string textRunsPdf(int runs, int glyphs = 20);

// One page of `operators` text-showing operators of one character each, its content behind Flate.
std::string textOperatorsPdf(int operators);

// JPEG-coded image masks drawn `draws` times on one page, from `images` distinct masks, each a
// small JPEG followed by `padding` bytes of zeros, stored behind a Flate filter.
std::string dctMasksPdf(int images, int draws, size_t padding);

}  // namespace docmint::test
