// The options that steer the layout of one page. The conversion reads them from the settings store
// at the start of every page (so that a change made during a conversion applies from the next page
// on) and hands them to the layout, which reads no settings file itself.
#pragma once

#include "config/settings_table.h"
#include "layout/figures.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace docmint {

// The advance of each of `chars` in the face of `family` that the machine sets it in, thousandths
// of an em (0 for a character the face lacks); nothing where the machine has neither the family
// nor one made to its metrics. The conversion hands the capture's measure in, since the layout
// links no font library.
using FamilyAdvances = std::function<std::optional<std::vector<uint16_t>>(
    std::string_view family, bool bold, bool italic, std::u16string_view chars)>;

// Effective values: the dependent switches are already cleared where their master is off
// (merge rows needs text boxes, deleting line breaks needs merge rows).
struct LayoutSettings {
    bool deleteGraphics = false;  // line items give no entries, and no figures are made
    bool deletePictures = false;  // picture items give no entries
    bool useTextBox = false;      // fixed frames: no page stretch, no same-top joining, no leading
                                  // line feeds, and the text-box flag on every text record
    bool autoSpace = true;        // a space between glyphs that stand apart
    int language = 0;             // 0 automatic, 1 English document (non-ASCII becomes a space)
    bool mergeRows = false;       // following lines of one style join a block
    bool deleteLineBreaks = false;  // joined lines are separated by a space, not a line feed
    // Largest step from one glyph's start to the next glyph's start within a line, page pixels;
    // 0 stops all joining.
    int charSpaces = setting::kCharSpaces.defaultNumber;
    // Text columns are found on the page, and no line or block is joined across the gutter
    // between two of them; off, lines sharing a top edge are joined wherever they stand.
    bool detectColumns = setting::kDetectColumns.defaultNumber != 0;
    // Tables are found from their rules and from rows of text whose cells line up, and are laid
    // out as table records; touching collinear strokes of one pen are joined into one line. Off,
    // the page is laid out as if no table were on it.
    bool detectTables = setting::kDetectTables.defaultNumber != 0;
    // Pictures that the PDF stores as plain JPEGs give records of the JPEG's bytes (format 5)
    // instead of their bitmaps. Only the versioned interchange form carries them, so the
    // conversion sets this from the form it writes, not from a page's settings.
    bool jpegPictures = false;
    // A block of several lines is followed by an extension slot that tells its line distance
    // (kEntryLinePitch); only the versioned form carries them, so the conversion sets this from
    // the form as well.
    bool linePitchRecords = false;
    // Each text block is followed by an extension slot that tells where each of its lines starts
    // and ends (kEntryLineExtents); versioned form only, set like linePitchRecords.
    bool lineExtentRecords = false;
    // Each block is followed by an extension slot that tells its lines' widths (kEntryLineWidths);
    // set from the form as well.
    bool lineWidthRecords = false;
    // Filled areas, curves and stroked paths are kept as figures (layout/figures.h), each a
    // picture painted by `figurePainter`; off (or without a painter), every line item gives its
    // line and nothing else is drawn.
    bool keepGraphics = setting::kKeepGraphics.defaultNumber != 0;
    FigurePainter figurePainter;
    // Each text block is followed by a record of its style runs (interchange/text_runs.h): where
    // its font, size, colour, bold and italic change. Only the versioned form carries them; set
    // like jpegPictures.
    bool textRuns = false;
    // With textRuns, the runs of a page are followed by the advance widths of the families they
    // name (interchange/family_widths.h), as `familyAdvances` measures them; none without it.
    FamilyAdvances familyAdvances;
};

// Applies the dependency rules to raw switch values.
LayoutSettings effectiveSettings(LayoutSettings raw);

}  // namespace docmint
