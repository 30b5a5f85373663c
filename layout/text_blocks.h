// Text block building, step by step: glyph items are joined into lines and blocks, converted to
// the code page, ordered top to bottom and written as text records. The steps are exposed so that
// they can be driven with hand-made text items.
#pragma once

#include "docmint/pdflib.h"
#include "interchange/text_runs.h"
#include "layout/glyph_lookup.h"
#include "layout/layout_page.h"
#include "layout/layout_settings.h"
#include "layout/text_columns.h"
#include "model/region.h"
#include "model/page_styles.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace docmint {

class CodePageConverter;
struct PageTables;

// A finished block in output units, text in the code page.
struct TextBlock {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bold = 0;
    int32_t italic = 0;
    uint32_t color = 0;
    std::string text;
    int32_t column = 0;          // the text column of its first glyph, 0 on a page without columns
    std::vector<StyleRun> runs;  // where its style changes; empty unless the settings ask for runs
    int32_t heading = 0;   // the outline level (from 1) of the entry whose title it is; 0: none
    int32_t stretch = -1;  // TextColumns::stretchOf its first baseline
    // The distance from one line's baseline to the next, thousandths of an output unit; 0 for a
    // block of one line.
    int32_t linePitch = 0;
    // Where each line starts and ends: the left edge of its first glyph and the right edge of its
    // last, thousandths of an output unit.
    std::vector<LineExtent> lineExtents = {};
    // Each line's width on the page and the part its glyphs take (thousandths of an output unit),
    // top to bottom; empty where a line's extent was no number.
    std::vector<LineWidth> lineWidths;
    int64_t glyphs = 0;  // glyphs taken
    // A label of a figure that shares its line with another one apart from it: set as a text box
    // at its place even in flowing text, where it would otherwise go on a line of its own below.
    bool ownBox = false;
};

// Marks the first block whose text reads as the title of each of the page's outline entries
// (model/page_styles.h), spaces aside, as a heading of the entry's level; a block is the heading
// of one entry at most. The title may follow a section number and a space ("2.1 Methods" for
// "Methods").
void markHeadings(std::vector<TextBlock> &blocks, std::span<const PageHeading> headings,
                  CodePageConverter &converter);

// A block while its glyphs are taken, in page pixels.
struct BlockUnderAssembly {
    int32_t x = 0;         // first glyph's x
    int32_t baseline = 0;  // first glyph's y
    int32_t bold = 0;
    int32_t italic = 0;
    uint32_t color = 0;
    std::string text;
    int64_t width = 0;     // sum of the advances taken
    int64_t height = 0;    // running height
    int64_t lineStep = 0;  // baseline distance from its first line to its second, 0 before that
    int64_t lines = 1;
    int32_t lastBaseline = 0;    // of its last line
    std::vector<StyleRun> runs;  // with textRuns: the style of each glyph taken, run by run
    // Each line's left and right edge and the sum of its glyphs' advances, page pixels: from the
    // first glyph's start to the furthest end of an advance.
    struct LineInk {
        double left;
        double right;
        double advances;
    };
    std::vector<LineInk> lineInk;
    // Where each line's glyphs reach on the page, from their exact placements, and the advances
    // of those that are no spaces (page pixels).
    struct LineReach {
        double left = std::numeric_limits<double>::infinity();
        double right = -std::numeric_limits<double>::infinity();
        double glyphs = 0;
    };
    std::vector<LineReach> reaches{LineReach{}};
    int64_t glyphs = 0;  // glyphs taken

    // Notes a glyph taken on the last line: its exact span, and whether it is a drawn space.
    void reach(const GlyphSpan &span, bool space);
};

// Widens the extent of the block's last line (or starts the extent of a line it has just begun)
// by a glyph from `left` to `right`, page pixels, and adds its advance to the line's.
void noteLineInk(BlockUnderAssembly &block, double left, double right);

// Notes the style of the glyph about to be appended to the block's text (at its current end):
// a new run when it differs from the run before. A run that took no bytes yet takes the new style
// instead, so that no two runs start at one byte. The glyph links where the first of `links`
// whose rectangle holds its middle leads. `marks` are the style bits it takes from its
// surroundings (layout/glyph_marks.h: underline, strike-through, super- and subscript).
void noteGlyphStyle(BlockUnderAssembly &block, const TextItem &glyph,
                    const GlyphPlacement *placement, std::span<const PageFont> fonts,
                    std::span<const PageLink> links, float layoutScale, uint32_t marks = 0);

// The block a glyph item starts: position and style from the item, nothing taken yet.
BlockUnderAssembly startBlock(const TextItem &first);

// True when `current` repeats `previous`: same place and the same code units.
bool repeatsGlyph(const TextItem &previous, const TextItem &current);

// True when `current` starts far enough right of the end of `previous` to want a space before it.
bool wantsSpace(const TextItem &previous, const TextItem &current);
// The same, measured on the capture's unrounded placements when both glyphs have one; never next
// to a drawn space (isDrawnSpace), which stands for the gap itself.
bool wantsSpace(const TextItem &previous, const GlyphPlacement *previousPlacement,
                const TextItem &current, const GlyphPlacement *currentPlacement);

// One glyph's text in the code page, after the no-form, quotation mark and language rules; at
// most 15 bytes, never splitting a character.
std::string convertGlyph(CodePageConverter &converter, const TextItem &glyph, int language);

// How the next horizontal glyph item relates to the current glyph of a block.
enum class NextGlyph { EndsBlock, SameLine, NextLine };
NextGlyph classifyNextGlyph(const TextItem &current, const TextItem &next, int32_t blockX,
                            const LayoutSettings &settings);

// True when a following line (its first glyph `next`, the current glyph `current`) keeps the
// block's line pitch: its baseline lies the block's line step below the current one, within
// kLineStepSlack pixels and a tenth of the em height. Any step keeps it while the block has one
// line. A larger step is the gap between two paragraphs, a smaller one a line of another text.
bool keepsLinePitch(const BlockUnderAssembly &block, const TextItem &current, const TextItem &next);

// The upright rules of a page, table borders: line segments and filled shapes that stand upright
// and are at most kDividerWidthPixels wide.
class CellDividers {
public:
    CellDividers() = default;
    static CellDividers find(const PageObject &page);

    // True when a rule stands between x `from` and x `to` and crosses the middle of the glyphs of
    // em height `em` on `baseline`.
    bool between(double from, double to, int32_t baseline, double em) const;

private:
    struct Divider {
        double x;
        double top;
        double bottom;
    };
    std::vector<Divider> dividers_;
};

// True when two glyphs of one line stand in separate table cells: a rule stands between the end of
// `previous` and the start of `next`, or the gap between them is wider than kCellGapEms of the em
// height of `previous`. Text boxes part a line there.
bool partsCells(const GlyphSpan &previous, const GlyphSpan &next, int32_t baseline,
                const CellDividers &dividers);

// The block in output units, its text taken from `block`, or nothing when no text was taken.
std::optional<TextBlock> finishBlock(BlockUnderAssembly &&block, float layoutScale);

// The page's finished blocks ordered by top edge; blocks of equal top keep the order in which they
// came. With `joinSameTop`, a block whose top equals that of an earlier block in the same column is
// appended to that block's text behind a space instead, and the earlier block's width grows to
// cover both; unless both are labels of figures (they start inside `figures`, boxes in output
// units) that stand apart (labelsApart): the later one then keeps its place in a box of its own
// (TextBlock::ownBox).
class BlockList {
public:
    explicit BlockList(bool joinSameTop, std::vector<RegionRect> figures = {})
        : joinSameTop_(joinSameTop), figures_(std::move(figures)) {}
    void add(TextBlock block);
    std::vector<TextBlock> take();  // in order; the list is empty afterwards

private:
    bool inFigure(const TextBlock &block) const;

    bool joinSameTop_;
    std::vector<RegionRect> figures_;
    std::map<int32_t, std::vector<TextBlock>> byTop_;
};

// Text boxes read column by column: within each run of blocks (in list order) that lie in one
// stretch of columns, the blocks are put in the order of their column, top to bottom within each,
// keeping the order of blocks of one column and one top. Blocks outside columns stay where they
// are, so a heading over the columns comes before them and a page's foot after them.
void orderByColumns(std::vector<TextBlock> &blocks);

// True when two blocks of one line stand more than kLabelGapEms of their height apart: the gap
// from the right edge of the one on the left to the left edge of the other.
bool labelsApart(const TextBlock &a, const TextBlock &b);

// Walks the page's items and returns its blocks in list order (column by column with text boxes
// on, see orderByColumns). With `tables`, no block joins glyphs of two cells or of a cell and the
// text around the table, and the blocks of each cell go into its table instead of the list.
// `figures` are the page's figure boxes in page pixels, whose labels are not joined when they
// stand apart. With settings.textRuns, each glyph's run takes the underline and strike-through
// `ruled` gives its item (TextRules::glyphStyle), and super- and subscripts are found
// (findScripts): they take those styles and are measured as their line, so that they neither
// move the block's baseline nor part its lines. `columns` are the page's text columns where the
// caller found them already; without them they are found here when the settings ask for them.
std::vector<TextBlock> assembleTextBlocks(const PageObject &pageObject, float layoutScale,
                                          const LayoutSettings &settings,
                                          CodePageConverter &converter,
                                          PageTables *tables = nullptr,
                                          std::span<const RegionRect> figures = {},
                                          std::span<const uint32_t> ruled = {},
                                          const TextColumns *columns = nullptr);

// Line feeds put before a block's text to stand for the distance from the bottom of the block
// above (prevBottom); never reaching below pageBottom, the output page's height.
int32_t leadingLineFeeds(int32_t y, int32_t height, int64_t prevBottom, bool useTextBox,
                         int32_t pageBottom);

// Writes the blocks as text entries from the cursor on; each table goes before the first block
// whose top lies below its top, as a table slot followed by its cells' blocks, and counts as a
// block from its top to its bottom for the leading line feeds of the block after it. With `runs`,
// the style runs of each block written go there, their starts moved past the leading line feeds,
// numbered by the block's place among the text entries, with its heading level; the runs of the
// tables' cells are moved there too.
EntryCursor writeTextBlocks(EntryCursor cursor, std::vector<TextBlock> blocks,
                            const LayoutSettings &settings, int32_t pageBottom,
                            PageTables *tables = nullptr, float layoutScale = 1,
                            std::vector<BlockRuns> *runs = nullptr);

// The whole text pass with settings and converter given; the style runs to `runs` as
// writeTextBlocks puts them (only with settings.textRuns), with the underlines and
// strike-throughs of `ruled` and the page's `columns` (see assembleTextBlocks).
EntryCursor buildTextBlocks(EntryCursor cursor, const PageObject &pageObject, float layoutScale,
                            const LayoutSettings &settings, CodePageConverter &converter,
                            PageTables *tables = nullptr, std::span<const RegionRect> figures = {},
                            std::vector<BlockRuns> *runs = nullptr,
                            std::span<const uint32_t> ruled = {},
                            const TextColumns *columns = nullptr);

}  // namespace docmint
