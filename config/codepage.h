// The one place that converts between UTF-16 and the system's single-byte code page: the
// "CodePage" key of section "Docmint" in config.ini (any iconv name), UTF-8 by default. The entry
// points read the name with configuredCodePage() and hand it, or a converter, down.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace docmint {

class SettingsSnapshot;

// The code page's name as configured now (reads config.ini); UTF-8 when none is set.
std::string configuredCodePage();
// The same from settings read at one moment.
std::string configuredCodePage(const SettingsSnapshot &settings);

// A converter for one code page, opened once and reused (conversions are per glyph in the
// layout, so opening a converter per call would be too slow). Not thread-safe: one per thread.
class CodePageConverter {
public:
    // An unknown code page converts as UTF-8.
    explicit CodePageConverter(std::string codePage);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter &) = delete;
    CodePageConverter &operator=(const CodePageConverter &) = delete;

    const std::string &codePage() const;
    // Whether the code page is UTF-8 (also what an unknown one converts as).
    bool isUtf8() const;
    // UTF-16 code units to code-page bytes; a unit the code page cannot hold becomes '?'.
    std::string fromUtf16(const char16_t *units, size_t count);
    std::string fromUtf16(std::u16string_view units) {
        return fromUtf16(units.data(), units.size());
    }
    // Code-page bytes to UTF-16; an invalid byte sequence becomes U+FFFD.
    std::u16string toUtf16(std::string_view bytes);

private:
    std::string convertWithIconv(const char16_t *units, size_t count);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Length of the UTF-8 sequence starting at `text[i]`, 0 when it is no well-formed sequence (a
// stray continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
size_t utf8SequenceLength(std::string_view text, size_t i);

}  // namespace docmint
