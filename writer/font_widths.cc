#include "writer/font_widths.h"

#include <cstdint>

namespace docmint {

namespace {

// Advance widths in thousandths of an em of the document's face (Arial and the faces metrically
// compatible with it), regular and bold: U+0020 to U+007E, then U+00A0 to U+00FF.
constexpr uint16_t kRegular[] = {
    278, 278, 355, 556, 556, 889, 667, 191,  333, 333, 389, 584, 278, 333, 278,  278, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 556,  278, 278, 584, 584, 584, 556, 1015, 667, 667, 722,
    722, 667, 611, 778, 722, 278, 500, 667,  556, 833, 722, 778, 667, 778, 722,  667, 611, 722,
    667, 944, 667, 667, 611, 278, 278, 278,  469, 556, 333, 556, 556, 500, 556,  556, 278, 556,
    556, 222, 222, 500, 222, 833, 556, 556,  556, 556, 333, 500, 278, 556, 500,  722, 500, 500,
    500, 334, 260, 334, 584, 278, 333, 556,  556, 556, 556, 260, 556, 333, 737,  370, 556, 584,
    333, 737, 552, 400, 549, 333, 333, 333,  576, 537, 278, 333, 333, 365, 556,  834, 834, 834,
    611, 667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278, 722,
    722, 778, 778, 778, 778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556, 556,
    556, 556, 556, 889, 500, 556, 556, 556,  556, 278, 278, 278, 278, 556, 556,  556, 556, 556,
    556, 556, 549, 611, 556, 556, 556, 556,  500, 556, 500,
};

constexpr uint16_t kBold[] = {
    278, 333, 474, 556, 556, 889, 722, 238,  333, 333, 389, 584, 278, 333, 278, 278, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 556,  333, 333, 584, 584, 584, 611, 975, 722, 722, 722,
    722, 667, 611, 778, 722, 278, 556, 722,  611, 833, 722, 778, 667, 778, 722, 667, 611, 722,
    667, 944, 667, 667, 611, 333, 278, 333,  584, 556, 333, 556, 611, 556, 611, 556, 333, 611,
    611, 278, 278, 556, 278, 889, 611, 611,  611, 611, 389, 556, 333, 611, 556, 778, 556, 556,
    500, 389, 280, 389, 584, 278, 333, 556,  556, 556, 556, 280, 556, 333, 737, 370, 556, 584,
    333, 737, 552, 400, 549, 333, 333, 333,  576, 556, 278, 333, 333, 365, 556, 834, 834, 834,
    611, 722, 722, 722, 722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278, 722,
    722, 778, 778, 778, 778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611, 556, 556, 556,
    556, 556, 556, 889, 556, 556, 556, 556,  556, 278, 278, 278, 278, 611, 611, 611, 611, 611,
    611, 611, 549, 611, 611, 611, 611, 611,  556, 611, 556,
};

constexpr char16_t kFirstAscii = 0x20;
constexpr char16_t kLastAscii = 0x7E;
constexpr char16_t kFirstLatin1 = 0xA0;
constexpr char16_t kLastLatin1 = 0xFF;
// Other characters: the width of a digit, or a full em for the wide scripts.
constexpr int kOtherWidth = 556;
constexpr int kWideWidth = 1000;
constexpr char16_t kFirstWide = 0x1100;

}  // namespace

int advanceMilliEm(char16_t c, bool bold) {
    const uint16_t *table = bold ? kBold : kRegular;
    if (c >= kFirstAscii && c <= kLastAscii) return table[c - kFirstAscii];
    if (c >= kFirstLatin1 && c <= kLastLatin1)
        return table[(kLastAscii - kFirstAscii + 1) + (c - kFirstLatin1)];
    if (c < kFirstAscii) return 0;
    switch (c) {  // the punctuation of the Windows code pages beyond Latin-1
        case 0x2013:
            return 556;
        case 0x2014:
        case 0x2026:
            return 1000;
        case 0x2018:
        case 0x2019:
        case 0x201A:
            return bold ? 278 : 222;
        case 0x201C:
        case 0x201D:
        case 0x201E:
            return bold ? 500 : 333;
        case 0x2022:
            return 350;
        default:
            break;
    }
    return c >= kFirstWide ? kWideWidth : kOtherWidth;
}

int64_t textWidthMilliEm(std::u16string_view text, bool bold) {
    int64_t width = 0;
    for (char16_t c : text) width += advanceMilliEm(c, bold);
    return width;
}

}  // namespace docmint
