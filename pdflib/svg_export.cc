#include "pdflib/svg_export.h"

#include "config/codepage.h"
#include "pdflib/output_file.h"

#include <cstdio>
#include <memory>

namespace docmint {

namespace {

constexpr char kSvgHeader[] =
    "<?xml version=\"1.0\" standalone=\"no\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20000303 Stylable//EN\"\n"
    "\t\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n"
    "<svg>\n";
constexpr char kSvgTrailer[] = "\n</svg>";

// Every text element names the same family, whatever face the run was drawn with: these four
// bytes are the name of a common CJK serif face in its own (GBK) code page. They are kept as
// they are, so files stay byte-compatible with what readers of this export expect.
constexpr char kFontFamily[] = "\xCB\xCE\xCC\xE5";

// A run's converted text must fit a 1024-byte buffer with its terminating zero.
constexpr size_t kMaxTextBytes = 1023;

struct Rgb {
    unsigned red, green, blue;
};

Rgb rgbOf(DmColor color) { return {color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu}; }

// printf into a std::string; the classic "C" locale of a library process formats integers the
// same everywhere, and only integers are written.
template <typename... Args>
void appendFormat(std::string &out, const char *format, Args... args) {
    char buffer[160];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

std::string textElement(const TextItem &text, CodePageConverter &converter) {
    if (text.chars == nullptr || text.charCount <= 0) return {};
    std::u16string units(static_cast<size_t>(text.charCount), u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(text.chars[2 * i] | (text.chars[2 * i + 1] << 8));
    }
    std::string bytes = converter.fromUtf16(units);
    if (bytes.empty() || bytes.size() > kMaxTextBytes) return {};
    // The converted text is a zero-terminated string: a converted U+0000 ends it.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));

    std::string escaped;
    escaped.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else {
            escaped += c;
        }
    }
    Rgb rgb = rgbOf(text.color);
    std::string out;
    appendFormat(out, "<text x=\"%d\" y=\"%d\" font-family=\"", text.x, text.y);
    out += kFontFamily;
    appendFormat(out, "\" font-size=\"%d\" fill=\"#%02x%02x%02x\" >", text.fontHeight, rgb.red,
                 rgb.green, rgb.blue);
    out += escaped;
    out += "</text>\n";
    return out;
}

std::string lineElement(const LineItem &line) {
    Rgb rgb = rgbOf(line.color);
    std::string out;
    appendFormat(out,
                 "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke-width=\"%d\" "
                 "stroke=\"#%02x%02x%02x\"/>\n",
                 line.x1, line.y1, line.x2, line.y2, line.penWidth, rgb.red, rgb.green, rgb.blue);
    return out;
}

std::string polygonElement(const PolygonItem &polygon) {
    Rgb rgb = rgbOf(polygon.color);
    std::string out;
    appendFormat(out, "<polygon fill=\"#%02x%02x%02x\" ", rgb.red, rgb.green, rgb.blue);
    out += "points=\"";
    for (int32_t i = 0; polygon.points != nullptr && i < polygon.pointCount; ++i) {
        if (i > 0) out += ' ';
        appendFormat(out, "%d,%d", polygon.points[i].x, polygon.points[i].y);
    }
    out += "\" />\n";
    return out;
}

}  // namespace

std::string svgElement(const PageItem &item, CodePageConverter &converter) {
    switch (item.kind) {
        case ITEM_TEXT:
            return item.text != nullptr ? textElement(*item.text, converter) : std::string();
        case ITEM_LINE:
            return item.line != nullptr ? lineElement(*item.line) : std::string();
        case ITEM_POLYGON:
            return item.polygon != nullptr ? polygonElement(*item.polygon) : std::string();
        default:
            return {};
    }
}

int32_t writeSvgFile(const PageObject *page, const char *fileName, const std::string &codePage) {
    if (page == nullptr || fileName == nullptr || fileName[0] == '\0') return 0;
    OutputFile file(fileName);
    if (!file.isOpen()) return 0;
    CodePageConverter converter(codePage);
    file.write(kSvgHeader, sizeof kSvgHeader - 1);
    for (int32_t i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        if (page->items[i] == nullptr) continue;
        file.write(svgElement(*page->items[i], converter));
    }
    file.write(kSvgTrailer, sizeof kSvgTrailer - 1);
    return file.commit() ? 1 : 0;
}

}  // namespace docmint
