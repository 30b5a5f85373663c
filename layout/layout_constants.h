// Every number that steers the page layout, in one place. Input values are page pixels (one per
// PDF point at 72 dots per inch); output values are page pixels times the layout scale.
#pragma once

#include "config/output_units.h"

#include <cstddef>
#include <cstdint>

namespace docmint::layout {

// ---- Page --------------------------------------------------------------------------------------

// Factor on the scaled page height when text boxes are off: flowing text needs more room than
// the PDF's own page, since the writer places it line by line instead of at fixed positions.
using docmint::kFlowingPageStretch;

// ---- Joining glyphs into words and lines --------------------------------------------------------
// Gaps are measured on the glyphs' unrounded placements where the capture kept them, and on the
// items' whole pixels otherwise: at 72 pixels per inch the rounding of a position and the
// truncation of an advance together reach 2 pixels, more than 15 % of a font below 13 pixels.

// A space goes between two glyphs when the gap from the end of one to the start of the next is
// more than this share of the earlier glyph's em height; in percent, so the test stays exact on
// integers (15 % of a 12-pixel font is 1.8 pixels).
inline constexpr int64_t kSpaceGapPercent = 15;

// Pixels below the em top at which a glyph's top edge is taken (top = baseline - em + 2), so that
// glyphs of slightly different sizes on one line compare as one line.
inline constexpr int64_t kGlyphTopInset = 2;

// A following line joins the block while its top lies less than this many em heights of the
// current glyph below the current glyph's top.
inline constexpr int64_t kNextLineReachEms = 2;

// ... and while its baseline step from the line before stays the block's first step, within this
// many pixels (baselines are whole pixels, so lines 12.6 pixels apart step 12 or 13) plus the em
// height divided by kLineStepSlackDivisor: a paragraph gap ends the block, so that each line of a
// text box can sit on its own baseline at the box's one line height.
inline constexpr int64_t kLineStepSlack = 1;
inline constexpr int64_t kLineStepSlackDivisor = 10;

// ---- Columns ------------------------------------------------------------------------------------
// Sizes in ems are multiples of the page's body text height: the em height most glyphs have.

// Narrowest gutter between two text columns: wider than any gap between words, which stays below
// about half an em even in loosely justified lines.
inline constexpr double kMinGutterEms = 1.0;

// Glyphs whose baselines lie within this share of the body em of each other make one visual line
// (rounding puts the baselines of one line a pixel apart; superscripts stand further off).
inline constexpr double kLineBaselineEms = 0.2;

// A gutter is kept only where at least this many lines have text on each side of it: a few lines
// that happen to leave a gap at the same place are no columns.
inline constexpr int kMinColumnLines = 3;

// Narrowest text column: table columns of labels and figures are narrower, and their rows must
// still be joined.
inline constexpr double kMinColumnEms = 8.0;

// Lines of a text column start at one edge: at least this share of a column's lines start within
// kColumnEdgeEms of one x (indented first lines and headings are the rest).
inline constexpr double kAlignedLineShare = 0.5;
inline constexpr double kColumnEdgeEms = 0.5;

// Text columns are filled with running text: at least kFullLineShare of a column's lines reach
// kFullLineWidth of its width (a paragraph's last line and headings are shorter).
inline constexpr double kFullLineShare = 0.5;
inline constexpr double kFullLineWidth = 0.6;

// Lines of running text hold several words; the median line of a text column at least this many.
// The cells of a table, the labels of a list and the terms of a glossary hold fewer.
inline constexpr int kMinLineWords = 4;

// A gutter is narrow beside its columns: at most this share of the narrower one's width. Between
// the short labels of a table and its values lies a strip as wide as a column or wider.
inline constexpr double kMaxGutterShare = 0.5;

// A horizontal rule is at most this many ems high; one that crosses a strip between two rows of
// text makes the strip a gap between table cells, not a gutter.
inline constexpr double kRuleHeightEms = 0.3;

// ---- Table cells in text boxes -----------------------------------------------------------------
// With text boxes on, a line is parted where its text stands in separate table cells, so that each
// cell's text is a box at its own place: where an upright rule stands between two glyphs, or where
// the gap between them is wider than any gap between words.

// An upright rule is a line segment or filled shape at most this many pixels wide and at least
// kDividerMinHeight times as high as wide.
inline constexpr double kDividerWidthPixels = 4;
inline constexpr double kDividerMinHeight = 4;

// A gap wider than this many em heights of the glyph before it parts cells (justified lines widen
// their word gaps to about one em at most).
inline constexpr double kCellGapEms = 2.0;

// ---- Tables -------------------------------------------------------------------------------------

// Touching collinear strokes of one pen are joined across a gap of at most this many pixels: the
// capture rounds both ends to whole pixels.
inline constexpr int32_t kJoinGapPixels = 1;
// Rule positions and ends this close (pixels) are one grid edge; also the slack with which rules
// meet and cover a cell's side.
inline constexpr double kTableEdgeGap = 2.5;
// A filled rectangle at most this thick (pixels) and kRuleAspect times as long is a rule.
inline constexpr double kRuleMaxThickness = 3.0;
inline constexpr double kRuleAspect = 4.0;
// Shortest rule (pixels): shorter strokes are marks, ticks or parts of glyphs.
inline constexpr double kMinRuleLength = 4.0;
// A grid is a table when at least this many of its cells hold text.
inline constexpr long kMinTextCells = 2;
// Pages of more rules than this are drawings (maps, plans, charts), not tables.
inline constexpr size_t kMaxTableRules = 4000;
// A fill wider and taller than this many times a cell lies behind more than the cell.
inline constexpr double kMaxFillOverCell = 3.0;
// Tables without rules: a gap wider than kStreamGapEms em heights parts a line into segments; a run
// of at least kMinStreamRows lines of two segments or more, each at most kStreamRowPitchEms below
// the one before, is a table when its segments line up into two columns or more. The gutters
// between its columns are at least kMinGutterShare of that gap, and running text (a median of
// kProseWords words a segment in two columns) is no table.
inline constexpr double kStreamGapEms = 0.8;
inline constexpr size_t kMinStreamRows = 3;
inline constexpr double kStreamRowPitchEms = 2.5;
// Rows set further apart, up to kWideRowPitchEms, continue a run when their pieces stand under
// those of the row before and every such distance of the run is the same, give or take
// kWidePitchSlack of it: rows of one height padded apart, as HTML and office tables set them.
inline constexpr double kWideRowPitchEms = 4.0;
inline constexpr double kWidePitchSlack = 0.1;
// Lines of a cell's wrapped text go with the row line above them unless they stand nearer to the
// row line below, by more than kCellLineSlackEms em heights (text set at the cells' bottoms).
inline constexpr double kCellLineSlackEms = 0.2;
inline constexpr double kMinGutterShare = 0.75;
inline constexpr int kProseWords = 5;
// A row's text reaches this many em heights above and below its baseline; the table reaches
// kStreamPadEms beyond its text.
inline constexpr double kStreamAscentEms = 0.8;
inline constexpr double kStreamDescentEms = 0.25;
inline constexpr double kStreamPadEms = 0.2;
// A level rule at most kStreamRuleReachEms above or below such a table that spans kStreamRuleShare
// of its width is one of its borders.
inline constexpr double kStreamRuleReachEms = 1.5;
inline constexpr double kStreamRuleShare = 0.9;
// A line of at least kFixedPitchGlyphs glyphs whose advances differ by at most kFixedPitchSlack
// of the em height is set in a face of fixed pitch: code, not a table.
inline constexpr int kFixedPitchGlyphs = 8;
inline constexpr double kFixedPitchSlack = 0.02;
// Glyphs closer than this (pixels) belong to one word.
inline constexpr double kWordGapPixels = 1.0;
// A glyph belongs to the cell that holds the point this share of its em height above its baseline.
inline constexpr double kGlyphMiddleEms = 0.3;
// A single line whose distances from the cell's sides differ by at most an em or this share of the
// cell's width is centred.
inline constexpr double kCentreShare = 0.1;

// ---- Finishing a block --------------------------------------------------------------------------

// The block's left edge is moved right by its running height divided by this (pixels, integer
// division), so that the first glyph lands where the writer's frame starts its text.
using docmint::kBlockLeftInsetDivisor;

// The block's top edge lies this many running heights above the first glyph's baseline.
using docmint::kBlockTopEms;

// Pixels added to the summed advances for the block's width, so the last glyph is never clipped.
inline constexpr int64_t kBlockWidthPadding = 10;

// ---- Writing the records ------------------------------------------------------------------------

// A line distance told in a kEntryLinePitch slot stays below this many output units (thousandths
// of a unit fill its 32-bit word far above any page's height).
inline constexpr double kMaxLinePitchUnits = 1.0e6;
// A line's width told in a kEntryLineWidths slot stays below this (thousandths of an output
// unit): within a 32-bit word.
inline constexpr double kMaxLineWidthMilli = 2.0e9;

// Line pitch used to turn the distance to the block above into leading line feeds: the height
// plus the height divided by this (integer division), i.e. about 1.33 lines per font size.
inline constexpr int64_t kLinePitchDivisor = 3;

// White text is written as colour 0, since white would vanish on the document's white page
// (filled areas of the PDF never reach the document).
inline constexpr uint32_t kWhite = 0x00FFFFFF;
inline constexpr uint32_t kWrittenWhite = 0;

// ---- Style runs ---------------------------------------------------------------------------------

// A glyph lies in a link's rectangle when its middle does: half its advance right of its start and
// a third of its em height above its baseline (about the middle of a lower-case letter).
inline constexpr int64_t kLinkMiddleDivisor = 3;

// Rules drawn as text styling (layout/glyph_marks.h). A thin horizontal rule is a run's underline
// when it lies from kUnderlineAboveEms above to kUnderlineBelowEms below the baseline of the glyphs
// over it (word processors draw it a tenth of an em below; TeX's \underline clears the
// descenders), and its strike-through when it lies kStrikeLowEms to kStrikeHighEms above it
// (about half the x-height). Em heights of the glyphs, plus kRuleSlackPixels for whole pixels.
inline constexpr double kUnderlineAboveEms = 0.05;
inline constexpr double kUnderlineBelowEms = 0.35;
inline constexpr double kStrikeLowEms = 0.18;
inline constexpr double kStrikeHighEms = 0.5;
inline constexpr double kRuleSlackPixels = 1;
// Thickest pen of such a rule: this share of the em height, and never less than
// kRuleMinPenPixels (a hairline's pen is rounded up to whole pixels).
inline constexpr double kRulePenEms = 0.15;
inline constexpr int32_t kRuleMinPenPixels = 2;
// A rule reaches at most this many em heights past the first and the last glyph it covers (an
// underlined space at its end): a rule across a column under a shorter heading is a rule.
inline constexpr double kRuleOverhangEms = 0.6;
// Glyphs this many em heights above or below the baseline that the rule was found for still lie
// on its line (an underlined superscript).
inline constexpr double kRuleLineEms = 0.6;
// A stroke this many pixels long or less at the end of a text rule is the rule's own outline
// (the capture outlines a filled rectangle), not a line.
inline constexpr int32_t kRuleCapPixels = 3;

// Super- and subscripts: a glyph at most kScriptSizeShare of the em height of a glyph beside it on
// its line (and at least kScriptMinSizeShare, which leaves drop capitals out), whose baseline lies
// kSuperLowEms to kSuperHighEms of that em above the other's, is a superscript; kSubLowEms to
// kSubHighEms below it, a subscript. Word processors set them at 58 % raised by about 0.45 em or
// lowered by as little as 0.035 em, TeX at 70 % raised by 0.36 em or lowered by 0.15 em; a smaller
// word set on the line's baseline is not lowered at all.
inline constexpr double kScriptSizeShare = 0.85;
inline constexpr double kScriptMinSizeShare = 0.4;
inline constexpr double kSuperLowEms = 0.15;
inline constexpr double kSuperHighEms = 0.6;
inline constexpr double kSubLowEms = 0.02;
inline constexpr double kSubHighEms = 0.45;
// The glyph beside it stands at most this many of its em heights from the script's glyphs.
inline constexpr double kScriptGapEms = 1.0;
// Where the capture did not tell a glyph's unrounded baseline, its whole pixels are compared: a
// step of one pixel may be rounding alone.
inline constexpr double kMinScriptShiftPixels = 2;

// ---- Glyph text in the code page ----------------------------------------------------------------

// Bytes of one glyph's converted text that count (a 16-byte area read as a terminated string).
inline constexpr size_t kMaxGlyphBytes = 15;

// A converted glyph that starts with this byte had no form in the code page (unless it really
// is a question mark); it becomes a space.
inline constexpr char kNoFormByte = '?';

// Quotation marks of the Chinese GB code pages (lead byte, then trail bytes) and the plain ASCII
// marks that replace them, since the writer shows the two-byte forms as full-width characters.
inline constexpr unsigned char kGbQuoteLead = 0xA1;
inline constexpr unsigned char kGbLeftSingleQuote = 0xAE;
inline constexpr unsigned char kGbRightSingleQuote = 0xAF;
inline constexpr unsigned char kGbLeftDoubleQuote = 0xB0;
inline constexpr unsigned char kGbRightDoubleQuote = 0xB1;

// Language index of "English Document": bytes from kFirstNonAsciiByte on become a space.
inline constexpr int kLanguageEnglish = 1;
inline constexpr unsigned char kFirstNonAsciiByte = 0x80;

// ---- Vector figures -----------------------------------------------------------------------------

// Page pixels by which drawings may stand apart and still be one figure: the capture rounds each
// point to a whole pixel, and a stroke's half width reaches beyond the path it follows.
inline constexpr int32_t kFigureTouchPixels = 2;

// A filled area this many page pixels thin or less is a rule rather than a drawn area (the capture
// outlines it, and the outline is its line): it seeds no figure, but joins one it touches.
inline constexpr int32_t kHairlineFillPixels = 2;

// The most figures a page gives; a page of more drawings apart (a sheet of icons, a map of
// markers) gives one figure of them all.
inline constexpr int32_t kMaxFiguresPerPage = 64;

// Picture pixels per inch of a figure's painting: sharp on screen and paper at the sizes charts
// and diagrams are shown, while a flat-coloured figure encodes to a few kilobytes.
inline constexpr double kFigureDotsPerInch = 150.0;

// Two text blocks of one line that both start inside figures are labels of their own, not parts of
// one line, when the gap between them is wider than this many of their heights (em heights): a
// line of text cut into blocks by a change of style has word gaps of a fraction of one.
inline constexpr int64_t kLabelGapEms = 2;

// Page pixels per inch (one per PDF point).
inline constexpr double kPagePixelsPerInch = 72.0;

// The longest side of a figure's picture in pixels; a larger figure is painted at a lower
// resolution, so that a page-sized panel at a high zoom stays a bounded bitmap.
inline constexpr int32_t kMaxFigurePixels = 4000;

// Headings: a heading's line may open with its section number ("2", "3.1.4", "A.2"), which the
// titles of the outline leave out (LaTeX's bookmarks do); a number longer than this (bytes) is
// taken for text of its own.
inline constexpr size_t kMaxSectionNumberBytes = 12;

}  // namespace docmint::layout
