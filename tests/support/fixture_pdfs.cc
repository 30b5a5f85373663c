/*
 * Composes small PDFs from a few parameters by writing content streams and resource dictionaries
 * as text and handing them to a PdfWriter. A page's resources refer to fonts, images, forms and
 * patterns by object number, so those are added before the page that names them. The finished
 * bytes come from the writer at the end. Each function has its own writer, so no state passes
 * between calls.
 */
#include "tests/support/fixture_pdfs.h"

#include "tests/support/pdf_writer.h"

#include <vector>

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

// Built from the inside out, because each form must name the object number of the form within it.
// The loop adds depth - 1 wrappers, and the page doubles the count once more: depth 3 gives 2 x 2
// x 2 = 8 fills from three form objects.
std::string nestedFormsPdf(int depth) {
    PdfWriter writer;
    int next = writer.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                                "0 0 1 rg 1 1 2 2 re f");
    for (int level = 1; level < depth; ++level) {
        next = writer.addStream(
            "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources "
            "<< /XObject << /X " +
                PdfWriter::ref(next) + " >> >>",
            "/X Do /X Do");
    }
    writer.addPage(612, 792, "q 10 0 0 10 100 100 cm /X Do /X Do Q", {},
                   {.xobjects = {{"X", next}}});
    return writer.bytes();
}

// Each step equals the side of the cell's box, so cells touch without overlap. The dot has half
// the side and covers a quarter of the cell. A side of 0.5 asks for 1224 x 1584 cells on this
// page.
std::string tiledPatternPdf(double cell) {
    PdfWriter writer;
    const std::string side = PdfWriter::number(cell);
    const std::string dot = PdfWriter::number(cell / 2);
    const int pattern = writer.addStream(
        "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + side + " " + side +
            "] /XStep " + side + " /YStep " + side + " /Resources << >>",
        "0 0 1 rg 0 0 " + dot + " " + dot + " re f");
    writer.addPage(612, 792, "/Pattern cs /P1 scn 0 0 612 792 re f", {},
                   {.extraResources = "/Pattern << /P1 " + PdfWriter::ref(pattern) + " >>"});
    return writer.bytes();
}

std::string lineStrokesPdf(int lines) {
    std::string content = "0.5 w ";
    for (int i = 0; i < lines; ++i) {
        // 500 strokes share a row and rows wrap after 700, so stroke 501 starts at (21, 21) and
        // stroke 350,000 falls on the first one again.
        const int x = 20 + (i % 500), y = 20 + (i / 500) % 700;
        content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 3) +
                   " " + std::to_string(y + 1) + " l S\n";
    }
    PdfWriter writer;
    writer.addPage(612, 792, content, {}, {.compress = true});
    return writer.bytes();
}

std::string textRunsPdf(int runs, int glyphs) {
    std::string content = "BT /F1 6 Tf ";
    const std::string text(static_cast<size_t>(glyphs), 'a');
    for (int i = 0; i < runs; ++i) {
        // Four columns of 128 rows: run 5 starts at (160, 774), and run 512 is back at (20, 780).
        const int x = 20 + (i % 4) * 140, y = 780 - (i / 4) % 128 * 6;
        content +=
            "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + text + ") Tj\n";
    }
    content += "ET";
    PdfWriter writer;
    const int font = writer.addStandardFont("Helvetica");
    writer.addPage(612, 792, content, {{"F1", font}}, {.compress = true});
    return writer.bytes();
}

std::string textOperatorsPdf(int operators) {
    std::string content = "BT /F1 1 Tf 10 10 Td ";
    // Td moves relative to the start of the current line, so each 600th operator begins a new row
    // one point higher at the same left edge.
    for (int i = 0; i < operators; ++i) content += (i % 600 == 0) ? "0 1 Td (x) Tj " : "(x) Tj ";
    content += "ET";
    PdfWriter writer;
    const int font = writer.addStandardFont("Helvetica");
    writer.addPage(612, 792, content, {{"F1", font}}, {.compress = true});
    return writer.bytes();
}

std::string dctMasksPdf(int images, int draws, size_t padding) {
    PdfWriter writer;
    std::vector<Resource> masks;
    for (int i = 0; i < images; ++i) {
        // The gray level steps by 37 modulo 256, so the first masks use 0, 37 and 74.
        std::string gray(64, static_cast<char>(i * 37));
        // The zeros follow the complete JPEG and are deflated with it: they add little to the
        // file, but a reader must inflate them all.
        std::string jpeg = PdfWriter::encodeJpeg(8, 8, 1, gray) + std::string(padding, '\0');
        const int mask = writer.addImage({.width = 8,
                                          .height = 8,
                                          .data = PdfWriter::deflate(jpeg),
                                          .filter = "[/FlateDecode /DCTDecode]",
                                          .imageMask = true});
        masks.push_back({"M" + std::to_string(i), mask});
    }
    std::string content = "0 0 0 rg ";
    for (int i = 0; i < draws; ++i) {
        // With any draws at all, `images` must be at least 1, since it is the divisor here.
        // Positions repeat after 50 x 70 = 3500 draws.
        content += PdfWriter::drawImage(masks[static_cast<size_t>(i % images)].name, i % 50 * 10,
                                        i / 50 % 70 * 10, 8, 8);
    }
    writer.addPage(612, 792, content, {}, {.xobjects = masks, .compress = true});
    return writer.bytes();
}

}  // namespace docmint::test
