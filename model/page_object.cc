#include "model/page_object.h"

#include "model/page_object_body.h"

#include <cstdlib>
#include <cstring>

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

PageObject *createPageObject() {
    // The public record with its private part after it, all zero: no items, no placements.
    auto *body = static_cast<PageObjectBody *>(std::calloc(1, sizeof(PageObjectBody)));
    return body != nullptr ? &body->page : nullptr;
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

void releaseTextStrings(TextItem &text) {
    std::free(text.chars);
    std::free(text.faceName);
    text.chars = nullptr;
    text.faceName = nullptr;
}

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

void destroyPageItem(PageItem *item) {
    if (item == nullptr) return;
    switch (item->kind) {
        case ITEM_TEXT:
            if (item->text != nullptr) releaseTextStrings(*item->text);
            std::free(item->text);
            break;
        case ITEM_PICTURE:
            if (item->picture != nullptr) {
                releaseTextStrings(item->picture->attachedText);
                std::free(item->picture->pixels);
            }
            std::free(item->picture);
            break;
        case ITEM_LINE:
            std::free(item->line);
            break;
        case ITEM_POLYGON:
            if (item->polygon != nullptr) std::free(item->polygon->points);
            std::free(item->polygon);
            break;
        case ITEM_CLIP:
            if (item->clip != nullptr) std::free(item->clip->regionData);
            std::free(item->clip);
            break;
    }
    std::free(item);
}

void destroyPageObject(PageObject *page) {
    if (page == nullptr) return;
    for (int32_t i = 0; i < page->itemCount; ++i) destroyPageItem(page->items[i]);
    std::free(page->items);
    PageObjectBody &body = bodyOf(*page);
    std::free(body.placements);
    std::free(&body);
}

}  // namespace docmint
