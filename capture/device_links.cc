// Link handling of the rendering device: each link of the page draws its border, when it has
// one, and leaves a record with its device rectangle and a text naming its target.
#include "capture/device_links.h"

#include "model/page_styles.h"

#include "capture/rendering_device.h"

#include <poppler/Annot.h>
#include <poppler/Catalog.h>
#include <poppler/Link.h>
#include <poppler/Object.h>
#include <poppler/PDFDoc.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

namespace docmint {

namespace {

// Link borders are blue (0x00BBGGRR).
constexpr DmColor kLinkBorderColor = 0x00FF0000;
// Border widths beyond this are held here (a page is narrower by far).
constexpr double kMaxBorderWidth = 1.0e6;

// The bytes of an engine string up to its first zero byte.
std::string bytesOf(const GooString *text) {
    if (text == nullptr) return {};
    return std::string(text->c_str(), strnlen(text->c_str(), text->getLength()));
}

// The one-based page of a destination, 0 when its page is not in the document.
int destinationPage(const LinkDest &dest, Catalog *catalog) {
    return dest.isPageRef() ? catalog->findPage(dest.getPageRef()) : dest.getPageNum();
}

int32_t toDevice(double value) {
    const double rounded = std::trunc(value + 0.5);  // the engine's user-to-device rounding
    if (!(rounded > INT32_MIN)) return INT32_MIN;    // also for a value that is not a number
    return rounded >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

// The user-to-device conversion of the page being displayed.
DmPoint userToDevice(const OutputDev &device, double x, double y) {
    const double *m = device.getDefCTM();
    return {toDevice(m[0] * x + m[2] * y + m[4]), toDevice(m[1] * x + m[3] * y + m[5])};
}

// The third element of the link's "Border" array when it is a number, else 0.
double borderWidth(AnnotLink *link) {
    Object border = link->getAnnotObj().dictLookup("Border");
    if (!border.isArray() || border.arrayGetLength() < 3) return 0;
    Object width = border.arrayGet(2);
    return width.isNum() ? width.getNum() : 0;
}

// The target text of an action the engine refused as incomplete (a go-to without a destination,
// a remote go-to or launch without a file): such links still get their record.
std::optional<std::string> incompleteActionText(AnnotLink *link) {
    Object action = link->getAnnotObj().dictLookup("A");
    if (!action.isDict()) return std::nullopt;
    Object kind = action.dictLookup("S");
    if (kind.isName("GoTo")) return std::string();
    if (kind.isName("GoToR")) {
        return action.dictLookup("D").isArray() ? std::string("actionGoToR:") : std::string();
    }
    if (kind.isName("Launch")) return std::string("actionLaunch:");
    return std::nullopt;
}

}  // namespace

std::unique_ptr<LinkDest> findNamedDestination(Catalog *catalog, const GooString *name) {
    if (catalog == nullptr || name == nullptr) return nullptr;
    // The engine's own lookup searches the dictionary when there is one, the name tree otherwise.
    std::unique_ptr<LinkDest> dest = catalog->findDest(name);
    if (dest || !catalog->getDests()->isDict()) return dest;
    // The name tree's entries are sorted by name (the engine sorts them when it reads the tree):
    // the first entry of the name is found by halving, not by a walk over every name.
    int low = 0, high = catalog->numDestNameTree();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const GooString *entry = catalog->getDestNameTreeName(middle);
        if (entry != nullptr && entry->cmp(name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < catalog->numDestNameTree()) {
        const GooString *entry = catalog->getDestNameTreeName(low);
        if (entry != nullptr && entry->cmp(name) == 0) return catalog->getDestNameTreeDest(low);
    }
    return nullptr;
}

std::optional<std::string> linkTargetText(AnnotLink *link, Catalog *catalog) {
    if (link == nullptr) return std::nullopt;
    LinkAction *action = link->getAction();
    if (action == nullptr) return incompleteActionText(link);
    switch (action->getKind()) {
        case actionGoTo: {
            auto *goTo = static_cast<LinkGoTo *>(action);
            std::unique_ptr<LinkDest> named;
            const LinkDest *dest = goTo->getDest();
            if (dest == nullptr && goTo->getNamedDest() != nullptr) {
                named = findNamedDestination(catalog, goTo->getNamedDest());
                dest = named.get();
            }
            if (dest == nullptr || catalog == nullptr) return std::string();
            return "actionGoTo:" + std::to_string(destinationPage(*dest, catalog));
        }
        case actionGoToR: {
            auto *goToR = static_cast<LinkGoToR *>(action);
            std::string file = bytesOf(goToR->getFileName());
            return goToR->getDest() != nullptr ? "actionGoToR:" + file : file;
        }
        case actionLaunch:
            return "actionLaunch:" + bytesOf(static_cast<LinkLaunch *>(action)->getFileName());
        case actionURI: {
            const std::string &uri = static_cast<LinkURI *>(action)->getURI();
            return "actionURI:" + uri.substr(0, uri.find('\0'));
        }
        default:
            return std::nullopt;
    }
}

void RenderingDevice::noteLinkOnPage(const HtmLink &record) {
    PageObject *page = surface().currentPageObject();
    if (page == nullptr) return;
    constexpr std::string_view kUri = "actionURI:";
    constexpr std::string_view kGoTo = "actionGoTo:";
    PageLink link{record.xMin, record.yMin, record.xMax, record.yMax, {}, 0};
    const std::string_view target = record.target;
    if (target.starts_with(kUri) && target.size() > kUri.size()) {
        link.uri = target.substr(kUri.size());
    } else if (target.starts_with(kGoTo)) {
        const std::string_view number = target.substr(kGoTo.size());
        int32_t page = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), page);
        if (error != std::errc() || page <= 0) return;
        link.page = page;
    } else {
        return;  // links to other files and programs lead nowhere in the document
    }
    notePageLink(page, std::move(link));
}

void RenderingDevice::processLink(AnnotLink *link) {
    if (link == nullptr) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    link->getRect(&x1, &y1, &x2, &y2);

    const double width = std::min(borderWidth(link), kMaxBorderWidth);
    if (width > 0) {
        const DmPoint corners[5] = {userToDevice(*this, x1, y1), userToDevice(*this, x2, y1),
                                    userToDevice(*this, x2, y2), userToDevice(*this, x1, y2),
                                    userToDevice(*this, x1, y1)};
        surface().drawLines(nullptr, nullptr, kLinkBorderColor, corners, 5, 0,
                            static_cast<int32_t>(width + 0.5), 0);
    }

    PDFDoc *doc = link->getDoc();
    std::optional<std::string> target =
        linkTargetText(link, doc != nullptr ? doc->getCatalog() : nullptr);
    if (!target) return;
    const DmPoint a = userToDevice(*this, x1, y1);
    const DmPoint b = userToDevice(*this, x2, y2);
    HtmLink record;
    record.xMin = std::min(a.x, b.x);
    record.xMax = std::max(a.x, b.x);
    record.yMin = std::min(a.y, b.y);
    record.yMax = std::max(a.y, b.y);
    record.target = target->substr(0, target->find('\0'));
    noteLinkOnPage(record);
    pageLinks.push_back(std::move(record));
}

}  // namespace docmint
