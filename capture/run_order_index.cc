/*
 * Mirrors the order of a run list as blocks of list iterators, each block carrying copied extremes
 * of its runs. A search asks each block's summary first and scans only a block that passes; an
 * insertion updates that block's summary in place or splits the block. The list itself is never
 * changed here, so the caller must rebuild once a run leaves the list or its edges change.
 */
#include "capture/run_order_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace docmint {

namespace {

// A coordinate as a sort key: a value that is not a number never compares true, and neither
// does -infinity in the comparisons used here.
double key(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

}  // namespace

// Needs `runs` filled in. Entries (30, 5), (20, 9), (10, 7) in byYMax give largestXMin 5, 9, 9.
void RunOrderIndex::Block::summarise() {
    maxYMin = -std::numeric_limits<double>::infinity();
    byYMax.clear();
    largestXMin.clear();
    for (const Iterator &r : runs) {
        maxYMin = std::max(maxYMin, key(r->yMin));
        byYMax.emplace_back(key(r->yMax), key(r->xMin));
    }
    // Entries with equal yMax may land in any order, because mayMatch takes either all of them or
    // none.
    std::sort(byYMax.begin(), byYMax.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &entry : byYMax)
        largestXMin.push_back(largestXMin.empty() ? entry.second
                                                  : std::max(largestXMin.back(), entry.second));
}

void RunOrderIndex::Block::add(const TextRun &run) {
    maxYMin = std::max(maxYMin, key(run.yMin));
    const std::pair<double, double> entry{key(run.yMax), key(run.xMin)};
    const auto at = std::partition_point(byYMax.begin(), byYMax.end(),
                                         [&](const auto &e) { return e.first >= entry.first; });
    const size_t from = static_cast<size_t>(at - byYMax.begin());
    byYMax.insert(at, entry);
    largestXMin.resize(byYMax.size());
    // Prefix maxima before the new entry don't depend on it, so only those from its place on are
    // recomputed.
    for (size_t i = from; i < byYMax.size(); ++i)
        largestXMin[i] = i == 0 ? byYMax[i].second : std::max(largestXMin[i - 1], byYMax[i].second);
}

bool RunOrderIndex::Block::mayMatch(const Query &query) const {
    if (query.y1 < maxYMin) return true;
    // The runs with y2 < yMax lead byYMax; the largest xMin among them decides.
    const auto past = std::partition_point(byYMax.begin(), byYMax.end(),
                                           [&](const auto &e) { return query.y2 < e.first; });
    // With the entries (30, 5), (20, 9), (10, 7) and y2 = 15, two entries lead, so xMax is
    // compared with 9.
    return past != byYMax.begin() && query.xMax < largestXMin[past - byYMax.begin() - 1];
}

void RunOrderIndex::rebuild(std::list<TextRun> &runs) {
    blocks_.clear();
    for (auto r = runs.begin(); r != runs.end(); ++r) {
        // Blocks are filled to half the split limit, which leaves room for insertions: 300 runs
        // make blocks of 128, 128 and 44.
        if (blocks_.empty() || blocks_.back().runs.size() >= kBlockRuns) blocks_.emplace_back();
        blocks_.back().runs.push_back(r);
    }
    for (Block &block : blocks_) block.summarise();
}

std::optional<std::pair<RunOrderIndex::Iterator, RunOrderIndex::Position>> RunOrderIndex::findFirst(
    const Query &query) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
        if (!blocks_[b].mayMatch(query)) continue;
        const std::vector<Iterator> &runs = blocks_[b].runs;
        for (size_t i = 0; i < runs.size(); ++i) {
            // Blocks and their runs follow list order, so the first hit is the first in the whole
            // list.
            if (query.goesBefore(*runs[i])) return std::make_pair(runs[i], Position{b, i});
        }
    }
    return std::nullopt;
}

RunOrderIndex::Position RunOrderIndex::end() const {
    if (blocks_.empty()) return {};
    return {blocks_.size() - 1, blocks_.back().runs.size()};
}

RunOrderIndex::Position RunOrderIndex::insert(Position at, Iterator run) {
    if (blocks_.empty()) blocks_.emplace_back();
    // An end position from an empty index is {0, 0}, which fits the block just created.
    at.block = std::min(at.block, blocks_.size() - 1);
    Block &block = blocks_[at.block];
    at.offset = std::min(at.offset, block.runs.size());
    block.runs.insert(block.runs.begin() + static_cast<std::ptrdiff_t>(at.offset), run);
    if (block.runs.size() <= 2 * kBlockRuns) {
        block.add(*run);
        return at;
    }
    // Split in halves; the new run's place moves with its half.
    Block upper;
    // The split happens at 257 runs: 128 stay and 129 move, so offset 200 becomes offset 72 of the
    // next block.
    upper.runs.assign(block.runs.begin() + kBlockRuns, block.runs.end());
    block.runs.resize(kBlockRuns);
    block.summarise();
    upper.summarise();
    // This may move the blocks, so `block` must not be used afterwards, and positions held for
    // later blocks are off by one.
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at.block) + 1, std::move(upper));
    if (at.offset >= kBlockRuns) return {at.block + 1, at.offset - kBlockRuns};
    return at;
}

std::optional<RunOrderIndex::Position> RunOrderIndex::find(Iterator run) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const auto &runs = blocks_[b].runs;
        for (size_t i = 0; i < runs.size(); ++i)
            if (runs[i] == run) return Position{b, i};
    }
    return std::nullopt;
}

}  // namespace docmint
