// Fill mode's grouping of a path's subpaths into compound polygons (see buildDevicePath in
// rendering_device.cc): a group starts with the first subpath not yet taken; while some later
// subpath's box overlaps the group's box (strictly), every subpath up to and including the first
// such one joins the group and widens its box.
//
// Done as written, finding each overlapping subpath by a scan makes a path of n disjoint
// subpaths cost n² / 2 box tests (5 · 10⁹ for 100,000 small squares). Paths of more than
// kTreeFromSubpaths subpaths search a tree over the subpaths' boxes instead: each node keeps the
// box around its subpaths, and a search descends only into nodes whose box overlaps the group's,
// which finds the first overlapping subpath in O(log n) steps for the paths that occur. Subpaths
// laid out to defeat the tree (whose neighbours' boxes span every group) could still cost n² / 2;
// so each path may take kSearchStepsPerSubpath steps a subpath, and once they are spent the rest
// of the path joins the group under way. Filling that group paints what the path paints.
#pragma once

#include <cstdint>
#include <memory>

namespace docmint {

// A subpath's box in device pixels; empty (never overlapping, never widening) when xMin > xMax.
struct SubpathBox {
    int32_t xMin, xMax, yMin, yMax;
};

// An empty box.
constexpr SubpathBox kEmptySubpathBox{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};

class SubpathGroups {
public:
    // Groups boxes[0..count), which must outlive the object. Paths of more than
    // kTreeFromSubpaths subpaths allocate their tree here (and are scanned when that fails).
    SubpathGroups(const SubpathBox *boxes, int32_t count);
    ~SubpathGroups();
    SubpathGroups(const SubpathGroups &) = delete;
    SubpathGroups &operator=(const SubpathGroups &) = delete;

    // The last subpath of the group that starts with subpath `first`.
    int32_t groupEnd(int32_t first);

    static constexpr int32_t kTreeFromSubpaths = 32;
    static constexpr int64_t kSearchStepsPerSubpath = 256;

private:
    // The first subpath from `from` on whose box overlaps `group`; -1 when there is none; -2
    // when the search steps are spent.
    int32_t firstOverlapping(int32_t from, const SubpathBox &group);
    int32_t search(size_t node, int32_t low, int32_t high, int32_t from, const SubpathBox &group);

    const SubpathBox *boxes_;
    int32_t count_;
    int32_t leaves_ = 0;                  // a power of two, at least count_
    std::unique_ptr<SubpathBox[]> tree_;  // node i covers its children 2i and 2i + 1
    int64_t stepsLeft_ = 0;
};

}  // namespace docmint
