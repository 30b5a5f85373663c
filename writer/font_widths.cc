/*
 * Tells how wide text comes out by adding up the advances of its characters, in thousandths of an
 * em, from constant tables chosen by face, bold and italic. One lookup settles a character:
 * control characters first, then the fixed pitch, the tables, a short list of punctuation and last
 * a fallback. The line width adds those advances up exactly, with a shortcut for printable ASCII,
 * while the pixel width truncates each advance at a given size before adding it. Nothing here
 * keeps state between calls, so they may come in any order.
 */
#include "writer/font_widths.h"

#include <cmath>
#include <cstdint>

namespace docmint {

namespace {

// Advance widths in thousandths of an em, U+0020 to U+007E, then U+00A0 to U+00FF. The sans-serif
// face (Arial and the faces metrically compatible with it) has the same widths upright and italic.
constexpr uint16_t kSansRegular[] = {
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

// Same order and length as the regular table, 95 + 96 = 191 entries. The lookups index it without
// a bounds check, so an entry added or dropped would shift every character after it.
constexpr uint16_t kSansBold[] = {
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

// The serif face (Times New Roman and the faces metrically compatible with it), regular, bold,
// italic and bold italic.
constexpr uint16_t kSerifRegular[] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667,
    722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722,
    722, 944, 722, 722, 611, 333, 278, 333, 469, 500, 333, 444, 500, 444, 500, 444, 333, 500,
    500, 278, 278, 500, 278, 778, 500, 500, 500, 500, 333, 389, 278, 500, 500, 722, 500, 500,
    444, 480, 200, 480, 541, 250, 333, 500, 500, 500, 500, 200, 500, 333, 760, 276, 500, 564,
    333, 760, 500, 400, 549, 300, 300, 333, 576, 453, 250, 333, 300, 310, 500, 750, 750, 750,
    444, 722, 722, 722, 722, 722, 722, 889, 667, 611, 611, 611, 611, 333, 333, 333, 333, 722,
    722, 722, 722, 722, 722, 722, 564, 722, 722, 722, 722, 722, 722, 556, 500, 444, 444, 444,
    444, 444, 444, 667, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 500, 500, 500, 500,
    500, 500, 549, 500, 500, 500, 500, 500, 500, 500, 500,
};

constexpr uint16_t kSerifBold[] = {
    250, 333,  555, 500, 500, 1000, 833, 278,  333, 333, 500, 570, 250, 333, 250, 278, 500, 500,
    500, 500,  500, 500, 500, 500,  500, 500,  333, 333, 570, 570, 570, 500, 930, 722, 667, 722,
    722, 667,  611, 778, 778, 389,  500, 778,  667, 944, 722, 778, 611, 778, 722, 556, 667, 722,
    722, 1000, 722, 722, 667, 333,  278, 333,  581, 500, 333, 500, 556, 444, 556, 444, 333, 500,
    556, 278,  333, 556, 278, 833,  556, 500,  556, 556, 444, 389, 333, 556, 500, 722, 500, 500,
    444, 394,  220, 394, 520, 250,  333, 500,  500, 500, 500, 220, 500, 333, 747, 300, 500, 570,
    333, 747,  500, 400, 549, 300,  300, 333,  576, 540, 250, 333, 300, 330, 500, 750, 750, 750,
    500, 722,  722, 722, 722, 722,  722, 1000, 722, 667, 667, 667, 667, 389, 389, 389, 389, 722,
    722, 778,  778, 778, 778, 778,  570, 778,  722, 722, 722, 722, 722, 611, 556, 500, 500, 500,
    500, 500,  500, 722, 444, 444,  444, 444,  444, 278, 278, 278, 278, 500, 556, 500, 500, 500,
    500, 500,  549, 500, 556, 556,  556, 556,  500, 556, 500,
};

// 'M' stands at index 0x4D - 0x20 = 45: 833 here, 889 in the regular serif table and 944 in the
// bold one. Digits are 500 in all four serif tables.
constexpr uint16_t kSerifItalic[] = {
    250, 333, 420, 500, 500, 833, 778, 214, 333, 333, 500, 675, 250, 333, 250, 278, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 675, 675, 675, 500, 920, 611, 611, 667,
    722, 611, 611, 722, 722, 333, 444, 667, 556, 833, 667, 722, 611, 722, 611, 500, 556, 722,
    611, 833, 611, 556, 556, 389, 278, 389, 422, 500, 333, 500, 500, 444, 500, 444, 278, 500,
    500, 278, 278, 444, 278, 722, 500, 500, 500, 500, 389, 389, 278, 500, 444, 667, 444, 444,
    389, 400, 275, 400, 541, 250, 389, 500, 500, 500, 500, 275, 500, 333, 760, 276, 500, 675,
    333, 760, 500, 400, 549, 300, 300, 333, 576, 523, 250, 333, 300, 310, 500, 750, 750, 750,
    500, 611, 611, 611, 611, 611, 611, 889, 667, 611, 611, 611, 611, 333, 333, 333, 333, 722,
    667, 722, 722, 722, 722, 722, 675, 722, 722, 722, 722, 722, 556, 611, 500, 500, 500, 500,
    500, 500, 500, 667, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 500, 500, 500, 500,
    500, 500, 549, 500, 500, 500, 500, 500, 444, 500, 444,
};

constexpr uint16_t kSerifBoldItalic[] = {
    250, 389, 555, 500, 500, 833, 778, 278, 333, 333, 500, 570, 250, 333, 250, 278, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 570, 570, 570, 500, 832, 667, 667, 667,
    722, 667, 667, 722, 778, 389, 500, 667, 611, 889, 722, 722, 611, 722, 667, 556, 611, 722,
    667, 889, 667, 611, 611, 333, 278, 333, 570, 500, 333, 500, 500, 444, 500, 444, 333, 500,
    556, 278, 278, 500, 278, 778, 556, 500, 500, 500, 389, 389, 278, 556, 444, 667, 500, 444,
    389, 348, 220, 348, 570, 250, 389, 500, 500, 500, 500, 220, 500, 333, 747, 266, 500, 606,
    333, 747, 500, 400, 549, 300, 300, 333, 576, 500, 250, 333, 300, 300, 500, 750, 750, 750,
    500, 667, 667, 667, 667, 667, 667, 944, 667, 667, 667, 667, 667, 389, 389, 389, 389, 722,
    722, 722, 722, 722, 722, 722, 570, 722, 722, 722, 722, 722, 611, 611, 500, 500, 500, 500,
    500, 500, 500, 722, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 556, 500, 500, 500,
    500, 500, 549, 500, 556, 556, 556, 556, 444, 500, 444,
};

// The tables skip U+007F to U+009F, so the Latin-1 entries follow directly after the 95 ASCII
// ones: U+00E6 is at 95 + (0xE6 - 0xA0) = 165, which gives 889 in the regular sans-serif table.
// These bounds and the layout of the tables must change together.
constexpr char16_t kFirstAscii = 0x20;
constexpr char16_t kLastAscii = 0x7E;
constexpr char16_t kFirstLatin1 = 0xA0;
constexpr char16_t kLastLatin1 = 0xFF;
// Other characters: the width of a digit, or a full em for the wide scripts.
constexpr int kWideWidth = 1000;
// The dashes, quotation marks, ellipsis and bullet of punctuationWidth() lie above this bound too,
// so the proportional faces have to ask that function before they compare with it; otherwise each
// of them would count as a full em.
constexpr char16_t kFirstWide = 0x1100;
// Every character of the fixed-pitch face.
constexpr int kFixedWidth = 600;

// For the proportional faces only: Face::Fixed has no table and would get the sans-serif one, so
// both callers deal with it before they come here. Italic makes no difference to the sans-serif
// choice.
const uint16_t *tableOf(Face face, bool bold, bool italic) {
    if (face == Face::Serif) {
        if (bold) return italic ? kSerifBoldItalic : kSerifBold;
        return italic ? kSerifItalic : kSerifRegular;
    }
    return bold ? kSansBold : kSansRegular;
}

// The punctuation of the Windows code pages beyond Latin-1, or 0 for another character.
int punctuationWidth(char16_t c, Face face, bool bold, bool italic) {
    const bool serif = face == Face::Serif;
    switch (c) {
        case 0x2013:
            return serif ? 500 : 556;
        case 0x2014:
            // Among the serif styles only italic without bold narrows the dash; bold italic keeps
            // the full em, hence the test on both flags.
            return serif && italic && !bold ? 889 : 1000;
        case 0x2026:
            return serif && italic && !bold ? 889 : 1000;
        case 0x2018:
        case 0x2019:
        case 0x201A:
            return serif ? 333 : (bold ? 278 : 222);
        case 0x201C:
        case 0x201D:
        case 0x201E:
            // Bold is tested first because bold italic takes the bold width of 500; 556 is for
            // italic alone and 444 for upright regular.
            if (serif) return bold ? 500 : (italic ? 556 : 444);
            return bold ? 500 : 333;
        case 0x2022:
            return 350;
        default:
            // No width listed above is 0, so 0 can stand for "not listed" and send the caller on
            // to its fallback.
            return 0;
    }
}

}  // namespace

const char *faceName(Face face) {
    switch (face) {
        case Face::Serif:
            return "Times New Roman";
        case Face::Fixed:
            return "Courier New";
        // Leaves the switch for the return below it, which also answers for a value outside the
        // enumeration. Without a default label, a compiler can warn when a new face has no case.
        case Face::Sans:
            break;
    }
    return "Arial";
}

int advanceMilliEm(char16_t c, Face face, bool bold, bool italic) {
    // Has to come before the table lookup, where a smaller character would give a negative index.
    // It also makes line feeds weigh nothing, so a text of several lines measures as the sum of
    // its lines.
    if (c < kFirstAscii) return 0;
    if (face == Face::Fixed) return c >= kFirstWide ? kWideWidth : kFixedWidth;
    const uint16_t *table = tableOf(face, bold, italic);
    if (c <= kLastAscii) return table[c - kFirstAscii];
    if (c >= kFirstLatin1 && c <= kLastLatin1)
        return table[(kLastAscii - kFirstAscii + 1) + (c - kFirstLatin1)];
    // A Cyrillic letter such as U+0416 is in no table and not in this list, and it lies below the
    // wide scripts, so it ends with the digit's width: 556 in sans-serif, 500 in serif, whatever
    // the style.
    if (int width = punctuationWidth(c, face, bold, italic); width > 0) return width;
    // Other characters: the width of a digit, or a full em for the wide scripts.
    return c >= kFirstWide ? kWideWidth : table['0' - kFirstAscii];
}

// Gives the same sum as advanceMilliEm() called for each character: "Hi" in regular sans-serif is
// 722 + 222 = 944. Empty text gives 0.
int64_t textWidthMilliEm(std::u16string_view text, Face face, bool bold, bool italic) {
    if (face == Face::Fixed) {
        int64_t width = 0;
        for (char16_t c : text) width += advanceMilliEm(c, face, bold, italic);
        return width;
    }
    // Printable ASCII straight from the face's table, the rest character by character.
    const uint16_t *table = tableOf(face, bold, italic);
    int64_t width = 0;
    for (char16_t c : text) {
        // The range test is what keeps the direct index inside the table. A change to how
        // advanceMilliEm() measures printable ASCII has to be made here as well, or the two would
        // disagree.
        width += c >= kFirstAscii && c <= kLastAscii ? table[c - kFirstAscii]
                                                     : advanceMilliEm(c, face, bold, italic);
    }
    return width;
}

// Truncating before adding lets the loss grow with the number of characters: ten 'a' in regular
// sans-serif at 12 pixels give 10 * 6 = 60, since 556 * 12 / 1000 is 6, where truncating the sum
// once would give 66. The product is taken in 64 bits, so a large size does not overflow it.
int64_t truncatedWidthPixels(std::u16string_view text, Face face, bool bold, bool italic,
                             int32_t emPixels, bool drawnSpaces) {
    int64_t width = 0;
    for (char16_t c : text) {
        // Only U+0020 is left out; a no-break space still counts with its table width.
        if (c == u' ' && !drawnSpaces) continue;
        // Exact in thousandths: the capture truncates the advance it measured in pixels.
        width += int64_t{advanceMilliEm(c, face, bold, italic)} * emPixels / 1000;
    }
    return width;
}

}  // namespace docmint
