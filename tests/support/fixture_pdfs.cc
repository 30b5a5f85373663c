#include "tests/support/fixture_pdfs.h"

#include "tests/support/pdf_writer.h"

namespace docmint::test {

std::string onePagePdf(std::string_view content, double width, double height) {
    PdfWriter writer;
    writer.addPage(width, height, content);
    return writer.bytes();
}

std::string helveticaPdf(std::string_view content, int pages, double width, double height) {
    PdfWriter writer;
    const int font = writer.addStandardFont("Helvetica");
    for (int i = 0; i < pages; ++i) writer.addPage(width, height, content, {{"F1", font}});
    return writer.bytes();
}

}  // namespace docmint::test
