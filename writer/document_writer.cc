#include "writer/document_writer.h"

#include "model/bitmap.h"

#include "config/codepage.h"
#include "interchange/interchange_file.h"
#include "interchange/interchange_reader.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace docmint {

namespace {

namespace fs = std::filesystem;

// Output units are 1/pageDpi inch; a page head without a usable resolution is taken at this one.
constexpr int32_t kDefaultDpi = 300;
constexpr int64_t kTwipsPerInch = 1440;
constexpr int64_t kEmuPerInch = 914400;
// Page sides word processors accept, in twips: 0.1 to 22 inches.
constexpr int64_t kMinPageTwips = 144;
constexpr int64_t kMaxPageTwips = 31680;
// Positions further than this (twips) beyond the page are pulled in; they are off the page anyway.
constexpr int64_t kMaxOffsetTwips = 4 * kMaxPageTwips;
// Font sizes in half-points: 1 to 1638 points; a block without height gets 12 points.
constexpr int64_t kMinHalfPoints = 2;
constexpr int64_t kMaxHalfPoints = 3276;
constexpr int64_t kDefaultHalfPoints = 24;
// Distinct text colours kept in the colour table; text in further colours takes the default.
constexpr size_t kMaxColours = 4096;
// A text box is made this much wider than its block (percent), so that a face with wider glyphs
// than the original's does not wrap the line.
constexpr int64_t kTextBoxSlackPercent = 20;
// Line height of a text box line, in percent of the font size, used for the box's first size.
constexpr int64_t kTextBoxLinePercent = 125;
// libpng refuses picture sides above a million pixels.
constexpr int32_t kMaxPictureSide = 1000000;
constexpr int kPngCompressionLevel = 3;
// Hex digits per line of picture data.
constexpr size_t kHexPerLine = 128;
// Win32 pen styles as captured, which map one to one onto the dash styles of line shapes.
constexpr int32_t kPenStyleDashDotDot = 4;
constexpr int32_t kPenStyleNull = 5;

// What the first pass learns.
struct Summary {
    uint32_t pageCount = 0;
    PageHead firstPage;
    std::vector<uint32_t> colours;                  // colour table order
    std::unordered_map<uint32_t, int> colourIndex;  // 0x00BBGGRR to table index (1-based)
};

int64_t clampTo(int64_t v, int64_t low, int64_t high) { return std::min(std::max(v, low), high); }

// Units of one page: output units (1/dpi inch) to twips and EMUs.
struct PageUnits {
    int64_t dpi = kDefaultDpi;
    explicit PageUnits(int32_t pageDpi) : dpi(pageDpi > 0 ? pageDpi : kDefaultDpi) {}
    int64_t twips(int64_t v) const {
        return clampTo(v * kTwipsPerInch / dpi, -kMaxOffsetTwips, kMaxOffsetTwips);
    }
    int64_t pageTwips(int32_t v, int32_t fallback) const {
        return clampTo((v > 0 ? v : fallback) * kTwipsPerInch / dpi, kMinPageTwips, kMaxPageTwips);
    }
    int64_t emu(int64_t v) const { return v * kEmuPerInch / dpi; }
    int64_t halfPoints(int32_t height) const {
        if (height <= 0) return kDefaultHalfPoints;
        return clampTo((static_cast<int64_t>(height) * 144 + dpi / 2) / dpi, kMinHalfPoints,
                       kMaxHalfPoints);
    }
};

// Buffered RTF output that remembers whether every write succeeded.
class RtfOut {
public:
    explicit RtfOut(std::FILE *file) : file_(file) {}
    void put(std::string_view s) {
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), file_) != s.size()) ok_ = false;
    }
    void put(char c) {
        if (std::fputc(c, file_) == EOF) ok_ = false;
    }
    void num(int64_t v) {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        put(std::string_view(buffer, static_cast<size_t>(end - buffer)));
    }
    // A control word with a numeric parameter: "\name123".
    void word(std::string_view name, int64_t v) {
        put('\\');
        put(name);
        num(v);
    }
    void property(std::string_view name, int64_t v) {
        put("{\\sp{\\sn ");
        put(name);
        put("}{\\sv ");
        num(v);
        put("}}");
    }
    void hex(const uint8_t *data, size_t size) {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < size; ++i) {
            put(digits[data[i] >> 4]);
            put(digits[data[i] & 15]);
            hexColumn_ += 2;
            if (hexColumn_ >= kHexPerLine) {
                put('\n');
                hexColumn_ = 0;
            }
        }
    }
    void resetHex() { hexColumn_ = 0; }
    bool ok() const { return ok_ && !std::ferror(file_); }

private:
    std::FILE *file_;
    bool ok_ = true;
    size_t hexColumn_ = 0;
};

// Text as RTF: specials escaped, line feeds as line breaks, everything beyond ASCII as \uN?.
void putText(RtfOut &out, std::u16string_view units) {
    for (char16_t c : units) {
        if (c == u'\n') {
            out.put("\\line ");
        } else if (c == u'\t') {
            out.put("\\tab ");
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out.put('\\');
            out.put(static_cast<char>(c));
        } else if (c < 0x20) {
            continue;  // other control characters have no place in a paragraph
        } else if (c < 0x80) {
            out.put(static_cast<char>(c));
        } else {
            out.word("u", static_cast<int16_t>(c));
            out.put('?');
        }
    }
}

// ---- The first pass: structure, page count, colours -------------------------------------------

bool summarise(const fs::path &path, Summary &summary, std::string &error) {
    InterchangeReader reader;
    if (!reader.open(path)) {
        error = reader.error();
        return false;
    }
    PageHead head;
    ReadEntry entry;
    while (reader.nextPage(head)) {
        if (summary.pageCount == 0) summary.firstPage = head;
        ++summary.pageCount;
        while (reader.nextEntry(entry, false)) {
            if (entry.type != ENTRY_TEXT) continue;
            uint32_t colour = entry.text.color & 0x00FFFFFF;
            if (summary.colourIndex.count(colour) || summary.colours.size() >= kMaxColours)
                continue;
            summary.colours.push_back(colour);
            summary.colourIndex[colour] = static_cast<int>(summary.colours.size());
        }
        if (reader.failed()) break;
    }
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    return true;
}

// ---- Pictures ---------------------------------------------------------------------------------

// The pixel layout of a picture's bitmap, when it is one this writer can show.
struct BitmapLayout {
    int32_t width = 0;
    int32_t height = 0;  // rows, always positive
    bool bottomUp = true;
    int bytesPerPixel = 0;
    uint64_t rowsOffset = 0;
    size_t rowSize = 0;
};

// Reads and checks the 40-byte header: uncompressed 24 or 32 bits per pixel, rows within the data.
// Other bitmaps (which the capture never makes) are dropped, as bad page content is.
std::optional<BitmapLayout> bitmapLayout(InterchangeReader &reader, const PictureData &data) {
    uint8_t bytes[kBitmapInfoHeaderSize];
    if (data.length < kBitmapInfoHeaderSize || !reader.readAt(data.offset, bytes, sizeof bytes))
        return {};
    const std::optional<DmBitmapInfoHeader> h = readBitmapInfoHeader(bytes, sizeof bytes);
    if (!h) return {};
    const int32_t width = h->width;
    const int32_t height = h->height;
    const unsigned bits = h->bitCount;
    if (h->size != kBitmapInfoHeaderSize || h->compression != 0 || (bits != 24 && bits != 32))
        return {};
    if (width <= 0 || height == 0 || height < -kMaxPictureSide || height > kMaxPictureSide ||
        width > kMaxPictureSide) {
        return {};
    }
    BitmapLayout layout;
    layout.width = width;
    layout.height = height < 0 ? -height : height;
    layout.bottomUp = height > 0;
    layout.bytesPerPixel = static_cast<int>(bits / 8);
    layout.rowSize = static_cast<size_t>(packedRowBytes(bits, width));
    layout.rowsOffset = data.offset + kBitmapInfoHeaderSize;
    if (layout.rowSize * static_cast<uint64_t>(layout.height) >
        data.length - kBitmapInfoHeaderSize) {
        return {};
    }
    return layout;
}

struct PngJob {
    InterchangeReader *reader;
    RtfOut *out;
    const BitmapLayout *layout;
    std::vector<uint8_t> *fileRow;
    std::vector<uint8_t> *pngRow;
};

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}
void pngWrite(png_structp png, png_bytep data, size_t size) {
    static_cast<PngJob *>(png_get_io_ptr(png))->out->hex(data, size);
}
void pngFlush(png_structp) {}

// Encodes the picture's rows as PNG straight into the document as hex, one row in memory at a
// time. Holds no object with a destructor, since libpng leaves by longjmp on errors.
bool encodePng(PngJob &job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const BitmapLayout &layout = *job.layout;
    png_set_write_fn(png, &job, pngWrite, pngFlush);
    png_set_compression_level(png, kPngCompressionLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    uint8_t *fileRow = job.fileRow->data();
    uint8_t *pngRow = job.pngRow->data();
    for (int32_t r = 0; r < layout.height; ++r) {
        int64_t stored = layout.bottomUp ? layout.height - 1 - r : r;
        uint64_t offset = layout.rowsOffset + static_cast<uint64_t>(stored) * layout.rowSize;
        if (!job.reader->readAt(offset, fileRow, layout.rowSize)) png_error(png, "read");
        const uint8_t *in = fileRow;
        uint8_t *o = pngRow;
        for (int32_t x = 0; x < layout.width; ++x, in += layout.bytesPerPixel, o += 3) {
            o[0] = in[2];  // stored blue, green, red
            o[1] = in[1];
            o[2] = in[0];
        }
        png_write_row(png, pngRow);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- The second pass: the document ------------------------------------------------------------

class PageWriter {
public:
    PageWriter(RtfOut &out, InterchangeReader &reader, const Summary &summary,
               const std::function<std::u16string(std::string_view)> &decode)
        : out_(out), reader_(reader), summary_(summary), decode_(decode) {}

    void startSection(const PageHead &head, bool first) {
        units_ = PageUnits(head.pageDpi);
        if (!first) out_.put("\\sect");
        out_.put("\\sectd\\sbkpage");
        out_.word("pgwsxn", units_.pageTwips(head.width, PageLayout{}.width));
        out_.word("pghsxn", units_.pageTwips(head.height, PageLayout{}.height));
        out_.put("\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n");
        anchorOpen_ = false;
        paragraphs_ = 0;
    }

    void endSection() {
        closeAnchor();
        if (paragraphs_ == 0) out_.put("\\pard\\plain\\par\n");  // an empty page still is a page
    }

    // False only when the picture data could not be read while writing.
    bool entry(const ReadEntry &e) {
        switch (e.type) {
            case ENTRY_TEXT:
                if (e.text.flags & kFlagTextBox)
                    textBox(e.text);
                else
                    flowingText(e.text);
                return true;
            case ENTRY_PICTURE:
                return picture(e);
            case ENTRY_LINE:
                line(e.line);
                return true;
            default:
                return true;
        }
    }

private:
    // Shapes hang on a one-point paragraph at the top of the page.
    void openAnchor() {
        if (anchorOpen_) return;
        out_.put("\\pard\\plain\\sl-20\\slmult0\\fs2 ");
        anchorOpen_ = true;
    }
    void closeAnchor() {
        if (!anchorOpen_) return;
        out_.put("\\par\n");
        anchorOpen_ = false;
        ++paragraphs_;
    }

    void characterFormat(const TextRecord &t) {
        out_.put("\\f0");
        out_.word("fs", units_.halfPoints(t.height));
        if (t.flags & kFlagBold) out_.put("\\b");
        if (t.flags & kFlagItalic) out_.put("\\i");
        auto found = summary_.colourIndex.find(t.color & 0x00FFFFFF);
        out_.word("cf", found == summary_.colourIndex.end() ? 0 : found->second);
        out_.put(' ');
    }

    void shapeStart(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        openAnchor();
        ++shapeCount_;
        out_.put("{\\shp{\\*\\shpinst");
        out_.word("shpleft", left);
        out_.word("shptop", top);
        out_.word("shpright", right);
        out_.word("shpbottom", bottom);
        out_.put(
            "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0"
            "\\shpfblwtxt0");
        out_.word("shpz", shapeCount_);
        out_.word("shplid", 1024 + shapeCount_);
        out_.property("posrelh", 1);  // against the page
        out_.property("posrelv", 1);
    }
    void shapeEnd() { out_.put("}}\n"); }

    void textBox(const TextRecord &t) {
        std::u16string units = decode_(t.text);
        int64_t lines = 1 + std::count(units.begin(), units.end(), u'\n');
        int64_t left = units_.twips(t.x);
        int64_t top = units_.twips(t.y);
        int64_t width =
            units_.twips(std::max<int64_t>(t.width, 1)) * (100 + kTextBoxSlackPercent) / 100;
        int64_t height =
            units_.twips(std::max<int64_t>(t.height, 1)) * lines * kTextBoxLinePercent / 100;
        shapeStart(left, top, left + width, top + height);
        out_.property("shapeType", 202);
        out_.property("fFilled", 0);
        out_.property("fLine", 0);
        out_.property("dxTextLeft", 0);
        out_.property("dyTextTop", 0);
        out_.property("dxTextRight", 0);
        out_.property("dyTextBottom", 0);
        out_.property("fFitShapeToText", 1);
        out_.put("{\\shptxt \\pard\\plain\\ql ");
        characterFormat(t);
        putText(out_, units);
        out_.put("}");
        shapeEnd();
    }

    void flowingText(const TextRecord &t) {
        closeAnchor();
        std::string_view bytes = t.text;
        size_t blankLines = 0;
        while (blankLines < bytes.size() && bytes[blankLines] == '\n') ++blankLines;
        bytes.remove_prefix(blankLines);
        // A leading line feed stands for one line of the block's height plus a third.
        int64_t step =
            units_.twips(std::max<int64_t>(t.height, 0) + std::max<int64_t>(t.height, 0) / 3);
        for (size_t i = 0; i < blankLines; ++i) {
            out_.put("\\pard\\plain");
            if (step > 0) out_.word("sl", -step);
            out_.put("\\slmult0");
            out_.word("fs", units_.halfPoints(t.height));
            out_.put(" \\par\n");
        }
        out_.put("\\pard\\plain\\ql");
        out_.word("li", std::max<int64_t>(units_.twips(t.x), 0));
        out_.put(' ');
        characterFormat(t);
        putText(out_, decode_(bytes));
        out_.put("\\par\n");
        paragraphs_ += blankLines + 1;
    }

    bool picture(const ReadEntry &e) {
        const PictureRecord &p = e.picture;
        if (p.width <= 0 || p.height <= 0) return true;
        std::optional<BitmapLayout> layout = bitmapLayout(reader_, e.pictureData);
        if (!layout) return true;  // not a bitmap this writer can show: the picture is left out
        int64_t left = units_.twips(p.x);
        int64_t top = units_.twips(p.y);
        int64_t width = units_.twips(p.width);
        int64_t height = units_.twips(p.height);
        shapeStart(left, top, left + width, top + height);
        out_.property("shapeType", 75);
        out_.property("fLine", 0);
        out_.put("{\\sp{\\sn pib}{\\sv {\\pict\\pngblip");
        out_.word("picw", layout->width);
        out_.word("pich", layout->height);
        out_.word("picwgoal", width);
        out_.word("pichgoal", height);
        out_.put('\n');
        fileRow_.resize(layout->rowSize);
        pngRow_.resize(static_cast<size_t>(layout->width) * 3);
        PngJob job{&reader_, &out_, &*layout, &fileRow_, &pngRow_};
        out_.resetHex();
        bool encoded = encodePng(job);
        out_.put("}}}");
        shapeEnd();
        return encoded;
    }

    void line(const LineRecord &l) {
        if (l.penStyle == kPenStyleNull) return;  // a pen that draws nothing
        int64_t x0 = l.x, y0 = l.y;
        int64_t x1 = x0 + l.dx, y1 = y0 + l.dy;
        shapeStart(units_.twips(std::min(x0, x1)), units_.twips(std::min(y0, y1)),
                   units_.twips(std::max(x0, x1)), units_.twips(std::max(y0, y1)));
        out_.property("shapeType", 20);
        // A line shape runs from the top left to the bottom right of its box; a segment rising to
        // the right runs the other diagonal.
        if ((l.dx < 0 && l.dy > 0) || (l.dx > 0 && l.dy < 0)) out_.property("fFlipH", 1);
        out_.property("lineColor", l.color & 0x00FFFFFF);
        out_.property("lineWidth", units_.emu(std::max<int32_t>(l.penWidth, 1)));
        if (l.penStyle > 0 && l.penStyle <= kPenStyleDashDotDot)
            out_.property("lineDashing", l.penStyle);
        shapeEnd();
    }

    RtfOut &out_;
    InterchangeReader &reader_;
    const Summary &summary_;
    const std::function<std::u16string(std::string_view)> &decode_;
    PageUnits units_{kDefaultDpi};
    bool anchorOpen_ = false;
    size_t paragraphs_ = 0;
    int64_t shapeCount_ = 0;
    std::vector<uint8_t> fileRow_, pngRow_;
};

void putHeader(RtfOut &out, const Summary &summary) {
    out.put(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n");
    out.put("{\\colortbl;");
    for (uint32_t c : summary.colours) {
        out.word("red", c & 0xFF);
        out.word("green", (c >> 8) & 0xFF);
        out.word("blue", (c >> 16) & 0xFF);
        out.put(';');
    }
    out.put("}\n");
    PageUnits units(summary.firstPage.pageDpi);
    out.word("paperw", units.pageTwips(summary.firstPage.width, PageLayout{}.width));
    out.word("paperh", units.pageTwips(summary.firstPage.height, PageLayout{}.height));
    out.put("\\margl0\\margr0\\margt0\\margb0\n");
}

// The document's temporary file beside the target, created with the target's usual permissions.
std::FILE *createTemporary(const fs::path &docPath, std::string &tempPath) {
    fs::path dir = docPath.parent_path();
    std::string name = ".";
    name += docPath.filename().string();
    name += ".XXXXXX";
    tempPath = ((dir.empty() ? fs::path(".") : dir) / name).string();
    int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE *file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(tempPath.c_str());
    }
    return file;
}

}  // namespace

DocumentWriteResult writeDocument(const fs::path &interchangePath, const fs::path &docPath,
                                  const DocumentWriterOptions &options) {
    Summary summary;
    std::string error;
    if (!summarise(interchangePath, summary, error)) return {kExitBadInterchange, error};

    std::optional<CodePageConverter> converter;
    std::function<std::u16string(std::string_view)> decode = options.decode;
    if (!decode) {
        converter.emplace();
        decode = [&converter](std::string_view bytes) { return converter->toUtf16(bytes); };
    }

    InterchangeReader reader;
    if (!reader.open(interchangePath)) return {kExitBadInterchange, reader.error()};
    std::string tempPath;
    std::FILE *file = createTemporary(docPath, tempPath);
    if (file == nullptr) {
        return {kExitCannotWrite,
                "cannot create a file beside " + docPath.string() + ": " + std::strerror(errno)};
    }
    std::vector<char> buffer(1 << 16);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());

    RtfOut out(file);
    putHeader(out, summary);
    PageWriter pages(out, reader, summary, decode);
    PageHead head;
    ReadEntry entry;
    bool readable = true;
    uint32_t pageNumber = 0;
    while (readable && out.ok() && reader.nextPage(head)) {
        pages.startSection(head, pageNumber == 0);
        while (readable && reader.nextEntry(entry)) readable = pages.entry(entry);
        pages.endSection();
        ++pageNumber;
        if (options.status) {
            options.status("Page " + std::to_string(pageNumber) + "/" +
                           std::to_string(summary.pageCount));
        }
    }
    out.put("}\n");

    DocumentWriteResult result;
    if (reader.failed() || !readable || pageNumber != summary.pageCount) {
        result = {kExitBadInterchange, reader.failed()
                                           ? reader.error()
                                           : "the interchange file changed while it was read"};
    }
    bool written = out.ok() && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0) written = false;
    if (result.exitCode == kExitOk && !written) {
        result = {kExitCannotWrite,
                  "cannot write " + docPath.string() + ": " + std::strerror(errno)};
    }
    if (result.exitCode == kExitOk && std::rename(tempPath.c_str(), docPath.c_str()) != 0) {
        result = {kExitCannotWrite,
                  "cannot replace " + docPath.string() + ": " + std::strerror(errno)};
    }
    if (result.exitCode != kExitOk) ::unlink(tempPath.c_str());
    return result;
}

}  // namespace docmint
