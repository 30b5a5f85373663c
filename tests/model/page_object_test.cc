#include "model/page_object.h"

#include "model/glyph_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
