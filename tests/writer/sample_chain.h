// Laid-out pages for the document writer's tests and benchmark, built in code.
#pragma once

#include "interchange/family_widths.h"
#include "interchange/page_layout.h"
#include "interchange/text_runs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace docmint::test {

inline LayoutEntry sampleText(int32_t x, int32_t y, int32_t height, std::string text,
                              uint32_t flags = 0, uint32_t color = 0) {
    LayoutEntry entry;
    entry.type = ENTRY_TEXT;
    entry.text = std::make_unique<TextRecord>();
    TextRecord &t = *entry.text;
    t.x = x;
    t.y = y;
    t.color = color;
    t.flags = flags;
    t.width = static_cast<int32_t>(text.size()) * height * 2 / 3 + 40;
    t.height = height;
    t.lineHeight = height;
    t.text = std::move(text);
    return entry;
}

// A w x h picture at 24 or 32 bits per pixel, bottom row first, of one colour (0x00BBGGRR) with a
// diagonal of the other, so that it does not compress to nothing.
inline LayoutEntry samplePicture(int32_t x, int32_t y, int32_t shownWidth, int32_t shownHeight,
                                 int32_t w, int32_t h, uint16_t bits, uint32_t color,
                                 uint32_t other = 0x00FFFFFF) {
    LayoutEntry entry;
    entry.type = ENTRY_PICTURE;
    entry.picture = std::make_unique<PictureRecord>();
    PictureRecord &p = *entry.picture;
    p.x = x;
    p.y = y;
    p.width = shownWidth;
    p.height = shownHeight;
    auto put32 = [&](uint32_t v) {
        for (int s = 0; s < 32; s += 8) p.data.push_back(static_cast<uint8_t>(v >> s));
    };
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    p.data.push_back(1);
    p.data.push_back(0);
    p.data.push_back(static_cast<uint8_t>(bits));
    p.data.push_back(0);
    p.data.resize(40, 0);
    size_t row = (static_cast<size_t>(bits) * w + 31) / 32 * 4;
    for (int32_t r = 0; r < h; ++r) {
        size_t start = p.data.size();
        for (int32_t c = 0; c < w; ++c) {
            uint32_t v = (c == r % w) ? other : color;
            p.data.push_back(static_cast<uint8_t>(v >> 16));  // blue
            p.data.push_back(static_cast<uint8_t>(v >> 8));   // green
            p.data.push_back(static_cast<uint8_t>(v));        // red
            if (bits == 32) p.data.push_back(0);
        }
        p.data.resize(start + row, 0);
    }
    return entry;
}

// The style runs of the page's text record numbered `text` (from 0), a heading of level `heading`
// when that is not 0.
inline LayoutEntry sampleRuns(uint32_t text, std::vector<StyleRun> runs, uint32_t heading = 0) {
    LayoutEntry entry;
    entry.type = kTextRunsType;
    entry.extension = std::make_unique<ExtensionRecord>();
    entry.extension->payload = encodeTextRuns(BlockRuns{text, heading, std::move(runs)});
    return entry;
}

// The advance widths of the families a page's runs name.
inline LayoutEntry sampleFamilyWidths(const std::vector<FaceWidths> &faces) {
    LayoutEntry entry;
    entry.type = kFamilyWidthsType;
    entry.extension = std::make_unique<ExtensionRecord>();
    entry.extension->payload = encodeFamilyWidths(faces);
    return entry;
}

inline LayoutEntry sampleLine(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t penWidth,
                              uint32_t color, int32_t penStyle = 0) {
    LayoutEntry entry;
    entry.type = ENTRY_LINE;
    entry.line = std::make_unique<LineRecord>(LineRecord{x, y, dx, dy, penWidth, color, penStyle});
    return entry;
}

inline PageLayout samplePage(std::vector<LayoutEntry> entries, int32_t width = 2110,
                             int32_t height = 2730) {
    PageLayout page;
    page.width = width;
    page.height = height;
    page.laidOut = true;
    page.entries = std::move(entries);
    return page;
}

// `pages` pages of 60 lines of text each, some 9 KB of RTF a page.
inline std::vector<PageLayout> textPages(int pages) {
    std::vector<PageLayout> chain;
    for (int p = 0; p < pages; ++p) {
        std::vector<LayoutEntry> entries;
        for (int i = 0; i < 60; ++i)
            entries.push_back(sampleText(100, 100 + 40 * i, 40, "line of page text"));
        chain.push_back(samplePage(std::move(entries)));
    }
    return chain;
}

}  // namespace docmint::test
