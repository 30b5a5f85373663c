// make_seeds OUTPUT-FOLDER SOURCE-FOLDER: writes the starting inputs of every fuzz target into
// OUTPUT-FOLDER/<target>/, built the way the tests build their fixtures: PDFs with text in
// standard, Type 3 and composite fonts, pictures of every kind, paths, clips, links and an
// outline; interchange files of text, pictures and lines; settings files as the program and a
// user write them; the command lines of the usage text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interchange/interchange_file.h"
#include "tests/support/fixture_pdfs.h"
#include "tests/support/pdf_writer.h"
#include "tests/writer/sample_chain.h"

namespace {

namespace fs = std::filesystem;
using namespace docmint;
using test::PdfWriter;

// Makes the target's folder on the way, so callers need not. Binary mode matters because seeds
// hold zero bytes and both kinds of line end.
void save(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Repeatable sample bytes, row by row with the components of a pixel side by side. Only the low
// eight bits are kept: the third component at x 7, y 5 is 259 + 55 + 160 = 474, stored as 218.
std::string pattern(int width, int height, int components) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                bytes.push_back(static_cast<char>((x * 37 + y * 11 + c * 80) & 0xFF));
    return bytes;
}

// The order here fixes the file names: main numbers the seven documents seed1 to seed7, so a
// document added in the middle renames those after it.
std::vector<std::string> pdfSeeds() {
    std::vector<std::string> seeds;
    seeds.push_back(test::helveticaPdf("BT /F1 12 Tf 72 700 Td (Hello, world) Tj ET"));
    // Each ' operator moves down by the leading before it shows its text, so with TL 14 the three
    // strings lie at y 686, 672 and 658. In the TJ array, -120 widens the gap after K by 120/1000
    // of the size, 2.16 units at 18 points, before the slant of the text matrix.
    seeds.push_back(test::helveticaPdf(
        "BT /F1 10 Tf 72 700 Td 14 TL (First line) ' (Second line) ' 2 Tr (Outline) ' ET\n"
        "BT /F1 18 Tf 1 0 0.3 1 100 500 Tm 0 1 0 rg [(K) -120 (erned)] TJ ET",
        3, 300, 400));
    // The clip set by W n lasts only until Q, so the curve shows just inside the square from 20 to
    // 80, while the dashed path after it is drawn unclipped.
    seeds.push_back(
        test::onePagePdf("1 0 0 RG 2 w 10 10 m 200 10 l S 0 0 1 rg 50 50 100 80 re f\n"
                         "q 20 20 60 60 re W n 0 1 0 rg 0 0 m 100 0 l 50 90 c h f* Q\n"
                         "[4 2] 0 d 1 J 1 j 10 300 m 300 310 l 150 200 200 100 250 50 c S",
                         400, 400));
    {
        PdfWriter pdf;
        const int rgb = pdf.addRgbImage(8, 6, pattern(8, 6, 3));
        const int gray = pdf.addGrayImage(5, 5, pattern(5, 5, 1), 4);
        const int indexed = pdf.addIndexedImage(4, 4, "\xFF\x00\x00\x00\xFF\x00", pattern(4, 4, 1));
        // One bit a pixel: 16 pixels take two bytes a row, so two rows need the four bytes given.
        const int mask = pdf.addImageMask(16, 2, std::string(4, '\x5A'));
        const int jpeg = pdf.addJpegImage(16, 16, pattern(16, 16, 3));
        // The names drawn here must match the resource names given to addPage below. A mask has no
        // colour of its own and takes the current fill colour, which is why 1 0 0 rg stands before
        // Im4. The inline image needs 3 * 2 * 3 = 18 bytes.
        const std::string content =
            PdfWriter::drawImage("Im1", 10, 10, 80, 60) +
            PdfWriter::drawImage("Im2", 100, 10, 50, 50) +
            PdfWriter::drawImage("Im3", 10, 100, 40, 40) + "1 0 0 rg " +
            PdfWriter::drawImage("Im4", 100, 100, 64, 8) +
            PdfWriter::drawImage("Im5", 200, 10, 64, 64) + "q 30 0 0 20 10 200 cm " +
            PdfWriter::inlineImage(3, 2, "/CS /RGB /BPC 8", pattern(3, 2, 3)) + " Q";
        pdf.addPage(
            300, 300, content, {},
            {.xobjects = {
                 {"Im1", rgb}, {"Im2", gray}, {"Im3", indexed}, {"Im4", mask}, {"Im5", jpeg}}});
        seeds.push_back(pdf.bytes());
    }
    {
        PdfWriter pdf;
        // The width given for each glyph is repeated as the first operand of its d1 operator, 1000
        // for a and 800 for b; change both together.
        const int font =
            pdf.addType3Font({{'a', "square", 1000, "1000 0 0 0 750 750 d1 0 0 750 750 re f"},
                              {'b', "tri", 800, "800 0 0 0 700 700 d1 0 0 m 700 0 l 350 700 l f"}});
        pdf.addPage(200, 200, "BT /F1 24 Tf 20 100 Td (abba) Tj ET", {{"F1", font}});
        seeds.push_back(pdf.bytes());
    }
    {
        PdfWriter pdf;
        const int font = pdf.addStandardFont("Times-Roman");
        // The pages are turned by 0, 90 and 180 degrees, and only the last has a compressed
        // content stream.
        for (int page = 0; page < 3; ++page)
            pdf.addPage(300, 300,
                        "BT /F1 12 Tf 20 250 Td (Page " + std::to_string(page + 1) + ") Tj ET",
                        {{"F1", font}}, {.rotate = page * 90, .compress = page == 2});
        // Page indexes count from zero here, so 2 is the page that reads "Page 3". The links cover
        // a web address, a direct destination, a named one, another file and a program launch.
        pdf.addLinkAction(0, {20, 240, 120, 265}, PdfWriter::uriAction("https://example.org/"));
        pdf.addLinkDest(0, {20, 200, 120, 220}, pdf.dest(2));
        pdf.addLinkAction(1, {20, 200, 120, 220}, PdfWriter::namedGoToAction("intro"));
        pdf.addLinkAction(1, {20, 100, 120, 120}, PdfWriter::remoteGoToAction("other.pdf", 3));
        pdf.addLinkAction(2, {20, 100, 120, 120}, PdfWriter::launchAction("notes.txt"));
        // The link on the second page and the outline item "Named" both refer to this name;
        // without it neither would have a destination to find.
        pdf.addNamedDest("intro", pdf.dest(1, "/Fit"));
        pdf.setOutline({{"Chapter one",
                         "/Dest " + pdf.dest(0),
                         {{"Section", "/A " + pdf.goToAction(1)}, {"Named", "/Dest (intro)"}}},
                        {"Chapter two", "/Dest " + pdf.dest(2, "/FitH 100")}});
        seeds.push_back(pdf.bytes());
    }
    {
        // A composite font that is not embedded (the engine substitutes one), with a ToUnicode
        // map that gives characters beyond the Basic Multilingual Plane.
        PdfWriter pdf;
        // Code 2 maps to the surrogate pair D83D DE00, which is the single character U+1F600;
        // codes 1 and 3 map to A and é.
        const std::string cmap =
            "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CMapName /Seed def /CMapType 2 def\n"
            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "3 beginbfchar <0001> <0041> <0002> <D83DDE00> <0003> <00E9> endbfchar\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n";
        const int toUnicode = pdf.addStream("", cmap);
        // No font file is named in the descriptor, which is what leaves the font not embedded.
        const int descriptor = pdf.addObject(
            "<< /Type /FontDescriptor /FontName /SeedSans /Flags 32 /FontBBox [0 -200 1000 900] "
            "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>");
        // The W array gives widths to CIDs 1, 2 and 3 in turn; any other CID falls back to the 600
        // of DW. At 14 points the three advance by 7, 14 and 7.7 units.
        const int descendant = pdf.addObject(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SeedSans /CIDSystemInfo << "
            "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
            PdfWriter::ref(descriptor) + " /DW 600 /W [1 [500 1000 550]] >>");
        // References need object numbers, so the map, the descriptor and the descendant are added
        // before this font that ties them together.
        const int font = pdf.addObject(
            "<< /Type /Font /Subtype /Type0 /BaseFont /SeedSans /Encoding /Identity-H "
            "/DescendantFonts [" +
            PdfWriter::ref(descendant) + "] /ToUnicode " + PdfWriter::ref(toUnicode) + " >>");
        // Identity-H reads two bytes a code, so this string is the three codes 1, 2 and 3.
        pdf.addPage(300, 200, "BT /F1 14 Tf 20 100 Td <000100020003> Tj ET", {{"F1", font}});
        seeds.push_back(pdf.bytes());
    }
    return seeds;
}

// Each inner vector is the chain of pages of one file. Entries and pages are moved into place
// because the records hang on unique pointers.
std::vector<std::vector<PageLayout>> interchangeSeeds() {
    std::vector<std::vector<PageLayout>> files;
    {
        std::vector<LayoutEntry> entries;
        entries.push_back(test::sampleText(100, 100, 40, "Hello\nworld", 0x80));
        entries.push_back(test::sampleText(100, 300, 30, "\n\nitalic", 0x100, 0x0000FF));
        // An entry with nothing filled in, after two that carry text.
        entries.push_back(LayoutEntry{});
        std::vector<PageLayout> chain;
        chain.push_back(test::samplePage(std::move(entries)));
        files.push_back(std::move(chain));
    }
    {
        std::vector<LayoutEntry> entries;
        entries.push_back(test::samplePicture(10, 10, 90, 60, 3, 2, 24, 0x00FF00));
        entries.push_back(test::samplePicture(200, 10, 40, 40, 4, 4, 32, 0x0000FF));
        entries.push_back(test::sampleText(10, 400, 20, "caption"));
        std::vector<PageLayout> chain;
        chain.push_back(test::samplePage(std::move(entries)));
        // A second page with no entries, so the chain goes on past the pictures.
        chain.push_back(test::samplePage({}));
        files.push_back(std::move(chain));
    }
    {
        std::vector<LayoutEntry> entries;
        LayoutEntry line;
        // The type and the record pointer are set separately and have to agree. Fields not
        // assigned below keep the defaults of LineRecord.
        line.type = ENTRY_LINE;
        line.line = std::make_unique<LineRecord>();
        line.line->x = 10;
        line.line->y = 20;
        line.line->dx = 300;
        line.line->penWidth = 3;
        line.line->color = 0x00FF0000;
        entries.push_back(std::move(line));
        LayoutEntry defaults;
        defaults.type = ENTRY_TEXT;  // written with the default record
        entries.push_back(std::move(defaults));
        std::vector<PageLayout> chain;
        chain.push_back(test::samplePage(std::move(entries)));
        files.push_back(std::move(chain));
    }
    {
        // What only the versioned form carries: a JPEG picture and extension slots.
        std::vector<LayoutEntry> entries;
        LayoutEntry jpeg = test::samplePicture(20, 30, 200, 150, 1, 1, 32, 0);
        // Turns the sample bitmap into a JPEG: the format is changed and the encoded bytes replace
        // the pixel data, while the remaining fields stay as samplePicture set them. The source is
        // 4 by 3 pixels with three components, 36 equal bytes.
        jpeg.picture->format = kPictureFormatJpeg;
        const std::string bytes =
            test::PdfWriter::encodeJpeg(4, 3, 3, std::string(4 * 3 * 3, '\x60'));
        jpeg.picture->data.assign(bytes.begin(), bytes.end());
        entries.push_back(std::move(jpeg));
        LayoutEntry extension;
        // Uses the first type number of the extension range, with a payload of eight bytes.
        extension.type = kFirstExtensionType;
        extension.extension = std::make_unique<ExtensionRecord>();
        extension.extension->payload = {1, 2, 3, 4, 5, 6, 7, 8};
        entries.push_back(std::move(extension));
        // A reader has to get past the extension to reach this text and the empty page after it.
        entries.push_back(test::sampleText(10, 400, 20, "after"));
        std::vector<PageLayout> chain;
        chain.push_back(test::samplePage(std::move(entries)));
        chain.push_back(test::samplePage({}));
        files.push_back(std::move(chain));
    }
    return files;
}

// These are zero-terminated strings, so a seed placed here cannot hold a zero byte itself.
const char *const kSettingsSeeds[] = {
    // The profile as the program writes it.
    "[ZoomRatio]\nZoom=150\n\n[PageRangeType]\nType=1\n\n[PageRange]\nFrom=2\nTo=100000\n"
    "\n[CHtml2pdf]\nm_bMergeRows=1\nm_bDeleteLineBreaks=0\n",
    // config.ini as a user edits it: comments, CRLF, blanks, quotes, a byte order mark.
    "\xEF\xBB\xBF; Docmint settings\r\n[Docmint]\r\nCharSpaces = 0x40 \r\nCodePage=\"CP1252\"\r\n"
    "\r\n[FontNameMapping]\r\nFontCount=2\r\nPdfFontName1=SimSun\r\nOsFontName1=Noto Serif "
    "CJK SC\r\n",
    // Odd but readable: a key before any section, duplicates, a section without a key.
    "Stray=1\n[docmint]\ncharspaces=12abc\n[Docmint]\nCharSpaces=7\n[Empty]\n# comment\n",
};

// Arguments separated by zero bytes.
const std::vector<std::vector<std::string>> kCommandLineSeeds = {
    {"-i", "c:\\a.pdf"},
    {"-q", "-f", "5", "-l", "8", "-i", "c:\\a.pdf", "-o", "c:\\a.doc"},
    {"-q", "-m", "-r", "-b", "50", "-f", "1", "-l", "1", "-i", "/tmp/a.pdf", "-o",
     "/tmp/out/a.rtf"},
    {"-z", "150", "-f", "-3", "--", "-h"},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds OUTPUT-FOLDER SOURCE-FOLDER\n");
        return 1;
    }
    const fs::path out = argv[1];
    const fs::path sample = fs::path(argv[2]) / "examples" / "sample.pdf";
    int n = 0;
    for (const std::string &pdf : pdfSeeds())
        save(out / "pdf" / ("seed" + std::to_string(++n)), pdf);
    // The sample is optional: without it the generated seeds are still written. Overwriting lets
    // the program run again into the same folder.
    if (fs::exists(sample))
        fs::copy_file(sample, out / "pdf" / "sample", fs::copy_options::overwrite_existing);

    n = 0;
    // Each file in both forms of the interchange file.
    for (const std::vector<PageLayout> &chain : interchangeSeeds()) {
        // Each chain takes two numbers, the plain form first: the first chain gives seed1 and
        // seed2, the fourth seed7 and seed8. When no file is written for a form, its number is
        // left unused.
        for (InterchangeForm form : {InterchangeForm::Plain, InterchangeForm::Versioned}) {
            const fs::path doc = out / "interchange" / ("seed" + std::to_string(++n) + ".doc");
            fs::create_directories(doc.parent_path());
            // The writer chooses the name of the file it makes and returns it; the rename gives it
            // the seed name without an extension. The number was already raised above, so it is
            // not raised again here.
            if (std::optional<fs::path> written = writeInterchangeFile(chain, doc, form))
                fs::rename(*written, out / "interchange" / ("seed" + std::to_string(n)));
        }
    }
    // The following writer takes what it is told on its standard input, a zero byte and the file:
    // told the whole file at once, told it in halves, and given up half way.
    n = 0;
    // Reads back the files made by the loop above, so it must run after it. The order of a
    // directory listing is not specified, so which interchange file a follow seed comes from may
    // differ between runs.
    for (const auto &entry : fs::directory_iterator(out / "interchange")) {
        if (entry.path().extension() == ".doc") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), {});
        const std::string whole = std::to_string(file.size());
        const std::string half = std::to_string(file.size() / 2);
        // For a file of 1000 bytes the three texts are "end 1000", then "500", "1000" and "end
        // 1000 text-boxes" on separate lines, then "500" alone. None holds a zero byte, so the
        // target's split at the first one finds the separator added below.
        for (const std::string &told :
             {"end " + whole + "\n", half + "\n" + whole + "\nend " + whole + " text-boxes\n",
              half + "\n"})
            save(out / "follow" / ("seed" + std::to_string(++n)), told + '\0' + file);
    }

    // The settings target takes a setting's number, the value and a zero byte before the file.
    n = 0;
    for (const char *file : kSettingsSeeds) {
        // The number is a raw byte, not a digit, and n is raised only in the next statement, so
        // seed1 picks setting 0. The target looks for the separator after that first byte, so a
        // number of zero is not taken for it. The separator is added as a character because a zero
        // inside a literal would end the string.
        std::string input = std::string(1, static_cast<char>(n)) + "175" + '\0' + file;
        save(out / "settings" / ("seed" + std::to_string(++n)), input);
    }
    n = 0;
    for (const std::vector<std::string> &args : kCommandLineSeeds) {
        std::string input;
        // A zero byte goes between arguments but not before the first or after the last: -i and
        // c:\a.pdf give 2 + 1 + 8 = 11 bytes. The test looks at the text built so far, so it
        // relies on the first argument not being empty.
        for (const std::string &arg : args)
            input += (input.empty() ? "" : std::string(1, '\0')) + arg;
        save(out / "command_line" / ("seed" + std::to_string(++n)), input);
    }
    return 0;
}
