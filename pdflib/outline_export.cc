#include "pdflib/outline_export.h"

#include "capture/device_links.h"
#include "capture/private_cache.h"
#include "pdflib/document.h"
#include "pdflib/output_file.h"
#include "config/codepage.h"

#include <poppler/Catalog.h>
#include <poppler/Link.h>
#include <poppler/Object.h>
#include <poppler/PDFDoc.h>
#include <poppler/UTF.h>
#include <goo/gmem.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include <unistd.h>

namespace docmint {

namespace {

// A destination's numbers as written: fractions dropped, values beyond the integer range held at
// its ends, a value that is not a number written as 0.
int wholePart(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= INT_MAX) return INT_MAX;
    if (value <= INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A PDF text string (PDFDocEncoding, or UTF-16 with its byte order mark) as UTF-16.
std::u16string unicodeTitle(const GooString &title) {
    Unicode *ucs4 = nullptr;
    const int length = TextStringToUCS4(title.toStr(), &ucs4);
    std::u16string units;
    for (int i = 0; i < length; ++i) {
        const Unicode c = ucs4[i];
        if (c == 0) break;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else if (c < 0x10000) {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    gfree(ucs4);
    return units;
}

// The walk over the items, with the nesting level being written and the items seen so far.
class OutlineWalk {
public:
    OutlineWalk(PDFDoc *doc, std::FILE *file, const std::string &codePage)
        : doc_(doc), file_(file), codePage_(codePage) {}
    // A walk that collects the items into `entries` instead of writing them.
    OutlineWalk(PDFDoc *doc, std::vector<OutlineEntry> &entries)
        : doc_(doc), file_(nullptr), codePage_(kNoCodePage), entries_(&entries) {}

    void writeLevel(Dict *node);

private:
    void writeItem(Dict *item);
    // The destination of an item, or null when it has none.
    // Returns the page it lies on (0 when it has none or it is not in the document).
    int writeDestination(Dict *item);
    void writeDest(int page, const LinkDest &dest);
    // True the first time an item object is reached; items given directly (not by reference)
    // cannot form a cycle.
    bool firstVisit(const Object &link) {
        return !link.isRef() || visited_.insert(link.getRef()).second;
    }

    // A title as written: its bytes up to the first zero byte; a title stored as UTF-16 (with
    // its byte order mark) converted to the code page up to its first U+0000, since
    // its raw bytes would hold nothing of the title before the first zero byte.
    std::string titleBytes(const GooString *title);

    static inline const std::string kNoCodePage;
    PDFDoc *doc_;
    std::FILE *file_;
    const std::string &codePage_;
    std::vector<OutlineEntry> *entries_ = nullptr;
    std::unique_ptr<CodePageConverter> converter_;  // made for the first UTF-16 title
    int depth_ = -1;                                // top-level items are at level 0
    std::set<Ref> visited_;
};

void OutlineWalk::writeLevel(Dict *node) {
    Object first = node->lookup("First");
    Object last = node->lookup("Last");
    if (!first.isDict() || !last.isDict()) return;
    if (depth_ + 1 >= kMaxOutlineDepth) return;
    if (!firstVisit(node->lookupNF("First"))) return;
    ++depth_;
    Object current = std::move(first);
    while (true) {
        writeItem(current.getDict());
        const Object &nextLink = current.getDict()->lookupNF("Next");
        if (!firstVisit(nextLink)) break;
        Object next = current.getDict()->lookup("Next");
        if (!next.isDict()) break;
        current = std::move(next);
    }
    --depth_;
}

std::string OutlineWalk::titleBytes(const GooString *title) {
    const std::string &raw = title->toStr();
    if (raw.size() < 2 || static_cast<uint8_t>(raw[0]) != 0xFE ||
        static_cast<uint8_t>(raw[1]) != 0xFF) {
        return raw.substr(0, raw.find('\0'));
    }
    std::u16string units;
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(raw[i]) << 8 |
                                                    static_cast<uint8_t>(raw[i + 1]));
        if (unit == 0) break;
        units.push_back(unit);
    }
    if (!converter_) converter_ = std::make_unique<CodePageConverter>(codePage_);
    return converter_->fromUtf16(units);
}

void OutlineWalk::writeItem(Dict *item) {
    Object title = item->lookup("Title");
    if (title.isString() && file_ != nullptr) {
        for (int i = 0; i < depth_; ++i) std::fputc('\t', file_);
        const std::string bytes = titleBytes(title.getString());
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
    }
    const int page = writeDestination(item);
    if (file_ != nullptr) std::fputc('\n', file_);
    if (entries_ != nullptr && entries_->size() < kMaxOutlineEntries) {
        OutlineEntry entry{depth_, title.isString() ? unicodeTitle(*title.getString()) : u"", page};
        entries_->push_back(std::move(entry));
    }
    if (item->hasKey("First") && item->hasKey("Last")) writeLevel(item);
}

int OutlineWalk::writeDestination(Dict *item) {
    Catalog *catalog = doc_->getCatalog();
    Object dest = item->lookup("Dest");
    const Array *array = nullptr;
    Object inner;
    const auto namedPage = [&](const GooString *name) {
        std::unique_ptr<LinkDest> named = findNamedDestination(catalog, name);
        if (!named) return 0;
        const int page =
            named->isPageRef() ? catalog->findPage(named->getPageRef()) : named->getPageNum();
        writeDest(page, *named);
        return page;
    };
    if (dest.isString()) {
        return namedPage(dest.getString());
    } else if (dest.isArray()) {
        array = dest.getArray();
    } else if (dest.isDict()) {
        inner = dest.dictLookup("D");
        if (inner.isArray()) array = inner.getArray();
    } else if (dest.isNull()) {
        Object action = item->lookup("A");
        if (action.isDict()) {
            inner = action.dictLookup("D");
            if (inner.isArray()) array = inner.getArray();
            // The converter's headings also follow an action to a named destination, the form
            // LaTeX's bookmarks take; the outline file keeps to destinations given as arrays.
            if (entries_ != nullptr && inner.isString()) return namedPage(inner.getString());
            if (entries_ != nullptr && inner.isName()) {
                const GooString name(inner.getName());
                return namedPage(&name);
            }
        }
    }
    if (array == nullptr) return 0;
    // The engine's parse gives the position, zoom and flags (zero and false where the array does
    // not say); the page is taken from the array here, since the engine leaves it unset when
    // the array's first element is neither a page reference nor a number.
    LinkDest parsed(array);
    int page = 0;
    if (array->getLength() > 0) {
        const Object &pageObject = array->getNF(0);
        if (pageObject.isRef()) {
            page = catalog->findPage(pageObject.getRef());
        } else if (pageObject.isInt()) {
            page = pageObject.getInt() < INT_MAX ? pageObject.getInt() + 1 : 0;
        }
    }
    writeDest(page, parsed);
    return page;
}

void OutlineWalk::writeDest(int page, const LinkDest &dest) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "<>,%d,%d,%d,%d,%d,%d,%d,%d,%d", page, wholePart(dest.getLeft()),
                 wholePart(dest.getTop()), wholePart(dest.getRight()), wholePart(dest.getBottom()),
                 wholePart(dest.getZoom()), dest.getChangeLeft() ? 1 : 0,
                 dest.getChangeTop() ? 1 : 0, dest.getChangeZoom() ? 1 : 0);
}

}  // namespace

std::vector<OutlineEntry> documentOutline(DocumentHandle *handle) {
    std::vector<OutlineEntry> entries;
    if (!isLiveHandle(handle) || !handle->document) return entries;
    PDFDoc *doc = &handle->document->engine();
    if (doc->getCatalog() == nullptr || !doc->getCatalog()->isOk() || doc->getXRef() == nullptr)
        return entries;
    try {
        Object root = doc->getXRef()->getCatalog();
        if (!root.isDict()) return entries;
        Object outlines = root.dictLookup("Outlines");
        if (outlines.isDict()) OutlineWalk(doc, entries).writeLevel(outlines.getDict());
    } catch (const std::bad_alloc &) {
        entries.clear();
    }
    return entries;
}

std::optional<std::filesystem::path> outlineFilePath() {
    std::optional<std::filesystem::path> folder = privateCacheDirectory();
    if (!folder) return std::nullopt;
    return *folder / kOutlineFileName;
}

void writeOutlineItems(PDFDoc *doc, Dict *node, std::FILE *file, const std::string &codePage) {
    if (doc == nullptr || node == nullptr) return;
    OutlineWalk(doc, file, codePage).writeLevel(node);
}

int32_t getBookmark(DocumentHandle *handle, char *buffer, int32_t size,
                    const std::string &codePage) {
    if (!isLiveHandle(handle) || !handle->document || buffer == nullptr || size <= 0) return 0;
    return writeOutlineFile(&handle->document->engine(), buffer, size, codePage);
}

int32_t writeOutlineFile(PDFDoc *doc, char *buffer, int32_t size, const std::string &codePage) {
    if (doc == nullptr || doc->getCatalog() == nullptr || !doc->getCatalog()->isOk() ||
        doc->getXRef() == nullptr) {
        return 0;
    }
    Object root = doc->getXRef()->getCatalog();
    if (!root.isDict()) return 0;

    // Without a private folder to write in there is no file and no path to report.
    const std::optional<std::filesystem::path> place = outlineFilePath();
    const std::string path = place ? place->string() : std::string();
    if (place) ::unlink(path.c_str());  // a file (or link) of that name; never a folder

    int count = 0;
    Object outlines = root.dictLookup("Outlines");
    if (outlines.isDict()) {
        Object countObject = outlines.dictLookup("Count");
        if (countObject.isInt()) count = countObject.getInt();
    }
    // The outline is written whole or not at all; a file that cannot be created or written
    // gives 0 as no outline does.
    bool written = false;
    if (count > 0 && place) {
        OutputFile file(path);
        if (file.isOpen()) {
            writeOutlineItems(doc, outlines.getDict(), file.stream(), codePage);
            written = file.commit();
        }
    }

    if (buffer != nullptr && size > 0) {
        if (path.size() < static_cast<size_t>(size)) {
            std::memcpy(buffer, path.c_str(), path.size() + 1);
        } else {
            buffer[0] = '\0';
        }
    }
    return written ? 1 : 0;
}

}  // namespace docmint
