/*
 * Maps page items to the curved paths they were painted from, in a table created at the first note
 * and looked up by item address, so an item must keep its address for its path to be found.
 */
#include "model/painted_path.h"

#include "model/page_object_body.h"

#include <new>
#include <unordered_map>

namespace docmint {

// A page's painted paths by the item that starts what was painted from each.
struct PaintedPaths {
    std::unordered_map<const PageItem *, std::shared_ptr<const PaintedPath>> byItem;
};

void releasePaintedPaths(PaintedPaths *paths) { delete paths; }

bool notePaintedPath(PageObject *page, const PageItem *item,
                     std::shared_ptr<const PaintedPath> path) {
    // A path without verbs is refused too, so false does not always mean short memory.
    if (page == nullptr || item == nullptr || !path || path->verbs.empty()) return false;
    PageObjectBody &body = bodyOf(*page);
    try {
        if (body.paths == nullptr) body.paths = new PaintedPaths;
        // Noting the same item again replaces its earlier path.
        body.paths->byItem[item] = std::move(path);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

const PaintedPath *paintedPath(const PageObject &page, const PageItem *item) {
    const PageObjectBody &body = bodyOf(page);
    if (body.paths == nullptr) return nullptr;
    const auto found = body.paths->byItem.find(item);
    // The pointer is borrowed: the table's shared_ptr keeps the path alive.
    return found == body.paths->byItem.end() ? nullptr : found->second.get();
}

}  // namespace docmint
