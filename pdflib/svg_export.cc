#include "pdflib/svg_export.h"

#include "config/codepage.h"
#include "pdflib/output_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace docmint {

namespace {

// The XML declaration names the text's encoding; the root element declares the SVG namespace,
// without which readers take the file for plain XML.
constexpr char kSvgDoctype[] =
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20000303 Stylable//EN\"\n"
    "\t\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
constexpr char kSvgTrailer[] = "\n</svg>";

// Every text element names the same family, whatever face the run was drawn with: a common CJK
// serif face by its Chinese name, written in the file's code page, or by its Latin name when the
// code page cannot hold the Chinese one.
constexpr char16_t kFontFamily[] = u"\u5B8B\u4F53";
constexpr char kLatinFontFamily[] = "SimSun";

// A run's converted text must fit a 1024-byte buffer with its terminating zero.
constexpr size_t kMaxTextBytes = 1023;

// The name of a code page as XML readers know it: the Windows code pages by their registered
// names (iconv's "CP1252" is "windows-1252", "CP936" is "GBK"), others as they are named, without
// iconv's "//" options. Nothing when the name is not a valid XML encoding name or names an
// encoding whose units are not single ASCII bytes.
std::optional<std::string> xmlEncodingName(const std::string &codePage) {
    std::string name = codePage.substr(0, codePage.find('/'));
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper.size() == 6 && upper.compare(0, 5, "CP125") == 0 && upper[5] >= '0' &&
        upper[5] <= '8') {
        return "windows-" + upper.substr(2);
    }
    // The markup is written in ASCII: a code page of wider units could not carry it.
    for (const char *wide : {"UTF-16", "UTF-32", "UCS-2", "UCS-4", "UTF-7"}) {
        if (upper.compare(0, std::strlen(wide), wide) == 0) return std::nullopt;
    }
    static const std::pair<const char *, const char *> kRegistered[] = {
        {"CP936", "GBK"}, {"CP932", "Shift_JIS"}, {"CP949", "EUC-KR"}, {"CP950", "Big5"}};
    for (const auto &[iconvName, registered] : kRegistered) {
        if (upper == iconvName) return std::string(registered);
    }
    // EncName ::= [A-Za-z] ([A-Za-z0-9._] | '-')*
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name[0])) return std::nullopt;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return std::nullopt;
    }
    return name;
}

// Whether XML allows the code unit in text: no control characters but tab, line feed and
// carriage return, and not the non-characters U+FFFE and U+FFFF.
bool allowedInXml(char16_t unit) {
    if (unit < 0x20) return unit == 0x09 || unit == 0x0A || unit == 0x0D;
    return unit != 0xFFFE && unit != 0xFFFF;
}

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

std::string textElement(const TextItem &text, CodePageConverter &converter,
                        const std::string &family) {
    if (text.chars == nullptr || text.charCount <= 0) return {};
    // The run's text up to a U+0000 (the converted text is a zero-terminated string), without the
    // characters XML forbids.
    std::u16string units;
    for (size_t i = 0; i < static_cast<size_t>(text.charCount); ++i) {
        const auto unit = static_cast<char16_t>(text.chars[2 * i] | (text.chars[2 * i + 1] << 8));
        if (unit == 0) break;
        if (allowedInXml(unit)) units += unit;
    }
    std::string bytes = converter.fromUtf16(units);
    if (bytes.empty() || bytes.size() > kMaxTextBytes) return {};

    std::string escaped;
    escaped.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else {
            escaped += c;
        }
    }
    Rgb rgb = rgbOf(text.color);
    std::string out;
    appendFormat(out, "<text x=\"%d\" y=\"%d\" font-family=\"", text.x, text.y);
    out += family;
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

// The family name in the converter's code page, or its Latin name when the code page cannot hold
// it.
std::string familyName(CodePageConverter &converter) {
    const std::string bytes = converter.fromUtf16(kFontFamily);
    if (converter.toUtf16(bytes) == kFontFamily) return bytes;
    return kLatinFontFamily;
}

}  // namespace

std::string svgElement(const PageItem &item, CodePageConverter &converter) {
    switch (item.kind) {
        case ITEM_TEXT:
            return item.text != nullptr ? textElement(*item.text, converter, familyName(converter))
                                        : std::string();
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
    // Text goes in the configured code page when XML can name it, in UTF-8 otherwise.
    std::optional<std::string> encoding;
    auto converter = std::make_unique<CodePageConverter>(codePage);
    encoding = xmlEncodingName(converter->codePage());
    if (!encoding) {
        converter = std::make_unique<CodePageConverter>("UTF-8");
        encoding = "UTF-8";
    }
    const std::string family = familyName(*converter);

    OutputFile file(fileName);
    if (!file.isOpen()) return 0;
    file.write("<?xml version=\"1.0\" encoding=\"" + *encoding + "\" standalone=\"no\"?>\n");
    file.write(kSvgDoctype, sizeof kSvgDoctype - 1);
    for (int32_t i = 0; page->items != nullptr && i < page->itemCount; ++i) {
        const PageItem *item = page->items[i];
        if (item == nullptr) continue;
        file.write(item->kind == ITEM_TEXT && item->text != nullptr
                       ? textElement(*item->text, *converter, family)
                       : svgElement(*item, *converter));
    }
    file.write(kSvgTrailer, sizeof kSvgTrailer - 1);
    return file.commit() ? 1 : 0;
}

}  // namespace docmint
