// From the records of one interchange page to the page the document shows (writer/page_model.h).
//
// Units: the layout measures in output units, page pixels (PDF points) times ZoomRatio / 29, so
// that one unit is 29/100 of a point in a document that is ZoomRatio percent of the PDF's size; the
// writer is told ZoomRatio on its command line. A page larger than a word processor accepts is
// scaled down whole, content and all.
//
// The text records say where the layout put a block, not where its glyphs were: x is the first
// glyph's left edge plus a third of the font height (whole pixels), y its baseline less 1.5 font
// heights, both truncated to whole units, like the height. The arrangement takes those offsets
// back, so that every line's baseline lands on the PDF's and its text starts where the PDF's does,
// and fits each line to the width it had (character spacing) so that it neither wraps nor runs on.
// The record's width also tells the face and the size between whole pixels
// (writer/record_measure.h) where the text was set in a face of known widths; what the letters
// cannot take of the width goes to the word spaces.
//
// The lines of a text box of several lines lie one line distance apart, which the layout tells in
// a slot after the record (kEntryLinePitch). A file without one (the plain form) leaves it to the
// blocks of one size over the whole document (their distance to the next block below grows by it
// with each line), else single spacing is taken, never further apart than the next block below
// allows.
//
// With text boxes off the layout makes the page 1.2 times taller and puts line feeds before a
// block for the distance to the block above; the document keeps the PDF's paper size and places
// every line at its own place, so the line feeds are dropped. Lines of text go into bands of
// columns where the page is set in columns (writer/flow_columns.h).
#pragma once

#include "writer/document_page.h"
#include "writer/flow_columns.h"
#include "writer/measure_log.h"
#include "writer/page_model.h"
#include "writer/page_units.h"
#include "writer/record_measure.h"

#include "config/output_units.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace docmint {

// Where a text record's first baseline lies and what width its lines share, in page pixels, with
// the em height the layout placed it by and its number of lines.
struct RecordPlace {
    double baseline = 0;
    double left = 0, right = 0;
    int32_t em = 0;
    int64_t lines = 1;
    double pitchUnits = 0;  // the line distance the record's pitch slot told, output units; 0: none
};

// What the blocks of one size tell of their line distance, in page pixels (0: nothing).
struct LinePitch {
    double told = 0;    // the distance itself
    double atMost = 0;  // a bound: no block's lines lie further apart
};

struct ArrangeOptions {
    int zoom = kDefaultZoom;
    // Whether the conversion had text boxes on: tells a page without text how tall it is.
    bool textBoxes = false;
};

using TextDecoder = std::function<std::u16string(std::string_view)>;

class PageArranger {
public:
    PageArranger(ArrangeOptions options, TextDecoder decode);

    // Shown every page of the document before the first is arranged: learns the face that most
    // of the document's text is set in, for the records whose width tells no face of their own.
    void survey(const DocumentPage &page);
    // The conversion's text-box setting, told after the survey has begun.
    void setTextBoxes(bool on) { options_.textBoxes = on; }

    // What the page's text records say on their own, in slot order: their texts, places and
    // measures. It needs nothing of the other pages beyond the survey, so it may be worked out on
    // another thread while a page before is arranged (never during the survey).
    struct PreparedText {
        std::vector<std::u16string> texts;  // without the leading line feeds and spaces
        std::vector<RecordPlace> places;
        std::vector<RecordMeasure> measures;  // of the records with text
    };
    PreparedText prepare(const DocumentPage &page) const { return prepareWith(page, nullptr); }

    // Pages arranged while the survey still runs (drafts, for a file followed while it is
    // written): after draftPages(), the survey keeps the fits of the page it was last shown for
    // prepareSurveyed() instead of keeping every page's, and prepare() measures each record again.
    void draftPages() { drafting_ = true; }
    PreparedText prepareSurveyed(const DocumentPage &page) const {
        return prepareWith(page, &surveyed_);
    }

    // What a page arranged before the survey ended took of it. The survey can only add to what
    // the pages before told, so a page arranges the same once the survey has ended wherever the
    // whole survey gives what it took.
    struct Assumptions {
        std::optional<Face> fallback;   // the prevailing face, for a record whose width told none
        std::optional<bool> textBoxes;  // the text-box setting, for a page without text
        std::vector<std::pair<int32_t, LinePitch>> pitches;  // line distances, by em height
    };
    // Notes into `into` what prepare() and arrange() take of the survey until called with null.
    void noteAssumptions(Assumptions *into) const { noted_ = into; }
    // Whether the survey so far gives what `assumed` took.
    bool holds(const Assumptions &assumed) const;

    // The page to show; its pictures point into `page`, which must outlive the result.
    PlacedPage arrange(const DocumentPage &page) const { return arrange(page, prepare(page)); }
    // The same with the page's text prepared before.
    PlacedPage arrange(const DocumentPage &page, const PreparedText &prepared) const;

private:
    // The steps of arrange(), one a function. Whether the page's text was laid out in text
    // boxes, which tells how tall its page was made.
    bool textBoxesOn(const DocumentPage &page) const;
    // The paper of the page (its size and orientation into `placed`), and the units that hold it
    // within the sizes word processors accept.
    static PageUnits paper(const PageHead &head, bool textBoxes, PlacedPage &placed);
    static LineShape lineShape(const LineRecord &line, const PageUnits &units);
    // The text's style, with the character and word spacing that fit it to the width it had.
    TextStyle fittedStyle(const TextRecord &record, std::u16string_view text,
                          const RecordMeasure &measure, double fontUnits,
                          const PageUnits &units) const;
    // Sets the character and word spacing of `style` that fit text whose lines are `widths`
    // twips wide without spacing, `spaceTwips` of it word spaces, to the width the record had;
    // `ownWidths`: some of it is measured in the widths of the family it names.
    void fitSpacing(const TextRecord &record, std::u16string_view text,
                    const RecordMeasure &measure, const std::vector<int64_t> &widths,
                    int64_t spaceTwips, bool ownWidths, const PageUnits &units,
                    TextStyle &style) const;
    // A table whose cells' text records follow it, while they are taken.
    struct OpenTable;
    OpenTable openTable(const TableRecord &record, const PageUnits &units) const;
    // Takes the next text record into the open table's cells.
    void takeIntoTable(OpenTable &table, const TextRecord &record, std::u16string text,
                       const RecordPlace &place, const RecordMeasure &measure,
                       const std::vector<StyleRun> *runs, const PageUnits &units) const;
    // The table at its place: positioned on a page of text boxes, else a line of the flow.
    static void placeTable(OpenTable &&table, PlacedPage &placed, std::vector<FlowLine> &flow);
    // Where a text record's glyphs start on the page (twips).
    int64_t textLeft(const TextRecord &record, const RecordMeasure &measure,
                     const PageUnits &units) const;
    // A text record as a text box of the page, or as a line of the flow.
    void placeText(const TextRecord &record, std::u16string text,
                   const std::vector<RecordPlace> &places, size_t index,
                   const RecordMeasure &measure, const std::vector<StyleRun> *runs,
                   std::span<const FaceWidths> families, const PageUnits &units, PlacedPage &placed,
                   std::vector<FlowLine> &flow) const;
    // The record's style runs as spans of its text as prepared (without its lead), each in the
    // block's fitted style with the run's family, size, colour, bold and italic.
    std::vector<StyledSpan> spansOf(const TextRecord &record, const std::vector<StyleRun> &runs,
                                    size_t preparedLength, const TextStyle &style,
                                    const PageUnits &units) const;
    // The lines of the flow in bands of columns, each fitted to its column.
    static std::vector<FlowBand> columns(std::vector<FlowLine> flow, int64_t pageWidth);

    // `kept`: the survey's fits of the page's text records in order; the log's when null.
    PreparedText prepareWith(const DocumentPage &page, const std::vector<RecordFits> *kept) const;
    // The face most text of the surveyed pages matched, sans-serif when none did.
    Face prevailingFace() const;
    // The distance of the lines of a text box of several lines, in output units.
    double boxLineUnits(const std::vector<RecordPlace> &places, size_t box, double fontUnits) const;
    // The line distance of the text boxes of em height `em`, from the blocks of that size in the
    // whole document.
    LinePitch linePitch(int32_t em) const;

    struct PitchSample {
        int64_t lines;
        double distance;  // from the first baseline to that of the next block below, pixels
    };

    ArrangeOptions options_;
    double scale_;  // output units per page pixel
    // The survey's fits of every text record, for prepare() (which takes them in order and is
    // const to its callers: the log is its only state).
    mutable MeasureLog log_;
    bool drafting_ = false;
    std::vector<RecordFits> surveyed_;  // drafting: the fits of the page last surveyed
    mutable Assumptions *noted_ = nullptr;
    TextDecoder decode_;
    // Characters of the surveyed text records whose width matched one face only, by face.
    int64_t faceVotes_[std::size(kFaces)] = {};
    std::map<int32_t, std::vector<PitchSample>> pitchSamples_;
    mutable std::map<int32_t, LinePitch> pitches_;
};

}  // namespace docmint
