#include "model/page_object.h"

#include "model/page_object_body.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

// The public header promises these offsets on LP64; keep them honest.
static_assert(sizeof(void *) != 8 || sizeof(TextItem) == 72);
static_assert(sizeof(void *) != 8 || offsetof(TextItem, layoutSpare) == 64);
static_assert(sizeof(void *) != 8 || offsetof(PictureItem, pixels) == 1080);
static_assert(sizeof(void *) != 8 || offsetof(PictureItem, attachedText) == 1096);
static_assert(sizeof(LineItem) == 28);
static_assert(sizeof(void *) != 8 || sizeof(PolygonItem) == 32);
static_assert(sizeof(void *) != 8 || sizeof(PageItem) == 48);
static_assert(sizeof(void *) != 8 || sizeof(PageObject) == 40);
static_assert(sizeof(DmBitmapInfoHeader) == 40);
static_assert(sizeof(DmRgbQuad) == 4);

namespace docmint {

namespace {

// The store's first block; each further block is twice the one before, up to the largest. A page
// of running text takes about 140 bytes per glyph, so a dense page fills a few blocks.
constexpr size_t kFirstBlockBytes = 64 * 1024;
constexpr size_t kLargestBlockBytes = 1024 * 1024;
// Parts larger than this, or than the next block would be, get a block of their own, so that they
// waste no room in the others.
constexpr size_t kOwnBlockBytes = kLargestBlockBytes / 4;
// Every part starts at a multiple of this, enough for the pointers and integers of the records.
constexpr size_t kPartAlignment = 8;
// Larger requests are refused outright: they could only come from absurd counts.
constexpr size_t kMaxPartBytes = size_t{1} << 40;

size_t aligned(size_t bytes) { return (bytes + kPartAlignment - 1) & ~(kPartAlignment - 1); }

// Blocks of each standard size kept for the next page objects when one is released, so that a
// conversion reuses the same few blocks page after page instead of returning them to the system
// and touching fresh memory for every page. Each size keeps this many at most: a conversion has
// two or three pages alive at a time.
constexpr size_t kSpareBlocksPerSize = 2;
constexpr size_t kBlockSizes = 5;  // 64 KiB to 1 MiB
static_assert(kFirstBlockBytes << (kBlockSizes - 1) == kLargestBlockBytes);

}  // namespace

// The blocks of one page object, released with it. Parts are taken from the newest block in
// order and come zeroed (each part is cleared as it is taken: clearing whole blocks would clear
// the room a page never uses).
struct PageStore {
    struct Block {
        Block *next;
        uintptr_t begin;  // the parts' bytes: [begin, end)
        uintptr_t end;
    };
    static constexpr size_t kHeaderBytes = (sizeof(Block) + 15) & ~size_t{15};

    Block *blocks = nullptr;  // newest first
    char *cursor = nullptr;   // free room of the newest block: [cursor, limit)
    char *limit = nullptr;
    size_t nextBlockBytes = kFirstBlockBytes;
    mutable const Block *lastFound = nullptr;  // the block owns() found last

    PageStore() = default;
    PageStore(const PageStore &) = delete;
    PageStore &operator=(const PageStore &) = delete;
    ~PageStore() {
        while (blocks != nullptr) {
            Block *next = blocks->next;
            releaseBlock(blocks);
            blocks = next;
        }
    }

    // The spare blocks, process-wide (page objects are made and released on any thread) and
    // never destroyed, since page objects may be released while the process ends.
    struct Spares {
        std::mutex lock;
        Block *lists[kBlockSizes] = {};
        size_t counts[kBlockSizes] = {};
    };
    static Spares &spares() {
        static Spares *s = new Spares;
        return *s;
    }
    // The spare list of blocks of `bytes`, or kBlockSizes for a size that is not kept.
    static size_t sizeClass(size_t bytes) {
        size_t size = kFirstBlockBytes;
        for (size_t c = 0; c < kBlockSizes; ++c, size *= 2)
            if (bytes == size) return c;
        return kBlockSizes;
    }
    static void releaseBlock(Block *block) {
        const size_t c = sizeClass(block->end - block->begin);
        if (c < kBlockSizes) {
            Spares &s = spares();
            std::lock_guard<std::mutex> hold(s.lock);
            if (s.counts[c] < kSpareBlocksPerSize) {
                block->next = s.lists[c];
                s.lists[c] = block;
                ++s.counts[c];
                return;
            }
        }
        std::free(block);
    }
    static Block *spareBlock(size_t bytes) {
        const size_t c = sizeClass(bytes);
        if (c == kBlockSizes) return nullptr;
        Spares &s = spares();
        std::lock_guard<std::mutex> hold(s.lock);
        Block *block = s.lists[c];
        if (block != nullptr) {
            s.lists[c] = block->next;
            --s.counts[c];
        }
        return block;
    }

    // A block with room for `bytes`, linked in second place when `keepCurrent` (the newest block
    // goes on serving small parts) and first otherwise.
    Block *addBlock(size_t bytes, bool keepCurrent) {
        Block *block = spareBlock(bytes);
        if (block == nullptr) {
            auto *raw = static_cast<char *>(std::malloc(kHeaderBytes + bytes));
            if (raw == nullptr) return nullptr;
            block = reinterpret_cast<Block *>(raw);
            block->begin = reinterpret_cast<uintptr_t>(raw + kHeaderBytes);
            block->end = block->begin + bytes;
        }
        if (keepCurrent && blocks != nullptr) {
            block->next = blocks->next;
            blocks->next = block;
        } else {
            block->next = blocks;
            blocks = block;
        }
        return block;
    }

    void *allocate(size_t bytes) {
        if (bytes > kMaxPartBytes) return nullptr;
        bytes = aligned(bytes == 0 ? 1 : bytes);
        char *part = nullptr;
        if (static_cast<size_t>(limit - cursor) >= bytes) {
            part = cursor;
            cursor += bytes;
        } else if (bytes > kOwnBlockBytes || bytes > nextBlockBytes) {
            Block *block = addBlock(bytes, true);
            if (block == nullptr) return nullptr;
            part = reinterpret_cast<char *>(block->begin);
        } else {
            Block *block = addBlock(nextBlockBytes, false);
            if (block == nullptr) return nullptr;
            if (nextBlockBytes < kLargestBlockBytes) nextBlockBytes *= 2;
            part = reinterpret_cast<char *>(block->begin);
            cursor = part + bytes;
            limit = reinterpret_cast<char *>(block->end);
        }
        std::memset(part, 0, bytes);
        return part;
    }

    // Whether `part` lies in one of the blocks. Items are read in the order they were made, so
    // the block found last is tried first.
    bool owns(const void *part) const {
        const auto at = reinterpret_cast<uintptr_t>(part);
        if (lastFound != nullptr && at >= lastFound->begin && at < lastFound->end) return true;
        for (const Block *block = blocks; block != nullptr; block = block->next) {
            if (at >= block->begin && at < block->end) {
                lastFound = block;
                return true;
            }
        }
        return false;
    }
};

namespace {

// The stores of the page objects alive now, by page object. A page object not listed here was
// assembled by a caller and owns each of its parts. Page objects may be made on one thread and
// destroyed on another, hence the lock; the registry is process-wide and never destroyed, since
// page objects may be released while the process ends.
struct StoreRegistry {
    std::mutex lock;
    std::unordered_map<const PageObject *, PageStore *> stores;
};

StoreRegistry &registry() {
    static StoreRegistry *r = new StoreRegistry;
    return *r;
}

PageStore *storeOf(const PageObject *page) {
    if (page == nullptr) return nullptr;
    StoreRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.stores.find(page);
    return found == r.stores.end() ? nullptr : found->second;
}

// Frees `part` unless the store holds it.
void releasePart(const PageStore *store, void *part) {
    if (part != nullptr && (store == nullptr || !store->owns(part))) std::free(part);
}

void releaseStrings(const PageStore *store, TextItem &text) {
    releasePart(store, text.chars);
    releasePart(store, text.faceName);
    text.chars = nullptr;
    text.faceName = nullptr;
}

// Whether a text item is still the one part the store made of it (item, record, characters and
// face name in that order): then nothing of it is to be freed.
bool isWholeTextPart(const PageStore *store, const PageItem *item) {
    if (store == nullptr || item->kind != ITEM_TEXT || item->text == nullptr) return false;
    const auto *part = reinterpret_cast<const char *>(item);
    const TextItem &text = *item->text;
    const char *chars = part + aligned(sizeof(PageItem)) + aligned(sizeof(TextItem));
    return reinterpret_cast<const char *>(&text) == part + aligned(sizeof(PageItem)) &&
           reinterpret_cast<const char *>(text.chars) == chars && text.charCount >= 0 &&
           text.faceName == chars + static_cast<size_t>(text.charCount) * 2 + 1 &&
           store->owns(item);
}

// Releases an item and its payload by kind; parts in `store` (null: none) are left to it.
void releaseItem(const PageStore *store, PageItem *item) {
    if (item == nullptr || isWholeTextPart(store, item)) return;
    switch (item->kind) {
        case ITEM_TEXT:
            if (item->text != nullptr) releaseStrings(store, *item->text);
            releasePart(store, item->text);
            break;
        case ITEM_PICTURE:
            if (item->picture != nullptr) {
                releaseStrings(store, item->picture->attachedText);
                releasePart(store, item->picture->pixels);
            }
            releasePart(store, item->picture);
            break;
        case ITEM_LINE:
            releasePart(store, item->line);
            break;
        case ITEM_POLYGON:
            if (item->polygon != nullptr) releasePart(store, item->polygon->points);
            releasePart(store, item->polygon);
            break;
        case ITEM_CLIP:
            if (item->clip != nullptr) releasePart(store, item->clip->regionData);
            releasePart(store, item->clip);
            break;
    }
    releasePart(store, item);
}

}  // namespace

PageObject *createPageObject() {
    // The public record with its private part after it, all zero: no items, no placements.
    auto *body = static_cast<PageObjectBody *>(std::calloc(1, sizeof(PageObjectBody)));
    if (body == nullptr) return nullptr;
    PageObject *page = &body->page;
    auto *store = new (std::nothrow) PageStore;
    if (store == nullptr) {
        std::free(body);
        return nullptr;
    }
    try {
        StoreRegistry &r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        r.stores.emplace(page, store);
    } catch (const std::bad_alloc &) {
        delete store;
        std::free(body);
        return nullptr;
    }
    return page;
}

bool appendPageItem(PageObject *page, PageItem *item) {
    if (page == nullptr || item == nullptr) return false;
    if (page->itemCount == page->itemCapacity) {
        // Grow geometrically; a page of many thousand glyphs must not reallocate per item.
        int32_t capacity = page->itemCapacity < 64 ? 64 : page->itemCapacity * 2;
        if (capacity <= page->itemCapacity) return false;
        auto *grown = static_cast<PageItem **>(
            std::realloc(page->items, static_cast<size_t>(capacity) * sizeof(PageItem *)));
        if (grown == nullptr) return false;
        page->items = grown;
        page->itemCapacity = capacity;
    }
    page->items[page->itemCount++] = item;
    return true;
}

PageItem *newPageItem(PageItemKind kind) {
    auto *item = static_cast<PageItem *>(std::calloc(1, sizeof(PageItem)));
    if (item != nullptr) item->kind = kind;
    return item;
}

void releaseTextStrings(TextItem &text) { releaseStrings(nullptr, text); }

bool copyTextItem(const TextItem &in, TextItem &out) {
    out = in;
    out.chars = nullptr;
    out.faceName = nullptr;
    if (in.chars != nullptr && in.charCount > 0) {
        size_t bytes = static_cast<size_t>(in.charCount) * 2 + 1;
        out.chars = static_cast<uint8_t *>(std::malloc(bytes));
        if (out.chars == nullptr) return false;
        std::memcpy(out.chars, in.chars, bytes);
    }
    if (in.faceName != nullptr) {
        out.faceName = strdup(in.faceName);
        if (out.faceName == nullptr) {
            releaseTextStrings(out);
            return false;
        }
    }
    return true;
}

void destroyPageItem(PageItem *item) { releaseItem(nullptr, item); }

void destroyPageObject(PageObject *page) {
    if (page == nullptr) return;
    std::unique_ptr<PageStore> store;
    {
        StoreRegistry &r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        auto found = r.stores.find(page);
        if (found != r.stores.end()) {
            store.reset(found->second);
            r.stores.erase(found);
        }
    }
    for (int32_t i = 0; i < page->itemCount; ++i) releaseItem(store.get(), page->items[i]);
    std::free(page->items);
    if (store == nullptr) {
        std::free(page);  // a page object a caller made: the public record alone
        return;
    }
    PageObjectBody &body = bodyOf(*page);
    std::free(body.placements);
    releasePictureJpegs(body.jpegs);
    releasePaintedPaths(body.paths);
    releasePageStyles(body.styles);
    std::free(&body);
}

// ---- PageItemMaker ------------------------------------------------------------------------------

PageItemMaker::PageItemMaker(PageObject *page) : page_(page), store_(storeOf(page)) {}

PageItem *PageItemMaker::text(int32_t charCount, size_t faceLength) {
    if (charCount < 0 || faceLength > kMaxPartBytes) return nullptr;
    const size_t charBytes = static_cast<size_t>(charCount) * 2 + 1;
    if (store_ != nullptr) {
        // Item, record, characters and face name in one part, in that order.
        const size_t recordAt = aligned(sizeof(PageItem));
        const size_t charsAt = recordAt + aligned(sizeof(TextItem));
        const size_t faceAt = charsAt + charBytes;
        auto *part = static_cast<char *>(store_->allocate(faceAt + faceLength + 1));
        if (part == nullptr) return nullptr;
        auto *item = reinterpret_cast<PageItem *>(part);
        item->kind = ITEM_TEXT;
        item->text = reinterpret_cast<TextItem *>(part + recordAt);
        item->text->chars = reinterpret_cast<uint8_t *>(part + charsAt);
        item->text->faceName = part + faceAt;
        return item;
    }
    PageItem *item = newPageItem(ITEM_TEXT);
    if (item == nullptr) return nullptr;
    item->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
    if (item->text != nullptr) {
        item->text->chars = static_cast<uint8_t *>(std::calloc(1, charBytes));
        item->text->faceName = static_cast<char *>(std::calloc(1, faceLength + 1));
    }
    if (item->text == nullptr || item->text->chars == nullptr || item->text->faceName == nullptr) {
        destroyPageItem(item);
        return nullptr;
    }
    return item;
}

PageItem *PageItemMaker::line() {
    if (store_ != nullptr) {
        auto *part =
            static_cast<char *>(store_->allocate(aligned(sizeof(PageItem)) + sizeof(LineItem)));
        if (part == nullptr) return nullptr;
        auto *item = reinterpret_cast<PageItem *>(part);
        item->kind = ITEM_LINE;
        item->line = reinterpret_cast<LineItem *>(part + aligned(sizeof(PageItem)));
        return item;
    }
    PageItem *item = newPageItem(ITEM_LINE);
    if (item == nullptr) return nullptr;
    item->line = static_cast<LineItem *>(std::calloc(1, sizeof(LineItem)));
    if (item->line == nullptr) {
        destroyPageItem(item);
        return nullptr;
    }
    return item;
}

PageItem *PageItemMaker::polygon(int32_t pointCount) {
    if (pointCount < 1) return nullptr;
    const size_t pointBytes = static_cast<size_t>(pointCount) * sizeof(DmPoint);
    PageItem *item = nullptr;
    if (store_ != nullptr) {
        const size_t recordAt = aligned(sizeof(PageItem));
        const size_t pointsAt = recordAt + aligned(sizeof(PolygonItem));
        auto *part = static_cast<char *>(store_->allocate(pointsAt + pointBytes));
        if (part == nullptr) return nullptr;
        item = reinterpret_cast<PageItem *>(part);
        item->polygon = reinterpret_cast<PolygonItem *>(part + recordAt);
        item->polygon->points = reinterpret_cast<DmPoint *>(part + pointsAt);
    } else {
        item = newPageItem(ITEM_POLYGON);
        if (item == nullptr) return nullptr;
        item->polygon = static_cast<PolygonItem *>(std::calloc(1, sizeof(PolygonItem)));
        if (item->polygon != nullptr)
            item->polygon->points = static_cast<DmPoint *>(std::calloc(1, pointBytes));
        if (item->polygon == nullptr || item->polygon->points == nullptr) {
            destroyPageItem(item);
            return nullptr;
        }
    }
    item->kind = ITEM_POLYGON;
    item->polygon->pointCount = pointCount;
    return item;
}

PageItem *PageItemMaker::clip(size_t regionBytes) {
    if (regionBytes > UINT32_MAX) return nullptr;
    PageItem *item = nullptr;
    if (store_ != nullptr) {
        const size_t recordAt = aligned(sizeof(PageItem));
        const size_t dataAt = recordAt + aligned(sizeof(ClipItem));
        auto *part = static_cast<char *>(
            store_->allocate(regionBytes > 0 ? dataAt + regionBytes : recordAt));
        if (part == nullptr) return nullptr;
        item = reinterpret_cast<PageItem *>(part);
        if (regionBytes > 0) {
            item->clip = reinterpret_cast<ClipItem *>(part + recordAt);
            item->clip->regionData = reinterpret_cast<uint8_t *>(part + dataAt);
        }
    } else {
        item = newPageItem(ITEM_CLIP);
        if (item == nullptr) return nullptr;
        if (regionBytes > 0) {
            item->clip = static_cast<ClipItem *>(std::calloc(1, sizeof(ClipItem)));
            if (item->clip != nullptr)
                item->clip->regionData = static_cast<uint8_t *>(std::calloc(1, regionBytes));
            if (item->clip == nullptr || item->clip->regionData == nullptr) {
                destroyPageItem(item);
                return nullptr;
            }
        }
    }
    item->kind = ITEM_CLIP;
    if (item->clip != nullptr) item->clip->regionDataSize = static_cast<uint32_t>(regionBytes);
    return item;
}

PageItem *PageItemMaker::clipLike(const ClipItem &earlier) {
    if (store_ == nullptr || earlier.regionData == nullptr || !store_->owns(earlier.regionData)) {
        PageItem *item = clip(earlier.regionDataSize);
        if (item != nullptr && item->clip != nullptr)
            std::memcpy(item->clip->regionData, earlier.regionData, earlier.regionDataSize);
        return item;
    }
    const size_t recordAt = aligned(sizeof(PageItem));
    auto *part = static_cast<char *>(store_->allocate(recordAt + sizeof(ClipItem)));
    if (part == nullptr) return nullptr;
    auto *item = reinterpret_cast<PageItem *>(part);
    item->kind = ITEM_CLIP;
    item->clip = reinterpret_cast<ClipItem *>(part + recordAt);
    item->clip->regionData = earlier.regionData;
    item->clip->regionDataSize = earlier.regionDataSize;
    return item;
}

PageItem *PageItemMaker::picture(size_t pixelBytes) {
    if (pixelBytes > UINT32_MAX) return nullptr;
    PageItem *item = nullptr;
    if (store_ != nullptr) {
        auto *part =
            static_cast<char *>(store_->allocate(aligned(sizeof(PageItem)) + sizeof(PictureItem)));
        if (part == nullptr) return nullptr;
        item = reinterpret_cast<PageItem *>(part);
        item->picture = reinterpret_cast<PictureItem *>(part + aligned(sizeof(PageItem)));
    } else {
        item = newPageItem(ITEM_PICTURE);
        if (item == nullptr) return nullptr;
        item->picture = static_cast<PictureItem *>(std::calloc(1, sizeof(PictureItem)));
    }
    item->kind = ITEM_PICTURE;
    if (item->picture != nullptr)
        item->picture->pixels =
            static_cast<uint8_t *>(std::malloc(pixelBytes > 0 ? pixelBytes : 1));
    if (item->picture == nullptr || item->picture->pixels == nullptr) {
        discard(item);
        return nullptr;
    }
    item->picture->pixelsSize = static_cast<uint32_t>(pixelBytes);
    return item;
}

bool PageItemMaker::append(PageItem *item) {
    if (appendPageItem(page_, item)) return true;
    discard(item);
    return false;
}

void PageItemMaker::discard(PageItem *item) { releaseItem(store_, item); }

}  // namespace docmint
