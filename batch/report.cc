/*
 * Writes report lines as JSON and reads them back. toJson builds a line from quoted strings and
 * locale-free numbers; parseReportLine hands a line to a Reader, which moves one position forward
 * through the text and gives up at the first thing it does not expect. readReport runs that over a
 * whole file and gathers the results by path. The escapes of quoted and the decoding in
 * Reader::string belong together: a change to one needs the same change in the other, or file
 * names no longer come back as they were.
 */
#include "batch/report.h"

#include "config/codepage.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

namespace docmint::batch {

namespace {

std::string quoted(const std::string &text) {
    std::string out = "\"";
    // Room for the longest escape: a backslash, "u", four digits and the closing zero make seven
    // bytes.
    char escape[8];
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t length = utf8SequenceLength(text, i)) {
            out.append(text, i, length);
            i += length;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        }
    }
    return out + "\"";
}

std::string number(double value, int decimals) {
    std::ostringstream out;
    // The classic locale keeps the decimal sign a point and leaves out digit grouping, whatever
    // locale the process has set; a comma would break the JSON.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// A reader of the flat objects toJson writes: string and number values only.
class Reader {
public:
    explicit Reader(const std::string &text) : text_(text) {}

    // Reads one object that must fill the whole text. Keys it does not know are read and passed
    // over, a repeated key keeps its last value, and "path" and "status" must both be there; the
    // other fields keep their defaults when absent.
    std::optional<ReportLine> object() {
        ReportLine line;
        bool sawPath = false, sawStatus = false;
        skipSpace();
        if (!take('{')) return std::nullopt;
        skipSpace();
        if (take('}')) return std::nullopt;
        for (;;) {
            skipSpace();
            std::optional<std::string> key = string();
            skipSpace();
            if (!key || !take(':')) return std::nullopt;
            skipSpace();
            // The first character decides the kind of value. Anything but a string goes to
            // numberValue, so true, null, arrays and nested objects make the whole line
            // unreadable.
            if (peek() == '"') {
                std::optional<std::string> value = string();
                if (!value) return std::nullopt;
                if (*key == "path") sawPath = true, line.path = *value;
                if (*key == "document") line.document = *value;
                if (*key == "status") sawStatus = true, line.status = *value;
                if (*key == "message") line.message = *value;
            } else {
                std::optional<double> value = numberValue();
                if (!value) return std::nullopt;
                if (*key == "pages") line.pages = static_cast<int>(*value);
                if (*key == "seconds") line.seconds = *value;
                if (*key == "peak_memory_mb") line.peakMemoryMegabytes = *value;
            }
            skipSpace();
            if (take('}')) break;
            if (!take(',')) return std::nullopt;
        }
        skipSpace();
        // Text after the closing brace is refused too, so two objects run together on one line do
        // not pass as the first of them.
        if (at_ != text_.size() || !sawPath || !sawStatus) return std::nullopt;
        return line;
    }

private:
    // The end of the text reads as a zero byte, which matches none of the characters asked for, so
    // take() simply fails there and needs no check of its own.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }
    // Splits a code point into six-bit groups behind a lead byte that tells the length: 0x20AC
    // gives 0xE2 0x82 0xAC.
    static void appendUtf8(std::string &out, unsigned value) {
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value < 0x800) {
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            out += static_cast<char>(0xE0 | (value >> 12));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (value >> 18));
            out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    // Takes exactly four hex digits in either case and leaves the position after them; fewer
    // digits, or another character among them, give nullopt.
    std::optional<unsigned> hex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        // Bytes outside an escape are copied unchecked. Leaving this loop without a closing quote
        // means the line was cut short, and the result is nullopt.
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    std::optional<unsigned> value = hex4();
                    if (!value) return std::nullopt;
                    if (*value >= 0xD800 && *value <= 0xDBFF && text_.compare(at_, 2, "\\u") == 0) {
                        at_ += 2;
                        std::optional<unsigned> low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        appendUtf8(out, 0x10000 + ((*value - 0xD800) << 10) + (*low - 0xDC00));
                    } else if (*value >= 0x80 && *value <= 0xFF) {
                        // A byte of a name that is no UTF-8 (toJson never escapes a character).
                        out += static_cast<char>(*value);
                    } else {
                        appendUtf8(out, *value);
                    }
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<double> numberValue() {
        // Gathers the run of characters a number may consist of and leaves the conversion to the
        // stream, so a lone "-" passes the loop but fails there.
        const size_t start = at_;
        while (at_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                text_[at_] == '+' || text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
            ++at_;
        if (at_ == start) return std::nullopt;
        std::istringstream in(text_.substr(start, at_ - start));
        in.imbue(std::locale::classic());
        double value = 0;
        in >> value;
        if (in.fail()) return std::nullopt;
        return value;
    }

    // Held by reference, so the text must outlive the Reader; in parseReportLine the Reader is a
    // temporary that ends within the call.
    const std::string &text_;
    size_t at_ = 0;
};

}  // namespace

// Each text field goes through quoted(), which escapes line feeds, so a message of several lines
// still makes one line of the report. Seconds are rounded to two decimals and memory to one, so a
// line read back can differ slightly from the one written.
std::string toJson(const ReportLine &line) {
    return "{\"path\":" + quoted(line.path) + ",\"document\":" + quoted(line.document) +
           ",\"status\":" + quoted(line.status) + ",\"pages\":" + std::to_string(line.pages) +
           ",\"seconds\":" + number(line.seconds, 2) +
           ",\"peak_memory_mb\":" + number(line.peakMemoryMegabytes, 1) +
           ",\"message\":" + quoted(line.message) + "}";
}

std::optional<ReportLine> parseReportLine(const std::string &text) { return Reader(text).object(); }

std::map<std::string, ReportLine> readReport(const std::string &path) {
    std::map<std::string, ReportLine> lines;
    std::ifstream in(path, std::ios::binary);
    // Lines that do not parse are passed over, and a later line for a path replaces the earlier
    // one. If the file cannot be opened, the first getline fails and the map stays empty.
    for (std::string text; std::getline(in, text);)
        if (std::optional<ReportLine> line = parseReportLine(text)) lines[line->path] = *line;
    return lines;
}

}  // namespace docmint::batch
