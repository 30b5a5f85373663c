#include "layout/text_blocks.h"

#include "config/codepage.h"
#include "layout/glyph_marks.h"
#include "layout/layout_constants.h"
#include "layout/scaling.h"
#include "layout/tables.h"
#include "layout/text_columns.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace docmint {

using namespace layout;

namespace {

// The horizontal glyph at index i, or null for any other item (other kinds, rotated text).
const TextItem *textItemAt(const PageObject &page, int32_t i) {
    const PageItem *item = page.items[i];
    if (item->kind != ITEM_TEXT || item->text == nullptr) return nullptr;
    return item->text;
}

// Index of the next text item (of any orientation) after `from`, or -1.
int32_t nextTextIndex(const PageObject &page, int32_t from, int32_t count) {
    for (int32_t j = from + 1; j < count; ++j) {
        const PageItem *item = page.items[j];
        if (item->kind == ITEM_TEXT && item->text != nullptr) return j;
    }
    return -1;
}

std::u16string unitsOf(const TextItem &glyph) {
    std::u16string units;
    if (glyph.chars == nullptr || glyph.charCount <= 0) return units;
    units.resize(static_cast<size_t>(glyph.charCount));
    for (size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(glyph.chars[2 * k] | (glyph.chars[2 * k + 1] << 8));
    return units;
}

// Converted text as it would be read back from the conversion area: up to the first zero byte,
// and no more than kMaxGlyphBytes. Text that does not fit keeps its leading whole characters.
std::string convertIntoArea(CodePageConverter &converter, std::u16string_view units) {
    std::string bytes = converter.fromUtf16(units);
    if (size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
    if (bytes.size() <= kMaxGlyphBytes) return bytes;
    std::string kept;
    for (size_t k = 0; k < units.size();) {
        size_t n = (k + 1 < units.size() && units[k] >= 0xD800 && units[k] < 0xDC00) ? 2 : 1;
        std::string piece = converter.fromUtf16(units.substr(k, n));
        if (piece.find('\0') != std::string::npos) break;
        if (kept.size() + piece.size() > kMaxGlyphBytes) break;
        kept += piece;
        k += n;
    }
    return kept;
}

bool sameFace(const TextItem &a, const TextItem &b) {
    const char *fa = a.faceName != nullptr ? a.faceName : "";
    const char *fb = b.faceName != nullptr ? b.faceName : "";
    return std::strcmp(fa, fb) == 0;
}

int64_t glyphTop(const TextItem &glyph) {
    return int64_t{glyph.y} - glyph.fontHeight + kGlyphTopInset;
}

// Step 2: take one glyph into the block (unless it repeats the one taken before).
class GlyphTaker {
public:
    GlyphTaker(const LayoutSettings &settings, CodePageConverter &converter,
               const GlyphLookup &lookup, const TextColumns &columns,
               std::span<const PageFont> fonts, std::span<const PageLink> links, float layoutScale)
        : settings_(settings),
          fonts_(fonts),
          links_(links),
          layoutScale_(layoutScale),
          converter_(converter),
          asciiIsItself_(converter.isUtf8()),
          lookup_(lookup),
          columns_(columns) {}

    // The glyph is the page's item at `index`; `marks` are the styles it takes from its
    // surroundings (glyph_marks.h), `lineEm` the em height of its line (a superscript's is that of
    // the glyph it is raised against).
    // False when the glyph repeats the one taken before and is not taken again.
    bool take(BlockUnderAssembly &block, const TextItem &glyph, int32_t index, uint32_t marks,
              int32_t lineEm) {
        if (repeatsGlyph(*previous_, glyph)) return false;
        const GlyphPlacement *placement = lookup_.placementAt(index);
        // A glyph across a gutter from the one before starts another column, not another word.
        bool space = wantsSpace(*previous_, previousPlacement_, glyph, placement) &&
                     !columns_.separate(GlyphLookup::spanOf(*previous_, previousPlacement_).x,
                                        previous_->y, lookup_.spanAt(glyph, index).x, glyph.y);
        previous_ = &glyph;
        previousPlacement_ = placement;
        if (settings_.autoSpace && space) block.text += ' ';
        if (settings_.textRuns)
            noteGlyphStyle(block, glyph, placement, fonts_, links_, layoutScale_, marks);
        // Printable ASCII in UTF-8 is its own byte, whatever the language: most glyphs are.
        const auto unit = glyph.chars != nullptr && glyph.charCount == 1
                              ? static_cast<char16_t>(glyph.chars[0] | (glyph.chars[1] << 8))
                              : char16_t{0};
        if (unit >= u' ' && unit < 0x7F && asciiIsItself_)
            block.text += static_cast<char>(unit);
        else
            block.text += convertGlyph(converter_, glyph, settings_.language);
        block.width += glyph.advance;
        block.height = block.height == 0 ? lineEm : (block.height + lineEm) / 2;
        block.reach(lookup_.spanAt(glyph, index), isDrawnSpace(glyph));
        return true;
    }

private:
    static constexpr TextItem kNothingTaken{};  // all numbers 0, both texts empty
    const LayoutSettings &settings_;
    const std::span<const PageFont> fonts_;
    const std::span<const PageLink> links_;
    const float layoutScale_;
    CodePageConverter &converter_;
    const bool asciiIsItself_;  // the code page writes printable ASCII as itself
    const GlyphLookup &lookup_;
    const TextColumns &columns_;
    // The last glyph taken on this page, across blocks, with its placement; the page object
    // outlives the pass.
    const TextItem *previous_ = &kNothingTaken;
    const GlyphPlacement *previousPlacement_ = nullptr;
};

}  // namespace

void BlockUnderAssembly::reach(const GlyphSpan &span, bool space) {
    ++glyphs;
    if (!std::isfinite(span.x) || !std::isfinite(span.advance)) return;
    LineReach &line = reaches.back();
    line.left = std::min({line.left, span.x, span.x + span.advance});
    line.right = std::max({line.right, span.x, span.x + span.advance});
    if (!space) line.glyphs += std::abs(span.advance);
}

BlockUnderAssembly startBlock(const TextItem &first) {
    BlockUnderAssembly block;
    block.x = first.x;
    block.baseline = first.y;
    block.bold = first.bold;
    block.italic = first.italic;
    block.color = first.color;
    block.lastBaseline = first.y;
    return block;
}

void noteGlyphStyle(BlockUnderAssembly &block, const TextItem &glyph,
                    const GlyphPlacement *placement, std::span<const PageFont> fonts,
                    std::span<const PageLink> links, float layoutScale, uint32_t marks) {
    const PageFont *font = nullptr;
    if (placement != nullptr && placement->font >= 0 &&
        static_cast<size_t>(placement->font) < fonts.size())
        font = &fonts[static_cast<size_t>(placement->font)];
    const bool bold = glyph.bold != 0 || (font != nullptr && font->bold);
    const bool italic = glyph.italic != 0 || (font != nullptr && font->italic);
    const uint32_t style = (bold ? kRunBold : 0) | (italic ? kRunItalic : 0) | marks;
    const uint32_t color = glyph.color == kWhite ? kWrittenWhite : glyph.color;
    const double em = placement != nullptr ? placement->fontHeight : glyph.fontHeight;
    const auto size = static_cast<int32_t>(
        std::clamp<int64_t>(std::llround(em * layoutScale * kRunSizeScale), 0, INT32_MAX));
    static const std::string kNothing;
    const std::string &family = font != nullptr ? font->family : kNothing;
    const PageLink *link = nullptr;
    const int64_t middleX = int64_t{glyph.x} + glyph.advance / 2;
    const int64_t middleY = int64_t{glyph.y} - glyph.fontHeight / kLinkMiddleDivisor;
    for (const PageLink &l : links) {
        if (middleX >= l.xMin && middleX <= l.xMax && middleY >= l.yMin && middleY <= l.yMax) {
            link = &l;
            break;
        }
    }
    const uint32_t linkPage = link != nullptr ? static_cast<uint32_t>(link->page) : 0;
    const std::string &linkUri = link != nullptr ? link->uri : kNothing;
    const auto same = [&](const StyleRun &run) {
        return run.color == color && run.style == style && run.size == size &&
               run.family == family && run.linkPage == linkPage && run.linkUri == linkUri;
    };
    std::vector<StyleRun> &runs = block.runs;
    if (!runs.empty() && same(runs.back())) return;
    const auto start = static_cast<uint32_t>(runs.empty() ? 0 : block.text.size());
    if (!runs.empty() && runs.back().start == start) {
        runs.pop_back();  // took no bytes: the new style replaces it
        if (!runs.empty() && same(runs.back())) return;
    }
    runs.push_back(
        StyleRun{runs.empty() ? 0 : start, color, style, size, family, linkPage, linkUri});
}

void noteLineInk(BlockUnderAssembly &block, double left, double right) {
    if (!std::isfinite(left) || !std::isfinite(right)) return;
    if (block.lineInk.size() < static_cast<size_t>(block.lines)) {
        block.lineInk.push_back({left, right, right - left});
        return;
    }
    BlockUnderAssembly::LineInk &line = block.lineInk.back();
    line.left = std::min(line.left, left);
    line.right = std::max(line.right, right);
    line.advances += right - left;
}

bool repeatsGlyph(const TextItem &previous, const TextItem &current) {
    if (previous.x != current.x || previous.y != current.y) return false;
    int32_t count = std::max(previous.charCount, 0);
    if (count != std::max(current.charCount, 0)) return false;
    if (count == 0) return true;
    if (previous.chars == nullptr || current.chars == nullptr)
        return previous.chars == current.chars;
    return std::memcmp(previous.chars, current.chars, static_cast<size_t>(count) * 2) == 0;
}

bool wantsSpace(const TextItem &previous, const TextItem &current) {
    if (previous.fontHeight == 0) return false;
    int64_t gap = int64_t{current.x} - previous.advance - previous.x;
    return gap * 100 > kSpaceGapPercent * previous.fontHeight;
}

bool wantsSpace(const TextItem &previous, const GlyphPlacement *previousPlacement,
                const TextItem &current, const GlyphPlacement *currentPlacement) {
    // A drawn space is the word gap already: justified text sets one between two widened gaps,
    // and a space beside it would make three.
    if (isDrawnSpace(previous) || isDrawnSpace(current)) return false;
    if (previousPlacement == nullptr || currentPlacement == nullptr)
        return wantsSpace(previous, current);
    if (previous.fontHeight == 0) return false;
    double gap = currentPlacement->x - previousPlacement->advance - previousPlacement->x;
    return gap * 100 > static_cast<double>(kSpaceGapPercent) * previousPlacement->fontHeight;
}

std::string convertGlyph(CodePageConverter &converter, const TextItem &glyph, int language) {
    // Nearly every glyph is one code unit, whose bytes always fit the area.
    std::u16string units;
    std::string text;
    char16_t first = 0;
    if (glyph.chars != nullptr && glyph.charCount == 1) {
        first = static_cast<char16_t>(glyph.chars[0] | (glyph.chars[1] << 8));
        text = converter.fromUtf16(&first, 1);
        if (size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    } else {
        units = unitsOf(glyph);
        text = convertIntoArea(converter, units);
        if (!units.empty()) first = units[0];
    }
    if (text.empty()) return text;
    // No form in the code page: the converter put a question mark where the glyph had none. Only
    // U+003F itself is a real question mark, so the whole first code unit is compared.
    if (text[0] == kNoFormByte && first != u'?') {
        text[0] = ' ';
        return text;
    }
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    if (text.size() >= 2 && byte(0) == kGbQuoteLead) {
        unsigned char trail = byte(1);
        if (trail == kGbLeftSingleQuote || trail == kGbRightSingleQuote)
            text.assign(1, '\'');
        else if (trail == kGbLeftDoubleQuote || trail == kGbRightDoubleQuote)
            text.assign(1, '"');
    }
    if (language == kLanguageEnglish && byte(0) >= kFirstNonAsciiByte) text.assign(1, ' ');
    return text;
}

NextGlyph classifyNextGlyph(const TextItem &current, const TextItem &next, int32_t blockX,
                            const LayoutSettings &settings) {
    int64_t step = int64_t{next.x} - current.x;
    bool inReach = (step > 0 && step <= settings.charSpaces) ||
                   (settings.mergeRows && step <= settings.charSpaces);
    if (!inReach) return NextGlyph::EndsBlock;

    int64_t nextTop = glyphTop(next);
    int64_t currentTop = glyphTop(current);
    int64_t taller = std::max(next.fontHeight, current.fontHeight);
    if (std::llabs(nextTop - currentTop) < taller && next.x > current.x) return NextGlyph::SameLine;

    bool sameStyle = sameFace(next, current) && next.color == current.color &&
                     next.bold == current.bold && next.italic == current.italic &&
                     next.fontHeight == current.fontHeight;
    if (settings.mergeRows && sameStyle &&
        nextTop < currentTop + kNextLineReachEms * current.fontHeight && next.x == blockX)
        return NextGlyph::NextLine;
    return NextGlyph::EndsBlock;
}

bool keepsLinePitch(const BlockUnderAssembly &block, const TextItem &current,
                    const TextItem &next) {
    const int64_t step = int64_t{next.y} - current.y;
    if (block.lineStep == 0) return true;
    const int64_t slack = kLineStepSlack + std::max(current.fontHeight, 0) / kLineStepSlackDivisor;
    return std::llabs(step - block.lineStep) <= slack;
}

CellDividers CellDividers::find(const PageObject &page) {
    CellDividers found;
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = page.items[i];
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (item->kind == ITEM_LINE && item->line != nullptr) {
            const LineItem &line = *item->line;
            x0 = std::min(line.x1, line.x2);
            x1 = std::max(line.x1, line.x2);
            y0 = std::min(line.y1, line.y2);
            y1 = std::max(line.y1, line.y2);
        } else if (item->kind == ITEM_POLYGON && item->polygon != nullptr &&
                   item->polygon->points != nullptr && item->polygon->pointCount > 0) {
            const PolygonItem &shape = *item->polygon;
            x0 = x1 = shape.points[0].x;
            y0 = y1 = shape.points[0].y;
            for (int32_t k = 1; k < shape.pointCount; ++k) {
                x0 = std::min<double>(x0, shape.points[k].x);
                x1 = std::max<double>(x1, shape.points[k].x);
                y0 = std::min<double>(y0, shape.points[k].y);
                y1 = std::max<double>(y1, shape.points[k].y);
            }
        } else {
            continue;
        }
        const double width = x1 - x0;
        if (width > kDividerWidthPixels || y1 - y0 < kDividerMinHeight * std::max(width, 1.0))
            continue;
        found.dividers_.push_back({(x0 + x1) / 2, y0, y1});
    }
    return found;
}

bool CellDividers::between(double from, double to, int32_t baseline, double em) const {
    const double middle = baseline - em / 2;
    for (const Divider &d : dividers_) {
        if (d.x > from && d.x < to && d.top <= middle && d.bottom >= middle) return true;
    }
    return false;
}

bool partsCells(const GlyphSpan &previous, const GlyphSpan &next, int32_t baseline,
                const CellDividers &dividers) {
    const double end = previous.x + previous.advance;
    if (previous.fontHeight > 0 && next.x - end > kCellGapEms * previous.fontHeight) return true;
    return dividers.between(end, next.x, baseline, std::max(previous.fontHeight, 0.0));
}

std::optional<TextBlock> finishBlock(BlockUnderAssembly &&block, float layoutScale) {
    if (block.text.empty()) return std::nullopt;
    TextBlock out;
    int64_t h = block.height;
    out.x = scaleTrunc(static_cast<double>(block.x + h / kBlockLeftInsetDivisor), layoutScale);
    out.y = scaleTrunc(block.baseline - kBlockTopEms * static_cast<double>(h), layoutScale);
    out.width = scaleTrunc(static_cast<double>(block.width + kBlockWidthPadding), layoutScale);
    out.height = scaleTrunc(static_cast<double>(h), layoutScale);
    out.bold = block.bold;
    out.italic = block.italic;
    out.color = block.color;
    out.text = std::move(block.text);
    if (block.lines > 1) {
        // The lines keep one distance within their whole pixels: the mean over all of them is
        // nearer the PDF's than the first step alone.
        const double pitch = static_cast<double>(int64_t{block.lastBaseline} - block.baseline) /
                             static_cast<double>(block.lines - 1) * layoutScale;
        if (pitch > 0 && pitch < kMaxLinePitchUnits)
            out.linePitch = static_cast<int32_t>(std::lround(pitch * 1000));
    }
    for (const BlockUnderAssembly::LineInk &line : block.lineInk) {
        const auto thousandths = [&](double pixels) {
            return static_cast<int32_t>(std::clamp<double>(std::round(pixels * layoutScale * 1000),
                                                           0, std::numeric_limits<int32_t>::max()));
        };
        out.lineExtents.push_back({thousandths(line.left),
                                   thousandths(std::max(line.left, line.right)),
                                   thousandths(line.advances)});
    }
    out.glyphs = block.glyphs;
    for (const BlockUnderAssembly::LineReach &line : block.reaches) {
        const double extent = (line.right - line.left) * layoutScale * 1000;
        const double glyphs = std::min(line.glyphs * layoutScale * 1000, extent);
        if (!(extent >= 0 && extent < kMaxLineWidthMilli)) {
            out.lineWidths.clear();
            break;
        }
        out.lineWidths.push_back(
            {static_cast<int32_t>(std::lround(extent)), static_cast<int32_t>(std::lround(glyphs))});
    }
    out.runs = std::move(block.runs);
    // A glyph at the end that gave no text leaves a run of no bytes.
    while (out.runs.size() > 1 && out.runs.back().start >= out.text.size()) out.runs.pop_back();
    return out;
}

bool labelsApart(const TextBlock &a, const TextBlock &b) {
    const TextBlock &left = a.x <= b.x ? a : b;
    const TextBlock &right = a.x <= b.x ? b : a;
    const int64_t gap = int64_t{right.x} - (int64_t{left.x} + left.width);
    return gap > kLabelGapEms * std::max(a.height, b.height);
}

bool BlockList::inFigure(const TextBlock &block) const {
    return std::any_of(figures_.begin(), figures_.end(), [&](const RegionRect &f) {
        return block.x >= f.left && block.x < f.right && block.y >= f.top && block.y < f.bottom;
    });
}

void BlockList::add(TextBlock block) {
    std::vector<TextBlock> &sameTop = byTop_[block.y];
    if (joinSameTop_) {
        // Labels of a drawing that share a line (the branches of a flow chart, the categories
        // of a chart) each keep their place, where joined they would all stand at the first.
        const bool label = !figures_.empty() && inFigure(block);
        bool apart = false;
        auto sameColumn = std::find_if(sameTop.begin(), sameTop.end(), [&](const TextBlock &b) {
            if (b.column != block.column) return false;
            if (label && inFigure(b) && labelsApart(b, block)) {
                apart = true;
                return false;
            }
            return true;
        });
        block.ownBox = apart && sameColumn == sameTop.end();
        if (sameColumn != sameTop.end()) {
            sameColumn->text += ' ';
            const auto offset = static_cast<uint32_t>(sameColumn->text.size());
            sameColumn->text += block.text;
            // The joined text reaches from the left edge of the first block to the right edge
            // of the one further right: the width of the first block alone would squeeze a line
            // of a page number at the left margin and a title at the right into a few letters.
            const int64_t right = std::max(int64_t{sameColumn->x} + sameColumn->width,
                                           int64_t{block.x} + block.width);
            const int64_t left = std::min(sameColumn->x, block.x);
            sameColumn->width = static_cast<int32_t>(
                std::min<int64_t>(right - left, std::numeric_limits<int32_t>::max()));
            // The joined blocks are one line when both are; else their lines are not known.
            if (sameColumn->lineExtents.size() == 1 && block.lineExtents.size() == 1) {
                LineExtent &line = sameColumn->lineExtents.front();
                line.left = std::min(line.left, block.lineExtents.front().left);
                line.right = std::max(line.right, block.lineExtents.front().right);
                // Advances are clamped to a 32-bit word when the block is finished: their sum
                // saturates too.
                line.advances = static_cast<int32_t>(
                    std::min<int64_t>(int64_t{line.advances} + block.lineExtents.front().advances,
                                      std::numeric_limits<int32_t>::max()));
            } else {
                sameColumn->lineExtents.clear();
            }
            // The widths told for text boxes were the first block's line alone.
            sameColumn->lineWidths.clear();
            for (StyleRun &run : block.runs) {
                if (!sameColumn->runs.empty() && sameColumn->runs.back().sameStyle(run)) continue;
                run.start += offset;
                sameColumn->runs.push_back(std::move(run));
            }
            return;
        }
    }
    sameTop.push_back(std::move(block));
}

std::vector<TextBlock> BlockList::take() {
    std::vector<TextBlock> ordered;
    for (auto &[top, blocks] : byTop_)
        for (TextBlock &block : blocks) ordered.push_back(std::move(block));
    byTop_.clear();
    return ordered;
}

// The text pass walks the page's items once, in drawing order:
// 1. Each horizontal glyph not yet taken starts a block at its position and style.
// 2. The glyph is taken: skipped when it repeats the last glyph taken on the page, else a space
// is
//    wanted when it stands apart from that glyph and neither of the two is a drawn space, and
//    its text is converted and appended, its advance added to the width and its em height
//    averaged into the running height.
// 3. The next text item decides: a rotated glyph, one out of reach (CharSpaces), one neither on
//    the same line to the right nor starting the next line of the same style at the block's x,
//    or one on the same line across a column gutter, or one that starts a line at another pitch
//    than the block's lines before (a paragraph gap), or with text boxes on one in another
//    table cell (partsCells) ends the block, and the walk goes on from that item; otherwise it
//    becomes the current glyph (behind a line separator when it starts a new line) and step 2
//    repeats.
// 4. The finished block is scaled and put in the top-ordered block list, where blocks of one
// top
//    edge in one column are joined when text boxes are off (but not labels of figures that
//    stand apart: the later one is set in a text box of its own).
// Columns are found before the walk when the settings ask for them; without them every glyph
// and block is in column 0 and nothing of the above depends on them.
std::vector<TextBlock> assembleTextBlocks(const PageObject &pageObject, float layoutScale,
                                          const LayoutSettings &settings,
                                          CodePageConverter &converter, PageTables *tables,
                                          std::span<const RegionRect> figures,
                                          std::span<const uint32_t> ruled,
                                          const TextColumns *foundColumns) {
    const int32_t count = pageObject.items != nullptr ? std::max(pageObject.itemCount, 0) : 0;
    const GlyphLookup lookup(pageObject);
    const bool withTables = tables != nullptr && !tables->empty();
    auto cellOf = [&](const TextItem &glyph, int32_t index) {
        return withTables ? tables->cellOf(glyph, lookup.spanAt(glyph, index)) : int64_t{-1};
    };
    const TextColumns foundHere = foundColumns != nullptr || !settings.detectColumns
                                      ? TextColumns()
                                      : TextColumns::find(pageObject, lookup);
    const TextColumns &columns = foundColumns != nullptr ? *foundColumns : foundHere;
    const CellDividers dividers =
        settings.useTextBox ? CellDividers::find(pageObject) : CellDividers();
    GlyphTaker taker(settings, converter, lookup, columns, pageFonts(pageObject),
                     pageLinks(pageObject), layoutScale);
    std::vector<RegionRect> scaledFigures;
    for (const RegionRect &f : figures)
        scaledFigures.push_back({scaleTrunc(f.left, layoutScale), scaleTrunc(f.top, layoutScale),
                                 scaleTrunc(f.right, layoutScale),
                                 scaleTrunc(f.bottom, layoutScale)});
    BlockList list(!settings.useTextBox, std::move(scaledFigures));
    const char *separator = settings.deleteLineBreaks ? " " : "\n";
    // With runs, a super- or subscript stands for its line in the block's baseline, height and
    // line joins: it is measured as the glyph it is raised against, whose baseline is the
    // line's.
    const std::vector<ScriptShift> scripts =
        settings.textRuns ? findScripts(pageObject, lookup) : std::vector<ScriptShift>();
    const auto lineForm = [&](const TextItem &glyph, int32_t index) {
        const auto at = static_cast<size_t>(index);
        if (at >= scripts.size() || scripts[at].base < 0) return glyph;
        const TextItem &base = *pageObject.items[scripts[at].base]->text;
        TextItem line = glyph;
        line.y = base.y;
        line.fontHeight = base.fontHeight;
        line.faceName = base.faceName;
        line.color = base.color;
        line.bold = base.bold;
        line.italic = base.italic;
        return line;
    };
    const auto marksOf = [&](int32_t index) {
        const auto at = static_cast<size_t>(index);
        return (at < ruled.size() ? ruled[at] : 0) | (at < scripts.size() ? scripts[at].style : 0);
    };

    for (int32_t i = 0; i < count;) {
        const TextItem *glyph = textItemAt(pageObject, i);
        if (glyph == nullptr || glyph->orientation != 0) {
            ++i;
            continue;
        }
        BlockUnderAssembly block = startBlock(lineForm(*glyph, i));
        int32_t current = i;
        int32_t resumeAt = -1;
        const int64_t cell = cellOf(*glyph, i);
        const double startX = lookup.spanAt(*glyph, i).x;
        double endX = startX;
        while (resumeAt < 0) {
            const TextItem line = lineForm(*glyph, current);
            taker.take(block, *glyph, current, marksOf(current), line.fontHeight);
            const GlyphSpan span = lookup.spanAt(*glyph, current);
            endX = std::max(endX, span.x + span.advance);
            noteLineInk(block, span.x, span.x + std::max(span.advance, 0.0));
            int32_t j = settings.charSpaces == 0 ? -1 : nextTextIndex(pageObject, current, count);
            if (j < 0) {
                resumeAt = current + 1;
                break;
            }
            const TextItem &next = *pageObject.items[j]->text;
            const TextItem nextLine = lineForm(next, j);
            NextGlyph relation = next.orientation != 0
                                     ? NextGlyph::EndsBlock
                                     : classifyNextGlyph(line, nextLine, block.x, settings);
            if (relation == NextGlyph::SameLine &&
                columns.separate(lookup.spanAt(*glyph, current).x, glyph->y,
                                 lookup.spanAt(next, j).x, next.y))
                relation = NextGlyph::EndsBlock;
            if (relation == NextGlyph::SameLine && settings.useTextBox &&
                partsCells(lookup.spanAt(*glyph, current), lookup.spanAt(next, j), glyph->y,
                           dividers))
                relation = NextGlyph::EndsBlock;
            if (relation == NextGlyph::NextLine && !keepsLinePitch(block, line, nextLine))
                relation = NextGlyph::EndsBlock;
            if (relation != NextGlyph::EndsBlock && withTables && cellOf(next, j) != cell)
                relation = NextGlyph::EndsBlock;
            if (relation == NextGlyph::EndsBlock) {
                resumeAt = j;
                break;
            }
            if (relation == NextGlyph::NextLine) {
                if (block.lineStep == 0) block.lineStep = int64_t{nextLine.y} - line.y;
                ++block.lines;
                block.lastBaseline = nextLine.y;
                block.text += separator;
                block.height += line.fontHeight;
                block.reaches.emplace_back();
            }
            current = j;
            glyph = &next;
        }
        const int32_t column = columns.columnOf(block.x, block.baseline);
        const int32_t stretch = columns.stretchOf(block.baseline);
        const double em = static_cast<double>(std::max<int64_t>(block.height, 0));
        if (std::optional<TextBlock> done = finishBlock(std::move(block), layoutScale)) {
            done->column = column;
            done->stretch = stretch;
            if (cell >= 0)
                tables->tables[static_cast<size_t>(cell / kCellsPerTable)].take(
                    static_cast<int32_t>(cell % kCellsPerTable), std::move(*done), startX, endX,
                    em);
            else
                list.add(std::move(*done));
        }
        i = resumeAt;
    }
    std::vector<TextBlock> blocks = list.take();
    if (settings.textRuns) markHeadings(blocks, pageHeadings(pageObject), converter);
    if (settings.useTextBox) orderByColumns(blocks);
    return blocks;
}

void orderByColumns(std::vector<TextBlock> &blocks) {
    for (auto from = blocks.begin(); from != blocks.end();) {
        auto to = from + 1;
        if (from->stretch >= 0)
            while (to != blocks.end() && to->stretch == from->stretch) ++to;
        std::stable_sort(
            from, to, [](const TextBlock &a, const TextBlock &b) { return a.column < b.column; });
        from = to;
    }
}

namespace {

// Whether `word` is a section number: digits parted by dots, maybe after one capital letter (an
// appendix: "A", "B.2") and maybe ending in a dot ("3.").
bool isSectionNumber(std::string_view word) {
    if (word.empty() || word.size() > kMaxSectionNumberBytes) return false;
    const bool appendix = word[0] >= 'A' && word[0] <= 'Z';
    bool digits = false;
    for (size_t k = appendix ? 1 : 0; k < word.size(); ++k) {
        const char c = word[k];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '.' || (k > 0 && word[k - 1] == '.'))
            return false;
    }
    return digits || word.size() == 1;
}

}  // namespace

void markHeadings(std::vector<TextBlock> &blocks, std::span<const PageHeading> headings,
                  CodePageConverter &converter) {
    const auto visible = [](std::string_view text) {
        std::string kept;
        for (char c : text)
            if (static_cast<unsigned char>(c) > ' ') kept += c;
        return kept;
    };
    // Of each block, made when the page has headings: its text, and its text after a section
    // number (empty when it opens with none).
    std::vector<std::string> texts, numbered;
    for (const PageHeading &heading : headings) {
        const std::string title = visible(converter.fromUtf16(heading.title));
        if (title.empty()) continue;
        if (texts.empty()) {
            for (const TextBlock &block : blocks) {
                texts.push_back(visible(block.text));
                std::string_view text = block.text;
                while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
                    text.remove_prefix(1);
                const size_t space = text.find(' ');
                numbered.push_back(space != std::string_view::npos &&
                                           isSectionNumber(text.substr(0, space))
                                       ? visible(text.substr(space))
                                       : std::string());
            }
        }
        for (size_t k = 0; k < blocks.size(); ++k) {
            if (blocks[k].heading == 0 && (texts[k] == title || numbered[k] == title)) {
                blocks[k].heading = std::clamp(heading.level, 1, kMaxHeadingLevel);
                break;
            }
        }
    }
}

int32_t leadingLineFeeds(int32_t y, int32_t height, int64_t prevBottom, bool useTextBox,
                         int32_t pageBottom) {
    if (useTextBox || prevBottom <= 0 || height <= 0) return 0;
    int64_t pitch = int64_t{height} + height / kLinePitchDivisor;
    // Line feeds stand for distance on the page: a block placed below the page's bottom gets no
    // more of them than reach the bottom.
    int64_t distance = std::min<int64_t>(y, pageBottom) - prevBottom;
    int64_t n = distance / pitch;
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

namespace {

std::unique_ptr<TextRecord> textRecordOf(TextBlock &block, const LayoutSettings &settings) {
    auto record = std::make_unique<TextRecord>();
    record->x = block.x;
    record->y = block.y;
    record->width = block.width;
    record->height = block.height;
    record->lineHeight = block.height;
    record->color = block.color == kWhite ? kWrittenWhite : block.color;
    record->flags = (block.bold != 0 ? kFlagBold : 0) | (block.italic != 0 ? kFlagItalic : 0) |
                    (settings.useTextBox || block.ownBox ? kFlagTextBox : 0);
    record->text = std::move(block.text);
    return record;
}

// The table slot and its cells' text slots from `cursor` on; how many slots it filled. A table
// that does not fit is left out whole. With `runs`, the style runs of the cells' blocks join
// them, `firstText` being the ordinal of the first cell's text slot among the page's text
// slots.
size_t writeTable(EntryCursor cursor, PageTable &table, const LayoutSettings &settings,
                  float layoutScale, std::vector<BlockRuns> *runs, size_t firstText) {
    TableRecord record = table.record(layoutScale);
    if (settings.deleteGraphics) {
        for (TableCell &cell : record.cells) cell.top = cell.left = cell.bottom = cell.right = {};
    }
    if (cursor.size() < 1 + record.paragraphCount()) return 0;
    size_t filled = 0;
    LayoutEntry &head = cursor[filled++];
    head.type = kTableRecordType;
    head.extension = std::make_unique<ExtensionRecord>();
    head.extension->payload = encodeTableRecord(record);
    size_t text = firstText;
    for (std::vector<TextBlock> &blocks : table.content) {
        for (TextBlock &block : blocks) {
            if (runs != nullptr && !block.runs.empty())
                runs->push_back(BlockRuns{static_cast<uint32_t>(text), 0, std::move(block.runs)});
            LayoutEntry &entry = cursor[filled++];
            entry.type = ENTRY_TEXT;
            entry.text = textRecordOf(block, settings);
            ++text;
        }
    }
    return filled;
}

}  // namespace

// Writes one text entry per block in list order; each block's leading line feeds stand for its
// distance from the bottom of the block written before it.
EntryCursor writeTextBlocks(EntryCursor cursor, std::vector<TextBlock> blocks,
                            const LayoutSettings &settings, int32_t pageBottom, PageTables *tables,
                            float layoutScale, std::vector<BlockRuns> *runs) {
    int64_t prevBottom = 0;
    size_t filled = 0;
    size_t counted = 0, texts = 0;  // text slots among the first `counted` slots filled
    size_t nextTable = 0;
    const size_t tableCount = tables != nullptr ? tables->tables.size() : 0;
    // The ordinal of the next text slot among the page's text slots.
    auto textsSoFar = [&] {
        for (; counted < filled; ++counted)
            if (cursor[counted].type == ENTRY_TEXT) ++texts;
        return texts;
    };
    auto tablesAbove = [&](int64_t y) {
        while (nextTable < tableCount &&
               scaleTrunc(tables->tables[nextTable].top(), layoutScale) <= y) {
            PageTable &table = tables->tables[nextTable++];
            filled += writeTable(cursor.subspan(filled), table, settings, layoutScale, runs,
                                 textsSoFar());
            prevBottom = std::max<int64_t>(prevBottom, scaleTrunc(table.bottom(), layoutScale));
        }
    };
    for (TextBlock &block : blocks) {
        tablesAbove(block.y);
        if (filled == cursor.size()) break;
        const int32_t feeds =
            leadingLineFeeds(block.y, block.height, prevBottom, settings.useTextBox, pageBottom);
        std::unique_ptr<TextRecord> record = textRecordOf(block, settings);
        record->text.insert(0, static_cast<size_t>(feeds), '\n');
        prevBottom = int64_t{block.y} + block.height;
        if (runs != nullptr && !block.runs.empty()) {
            // The block's place among the text slots, tables' cells included.
            for (size_t k = 1; k < block.runs.size(); ++k)
                block.runs[k].start += static_cast<uint32_t>(feeds);
            runs->push_back(BlockRuns{static_cast<uint32_t>(textsSoFar()),
                                      static_cast<uint32_t>(block.heading), std::move(block.runs)});
        }

        const size_t textSlot = filled;
        LayoutEntry &entry = cursor[filled++];
        entry.type = ENTRY_TEXT;
        entry.text = std::move(record);
        // A block of several lines has taken two glyphs or more, so its distance has a slot.
        if (settings.linePitchRecords && block.linePitch > 0 && filled < cursor.size()) {
            LayoutEntry &pitch = cursor[filled++];
            pitch.type = kEntryLinePitch;
            pitch.extension = std::make_unique<ExtensionRecord>();
            for (int shift = 0; shift < 32; shift += 8)
                pitch.extension->payload.push_back(
                    static_cast<uint8_t>(static_cast<uint32_t>(block.linePitch) >> shift));
        }
        // The block's glyphs left a slot each: the widths take one after the text's and the
        // distance's where it took a glyph more.
        const auto used = static_cast<int64_t>(filled - textSlot);
        if (settings.lineWidthRecords && !block.lineWidths.empty() && block.glyphs > used &&
            filled < cursor.size()) {
            LayoutEntry &widths = cursor[filled++];
            widths.type = kEntryLineWidths;
            widths.extension = std::make_unique<ExtensionRecord>();
            widths.extension->payload = encodeLineWidths(block.lineWidths);
        }
        if (settings.lineExtentRecords && !block.lineExtents.empty() &&
            block.lineExtents.size() <= kMaxLineExtents && filled < cursor.size()) {
            LayoutEntry &extents = cursor[filled++];
            extents.type = kEntryLineExtents;
            extents.extension = std::make_unique<ExtensionRecord>();
            for (const LineExtent &line : block.lineExtents) {
                for (const int32_t edge : {line.left, line.right, line.advances}) {
                    for (int shift = 0; shift < 32; shift += 8)
                        extents.extension->payload.push_back(
                            static_cast<uint8_t>(static_cast<uint32_t>(edge) >> shift));
                }
            }
        }
    }
    tablesAbove(INT64_MAX);
    return cursor.subspan(filled);
}

EntryCursor buildTextBlocks(EntryCursor cursor, const PageObject &pageObject, float layoutScale,
                            const LayoutSettings &settings, CodePageConverter &converter,
                            PageTables *tables, std::span<const RegionRect> figures,
                            std::vector<BlockRuns> *runs, std::span<const uint32_t> ruled,
                            const TextColumns *columns) {
    std::vector<TextBlock> blocks = assembleTextBlocks(pageObject, layoutScale, settings, converter,
                                                       tables, figures, ruled, columns);
    int32_t pageBottom = outputPageHeight(pageObject, layoutScale, settings.useTextBox);
    return writeTextBlocks(cursor, std::move(blocks), settings, pageBottom, tables, layoutScale,
                           settings.textRuns ? runs : nullptr);
}

}  // namespace docmint
