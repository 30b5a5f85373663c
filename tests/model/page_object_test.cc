#include "model/page_object.h"

#include "model/glyph_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace docmint {
namespace {

TEST(PageObject, DestroyReleasesEveryKindIncludingNullClip) {
    PageObject *page = createPageObject();
    ASSERT_NE(page, nullptr);

    PageItem *text = newPageItem(ITEM_TEXT);
    text->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
    text->text->charCount = 1;
    text->text->chars = static_cast<uint8_t *>(std::calloc(3, 1));
    text->text->faceName = strdup("Arial");
    ASSERT_TRUE(appendPageItem(page, text));

    PageItem *picture = newPageItem(ITEM_PICTURE);
    picture->picture = static_cast<PictureItem *>(std::calloc(1, sizeof(PictureItem)));
    picture->picture->pixels = static_cast<uint8_t *>(std::malloc(24));
    picture->picture->attachedText.faceName = strdup("Courier New");
    ASSERT_TRUE(appendPageItem(page, picture));

    PageItem *polygon = newPageItem(ITEM_POLYGON);
    polygon->polygon = static_cast<PolygonItem *>(std::calloc(1, sizeof(PolygonItem)));
    polygon->polygon->points = static_cast<DmPoint *>(std::calloc(4, sizeof(DmPoint)));
    ASSERT_TRUE(appendPageItem(page, polygon));

    ASSERT_TRUE(appendPageItem(page, newPageItem(ITEM_CLIP)));  // no region: valid
    ASSERT_TRUE(appendPageItem(page, newPageItem(ITEM_LINE)));
    EXPECT_EQ(page->itemCount, 5);

    destroyPageObject(page);  // the sanitizer reports any leak or double free
    destroyPageObject(nullptr);
}

TEST(PageObject, ManyItemsKeepOrder) {
    PageObject *page = createPageObject();
    for (int i = 0; i < 1000; ++i) {
        PageItem *item = newPageItem(ITEM_LINE);
        item->line = static_cast<LineItem *>(std::calloc(1, sizeof(LineItem)));
        item->line->x1 = i;
        ASSERT_TRUE(appendPageItem(page, item));
    }
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(page->items[i]->line->x1, i);
    destroyPageObject(page);
}

// Fills every item kind through a maker; the texts say which item they belong to.
void makeOneOfEach(PageItemMaker &items, int index) {
    const std::string face = "Face" + std::to_string(index);
    PageItem *text = items.text(2, face.size());
    ASSERT_NE(text, nullptr);
    text->text->chars[0] = static_cast<uint8_t>('a' + index % 26);
    std::memcpy(text->text->faceName, face.c_str(), face.size() + 1);
    text->text->charCount = 2;
    ASSERT_TRUE(items.append(text));

    PageItem *line = items.line();
    ASSERT_NE(line, nullptr);
    line->line->x1 = index;
    ASSERT_TRUE(items.append(line));

    PageItem *polygon = items.polygon(3);
    ASSERT_NE(polygon, nullptr);
    polygon->polygon->points[2].y = index;
    ASSERT_TRUE(items.append(polygon));

    PageItem *clip = items.clip(index % 2 == 0 ? 48 : 0);  // every other one without a region
    ASSERT_NE(clip, nullptr);
    if (clip->clip != nullptr) clip->clip->regionData[47] = static_cast<uint8_t>(index);
    ASSERT_TRUE(items.append(clip));

    PageItem *picture = items.picture(16);
    ASSERT_NE(picture, nullptr);
    picture->picture->pixels[15] = static_cast<uint8_t>(index);
    ASSERT_TRUE(items.append(picture));
}

// Checks the five items makeOneOfEach made for `index`, from `first` on.
void expectOneOfEach(PageItem *const *first, int index) {
    PageItem *const *items = first;
    EXPECT_EQ(items[0]->kind, ITEM_TEXT);
    EXPECT_EQ(items[0]->text->chars[0], 'a' + index % 26);
    EXPECT_EQ(items[0]->text->chars[4], 0);
    EXPECT_STREQ(items[0]->text->faceName, ("Face" + std::to_string(index)).c_str());
    EXPECT_EQ(items[0]->picture, nullptr);
    EXPECT_EQ(items[1]->line->x1, index);
    EXPECT_EQ(items[2]->polygon->pointCount, 3);
    EXPECT_EQ(items[2]->polygon->points[2].y, index);
    if (index % 2 == 0) {
        ASSERT_NE(items[3]->clip, nullptr);
        EXPECT_EQ(items[3]->clip->regionDataSize, 48u);
        EXPECT_EQ(items[3]->clip->regionData[47], index % 256);
    } else {
        EXPECT_EQ(items[3]->clip, nullptr);
    }
    EXPECT_EQ(items[4]->picture->pixelsSize, 16u);
    EXPECT_EQ(items[4]->picture->pixels[15], index % 256);
}

// Items made for a page object of createPageObject live in its store, items made for any other
// page object are malloc'ed part by part; either way they read the same and go with the page.
TEST(PageObject, MadeItemsReadTheSameWithOrWithoutAStore) {
    for (bool ownStore : {true, false}) {
        SCOPED_TRACE(ownStore ? "store" : "malloc");
        PageObject *page = ownStore ? createPageObject()
                                    : static_cast<PageObject *>(std::calloc(1, sizeof(PageObject)));
        ASSERT_NE(page, nullptr);
        PageItemMaker items(page);
        // Enough items to fill several blocks of the store, and one part larger than a block.
        for (int i = 0; i < 3000; ++i) makeOneOfEach(items, i);
        PageItem *large = items.polygon(200000);
        ASSERT_NE(large, nullptr);
        large->polygon->points[199999].x = 7;
        ASSERT_TRUE(items.append(large));
        for (int i = 3000; i < 3100; ++i) makeOneOfEach(items, i);

        for (int i = 0; i < 3000; ++i) expectOneOfEach(page->items + 5 * i, i);
        EXPECT_EQ(page->items[15000]->polygon->points[199999].x, 7);
        for (int i = 3000; i < 3100; ++i) expectOneOfEach(page->items + 5 * i + 1, i);
        // An item made and then dropped leaves nothing behind.
        items.discard(items.text(4, 5));
        items.discard(items.picture(100));
        destroyPageObject(page);  // the sanitizer reports any leak, double or wrong free
    }
}

// Parts larger than the block the store would take next, but not large enough for a block of
// their own by size alone, made first or after a small part: each must get all its bytes.
TEST(PageObject, PartsLargerThanTheNextBlockGetTheirWholeSize) {
    for (size_t bytes : {size_t{70000}, size_t{131073}, size_t{200000}, size_t{262144}}) {
        for (bool afterSmallPart : {false, true}) {
            SCOPED_TRACE(std::to_string(bytes) + (afterSmallPart ? " after a small part" : ""));
            ScopedPageObject page(createPageObject());
            PageItemMaker items(page.get());
            if (afterSmallPart) {
                ASSERT_TRUE(items.append(items.clip(48)));
            }
            PageItem *clip = items.clip(bytes);
            ASSERT_NE(clip, nullptr);
            std::memset(clip->clip->regionData, 0xAB, bytes);  // the sanitizer checks the bounds
            ASSERT_TRUE(items.append(clip));
            PageItem *next = items.clip(48);
            ASSERT_NE(next, nullptr);
            std::memset(next->clip->regionData, 0xCD, 48);
            ASSERT_TRUE(items.append(next));
            EXPECT_EQ(clip->clip->regionData[bytes - 1], 0xAB);
        }
    }
}

// A caller may add its own malloc'ed items to a captured page object and replace strings of the
// captured items; the page's destroy function releases all of it.
TEST(PageObject, CallerPartsOnACapturedPageAreReleasedWithIt) {
    PageObject *page = createPageObject();
    PageItemMaker items(page);
    for (int i = 0; i < 10; ++i) makeOneOfEach(items, i);

    TextItem &captured = *page->items[0]->text;
    captured.faceName = strdup("Caller face");  // the store's face stays with the store
    PageItem *own = newPageItem(ITEM_TEXT);
    own->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
    own->text->chars = static_cast<uint8_t *>(std::calloc(3, 1));
    own->text->faceName = strdup("Arial");
    ASSERT_TRUE(appendPageItem(page, own));
    PageItem *ownClip = newPageItem(ITEM_CLIP);
    ASSERT_TRUE(appendPageItem(page, ownClip));

    EXPECT_EQ(page->itemCount, 52);
    destroyPageObject(page);
}

TEST(PageObject, CopyTextItemIsDeep) {
    uint8_t chars[] = {'f', 0, 'i', 0, 0};
    TextItem in{};
    in.chars = chars;
    in.charCount = 2;
    in.faceName = const_cast<char *>("Arial");
    in.fontHeight = 12;
    TextItem out{};
    ASSERT_TRUE(copyTextItem(in, out));
    EXPECT_NE(out.chars, in.chars);
    EXPECT_EQ(0, std::memcmp(out.chars, chars, sizeof chars));
    EXPECT_STREQ(out.faceName, "Arial");
    EXPECT_EQ(out.fontHeight, 12);
    releaseTextStrings(out);
}

// The glyph placements live in the page object's private part: in the order noted, released with
// the page (the sanitizer reports a leak), none on a new page.
TEST(PageObject, GlyphPlacementsKeepOrderAndGoWithThePage) {
    PageObject *page = createPageObject();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(glyphPlacements(*page).empty());
    for (int i = 0; i < 1000; ++i) {
        PageItem *item = newPageItem(ITEM_TEXT);
        item->text = static_cast<TextItem *>(std::calloc(1, sizeof(TextItem)));
        ASSERT_TRUE(appendPageItem(page, item));
        ASSERT_TRUE(noteGlyphPlacement(page, {item->text, i + 0.25, 3.5, 6.5}));
    }
    std::span<const GlyphPlacement> placements = glyphPlacements(*page);
    ASSERT_EQ(placements.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(placements[i].text, page->items[i]->text);
        EXPECT_EQ(placements[i].x, i + 0.25);
    }
    EXPECT_FALSE(noteGlyphPlacement(nullptr, {}));
    destroyPageObject(page);
}

}  // namespace
}  // namespace docmint
