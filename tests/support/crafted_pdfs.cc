#include "tests/support/crafted_pdfs.h"

#include "tests/support/fixture_pdfs.h"
#include "tests/support/pdf_writer.h"

namespace docmint::test {

namespace {

std::string num(double v) { return PdfWriter::number(v); }
// A page box of 30,000 points square with a little of everything on it.
std::string hugeBox() {
    PdfWriter w;
    const int font = w.addStandardFont("Helvetica");
    w.addPage(30000, 30000,
              "0 0 1 rg 0 0 30000 30000 re f 1 0 0 RG 10 w 0 0 m 30000 30000 l S "
              "q 0 0 m 30000 0 l 15000 30000 l W n 0 1 0 rg 0 0 30000 30000 re f Q "
              "BT /F1 2000 Tf 1000 15000 Td (Huge) Tj ET",
              {{"F1", font}});
    return w.bytes();
}

// A page box of a billion points, far past any canvas.
std::string giantBox() {
    PdfWriter w;
    w.addPage(1e9, 1e9, "0 0 m 1e9 1e9 l S q 0 0 m 1e9 0 l 0 1e9 l W n 0 0 1e9 1e9 re f Q");
    return w.bytes();
}

// Images of 10,000 x 10,000 samples whose streams hold a hundred bytes: the rest is padding.
std::string shortImageStreams() {
    PdfWriter w;
    const int rgb = w.addImage({.width = 10000, .height = 10000, .data = std::string(100, '\x40')});
    const int gray = w.addImage({.width = 10000,
                                 .height = 10000,
                                 .colorSpace = "/DeviceGray",
                                 .data = std::string(100, '\x80')});
    const int mask = w.addImage(
        {.width = 30000, .height = 30000, .data = std::string(100, '\x0F'), .imageMask = true});
    std::string content;
    for (int i = 0; i < 10; ++i) {
        content += PdfWriter::drawImage("Im1", i * 10, 0, 300, 300);
        content += PdfWriter::drawImage("Im2", 0, i * 10, 300, 300);
        content += "0 0 1 rg " + PdfWriter::drawImage("Im3", i * 5, i * 5, 400, 400);
    }
    w.addPage(612, 792, content, {}, {.xobjects = {{"Im1", rgb}, {"Im2", gray}, {"Im3", mask}}});
    return w.bytes();
}

// One 3000 x 3000 image drawn `draws` times on one page.
std::string manyDraws(int draws) {
    PdfWriter w;
    std::string samples(3000 * 3000 * 3, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i / 3000) % 256);
    const int image =
        w.addImage({.width = 3000, .height = 3000, .data = samples, .compress = true});
    std::string content;
    for (int i = 0; i < draws; ++i)
        content += PdfWriter::drawImage("Im1", (i % 10) * 50, (i / 10 % 10) * 70, 200, 200);
    w.addPage(612, 792, content, {}, {.xobjects = {{"Im1", image}}, .compress = true});
    return w.bytes();
}

// Many pages that each draw the same short-stream image.
std::string sharedImagePages() {
    PdfWriter w;
    const int image = w.addImage({.width = 10000, .height = 10000, .data = std::string(10, 'x')});
    for (int p = 0; p < 2000; ++p)
        w.addPage(612, 792, PdfWriter::drawImage("Im1", 0, 0, 612, 792), {},
                  {.xobjects = {{"Im1", image}}});
    return w.bytes();
}

// An image whose stream is compressed twice: a few kilobytes that expand without end.
std::string doublyCompressedImage() {
    PdfWriter w;
    const std::string inner = PdfWriter::deflate(std::string(10000 * 10000, '\x7F'));
    const std::string outer = PdfWriter::deflate(inner);
    std::string content;
    std::vector<Resource> images;
    for (int i = 0; i < 20; ++i) {
        const int image = w.addImage({.width = 10000,
                                      .height = 10000,
                                      .colorSpace = "/DeviceGray",
                                      .data = outer,
                                      .filter = "[/FlateDecode /FlateDecode]"});
        images.push_back({"Im" + std::to_string(i), image});
        content += PdfWriter::drawImage(images.back().name, i * 20, 0, 300, 300);
    }
    w.addPage(612, 792, content, {}, {.xobjects = images});
    return w.bytes();
}

// 100,000 small squares filled as one path, in reading order or alternating between two far
// apart columns, and the same squares as one clip path.
std::string subpaths(bool alternating, bool clip) {
    std::string path;
    for (int i = 0; i < 100000; ++i) {
        double x, y;
        if (alternating) {
            x = (i % 2 == 0) ? (i / 2 % 100) * 3 : 600 - (i / 2 % 100) * 3;
            y = (i / 200) * 1.5;
        } else {
            x = (i % 300) * 2;
            y = (i / 300) * 2;
        }
        path += num(x) + " " + num(y) + " 1 1 re\n";
    }
    std::string content = clip ? "q " + path + "W n 0 0 1 rg 0 0 612 792 re f Q" : path + "f";
    PdfWriter w;
    w.addPage(612, 792, content, {}, {.compress = true});
    return w.bytes();
}

// Clips nested ten thousand deep, each a slanted triangle, then a clip of many rectangles saved
// and restored fifty thousand times.
std::string deepClips() {
    std::string content;
    for (int i = 0; i < 10000; ++i)
        content += "q " + num(i % 50) + " 0 m 612 " + num(i % 70) + " l 300 792 l W n\n";
    content += "0 0 1 rg 0 0 612 792 re f\n";
    for (int i = 0; i < 10000; ++i) content += "Q\n";
    content += "q ";
    for (int i = 0; i < 4000; ++i)
        content += num((i % 60) * 10) + " " + num((i / 60) * 11) + " 7 7 re\n";
    content += "W n\n";
    for (int i = 0; i < 50000; ++i) content += "q Q\n";
    content += "Q";
    PdfWriter w;
    w.addPage(612, 792, content, {}, {.compress = true});
    return w.bytes();
}

// Text runs that arrive out of reading order: every run goes between two that came before.
std::string scatteredText() {
    PdfWriter w;
    const int font = w.addStandardFont("Helvetica");
    std::string content = "BT /F1 4 Tf\n";
    for (int i = 0; i < 60000; ++i) {
        const double y = (i % 2 == 0) ? 780 - (i / 2 % 180) * 4 : 10 + (i / 2 % 180) * 4;
        const double x = 10 + (i / 360) * 3.5;
        content += "1 0 0 1 " + num(x) + " " + num(y) + " Tm (a) Tj\n";
    }
    content += "ET";
    w.addPage(612, 792, content, {{"F1", font}}, {.compress = true});
    return w.bytes();
}

// Text whose characters lie beyond U+FFFF: a simple font whose ToUnicode map gives emoji and
// CJK ideographs of the supplementary planes.
std::string nonBmpText() {
    PdfWriter w;
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "3 beginbfchar <41> <D83DDE00> <42> <D840DC0B> <43> <0041> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const int toUnicode = w.addStream("", cmap);
    const int font = w.addObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
        "/ToUnicode " +
        PdfWriter::ref(toUnicode) + " >>");
    std::string content = "BT /F1 10 Tf 12 TL 20 780 Td\n";
    for (int line = 0; line < 60; ++line) content += "(ABCABCABCABCABCABCABCABCABCABC) '\n";
    content += "ET";
    for (int p = 0; p < 200; ++p) w.addPage(612, 792, content, {{"F1", font}}, {.compress = true});
    return w.bytes();
}

// Links to named destinations that the catalog's dictionary lacks, found in its name tree.
std::string namedDestinations() {
    PdfWriter w;
    w.addPage(612, 792, "");
    w.addLegacyNamedDest("unused", w.dest(0));
    constexpr int kNames = 6000;
    for (int i = 0; i < kNames; ++i) w.addNamedDest("d" + std::to_string(i), w.dest(0));
    for (int i = 0; i < kNames; ++i)
        w.addLinkAction(0,
                        Box{double(i % 600), double(i / 600 * 10), double(i % 600 + 1),
                            double(i / 600 * 10 + 5)},
                        PdfWriter::namedGoToAction("d" + std::to_string(kNames - 1 - i)));
    return w.bytes();
}

}  // namespace

const std::vector<CraftedPdf> &craftedPdfs() {
    static const std::vector<CraftedPdf> files = {
        {"huge-box", hugeBox},
        {"giant-box", giantBox},
        {"short-image-streams", shortImageStreams},
        {"one-image-50-draws", [] { return manyDraws(50); }},
        {"one-image-2000-draws", [] { return manyDraws(2000); }},
        {"shared-image-2000-pages", sharedImagePages},
        {"doubly-compressed-images", doublyCompressedImage},
        {"subpaths-100000", [] { return subpaths(false, false); }},
        {"subpaths-100000-alternating", [] { return subpaths(true, false); }},
        {"clip-100000-subpaths", [] { return subpaths(false, true); }},
        {"deep-clips", deepClips},
        {"scattered-text", scatteredText},
        {"non-bmp-text", nonBmpText},
        {"named-destinations", namedDestinations},
        {"nested-forms-2^40", [] { return nestedFormsPdf(40); }},
        {"nested-forms-2^18", [] { return nestedFormsPdf(18); }},
        {"tiling-cell-0.01pt", [] { return tiledPatternPdf(0.01); }},
        {"tiling-cell-0.5pt", [] { return tiledPatternPdf(0.5); }},
        {"dct-masks-behind-flate", [] { return dctMasksPdf(10, 300, 20 << 20); }},
        {"text-operators-1000000", [] { return textOperatorsPdf(1000000); }},
    };
    return files;
}

std::string craftedPdf(const std::string &name) {
    for (const CraftedPdf &file : craftedPdfs())
        if (file.name == name) return file.make();
    return {};
}

}  // namespace docmint::test
