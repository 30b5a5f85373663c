// The links the rendering device collects while a page is interpreted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class AnnotLink;
class Catalog;
class GooString;
class LinkDest;

namespace docmint {

// One link of a page: its rectangle in device pixels and the text naming its target.
struct HtmLink {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
    std::string target;
};

// A named destination: the catalog's "Dests" dictionary first, then its "Dests" name tree.
// Null when neither holds a usable destination of that name.
std::unique_ptr<LinkDest> findNamedDestination(Catalog *catalog, const GooString *name);

// The text naming a link's target ("actionGoTo:3", "actionURI:http://...", ...), empty when a
// go-to link's destination is not found; none for actions that get no record (named actions,
// actions of other kinds, links without an action).
std::optional<std::string> linkTargetText(AnnotLink *link, Catalog *catalog);

}  // namespace docmint
