// The page as the document is to show it, in twips (1/1440 inch) from the page's top left corner,
// with no file format's syntax in it: the paper, the text that flows (in bands of one or more
// columns, each line a paragraph at its place), text boxes, pictures and lines. The writer builds
// one from each page of the interchange file (writer/page_arrangement.h); a backend only spells it
// out (writer/rtf_backend.h).
#pragma once

#include "writer/document_page.h"
#include "writer/font_widths.h"

#include "interchange/table_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docmint {

// The line height of the document's text is exact; word processors set the baseline at this
// share of it below the line's top (fifths).
inline constexpr int64_t kBaselineFifths = 4;

// Height of the one-point paragraphs a backend writes: the one at the top of each page that holds
// its shapes, the one that opens each column of a band, and the one that may end a page (twips).
inline constexpr int64_t kAnchorTwips = 20;

// A run raised or lowered against its line.
enum class Script { None, Super, Sub };

// How far a super- or subscript is moved off its line, as a share of its own size. A script is
// written at the size the PDF set, raised or lowered by an explicit distance beside the super- or
// subscript mark: word processors read it as a super- or subscript all the same, and the distance
// keeps them from shrinking and moving it by their own rule (LibreOffice raised a footnote mark
// written at 1/0.58 of its size, to come out at its size, by half its size again). LibreOffice
// takes the distance as a share of the script's size and applies that share to the face's line
// height, 1.1 (Liberation, DejaVu) to 1.4 (Latin Modern) times its size; the shares are chosen so
// that a footnote mark over 11 pt text (8 pt, 4.2 pt up in TeX's PDF) lands within half a point
// there, and a little lower in word processors that take the distance as it stands.
inline constexpr double kSuperscriptRaiseShare = 0.375;
inline constexpr double kSubscriptLowerShare = 0.2;

// The half-points a run of `script` set at `halfPoints` is raised (negative: lowered); at least
// one for a script, none for other text.
inline int64_t scriptOffset(Script script, int64_t halfPoints) {
    if (script == Script::None) return 0;
    const double share = script == Script::Super ? kSuperscriptRaiseShare : kSubscriptLowerShare;
    const int64_t offset = std::max<int64_t>(std::llround(share * halfPoints), 1);
    return script == Script::Super ? offset : -offset;
}

struct TextStyle {
    Face face = Face::Sans;
    int64_t halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Script script = Script::None;
    int64_t scriptOffset = 0;  // half-points a script is raised (negative: lowered)
    uint32_t colour = 0;       // 0x00BBGGRR
    int64_t spacing = 0;       // twips added after each character (negative: condensed)
    int64_t spaceSpacing = 0;  // twips added after each space beyond `spacing`
    // The family the PDF named, which the document names; empty: the face's own name.
    std::string family;
    // Where the text links to: a page of the document (from 1; 0 for none), or a URI (empty for
    // none). Not a look of the text but a part of it: text that links is one hyperlink.
    uint32_t linkPage = 0;
    std::string linkUri;

    bool links() const { return linkPage != 0 || !linkUri.empty(); }
    bool sameLink(const TextStyle &other) const {
        return linkPage == other.linkPage && linkUri == other.linkUri;
    }
};

// The name of the bookmark at the top of page `page` (from 1), which links into the document lead
// to. Hidden from word processors' lists of bookmarks by its leading underscore.
inline std::string pageBookmark(uint32_t page) { return "_Page" + std::to_string(page); }

// A part of a paragraph's or text box's text in a style of its own: from `start` (an index into
// the text) up to the next span's start. The first span starts at 0.
struct StyledSpan {
    size_t start = 0;
    TextStyle style;
};

// Calls put(piece, style) for each part of `text` from `from` up to `to` in one style, in order:
// the spans' parts, or the whole range in `style` when there are no spans.
template <class Put>
void forEachSpan(std::u16string_view text, const std::vector<StyledSpan> &spans,
                 const TextStyle &style, size_t from, size_t to, Put put) {
    to = std::min(to, text.size());
    if (from >= to) return;
    if (spans.empty()) {
        put(text.substr(from, to - from), style);
        return;
    }
    for (size_t k = 0; k < spans.size(); ++k) {
        const size_t start = std::max(spans[k].start, from);
        const size_t end = k + 1 < spans.size() ? std::min(spans[k + 1].start, to) : to;
        if (end > start) put(text.substr(start, end - start), spans[k].style);
    }
}
template <class Put>
void forEachSpan(std::u16string_view text, const std::vector<StyledSpan> &spans,
                 const TextStyle &style, Put put) {
    forEachSpan(text, spans, style, 0, text.size(), put);
}

// One line of flowing text (line feeds in `text` are line breaks within it).
// One line of flowing text (line feeds in `text` are line breaks within it), or a table of the
// flow (`table` is its index in PlacedPage::tables; `lineHeight` is then the table's height).
struct FlowParagraph {
    int64_t top = 0;         // the top of its first line on the page
    int64_t left = 0;        // its left edge on the page
    int64_t lineHeight = 0;  // exact; the baseline lies kBaselineFifths / 5 of it below the top
    int64_t lines = 1;
    TextStyle style;
    std::u16string text;
    std::vector<StyledSpan> spans;  // empty: the whole text in `style`
    // The level of the heading it is (1 to 9: the heading of an outline entry), 0 for none.
    int32_t heading = 0;
    int32_t table = -1;
    // Each line's width as the document sets it, spacing aside (twips): what fitting the
    // paragraph to its column measures.
    std::vector<int64_t> lineWidths;
};

// A column of a band: its edges on the page and its lines, top to bottom.
struct FlowColumn {
    int64_t left = 0;
    int64_t right = 0;
    std::vector<FlowParagraph> paragraphs;
};

// A band of the page across its width whose text reads column by column; one column for text
// that is not set in columns. The bands of a page come top to bottom.
struct FlowBand {
    std::vector<FlowColumn> columns;
};

// A positioned text box: its text starts at the box's top left corner, without inner margins, and
// never wraps.
struct TextBoxShape {
    int64_t left = 0, top = 0, width = 0, height = 0;
    int64_t lineHeight = 0;  // exact
    TextStyle style;
    std::u16string text;
    std::vector<StyledSpan> spans;  // empty: the whole text in `style`
};

// A picture shown in the box given; it lies behind the text and the lines. The capture's pure
// white and its colour-key cut-outs are transparent (writer/png_picture.h).
struct PictureShape {
    int64_t left = 0, top = 0, width = 0, height = 0;
    const Picture *picture = nullptr;  // valid while its DocumentPage lives
};

// Space kept between a cell's side and its text (twips: a point and a half).
inline constexpr int64_t kCellPaddingTwips = 30;

// A paragraph of a table cell.
struct CellParagraph {
    int64_t lineHeight = 0;  // exact
    TextStyle style;
    TableAlign align = TableAlign::Left;
    std::u16string text;
    std::vector<StyledSpan> spans;  // empty: the whole text in `style`
};

struct CellBorderShape {
    int64_t width = 0;  // twips; 0: none
    uint32_t colour = 0;
};

struct CellShape {
    int32_t row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    std::optional<uint32_t> shading;  // 0x00BBGGRR
    CellBorderShape top, left, bottom, right;
    std::vector<CellParagraph> paragraphs;
};

// A table: its grid's edges on the page (twips, left to right and top to bottom) and its cells,
// row by row, each grid place covered by one cell. A table of the flow is written where its
// FlowParagraph stands; one of a page of text boxes (`positioned`) at its place on the page.
struct TableShape {
    std::vector<int64_t> columnEdges;
    std::vector<int64_t> rowEdges;
    std::vector<CellShape> cells;
    bool positioned = false;

    size_t columns() const { return columnEdges.size() - 1; }
    size_t rows() const { return rowEdges.size() - 1; }
    int64_t width() const { return columnEdges.back() - columnEdges.front(); }
    int64_t height() const { return rowEdges.back() - rowEdges.front(); }
    // The cell covering the grid place, -1 when there is none.
    int32_t cellAt(size_t row, size_t column) const;
};

struct LineShape {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int64_t width = 0;  // twips
    uint32_t colour = 0;
    int32_t dash = 0;  // 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot
};

struct PlacedPage {
    int64_t width = 0, height = 0;  // the paper
    bool landscape = false;
    std::vector<FlowBand> bands;
    std::vector<PictureShape> pictures;  // in the order they come, the first one lowest
    std::vector<LineShape> lines;
    std::vector<TextBoxShape> textBoxes;
    std::vector<TableShape> tables;
};

// Where the flowing text of a page ends, as the backends set it (twips from the page's top): the
// shapes' paragraph first, then band after band, each column of a band from the band's top behind a
// paragraph of its own; each paragraph starts at its top, or right below the one before it where
// that one reaches further down.
int64_t flowBottom(const std::vector<FlowBand> &bands);

// Makes the flowing text end above the page's bottom, less `reserve` twips: where it would run
// past it, the line heights of the paragraphs pushed below their place are made smaller, just as
// much as it takes (and those of all paragraphs, where that is not enough). Line heights are only
// ever made smaller; a page that fits is left as it is.
void fitFlowToPage(std::vector<FlowBand> &bands, int64_t pageHeight, int64_t reserve);

}  // namespace docmint
