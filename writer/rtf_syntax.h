// RTF's syntax, written straight into a file through its buffer: control words with numeric
// parameters, shape properties, binary data as lines of hex digits, and text with its escapes.
// A failed write shows in the file's error indicator.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace docmint {

// Hex digits per line of binary data.
inline constexpr size_t kRtfHexPerLine = 128;

class RtfOut {
public:
    explicit RtfOut(std::FILE *file) : file_(file) {}

    // The document is written from one thread only, so the file needs no locking.
    void put(std::string_view s) {
        if (!s.empty()) fwrite_unlocked(s.data(), 1, s.size(), file_);
    }
    void put(char c) { putc_unlocked(c, file_); }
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
    // A shape property: "{\sp{\sn name}{\sv 123}}".
    void property(std::string_view name, int64_t v) {
        put("{\\sp{\\sn ");
        put(name);
        put("}{\\sv ");
        num(v);
        put("}}");
    }
    // Binary data as hex digits, kRtfHexPerLine to a line; resetHex() starts a new piece of data.
    // The digits are made a buffer at a time and written at once.
    void hex(const uint8_t *data, size_t size) {
        static const char digits[] = "0123456789abcdef";
        char buffer[4096];
        size_t used = 0;
        for (size_t i = 0; i < size; ++i) {
            buffer[used++] = digits[data[i] >> 4];
            buffer[used++] = digits[data[i] & 15];
            hexColumn_ += 2;
            if (hexColumn_ >= kRtfHexPerLine) {
                buffer[used++] = '\n';
                hexColumn_ = 0;
            }
            if (used > sizeof buffer - 3) {
                std::fwrite(buffer, 1, used, file_);
                used = 0;
            }
        }
        if (used != 0) std::fwrite(buffer, 1, used, file_);
    }
    void resetHex() { hexColumn_ = 0; }

private:
    std::FILE *file_;
    size_t hexColumn_ = 0;
};

// Text as RTF: specials escaped, line feeds as line breaks, tabs as tabs, other control
// characters left out, everything beyond ASCII as \uN? (one fallback character, as \uc1 says).
// With `spaceSpacing`, every space is set `spaceSpacing` twips wider than the text's character
// spacing `spacing`, which the text after it keeps.
void putRtfText(RtfOut &out, std::u16string_view units, int64_t spacing = 0,
                int64_t spaceSpacing = 0);

}  // namespace docmint
