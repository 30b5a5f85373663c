// The layout's result for one page, as the interchange file carries it to the document writer.
// Field names and order follow the file's records; link fields of the file (entries, next, the
// record and text/data pointers) are represented by ownership here and written as non-zero or
// zero by the interchange writer.
//
// The slot types are defined here, and only here. Types 0, 1, 2 and 4 are the records of both forms
// of the file (interchange_file.h). Types from kFirstExtensionType up are extension slots, which
// only the versioned form carries: the 8-byte slot head, a 32-bit payload length and the payload.
// A reader passes over a type it does not know by that length, so a new record needs no new
// version: give it the next free number below with a comment saying what its payload holds (and,
// when it qualifies the slot before it, that it does), make the layout fill an ExtensionRecord with
// it, and teach the reader's nextEntry() to decode it into a field of ReadEntry. A record that
// older readers must not pass over (because what they would make of the page without it is wrong)
// needs a new version instead.
#pragma once

#include "interchange/line_widths.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace docmint {

enum LayoutEntryType : int32_t {
    ENTRY_EMPTY = 0,
    ENTRY_TEXT = 1,
    ENTRY_PICTURE = 2,
    ENTRY_LINE = 4,
};

// The first extension slot type. Defined so far:
//   64 (kTableRecordType, interchange/table_record.h): a table; the text slots after it that its
//      payload counts are its cells' paragraphs.
//   65 (kEntryLinePitch, below): the line distance of the text slot before it.
//   66 (kTextRunsType, interchange/text_runs.h): the style runs of a text block.
//   68 (kFamilyWidthsType, interchange/family_widths.h): the advance widths of the families the
//      page's runs name.
//   70 (kEntryLineExtents, below): where each line of the text slot before it starts and ends.
//   71 (kEntryLineWidths, interchange/line_widths.h): the width of each line of the text slot
//      before it.
inline constexpr int32_t kFirstExtensionType = 64;

// Qualifies the text slot before it, a block of several lines: its payload is one 32-bit word, the
// distance from each line's baseline to the next one's, in thousandths of an output unit (the
// layout joins only lines set at one distance into a block). Without it the writer has to guess
// the distance from the blocks around.
inline constexpr int32_t kEntryLinePitch = 65;
inline constexpr uint32_t kLinePitchPayloadSize = 4;

// Qualifies the text slot before it (or the kEntryLinePitch slot that qualifies it): its payload
// is three 32-bit words per line of the block, the left edge of the line's first glyph, the right
// edge of its last one (the end of its advance) and the sum of the advances of its glyphs, in
// thousandths of an output unit. The record's width adds up the advances of the glyphs drawn in
// whole pixels, and leaves out the gaps a PDF leaves between words without drawing spaces (TeX's,
// stretched or shrunk to justify a line); the extents tell how wide each line really was, and how
// much of it the glyphs took.
inline constexpr int32_t kEntryLineExtents = 70;
inline constexpr uint32_t kLineExtentSize = 12;
// Lines of a block that a kEntryLineExtents slot tells at most: a block joins few lines, and a
// longer payload is damaged.
inline constexpr uint32_t kMaxLineExtents = 4096;

// The style runs of one text block (interchange/text_runs.h): which text slot of the page it
// belongs to, and where in that slot's text its font, size, colour, bold or italic change. The
// layout puts these slots after the page's one slot per item, so that the slots before them are
// those of the plain form.
inline constexpr int32_t kTextRunsType = 66;

// The advance widths of the font families that the page's style runs name, as the converting
// machine sets them (interchange/family_widths.h): at most one per page, after its runs.
inline constexpr int32_t kFamilyWidthsType = 68;

// The width of each line of a text block on the PDF's page, and the part of it its glyphs take
// (interchange/line_widths.h). It qualifies the text slot before it, or the kEntryLinePitch slot
// right after that text slot.
inline constexpr int32_t kEntryLineWidths = 71;

inline constexpr bool isExtensionType(int32_t type) { return type >= kFirstExtensionType; }

// PictureRecord::format: what the record's data are.
// The data of a slot without a record (written as a default record).
inline constexpr int32_t kPictureFormatNone = 1;
// A 40-byte bitmap header followed by the pixel rows; the only format of the plain form.
inline constexpr int32_t kPictureFormatBitmap = 3;
// The bytes of a JPEG file, as the PDF stores the picture (versioned form only).
inline constexpr int32_t kPictureFormatJpeg = 5;

// Flag bits of TextRecord::flags.
inline constexpr uint32_t kFlagBold = 0x80;
inline constexpr uint32_t kFlagItalic = 0x100;
inline constexpr uint32_t kFlagTextBox = 0x200;

// One line of a text block from the left edge of its first glyph to the right edge of its last.
struct LineExtent {
    int32_t left = 0;
    int32_t right = 0;
    int32_t advances = 0;  // the sum of its glyphs' advances
};

// Type 1: a text block; 56 bytes in the file followed by textLength bytes of text.
struct TextRecord {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t color = 0;  // white is written as 0
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved24 = 0;
    int32_t lineHeight = 0;
    uint32_t reserved32 = 0x00080008;
    int32_t reserved36 = 0;
    int32_t reserved40 = 1;
    int32_t reserved44 = 0;  // link field, always written as 0
    std::string text;        // code-page bytes, no terminator; textLength is text.size()
    // Not part of the record: the line distance of its lines that a kEntryLinePitch slot after it
    // tells (thousandths of an output unit), 0 when none does.
    int32_t linePitch = 0;
    // Not part of the record: the left and right edge of each of its lines that a
    // kEntryLineExtents slot after it tells (thousandths of an output unit); empty when none does.
    std::vector<LineExtent> lineExtents;
    // Not part of the record: the widths of its lines that a kEntryLineWidths slot after it tells,
    // empty when none does.
    std::vector<LineWidth> lineWidths;
};

// Type 2: a picture; 28 bytes followed by dataLength bytes: a 40-byte bitmap header and the rows,
// or with format kPictureFormatJpeg the JPEG's bytes. x, y, width and height place it on the page
// whatever its format.
struct PictureRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t format = kPictureFormatBitmap;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> data;  // dataLength is data.size()
};

// Type 4: a straight line; 28 bytes.
struct LineRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t penWidth = 0;
    uint32_t color = 0;
    int32_t penStyle = 0;
};

// An extension slot's payload (a type from kFirstExtensionType up), in the bytes the file holds;
// its length is payload.size().
struct ExtensionRecord {
    std::vector<uint8_t> payload;
};

// One slot. A slot of type 1, 2 or 4 whose record is null is written with the default record; an
// extension slot without one carries an empty payload.
struct LayoutEntry {
    int32_t type = ENTRY_EMPTY;
    std::unique_ptr<TextRecord> text;
    std::unique_ptr<PictureRecord> picture;
    std::unique_ptr<LineRecord> line;
    std::unique_ptr<ExtensionRecord> extension;
};

// One page. A new page has the A4-at-300-dpi defaults and no entries; `laidOut` says whether the
// layout filled it (the file's `entries` link field).
struct PageLayout {
    int32_t width = 2480;
    int32_t height = 3508;
    int32_t pageDpi = 300;
    bool laidOut = false;
    std::vector<LayoutEntry> entries;  // entryCount is entries.size()
};

}  // namespace docmint
