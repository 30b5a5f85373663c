// Conversion between UTF-16 and the configured code page. UTF-8, the default, is converted here
// directly; any other code page goes through iconv, opened once per converter.
#include "config/codepage.h"

#include <array>
#include <bitset>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

#include "config/settings_table.h"

namespace docmint {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool isUtf8Name(std::string_view name) {
    auto upper = [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    std::string folded;
    for (char c : name) folded.push_back(upper(c));
    return folded == "UTF-8" || folded == "UTF8";
}

void appendUtf8(std::string &out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const char16_t *units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char16_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            uint32_t code =
                0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
            appendUtf8(out, code);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

void appendUtf16(std::u16string &out, uint32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// UTF-8 to UTF-16. Each maximal ill-formed part (a stray byte, or the valid start of a sequence
// that breaks off) becomes one U+FFFD; overlong forms, surrogates and values past U+10FFFF are
// ill-formed.
std::u16string utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    size_t i = 0;
    const size_t n = bytes.size();
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Most text is ASCII: its leading ASCII bytes are copied as they are.
    while (i < n && byteAt(i) < 0x80) ++i;
    out.resize(i);
    for (size_t k = 0; k < i; ++k) out[k] = byteAt(k);
    out.reserve(n);
    while (i < n) {
        unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length;
        uint32_t code;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < length && i + k < n; ++k) {
            unsigned char next = byteAt(i + k);
            unsigned char min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xBF;
            if (next < min || next > max) break;
            code = (code << 6) | (next & 0x3F);
        }
        if (k == length)
            appendUtf16(out, code);
        else
            out.push_back(kReplacement);
        i += k;
    }
    return out;
}

}  // namespace

namespace {

std::string codePageOrDefault(std::string name) {
    return name.empty() ? std::string(setting::kCodePage.defaultText) : name;
}

}  // namespace

std::string configuredCodePage() { return codePageOrDefault(readText(setting::kCodePage)); }

std::string configuredCodePage(const SettingsSnapshot &settings) {
    return codePageOrDefault(settings.readText(setting::kCodePage));
}

struct CodePageConverter::Impl {
    std::string name;
    iconv_t toCodePage = reinterpret_cast<iconv_t>(-1);
    iconv_t fromCodePage = reinterpret_cast<iconv_t>(-1);
    bool utf8 = true;
    // What fromUtf16 made of each single code unit below kRememberedUnits, once asked: a page
    // converts its text a glyph at a time, and most glyphs are a unit of these.
    static constexpr size_t kRememberedUnits = 256;
    std::array<std::string, kRememberedUnits> single;
    std::bitset<kRememberedUnits> singleKnown;
};

CodePageConverter::CodePageConverter(std::string codePage) : impl_(std::make_unique<Impl>()) {
    if (!isUtf8Name(codePage)) {
        iconv_t to = iconv_open(codePage.c_str(), "UTF-16LE");
        iconv_t from = iconv_open("UTF-16LE", codePage.c_str());
        if (to != reinterpret_cast<iconv_t>(-1) && from != reinterpret_cast<iconv_t>(-1)) {
            impl_->toCodePage = to;
            impl_->fromCodePage = from;
            impl_->utf8 = false;
            impl_->name = std::move(codePage);
            return;
        }
        if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
        if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
        // A code page the system does not know: text is converted as UTF-8 instead.
    }
    impl_->name = "UTF-8";
}

CodePageConverter::~CodePageConverter() {
    if (impl_->toCodePage != reinterpret_cast<iconv_t>(-1)) iconv_close(impl_->toCodePage);
    if (impl_->fromCodePage != reinterpret_cast<iconv_t>(-1)) iconv_close(impl_->fromCodePage);
}

const std::string &CodePageConverter::codePage() const { return impl_->name; }

bool CodePageConverter::isUtf8() const { return impl_->utf8; }

std::string CodePageConverter::fromUtf16(const char16_t *units, size_t count) {
    if (impl_->utf8) {
        if (count == 1 && units[0] < 0x80) return std::string(1, static_cast<char>(units[0]));
        return utf16ToUtf8(units, count);
    }
    if (count == 1 && units[0] < Impl::kRememberedUnits) {
        const size_t unit = units[0];
        if (!impl_->singleKnown[unit]) {
            impl_->single[unit] = convertWithIconv(units, count);
            impl_->singleKnown[unit] = true;
        }
        return impl_->single[unit];
    }
    return convertWithIconv(units, count);
}

std::string CodePageConverter::convertWithIconv(const char16_t *units, size_t count) {
    // iconv reads bytes: lay the units out as UTF-16LE whatever the host's byte order.
    std::string input;
    input.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
        input[2 * i] = static_cast<char>(units[i] & 0xFF);
        input[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    std::string out;
    out.resize(count * 2 + 16);
    iconv_t cd = impl_->toCodePage;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = input.data();
    size_t inLeft = input.size();
    size_t used = 0;
    bool flushing = false;
    for (;;) {
        char *dst = out.data() + used;
        size_t left = out.size() - used;
        size_t result = flushing ? iconv(cd, nullptr, nullptr, &dst, &left)
                                 : iconv(cd, &in, &inLeft, &dst, &left);
        used = out.size() - left;
        if (result != static_cast<size_t>(-1)) {
            if (flushing) break;
            flushing = true;  // end of input: let a stateful code page return to its initial state
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A unit the code page cannot hold, a lone surrogate (EILSEQ) or a high surrogate at the
        // very end (EINVAL): one "?" for the character, then go on after it.
        size_t unitIndex = (input.size() - inLeft) / 2;
        size_t skip = 1;
        if (isHighSurrogate(units[unitIndex]) && unitIndex + 1 < count &&
            isLowSurrogate(units[unitIndex + 1]))
            skip = 2;
        if (used == out.size()) out.resize(out.size() * 2);
        out[used++] = '?';
        in += skip * 2;
        inLeft -= skip * 2;
    }
    out.resize(used);
    return out;
}

std::u16string CodePageConverter::toUtf16(std::string_view bytes) {
    if (impl_->utf8) return utf8ToUtf16(bytes);

    std::string input(bytes);
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    iconv_t cd = impl_->fromCodePage;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = input.data();
    size_t inLeft = input.size();
    size_t used = 0;
    const std::string replacement = "\xFD\xFF";  // U+FFFD in UTF-16LE
    while (inLeft > 0) {
        char *dst = out.data() + used;
        size_t left = out.size() - used;
        size_t result = iconv(cd, &in, &inLeft, &dst, &left);
        used = out.size() - left;
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // An invalid byte sequence (EILSEQ): U+FFFD for its first byte, then go on after it. A
        // sequence cut off at the end (EINVAL): one U+FFFD for all of it.
        bool cutOff = errno == EINVAL;
        if (used + 2 > out.size()) out.resize(out.size() * 2);
        out.replace(used, 2, replacement);
        used += 2;
        if (cutOff) break;
        ++in;
        --inLeft;
    }
    out.resize(used);
    std::u16string units(used / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                         (static_cast<unsigned char>(out[2 * i + 1]) << 8));
    return units;
}

size_t utf8SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    unsigned int value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = i + 1; k < i + length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (byte(k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF) return 0;
    return length;
}

}  // namespace docmint
