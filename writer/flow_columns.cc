#include "writer/flow_columns.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace docmint {

namespace {

// The column a line fits in, or -1 when it crosses a gutter.
int columnOf(const FlowLine &line, const std::vector<int64_t> &edges, int64_t pageWidth) {
    const int64_t left = line.paragraph.left;
    int j = 0;
    for (size_t k = 1; k < edges.size(); ++k) {
        if (edges[k] <= left + kColumnEdgeTolerance) j = static_cast<int>(k);
    }
    const int64_t limit =
        j + 1 < static_cast<int>(edges.size()) ? edges[j + 1] : pageWidth + kColumnEdgeTolerance;
    return line.right <= limit ? j : -1;
}

FlowBand singleColumnBand(int64_t pageWidth) {
    FlowBand band;
    band.columns.push_back(FlowColumn{0, pageWidth, {}});
    return band;
}

}  // namespace

std::vector<int64_t> findColumnEdges(const std::vector<FlowLine> &lines) {
    std::vector<int64_t> lefts;
    lefts.reserve(lines.size());
    for (const FlowLine &line : lines) lefts.push_back(line.paragraph.left);
    std::sort(lefts.begin(), lefts.end());

    std::vector<int64_t> candidates;
    for (size_t start = 0; start < lefts.size();) {
        size_t end = start;
        while (end < lefts.size() && lefts[end] - lefts[start] <= kColumnEdgeTolerance) ++end;
        if (end - start >= kMinColumnLines) candidates.push_back(lefts[start]);
        start = end;
    }
    std::vector<int64_t> edges;
    for (int64_t edge : candidates) {
        if (edges.empty()) {
            edges.push_back(edge);
            continue;
        }
        const int64_t previous = edges.back();
        if (edge - previous < kMinColumnWidth) continue;
        // The column's lines reach from the top of the first that starts at the edge to the bottom
        // of the last: only the lines beside them tell whether they respect its gutter. Lines
        // above or below (a paragraph across the page before a part set in two columns) are
        // bands of their own.
        int64_t top = INT64_MAX, bottom = INT64_MIN;
        for (const FlowLine &line : lines) {
            if (std::abs(line.paragraph.left - edge) > kColumnEdgeTolerance) continue;
            top = std::min(top, line.paragraph.top);
            bottom = std::max(
                bottom, line.paragraph.top + line.paragraph.lineHeight * line.paragraph.lines);
        }
        size_t inside = 0, crossing = 0;
        for (const FlowLine &line : lines) {
            const int64_t left = line.paragraph.left;
            if (left < previous - kColumnEdgeTolerance || left >= edge - kColumnEdgeTolerance)
                continue;
            if (line.paragraph.top >= bottom ||
                line.paragraph.top + line.paragraph.lineHeight * line.paragraph.lines <= top)
                continue;
            if (line.right <= edge)
                ++inside;
            else
                ++crossing;
        }
        if (inside >= kMinColumnLines && crossing * kMaxCrossingShare <= inside + crossing)
            edges.push_back(edge);
    }
    return edges;
}

std::vector<FlowBand> arrangeInColumns(std::vector<FlowLine> lines, int64_t pageWidth) {
    std::stable_sort(lines.begin(), lines.end(), [](const FlowLine &a, const FlowLine &b) {
        return a.paragraph.top < b.paragraph.top;
    });
    std::vector<FlowBand> bands;
    const std::vector<int64_t> edges = findColumnEdges(lines);
    if (edges.size() < 2) {
        if (lines.empty()) return bands;
        FlowBand &band = bands.emplace_back(singleColumnBand(pageWidth));
        for (FlowLine &line : lines)
            band.columns[0].paragraphs.push_back(std::move(line.paragraph));
        return bands;
    }

    const size_t count = edges.size();
    bool inColumns = false;
    std::vector<int64_t> widest;  // right edge of the widest line of each column of the band
    auto closeBand = [&] {
        if (!inColumns) return;
        FlowBand &band = bands.back();
        for (size_t j = 0; j + 1 < count; ++j) {
            FlowColumn &column = band.columns[j];
            column.right =
                std::min(edges[j + 1], std::max(edges[j + 1] - kMinColumnGap, widest[j]));
        }
    };
    for (FlowLine &line : lines) {
        const int j = columnOf(line, edges, pageWidth);
        if (j < 0) {
            closeBand();
            if (bands.empty() || inColumns) bands.push_back(singleColumnBand(pageWidth));
            inColumns = false;
            bands.back().columns[0].paragraphs.push_back(std::move(line.paragraph));
            continue;
        }
        if (!inColumns) {
            // The columns share the page's width between them: the first starts at its left
            // edge, each line keeps its place by its indent.
            FlowBand &band = bands.emplace_back();
            for (size_t k = 0; k < count; ++k)
                band.columns.push_back(FlowColumn{k == 0 ? 0 : edges[k], pageWidth, {}});
            widest.assign(count, 0);
            inColumns = true;
        }
        FlowColumn &column = bands.back().columns[static_cast<size_t>(j)];
        widest[static_cast<size_t>(j)] = std::max(widest[static_cast<size_t>(j)], line.right);
        column.paragraphs.push_back(std::move(line.paragraph));
    }
    closeBand();
    return bands;
}

namespace {

// Runs the paragraphs down the page as flowBottom() tells, calling `each` with every paragraph and
// the place it would start at (before its own space); returns the bottom.
template <typename Bands, typename Each>
int64_t runFlow(Bands &bands, Each each) {
    int64_t cursor = kAnchorTwips;
    for (auto &band : bands) {
        const int64_t start = cursor;
        int64_t bottom = cursor;
        for (auto &column : band.columns) {
            int64_t at = start + (band.columns.size() > 1 ? kAnchorTwips : 0);
            for (auto &p : column.paragraphs) {
                each(p, at);
                at += std::max<int64_t>(p.top - at, 0) + p.lineHeight * p.lines;
            }
            bottom = std::max(bottom, at);
        }
        cursor = bottom;
    }
    return cursor;
}

// Share of each line height kept, in 1/kFitSteps, while the flow is fitted.
constexpr int64_t kFitSteps = 1024;

}  // namespace

int64_t flowBottom(const std::vector<FlowBand> &bands) {
    return runFlow(bands, [](const FlowParagraph &, int64_t) {});
}

// The paragraphs that start below their place (pushed by the ones before them) are those that
// make a page run over: lines of two columns that no column edge parts, or lines set taller than
// their distance. Their line heights are scaled by one share, the largest that fits (by halving
// the range of shares), so that they keep their proportions; the others keep theirs. Where even the
// smallest share leaves the page too long, the same is done to every paragraph. A paragraph placed
// further down than the page holds is first moved up to end at the page's bottom.
void fitFlowToPage(std::vector<FlowBand> &bands, int64_t pageHeight, int64_t reserve) {
    const int64_t limit = pageHeight - reserve;
    if (flowBottom(bands) <= limit) return;
    for (FlowBand &band : bands)
        for (FlowColumn &column : band.columns)
            for (FlowParagraph &p : column.paragraphs)
                p.top = std::min(p.top, limit - p.lineHeight * p.lines);
    std::vector<std::pair<FlowParagraph *, int64_t>> pushed, all;  // with their line height
    runFlow(bands, [&](FlowParagraph &p, int64_t at) {
        if (p.table >= 0) return;  // a table's height is its rows'
        all.emplace_back(&p, p.lineHeight);
        if (p.top < at) pushed.emplace_back(&p, p.lineHeight);
    });
    auto scale = [](const std::vector<std::pair<FlowParagraph *, int64_t>> &chosen, int64_t share) {
        for (const auto &[p, height] : chosen)
            p->lineHeight = std::max<int64_t>(1, height * share / kFitSteps);
    };
    for (const auto *chosen : {&pushed, &all}) {
        if (chosen->empty()) continue;
        scale(*chosen, 0);
        if (flowBottom(bands) > limit) continue;  // not enough: the next set, from its full heights
        int64_t low = 0, high = kFitSteps;        // low fits, high does not
        while (high - low > 1) {
            const int64_t middle = (low + high) / 2;
            scale(*chosen, middle);
            if (flowBottom(bands) <= limit)
                low = middle;
            else
                high = middle;
        }
        scale(*chosen, low);
        return;
    }
}

}  // namespace docmint
