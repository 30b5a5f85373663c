// An index over the text collector's runs, in the order of its list, that finds the first run a
// new run goes before without walking the list: the runs are cut into blocks of at most
// 2 × kBlockRuns, and each block keeps what tells whether any of its runs can match, so that a
// search looks into one block and skips the others in O(log kBlockRuns) each. With n runs an
// insertion costs about n / kBlockRuns + kBlockRuns steps instead of n, and a page of runs that
// arrive in any order is collected in O(n √n) at worst rather than O(n²).
#pragma once

#include "capture/text_collector.h"

#include <cstddef>
#include <limits>
#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace docmint {

class RunOrderIndex {
public:
    using Iterator = std::list<TextRun>::iterator;

    // What a new run goes before: a run r with y1 < r.yMin, or with y2 < r.yMax and
    // xMax < r.xMin (see TextCollector::insertRun).
    struct Query {
        double y1 = 0, y2 = 0, xMax = 0;
        bool goesBefore(const TextRun &r) const {
            return y1 < r.yMin || (y2 < r.yMax && xMax < r.xMin);
        }
    };

    // A place in the index: run `offset` of block `block`, or the end of that block.
    struct Position {
        size_t block = 0;
        size_t offset = 0;
    };

    void clear() { blocks_.clear(); }
    // Indexes the whole list anew.
    void rebuild(std::list<TextRun> &runs);
    // The first run of the list that the query goes before, and where it sits; nothing when the
    // new run goes at the end.
    std::optional<std::pair<Iterator, Position>> findFirst(const Query &query) const;
    // Records `run`, just inserted into the list before the run at `at` (or at its end when `at`
    // is a block's end); returns the new run's place.
    Position insert(Position at, Iterator run);
    // The place after the last run, and the one just after a run's place.
    Position end() const;
    static Position after(Position p) { return {p.block, p.offset + 1}; }
    // The place of a run, found by walking the blocks; for after a rebuild.
    std::optional<Position> find(Iterator run) const;

    // Blocks are split when they pass twice this many runs.
    static constexpr size_t kBlockRuns = 128;

private:
    struct Block {
        std::vector<Iterator> runs;
        // Over the runs, a value that is not a number counting as -infinity:
        double maxYMin = -std::numeric_limits<double>::infinity();
        std::vector<std::pair<double, double>> byYMax;  // (yMax, xMin) of each run, falling yMax
        std::vector<double> largestXMin;                // the largest xMin among byYMax[0..i]
        void summarise();
        void add(const TextRun &run);  // one more run, in O(runs)
        bool mayMatch(const Query &query) const;
    };
    std::vector<Block> blocks_;
};

}  // namespace docmint
