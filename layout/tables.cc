#include "layout/tables.h"

#include "layout/layout_constants.h"
#include "layout/scaling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

namespace docmint {

using namespace layout;

namespace {

// A level or upright rule: a joined line segment or a thin filled rectangle.
struct TableRule {
    bool level = true;
    double pos = 0;  // y of a level rule, x of an upright one
    double from = 0, to = 0;
    double width = 1;
    uint32_t color = 0;
    int32_t line = -1;  // its index in the joined lines, -1 for a filled rectangle
};

// A filled rectangle wider than a rule, which may shade cells.
struct Fill {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t color = 0;
};

// Where a horizontal glyph stands: its middle, and its extent along its line.
struct GlyphBox {
    double x = 0, y = 0;
    double start = 0, end = 0;
    const TextItem *item = nullptr;
    double em = 0;
};

class DisjointSets {
public:
    explicit DisjointSets(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    size_t find(size_t k) {
        while (parent_[k] != k) k = parent_[k] = parent_[parent_[k]];
        return k;
    }
    void join(size_t a, size_t b) { parent_[find(a)] = find(b); }

private:
    std::vector<size_t> parent_;
};

// The polygon as an upright rectangle, when it is one: four corners (a fifth closing point may
// repeat the first), each on a corner of its bounding box.
std::optional<Fill> rectangleOf(const PolygonItem &shape) {
    if (shape.points == nullptr || shape.pointCount < 4 || shape.pointCount > 5)
        return std::nullopt;
    Fill box{1e18, 1e18, -1e18, -1e18, shape.color};
    for (int32_t k = 0; k < shape.pointCount; ++k) {
        box.x0 = std::min<double>(box.x0, shape.points[k].x);
        box.x1 = std::max<double>(box.x1, shape.points[k].x);
        box.y0 = std::min<double>(box.y0, shape.points[k].y);
        box.y1 = std::max<double>(box.y1, shape.points[k].y);
    }
    for (int32_t k = 0; k < shape.pointCount; ++k) {
        const DmPoint p = shape.points[k];
        if ((p.x != box.x0 && p.x != box.x1) || (p.y != box.y0 && p.y != box.y1))
            return std::nullopt;
    }
    return box;
}

// Sorted positions gathered into edges: positions closer than kTableEdgeGap are one edge, at
// their mean.
std::vector<double> edgesOf(std::vector<double> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<double> edges;
    double sum = 0;
    int count = 0;
    for (size_t k = 0; k < positions.size(); ++k) {
        if (count > 0 && positions[k] - positions[k - 1] > kTableEdgeGap) {
            edges.push_back(sum / count);
            sum = 0;
            count = 0;
        }
        sum += positions[k];
        ++count;
    }
    if (count > 0) edges.push_back(sum / count);
    return edges;
}

// The colour of the last filled rectangle under the cell's middle that is no background behind
// more than the cell's row or column.
std::optional<uint32_t> shadingUnder(const std::vector<Fill> &fills, double x0, double y0,
                                     double x1, double y1) {
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    std::optional<uint32_t> shading;
    for (const Fill &f : fills) {
        if (f.x0 > mx || f.x1 < mx || f.y0 > my || f.y1 < my) continue;
        if (f.x1 - f.x0 > (x1 - x0) * kMaxFillOverCell &&
            f.y1 - f.y0 > (y1 - y0) * kMaxFillOverCell)
            continue;
        shading = f.color & 0x00FFFFFF;
    }
    return shading;
}

// The rules of one connected grid, and what it makes.
class GridBuilder {
public:
    GridBuilder(std::vector<const TableRule *> rules, const std::vector<Fill> &fills,
                const std::vector<GlyphBox> &glyphs)
        : rules_(std::move(rules)), fills_(fills), glyphs_(glyphs) {}

    std::optional<PageTable> build() {
        std::vector<double> xs, ys;
        double left = 1e18, right = -1e18, top = 1e18, bottom = -1e18;
        for (const TableRule *r : rules_) {
            if (r->level) {
                ys.push_back(r->pos);
                left = std::min(left, r->from);
                right = std::max(right, r->to);
            } else {
                xs.push_back(r->pos);
                top = std::min(top, r->from);
                bottom = std::max(bottom, r->to);
            }
        }
        // Level rules that reach past the upright ones close the table's open sides.
        xs.push_back(left);
        xs.push_back(right);
        ys.push_back(top);
        ys.push_back(bottom);
        PageTable table;
        table.columnEdges = edgesOf(std::move(xs));
        table.rowEdges = edgesOf(std::move(ys));
        const size_t columns = table.columnEdges.size() - 1, rows = table.rowEdges.size() - 1;
        if (columns < 1 || rows < 1 || columns * rows < 2) return std::nullopt;
        if (columns > static_cast<size_t>(kMaxTableColumns) ||
            rows > static_cast<size_t>(kMaxTableRows))
            return std::nullopt;
        const std::vector<double> &cx = table.columnEdges, &ry = table.rowEdges;

        // Neighbouring places without a rule between them are one cell.
        DisjointSets places(columns * rows);
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < columns; ++c) {
                if (c + 1 < columns && !cover(false, cx[c + 1], ry[r], ry[r + 1]))
                    places.join(r * columns + c, r * columns + c + 1);
                if (r + 1 < rows && !cover(true, ry[r + 1], cx[c], cx[c + 1]))
                    places.join(r * columns + c, (r + 1) * columns + c);
            }
        }
        struct Span {
            size_t r0 = SIZE_MAX, c0 = SIZE_MAX, r1 = 0, c1 = 0, count = 0;
        };
        std::map<size_t, Span> spans;
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < columns; ++c) {
                Span &s = spans[places.find(r * columns + c)];
                s.r0 = std::min(s.r0, r);
                s.c0 = std::min(s.c0, c);
                s.r1 = std::max(s.r1, r);
                s.c1 = std::max(s.c1, c);
                ++s.count;
            }
        }
        table.cellOfPlace.assign(columns * rows, -1);
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < columns; ++c) {
                if (table.cellOfPlace[r * columns + c] >= 0) continue;
                const Span &s = spans[places.find(r * columns + c)];
                const bool whole = (s.r1 - s.r0 + 1) * (s.c1 - s.c0 + 1) == s.count;
                // A merged area that is no rectangle is left as single places.
                const size_t rowSpan = whole ? s.r1 - s.r0 + 1 : 1;
                const size_t columnSpan = whole ? s.c1 - s.c0 + 1 : 1;
                TableCell cell;
                cell.row = static_cast<int32_t>(r);
                cell.column = static_cast<int32_t>(c);
                cell.rowSpan = static_cast<int32_t>(rowSpan);
                cell.columnSpan = static_cast<int32_t>(columnSpan);
                const double x0 = cx[c], x1 = cx[c + columnSpan], y0 = ry[r], y1 = ry[r + rowSpan];
                cell.top = border(true, y0, x0, x1);
                cell.bottom = border(true, y1, x0, x1);
                cell.left = border(false, x0, y0, y1);
                cell.right = border(false, x1, y0, y1);
                cell.shading = shadingOf(x0, y0, x1, y1);
                const auto index = static_cast<int32_t>(table.cells.size());
                for (size_t rr = r; rr < r + rowSpan; ++rr)
                    for (size_t cc = c; cc < c + columnSpan; ++cc)
                        table.cellOfPlace[rr * columns + cc] = index;
                table.cells.push_back(std::move(cell));
            }
        }
        if (!holdsText(table)) return std::nullopt;
        table.content.resize(table.cells.size());
        table.alignment.resize(table.cells.size());
        table.starts.resize(table.cells.size());
        return table;
    }

private:
    // The rules of one direction at `pos` that cover from `a` to `b` together (short of a margin
    // at both ends), the widest of them first; empty when they leave a gap.
    std::vector<const TableRule *> covering(bool level, double pos, double a, double b) const {
        std::vector<const TableRule *> found;
        for (const TableRule *r : rules_)
            if (r->level == level && std::abs(r->pos - pos) <= kTableEdgeGap && r->to > a &&
                r->from < b)
                found.push_back(r);
        std::sort(found.begin(), found.end(),
                  [](const TableRule *p, const TableRule *q) { return p->from < q->from; });
        const double margin = std::min(kTableEdgeGap, (b - a) / 4);
        double reached = a + margin;
        for (const TableRule *r : found) {
            if (r->from > reached + kTableEdgeGap) break;
            reached = std::max(reached, r->to);
        }
        if (reached < b - margin) return {};
        std::stable_sort(found.begin(), found.end(), [](const TableRule *p, const TableRule *q) {
            return p->width > q->width;
        });
        return found;
    }
    bool cover(bool level, double pos, double a, double b) const {
        return !covering(level, pos, a, b).empty();
    }
    CellBorder border(bool level, double pos, double a, double b) const {
        const std::vector<const TableRule *> found = covering(level, pos, a, b);
        if (found.empty()) return {};
        return {std::max(static_cast<int32_t>(std::lround(found.front()->width)), 1),
                found.front()->color};
    }
    std::optional<uint32_t> shadingOf(double x0, double y0, double x1, double y1) const {
        return shadingUnder(fills_, x0, y0, x1, y1);
    }
    // At least kMinTextCells cells hold glyphs, and no word runs on from one cell into the
    // next: rules through words are underlines, strike-outs or a drawing behind the text.
    bool holdsText(const PageTable &table) const {
        std::vector<int> glyphsIn(table.cells.size(), 0);
        int32_t lastCell = -1;
        const GlyphBox *last = nullptr;
        for (const GlyphBox &g : glyphs_) {
            const int32_t cell = table.cellAt(g.x, g.y);
            if (cell >= 0) ++glyphsIn[static_cast<size_t>(cell)];
            if (cell >= 0 && lastCell >= 0 && cell != lastCell && std::abs(g.y - last->y) < 1 &&
                g.start >= last->start && g.start - last->end < kWordGapPixels)
                return false;
            lastCell = cell;
            last = &g;
        }
        return std::count_if(glyphsIn.begin(), glyphsIn.end(), [](int n) { return n > 0; }) >=
               kMinTextCells;
    }

    std::vector<const TableRule *> rules_;
    const std::vector<Fill> &fills_;
    const std::vector<GlyphBox> &glyphs_;
};

// ---- Tables without rules
// -------------------------------------------------------------------------

// A piece of a text line between two gaps wider than any word gap.
struct Segment {
    double x0 = 0, x1 = 0;
    std::u16string text;  // its glyphs' text, a space where they stand apart
    int words = 1;
};

// A text line: its glyphs share a baseline.
struct TextLine {
    double baseline = 0;
    double em = 0;
    std::vector<Segment> segments;
    bool monospaced = false;
};

std::u16string glyphText(const TextItem &glyph) {
    std::u16string units;
    if (glyph.chars == nullptr) return units;
    for (int32_t k = 0; k < glyph.charCount; ++k)
        units.push_back(static_cast<char16_t>(glyph.chars[2 * k] | (glyph.chars[2 * k + 1] << 8)));
    return units;
}

bool isMonospacedFace(const char *face) {
    if (face == nullptr) return false;
    std::string name(face);
    for (char &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char *mark : {"mono", "courier", "code", "consol", "typewriter", "fixed", "cmtt"})
        if (name.find(mark) != std::string::npos) return true;
    return false;
}

// Whether an upright rule runs between the two glyphs of a line, through its baseline.
bool ruleBetween(const std::vector<TableRule> &rules, const GlyphBox &before, const GlyphBox &g) {
    const double y = g.item->y;
    return std::any_of(rules.begin(), rules.end(), [&](const TableRule &r) {
        return !r.level && r.pos > before.end && r.pos < g.start && r.from <= y && r.to >= y;
    });
}

// The page's glyphs (sorted by baseline, then x) outside the tables found so far, as lines of
// segments; a gap wider than any word gap, or an upright rule, parts two segments.
std::vector<TextLine> textLines(const std::vector<GlyphBox> &glyphs, const PageTables &found,
                                const std::vector<TableRule> &rules) {
    std::vector<TextLine> lines;
    std::vector<const GlyphBox *> line;
    int monospaced = 0;
    auto finish = [&] {
        if (line.empty()) return;
        std::sort(line.begin(), line.end(),
                  [](const GlyphBox *a, const GlyphBox *b) { return a->start < b->start; });
        TextLine out;
        out.baseline = line.front()->item->y;
        for (const GlyphBox *g : line) out.em = std::max(out.em, g->em);
        // A face of fixed pitch by its name, or by its glyphs: every advance the same.
        double narrowest = 1e18, widest = 0;
        int counted = 0;
        for (const GlyphBox *g : line) {
            if (isDrawnSpace(*g->item)) continue;
            narrowest = std::min(narrowest, g->end - g->start);
            widest = std::max(widest, g->end - g->start);
            ++counted;
        }
        out.monospaced = 2 * monospaced > static_cast<int>(line.size()) ||
                         (counted >= kFixedPitchGlyphs &&
                          widest - narrowest <= kFixedPitchSlack * std::max(out.em, 1.0));
        // Drawn spaces stand for word gaps: they part words, and are measured as gap.
        const GlyphBox *before = nullptr;
        bool spaced = false;
        for (const GlyphBox *g : line) {
            if (isDrawnSpace(*g->item)) {
                spaced = true;
                continue;
            }
            const double gap = before != nullptr ? g->start - before->end : 0;
            if (before == nullptr || gap > kStreamGapEms * std::max(before->em, 1.0) ||
                ruleBetween(rules, *before, *g)) {
                out.segments.push_back({g->start, g->end, {}, 1});
            } else if (spaced || gap > kSpaceGapPercent / 100.0 * before->em) {
                out.segments.back().text += u' ';
                ++out.segments.back().words;
            }
            Segment &s = out.segments.back();
            s.text += glyphText(*g->item);
            s.x1 = std::max(s.x1, g->end);
            before = g;
            spaced = false;
        }
        if (out.segments.empty()) {
            line.clear();
            monospaced = 0;
            return;
        }
        lines.push_back(std::move(out));
        line.clear();
        monospaced = 0;
    };
    for (const GlyphBox &g : glyphs) {
        if (g.em <= 0 || found.cellOf(*g.item, {g.start, g.end - g.start, g.em}) >= 0) continue;
        if (!line.empty() &&
            std::abs(g.item->y - line.front()->item->y) > kLineBaselineEms * std::max(g.em, 1.0))
            finish();
        line.push_back(&g);
        if (isMonospacedFace(g.item->faceName)) ++monospaced;
    }
    finish();
    return lines;
}

bool isNumber(std::u16string_view text) {
    if (text.empty()) return false;
    bool digit = false;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'.' && c != u',' && c != u'-' && c != u'+' && c != u'%' && c != u'$' &&
                 c != u'(' && c != u')' && c != 0x2212)
            return false;
    }
    return digit;
}

// A list item's number or bullet, or a footnote's mark: "1.", "12)", "a.", "iv.", "(3)", "•".
bool isListMarker(std::u16string_view text) {
    static const std::u16string_view bullets =
        u"\u2022\u2013\u2014\u00b7\u25aa\u25cf*-\u2020\u2021";
    if (text.size() == 1 && bullets.find(text[0]) != std::u16string_view::npos) return true;
    if (text.size() > 6) return false;
    size_t k = 0;
    if (k < text.size() && (text[k] == u'(' || text[k] == u'[')) ++k;
    size_t body = 0;
    while (k < text.size() &&
           ((text[k] >= u'0' && text[k] <= u'9') || (text[k] >= u'a' && text[k] <= u'z') ||
            (text[k] >= u'A' && text[k] <= u'Z'))) {
        ++k;
        ++body;
    }
    if (body == 0) return false;
    const bool letters = text[k - 1] > u'9';
    if (letters && body > 4) return false;
    if (k < text.size() &&
        (text[k] == u'.' || text[k] == u')' || text[k] == u']' || text[k] == u':'))
        ++k;
    else if (letters)
        return false;  // a bare word is no marker; a bare number is (footnotes)
    return k == text.size();
}

bool hasLeader(std::u16string_view text) {
    return text.find(u"....") != std::u16string_view::npos ||
           text.find(u". . .") != std::u16string_view::npos ||
           text.find(u"\u2026\u2026") != std::u16string_view::npos ||
           text.find(u"\u00b7\u00b7\u00b7") != std::u16string_view::npos;
}

// The columns of a run's rows: where the union of their lines' segments leaves gaps.
std::vector<std::pair<double, double>> runColumns(const std::vector<TextLine> &lines,
                                                  const std::vector<size_t> &rowLines) {
    std::vector<std::pair<double, double>> spans;
    for (size_t k : rowLines)
        for (const Segment &s : lines[k].segments) spans.emplace_back(s.x0, s.x1);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> columns;
    for (const auto &span : spans) {
        if (!columns.empty() && span.first <= columns.back().second)
            columns.back().second = std::max(columns.back().second, span.second);
        else
            columns.push_back(span);
    }
    return columns;
}

size_t columnOfSegment(const std::vector<std::pair<double, double>> &columns, const Segment &s) {
    for (size_t c = 0; c < columns.size(); ++c)
        if (s.x0 >= columns[c].first && s.x1 <= columns[c].second) return c;
    return 0;
}

// Whether the run's lines read as a table: at least kMinStreamRows rows across at least two
// columns, each row in two of them or more, and none of what only looks like one.
bool looksLikeTable(const std::vector<TextLine> &lines, const std::vector<size_t> &rowLines,
                    const std::vector<std::pair<double, double>> &columns) {
    const size_t rows = rowLines.size();
    if (rows < kMinStreamRows || columns.size() < 2) return false;
    double em = 0;
    for (size_t k : rowLines) em = std::max(em, lines[k].em);
    // Gutters narrower than the gap that split the segments are the bridges of another row.
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        if (columns[c + 1].first - columns[c].second < kStreamGapEms * em * kMinGutterShare)
            return false;
    size_t monospaced = 0, leaders = 0, markers = 0, numbersLast = 0, splitCells = 0;
    std::vector<std::vector<int>> words(columns.size());
    double lastNumber = -1e18;
    bool ascending = true;
    for (size_t k : rowLines) {
        const TextLine &line = lines[k];
        std::vector<int> inColumn(columns.size(), 0);
        bool split = false;
        for (const Segment &s : line.segments) {
            const size_t c = columnOfSegment(columns, s);
            split = split || inColumn[c] > 0;
            inColumn[c] += s.words;
            if (hasLeader(s.text)) ++leaders;
        }
        for (size_t c = 0; c < columns.size(); ++c)
            if (inColumn[c] > 0) words[c].push_back(inColumn[c]);
        if (split) ++splitCells;
        if (columns.size() - static_cast<size_t>(std::count(inColumn.begin(), inColumn.end(), 0)) <
            2)
            return false;
        if (line.monospaced) ++monospaced;
        if (inColumn[0] > 0 && isListMarker(line.segments.front().text)) ++markers;
        const Segment &end = line.segments.back();
        if (columnOfSegment(columns, end) == columns.size() - 1 && isNumber(end.text)) {
            ++numbersLast;
            const double value =
                std::strtod(std::string(end.text.begin(), end.text.end()).c_str(), nullptr);
            ascending = ascending && value >= lastNumber;
            lastNumber = value;
        }
    }
    // Justified text: its widened word gaps part lines within what would be one cell.
    if (3 * splitCells > rows) return false;
    // Code: aligned comments and assignments in a face of fixed pitch.
    if (2 * monospaced > rows) return false;
    // A table of contents: dot leaders, or titles with ascending page numbers.
    if (3 * leaders >= rows) return false;
    if (columns.size() == 2 && numbersLast == rows && ascending) return false;
    // Lists and footnotes: numbers or bullets hanging before their text.
    if (columns.size() == 2 && 3 * markers >= 2 * rows) return false;
    // Running text set in columns: most lines of two columns or more hold many words.
    int prose = 0;
    for (std::vector<int> &w : words) {
        if (w.empty()) continue;
        std::nth_element(w.begin(), w.begin() + static_cast<ptrdiff_t>(w.size() / 2), w.end());
        if (w[w.size() / 2] >= kProseWords) ++prose;
    }
    return prose < 2;
}

// Whether two segments of neighbouring lines stand over each other.
bool overlaps(const Segment &a, const Segment &b) { return a.x0 < b.x1 && b.x0 < a.x1; }

// Whether `next` continues a run of table rows whose last line is `last`: it lies at most
// kStreamRowPitchEms below it, or, in a table whose rows stand far apart, at most kWideRowPitchEms
// below it with its pieces under those of `last`, as far below as the other rows set apart
// (`widePitch`, 0 until the run has one).
bool continuesRun(const TextLine &last, const TextLine &next, double pitch, double &widePitch) {
    const double em = std::max(last.em, 1.0);
    if (pitch > kWideRowPitchEms * em || next.segments.size() != last.segments.size()) return false;
    for (size_t s = 0; s < next.segments.size(); ++s)
        if (!overlaps(last.segments[s], next.segments[s])) return false;
    if (widePitch > 0 && std::abs(pitch - widePitch) > kWidePitchSlack * widePitch) return false;
    if (widePitch == 0) widePitch = pitch;
    return true;
}

// A run of lines that may be a table without rules: its rows, each a line of two segments or
// more (a row line) with the lines of its cells' wrapped text (cell lines) above or below it, and
// its columns.
struct StreamRun {
    std::vector<size_t> rowLines;
    std::vector<std::pair<size_t, size_t>> rows;  // the first and last line of each row
    std::vector<std::pair<double, double>> columns;
};

// Whether `line` may hold wrapped text of the cells of the row line `row`: it starts right of the
// row's first segment, in a column after the first, and holds one segment, or at least two fewer
// than the row (a row whose first cell is empty has one fewer).
bool mayContinueCells(const TextLine &row, const TextLine &line) {
    return line.segments.front().x0 > row.segments.front().x1 &&
           (line.segments.size() == 1 || line.segments.size() + 1 < row.segments.size());
}

// Whether each segment of the cell line lies in one column of the run's rows, from no further left
// than the column's start to short of the next column's.
bool fitsColumns(const TextLine &line, const std::vector<std::pair<double, double>> &columns) {
    const double em = std::max(line.em, 1.0);
    for (const Segment &s : line.segments) {
        bool fits = false;
        for (size_t c = 1; c < columns.size() && !fits; ++c) {
            const double end = c + 1 < columns.size() ? columns[c + 1].first - kStreamGapEms * em
                                                      : columns[c].second + em;
            fits = s.x0 >= columns[c].first - em && s.x1 <= end;
        }
        if (!fits) return false;
    }
    return true;
}

// The run of table rows that starts at line `first`, a line of two segments or more; nothing when
// fewer than kMinStreamRows rows follow one another.
std::optional<StreamRun> streamRun(const std::vector<TextLine> &lines, size_t first) {
    if (lines[first].segments.size() < 2) return std::nullopt;
    StreamRun run;
    run.rowLines.push_back(first);
    std::vector<size_t> cellLines;
    double widePitch = 0;
    for (size_t j = first + 1; j < lines.size(); ++j) {
        const TextLine &row = lines[run.rowLines.back()];
        const TextLine &previous = lines[j - 1];
        const TextLine &next = lines[j];
        const double pitch = next.baseline - previous.baseline;
        const bool close = pitch <= kStreamRowPitchEms * std::max(previous.em, 1.0);
        if (close && mayContinueCells(row, next)) {
            cellLines.push_back(j);
        } else if (next.segments.size() >= 2 &&
                   (close || continuesRun(row, next, pitch, widePitch))) {
            run.rowLines.push_back(j);
        } else {
            break;
        }
    }
    if (run.rowLines.size() < kMinStreamRows) return std::nullopt;
    run.columns = runColumns(lines, run.rowLines);
    // Cell lines that leave the columns end the run: the text after a table, a wider paragraph.
    size_t end = lines.size();
    for (size_t j : cellLines) {
        if (!fitsColumns(lines[j], run.columns)) {
            end = j;
            break;
        }
    }
    std::erase_if(run.rowLines, [&](size_t j) { return j >= end; });
    std::erase_if(cellLines, [&](size_t j) { return j >= end; });
    if (run.rowLines.size() < kMinStreamRows) return std::nullopt;
    // Each row line with the cell lines around it: the cell lines between two row lines go to the
    // nearer of them, parting where they stand furthest apart (to the row above when all stand
    // alike, as text set at the cells' tops does).
    const size_t last = cellLines.empty() || cellLines.back() < run.rowLines.back()
                            ? run.rowLines.back()
                            : cellLines.back();
    size_t start = first;
    for (size_t r = 0; r + 1 < run.rowLines.size(); ++r) {
        const size_t next = run.rowLines[r + 1];
        size_t split = next;
        double widest = lines[next].baseline - lines[next - 1].baseline;
        for (size_t j = next - 1; j > run.rowLines[r]; --j) {
            const double gap = lines[j].baseline - lines[j - 1].baseline;
            if (gap > widest + kCellLineSlackEms * std::max(lines[j].em, 1.0)) {
                widest = gap;
                split = j;
            }
        }
        run.rows.emplace_back(start, split - 1);
        start = split;
    }
    run.rows.emplace_back(start, last);
    // Columns again with the cell lines, which may reach further than the row lines.
    std::vector<size_t> taken;
    for (size_t j = first; j <= last; ++j) taken.push_back(j);
    run.columns = runColumns(lines, taken);
    if (run.columns.size() < 2) return std::nullopt;
    return run;
}

// Whether a gutter of the page's text columns runs between two of a run's columns over all its
// rows, from the baseline `top` to `bottom`.
bool acrossGutter(const std::vector<std::pair<double, double>> &columns, double top, double bottom,
                  const TextColumns &textColumns) {
    const auto from = static_cast<int32_t>(std::lround(top));
    const auto to = static_cast<int32_t>(std::lround(bottom));
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        if (textColumns.separate(columns[c].second, from, columns[c + 1].first, to)) return true;
    return false;
}

// Tables without rules among the lines the ruled tables leave; level rules across such a table
// (top, bottom and between rows, as in booktabs) become its borders.
void findStreamTables(const std::vector<GlyphBox> &glyphs, std::vector<TableRule> &rules,
                      const std::vector<Fill> &fills, const TextColumns &textColumns,
                      PageTables &found) {
    const std::vector<TextLine> lines = textLines(glyphs, found, rules);
    std::vector<PageTable> made;
    size_t k = 0;
    while (k < lines.size()) {
        const std::optional<StreamRun> run = streamRun(lines, k);
        if (!run) {
            ++k;
            continue;
        }
        const size_t last = run->rows.back().second;
        const std::vector<std::pair<double, double>> &columns = run->columns;
        if (!looksLikeTable(lines, run->rowLines, columns) ||
            acrossGutter(columns, lines[k].baseline, lines[last].baseline, textColumns)) {
            k = last + 1;
            continue;
        }
        PageTable table;
        double em = 0;
        for (size_t j = k; j <= last; ++j) em = std::max(em, lines[j].em);
        const double pad = kStreamPadEms * em;
        table.columnEdges.push_back(columns.front().first - pad);
        for (size_t c = 0; c + 1 < columns.size(); ++c)
            table.columnEdges.push_back((columns[c].second + columns[c + 1].first) / 2);
        table.columnEdges.push_back(columns.back().second + pad);
        auto top = [&](size_t j) { return lines[j].baseline - lines[j].em * kStreamAscentEms; };
        auto bottom = [&](size_t j) { return lines[j].baseline + lines[j].em * kStreamDescentEms; };
        const std::vector<std::pair<size_t, size_t>> &rowsOf = run->rows;
        table.rowEdges.push_back(top(rowsOf.front().first) - pad);
        for (size_t r = 0; r + 1 < rowsOf.size(); ++r)
            table.rowEdges.push_back((bottom(rowsOf[r].second) + top(rowsOf[r + 1].first)) / 2);
        table.rowEdges.push_back(bottom(last) + pad);
        // Level rules across the table: borders at the row edge nearest to each.
        const double width = table.right() - table.left();
        const size_t rowCount = table.rowEdges.size() - 1;
        std::vector<const TableRule *> atEdge(table.rowEdges.size(), nullptr);
        for (TableRule &r : rules) {
            if (!r.level || r.to - r.from < kStreamRuleShare * width ||
                r.from > table.left() + (1 - kStreamRuleShare) * width ||
                r.to < table.right() - (1 - kStreamRuleShare) * width)
                continue;
            if (r.pos < table.top() - kStreamRuleReachEms * em ||
                r.pos > table.bottom() + kStreamRuleReachEms * em)
                continue;
            size_t nearest = 0;
            for (size_t e = 1; e < table.rowEdges.size(); ++e)
                if (std::abs(table.rowEdges[e] - r.pos) < std::abs(table.rowEdges[nearest] - r.pos))
                    nearest = e;
            // A rule through a row's text is none of its borders.
            if (nearest > 0 && nearest < rowCount && std::abs(table.rowEdges[nearest] - r.pos) > em)
                continue;
            atEdge[nearest] = &r;
        }
        for (size_t e = 0; e < atEdge.size(); ++e) {
            if (atEdge[e] == nullptr) continue;
            if (e == 0)
                table.rowEdges[0] = std::min(table.rowEdges[0], atEdge[e]->pos);
            else if (e == rowCount)
                table.rowEdges[e] = std::max(table.rowEdges[e], atEdge[e]->pos);
            else
                table.rowEdges[e] = atEdge[e]->pos;
        }
        const size_t columnCount = table.columnEdges.size() - 1;
        for (size_t r = 0; r < rowCount; ++r) {
            for (size_t c = 0; c < columnCount; ++c) {
                TableCell cell;
                cell.row = static_cast<int32_t>(r);
                cell.column = static_cast<int32_t>(c);
                auto border = [](const TableRule *rule) {
                    return rule == nullptr
                               ? CellBorder{}
                               : CellBorder{
                                     std::max(static_cast<int32_t>(std::lround(rule->width)), 1),
                                     rule->color};
                };
                cell.top = border(atEdge[r]);
                cell.bottom = border(atEdge[r + 1]);
                cell.shading = shadingUnder(fills, table.columnEdges[c], table.rowEdges[r],
                                            table.columnEdges[c + 1], table.rowEdges[r + 1]);
                table.cellOfPlace.push_back(static_cast<int32_t>(table.cells.size()));
                table.cells.push_back(std::move(cell));
            }
        }
        for (const TableRule *r : atEdge)
            if (r != nullptr && r->line >= 0)
                found.consumedLines[static_cast<size_t>(r->line)] = true;
        table.content.resize(table.cells.size());
        table.alignment.resize(table.cells.size());
        table.starts.resize(table.cells.size());
        made.push_back(std::move(table));
        k = last + 1;
    }
    for (PageTable &t : made) found.tables.push_back(std::move(t));
}

bool crosses(const TableRule &level, const TableRule &upright) {
    return upright.pos >= level.from - kTableEdgeGap && upright.pos <= level.to + kTableEdgeGap &&
           level.pos >= upright.from - kTableEdgeGap && level.pos <= upright.to + kTableEdgeGap;
}

}  // namespace

std::vector<LineItem> joinCollinearLines(const std::vector<LineItem> &lines) {
    // Level lines by (y, pen), upright ones by (x, pen): each group's segments along their axis.
    using Key = std::tuple<bool, int32_t, int32_t, uint32_t, int32_t>;
    std::map<Key, std::vector<size_t>> groups;
    for (size_t k = 0; k < lines.size(); ++k) {
        const LineItem &l = lines[k];
        if (l.y1 == l.y2 && l.x1 != l.x2)
            groups[{true, l.y1, l.penWidth, l.color, l.penStyle}].push_back(k);
        else if (l.x1 == l.x2 && l.y1 != l.y2)
            groups[{false, l.x1, l.penWidth, l.color, l.penStyle}].push_back(k);
    }
    std::vector<LineItem> joined = lines;
    std::vector<bool> absorbed(lines.size(), false);
    for (auto &[key, members] : groups) {
        if (members.size() < 2) continue;
        const bool level = std::get<0>(key);
        auto from = [&](size_t k) {
            return level ? std::min(lines[k].x1, lines[k].x2) : std::min(lines[k].y1, lines[k].y2);
        };
        auto to = [&](size_t k) {
            return level ? std::max(lines[k].x1, lines[k].x2) : std::max(lines[k].y1, lines[k].y2);
        };
        std::stable_sort(members.begin(), members.end(),
                         [&](size_t a, size_t b) { return from(a) < from(b); });
        // Whole pixels: segments that touch in the PDF may stand a pixel apart after rounding; a
        // dashed pen's segments are joined only where they overlap.
        const int32_t reach = std::get<4>(key) == 0 ? kJoinGapPixels : 0;
        size_t run = 0;
        while (run < members.size()) {
            size_t end = run + 1;
            int32_t runTo = to(members[run]);
            size_t first = members[run];
            while (end < members.size() && from(members[end]) <= int64_t{runTo} + reach) {
                runTo = std::max(runTo, to(members[end]));
                first = std::min(first, members[end]);
                ++end;
            }
            if (end - run > 1) {
                for (size_t k = run; k < end; ++k) absorbed[members[k]] = members[k] != first;
                LineItem &line = joined[first];
                const int32_t runFrom = from(members[run]);
                if (level) {
                    line.x1 = runFrom;
                    line.x2 = runTo;
                } else {
                    line.y1 = runFrom;
                    line.y2 = runTo;
                }
            }
            run = end;
        }
    }
    std::vector<LineItem> out;
    out.reserve(lines.size());
    for (size_t k = 0; k < lines.size(); ++k)
        if (!absorbed[k]) out.push_back(joined[k]);
    return out;
}

int32_t PageTable::cellAt(double x, double y) const {
    if (x < left() || x >= right() || y < top() || y >= bottom()) return -1;
    const auto column =
        std::upper_bound(columnEdges.begin(), columnEdges.end(), x) - columnEdges.begin() - 1;
    const auto row = std::upper_bound(rowEdges.begin(), rowEdges.end(), y) - rowEdges.begin() - 1;
    const auto columns = static_cast<ptrdiff_t>(columnEdges.size()) - 1;
    return cellOfPlace[static_cast<size_t>(row * columns + column)];
}

void PageTable::take(int32_t cell, TextBlock block, double startX, double endX, double em) {
    const TableCell &c = cells[static_cast<size_t>(cell)];
    const double x0 = columnEdges[static_cast<size_t>(c.column)];
    const double x1 = columnEdges[static_cast<size_t>(c.column + c.columnSpan)];
    const double before = startX - x0, after = x1 - endX;
    TableAlign align = TableAlign::Left;
    if (block.text.find('\n') == std::string::npos && before > em) {
        if (after * 2 + em < before)
            align = TableAlign::Right;
        else if (std::abs(before - after) <= std::max(em, (x1 - x0) * kCentreShare))
            align = TableAlign::Centre;
    }
    // The space wanted before a block's first glyph stands for the gap from the cell before.
    const size_t lead = std::min(block.text.find_first_not_of(' '), block.text.size());
    block.text.erase(0, lead);
    if (block.text.empty()) return;
    if (lead > 0 && !block.runs.empty()) {
        for (StyleRun &run : block.runs)
            run.start = run.start > lead ? run.start - static_cast<uint32_t>(lead) : 0;
    }
    const auto k = static_cast<size_t>(cell);
    for (size_t b = 0; b < starts[k].size(); ++b) {
        if (std::abs(starts[k][b] - startX) <= em / 2) {
            align = TableAlign::Left;
            alignment[k][b] = TableAlign::Left;
        }
    }
    // The cell's blocks top to bottom, whatever order the page drew them in.
    const auto at =
        static_cast<ptrdiff_t>(std::find_if(content[k].begin(), content[k].end(),
                                            [&](const TextBlock &b) { return b.y > block.y; }) -
                               content[k].begin());
    content[k].insert(content[k].begin() + at, std::move(block));
    alignment[k].insert(alignment[k].begin() + at, align);
    starts[k].insert(starts[k].begin() + at, startX);
}

TableRecord PageTable::record(float layoutScale) const {
    TableRecord out;
    auto scaled = [&](const std::vector<double> &edges) {
        std::vector<int32_t> result;
        for (double e : edges) {
            int32_t v = scaleTrunc(e, layoutScale);
            if (!result.empty() && v <= result.back()) v = result.back() + 1;
            result.push_back(v);
        }
        return result;
    };
    out.columnEdges = scaled(columnEdges);
    out.rowEdges = scaled(rowEdges);
    out.cells = cells;
    for (size_t k = 0; k < out.cells.size(); ++k) {
        TableCell &cell = out.cells[k];
        for (CellBorder *b : {&cell.top, &cell.left, &cell.bottom, &cell.right})
            if (b->width > 0) b->width = std::max(scaleTrunc(b->width, layoutScale), 1);
        cell.paragraphs = alignment[k];
    }
    return out;
}

int64_t PageTables::cellOf(const TextItem &glyph, const GlyphSpan &span) const {
    const double x = span.x + span.advance / 2;
    const double y = glyph.y - span.fontHeight * kGlyphMiddleEms;
    for (size_t t = 0; t < tables.size(); ++t) {
        const int32_t cell = tables[t].cellAt(x, y);
        if (cell >= 0) return static_cast<int64_t>(t) * kCellsPerTable + cell;
    }
    return -1;
}

PageTables findTables(const PageObject &page, const GlyphLookup &lookup,
                      const std::vector<LineItem> &joinedLines, const TextColumns &columns) {
    PageTables found;
    found.consumedLines.assign(joinedLines.size(), false);
    std::vector<TableRule> rules;
    std::vector<Fill> fills;
    for (size_t k = 0; k < joinedLines.size(); ++k) {
        const LineItem &l = joinedLines[k];
        const double width = std::max(l.penWidth, 1);
        if (l.y1 == l.y2 && std::abs(l.x2 - l.x1) >= kMinRuleLength)
            rules.push_back({true, double(l.y1), double(std::min(l.x1, l.x2)),
                             double(std::max(l.x1, l.x2)), width, l.color, int32_t(k)});
        else if (l.x1 == l.x2 && std::abs(l.y2 - l.y1) >= kMinRuleLength)
            rules.push_back({false, double(l.x1), double(std::min(l.y1, l.y2)),
                             double(std::max(l.y1, l.y2)), width, l.color, int32_t(k)});
    }
    std::vector<GlyphBox> glyphs;
    const int32_t count = page.items != nullptr ? std::max(page.itemCount, 0) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = page.items[i];
        if (item->kind == ITEM_POLYGON && item->polygon != nullptr) {
            const std::optional<Fill> box = rectangleOf(*item->polygon);
            if (!box) continue;
            const double w = box->x1 - box->x0, h = box->y1 - box->y0;
            if (h <= kRuleMaxThickness && w >= kMinRuleLength && w >= kRuleAspect * h)
                rules.push_back({true, (box->y0 + box->y1) / 2, box->x0, box->x1, std::max(h, 1.0),
                                 box->color & 0x00FFFFFF});
            else if (w <= kRuleMaxThickness && h >= kMinRuleLength && h >= kRuleAspect * w)
                rules.push_back({false, (box->x0 + box->x1) / 2, box->y0, box->y1, std::max(w, 1.0),
                                 box->color & 0x00FFFFFF});
            else if ((box->color & 0x00FFFFFF) != kWhite)
                fills.push_back(*box);
        } else if (item->kind == ITEM_TEXT && item->text != nullptr &&
                   item->text->orientation == 0) {
            const GlyphSpan span = lookup.spanAt(*item->text, i);
            glyphs.push_back({span.x + span.advance / 2,
                              item->text->y - span.fontHeight * kGlyphMiddleEms, span.x,
                              span.x + span.advance, item->text, span.fontHeight});
        }
    }
    // Glyphs in reading order along their lines.
    std::sort(glyphs.begin(), glyphs.end(), [](const GlyphBox &a, const GlyphBox &b) {
        return std::tie(a.y, a.start) < std::tie(b.y, b.start);
    });
    // A page of more rules than a table set could have is a drawing.
    if (rules.size() > kMaxTableRules || glyphs.empty()) return found;

    DisjointSets grids(rules.size());
    for (size_t a = 0; a < rules.size(); ++a) {
        for (size_t b = a + 1; b < rules.size(); ++b) {
            const TableRule &p = rules[a], &q = rules[b];
            if (p.level != q.level
                    ? crosses(p.level ? p : q, p.level ? q : p)
                    : std::abs(p.pos - q.pos) <= kTableEdgeGap && p.from <= q.to + kTableEdgeGap &&
                          q.from <= p.to + kTableEdgeGap)
                grids.join(a, b);
        }
    }
    std::map<size_t, std::vector<const TableRule *>> byGrid;
    for (size_t k = 0; k < rules.size(); ++k) byGrid[grids.find(k)].push_back(&rules[k]);
    for (auto &[root, members] : byGrid) {
        const auto levels = std::count_if(members.begin(), members.end(),
                                          [](const TableRule *r) { return r->level; });
        const auto uprights = static_cast<ptrdiff_t>(members.size()) - levels;
        if (levels < 2 || uprights < 1) continue;
        std::optional<PageTable> table = GridBuilder(members, fills, glyphs).build();
        if (!table) continue;
        for (const TableRule *r : members)
            if (r->line >= 0) found.consumedLines[static_cast<size_t>(r->line)] = true;
        found.tables.push_back(std::move(*table));
    }
    findStreamTables(glyphs, rules, fills, columns, found);
    std::sort(found.tables.begin(), found.tables.end(),
              [](const PageTable &a, const PageTable &b) { return a.top() < b.top(); });
    return found;
}

}  // namespace docmint
