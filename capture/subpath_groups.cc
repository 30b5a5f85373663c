/*
 * Finds where each group of subpaths ends by growing a box and repeatedly asking for the next
 * subpath that overlaps it. The question goes to a binary tree of boxes when one was built,
 * otherwise to a linear scan. The step allowance is shared by all groupEnd calls on one object.
 */
#include "capture/subpath_groups.h"

#include <algorithm>
#include <new>

namespace docmint {

namespace {

// Boxes that only touch don't overlap: x ranges 0..10 and 10..20 fail the test.
bool overlaps(const SubpathBox &a, const SubpathBox &b) {
    return a.xMax > b.xMin && a.xMin < b.xMax && a.yMax > b.yMin && a.yMin < b.yMax;
}

SubpathBox unite(const SubpathBox &a, const SubpathBox &b) {
    return {std::min(a.xMin, b.xMin), std::max(a.xMax, b.xMax), std::min(a.yMin, b.yMin),
            std::max(a.yMax, b.yMax)};
}

}  // namespace

SubpathGroups::SubpathGroups(const SubpathBox *boxes, int32_t count)
    : boxes_(boxes), count_(count) {
    if (count_ <= kTreeFromSubpaths) return;
    // 100 subpaths give 128 leaves in an array of 256: the root is node 1, leaf i is node 128 + i,
    // and node 0 stays unused.
    leaves_ = 1;
    while (leaves_ < count_) leaves_ *= 2;
    tree_.reset(new (std::nothrow) SubpathBox[2 * static_cast<size_t>(leaves_)]);
    if (!tree_) return;
    for (int32_t i = 0; i < leaves_; ++i)
        tree_[static_cast<size_t>(leaves_) + i] = i < count_ ? boxes_[i] : kEmptySubpathBox;
    // Runs downwards so that both children are complete before their parent.
    for (size_t node = static_cast<size_t>(leaves_) - 1; node >= 1; --node)
        tree_[node] = unite(tree_[2 * node], tree_[2 * node + 1]);
    stepsLeft_ = int64_t{count_} * kSearchStepsPerSubpath;
}

SubpathGroups::~SubpathGroups() = default;

int32_t SubpathGroups::search(size_t node, int32_t low, int32_t high, int32_t from,
                              const SubpathBox &group) {
    // A node's box holds all its subpaths' boxes: none of them overlaps when it does not.
    if (high <= from || !overlaps(tree_[node], group)) return -1;
    if (--stepsLeft_ < 0) return -2;
    if (high - low == 1) return low;
    const int32_t middle = low + (high - low) / 2;
    const int32_t left = search(2 * node, low, middle, from, group);
    // Passes on a find as well as -2, so the right half is searched only when the left has
    // nothing.
    if (left != -1) return left;
    return search(2 * node + 1, middle, high, from, group);
}

int32_t SubpathGroups::firstOverlapping(int32_t from, const SubpathBox &group) {
    if (tree_) return search(1, 0, leaves_, from, group);
    for (int32_t i = from; i < count_; ++i)
        if (overlaps(boxes_[i], group)) return i;
    return -1;
}

int32_t SubpathGroups::groupEnd(int32_t first) {
    SubpathBox group = boxes_[first];
    int32_t next = first + 1;
    while (next < count_) {
        const int32_t found = firstOverlapping(next, group);
        if (found == -1) break;
        if (found == -2) return count_ - 1;  // the search steps are spent
        // Subpaths skipped on the way to `found` widen the box too, so the next search may hit
        // what this one missed.
        for (; next <= found; ++next) group = unite(group, boxes_[next]);
    }
    return next - 1;
}

}  // namespace docmint
