#include "layout/layout_page.h"

#include "model/bitmap.h"
#include "model/picture_jpeg.h"

#include "config/codepage.h"
#include "layout/glyph_marks.h"
#include "layout/layout_constants.h"
#include "layout/scaling.h"
#include "interchange/family_widths.h"
#include "interchange/text_runs.h"
#include "layout/tables.h"
#include "layout/text_blocks.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace docmint {

using namespace layout;

namespace {

int32_t itemCountOf(const PageObject &page) {
    return page.items != nullptr ? std::max(page.itemCount, 0) : 0;
}

// The picture's data: its bitmap header in the 40-byte little-endian file layout, then every
// pixel byte it holds; the palette is not carried.
std::vector<uint8_t> pictureData(const PictureItem &picture) {
    const DmBitmapInfoHeader &h = picture.bitmapHeader;
    size_t pixelBytes = picture.pixels != nullptr ? picture.pixelsSize : 0;
    std::vector<uint8_t> data;
    data.reserve(sizeof(DmBitmapInfoHeader) + pixelBytes);
    appendBitmapInfoHeader(data, h);
    data.insert(data.end(), picture.pixels, picture.pixels + pixelBytes);
    return data;
}

// A line is kept when it starts strictly inside the page and its end lies left of the right edge
// and above the bottom edge (the end is not tested against the top and left edges).
bool lineOnPage(const LineItem &line, const PageObject &page) {
    return line.x1 > 0 && line.y1 > 0 && line.x1 < page.width && line.y1 < page.height &&
           line.x2 < page.width && line.y2 < page.height;
}

}  // namespace

int32_t outputPageWidth(const PageObject &pageObject, float layoutScale) {
    return scaleTrunc(pageObject.width, layoutScale);
}

int32_t outputPageHeight(const PageObject &pageObject, float layoutScale, bool useTextBox) {
    int32_t height = scaleTrunc(pageObject.height, layoutScale);
    if (!useTextBox) height = saturatingTrunc(height * kFlowingPageStretch);
    return height;
}

namespace {

// A picture item as its entry's record.
std::unique_ptr<PictureRecord> pictureRecord(const PageObject &pageObject,
                                             const PictureItem &picture, float layoutScale,
                                             bool jpegPictures) {
    auto record = std::make_unique<PictureRecord>();
    record->x = scaleTrunc(picture.destX, layoutScale);
    record->y = scaleTrunc(picture.destY, layoutScale);
    record->width = scaleTrunc(picture.destWidth, layoutScale);
    record->height = scaleTrunc(picture.destHeight, layoutScale);
    const std::span<const uint8_t> jpeg =
        jpegPictures ? pictureJpeg(pageObject, &picture) : std::span<const uint8_t>();
    if (!jpeg.empty()) {
        record->format = kPictureFormatJpeg;
        record->data.assign(jpeg.begin(), jpeg.end());
    } else {
        record->data = pictureData(picture);
    }
    return record;
}

// A figure painted as a picture record over its box, at kFigureDotsPerInch or, for a figure
// whose picture would exceed kMaxFigurePixels on a side, as many as that allows; null when the
// painter made nothing.
std::unique_ptr<PictureRecord> figureRecord(const PageObject &pageObject, const Figure &figure,
                                            float layoutScale, const FigurePainter &painter) {
    const double side =
        std::max(figure.box.right - figure.box.left, figure.box.bottom - figure.box.top);
    const double perPixel =
        std::min(kFigureDotsPerInch / kPagePixelsPerInch, kMaxFigurePixels / side);
    std::vector<uint8_t> data = painter(pageObject, figure.items, figure.box, perPixel);
    if (data.empty()) return nullptr;
    auto record = std::make_unique<PictureRecord>();
    record->x = scaleTrunc(figure.box.left, layoutScale);
    record->y = scaleTrunc(figure.box.top, layoutScale);
    record->width = scaleTrunc(figure.box.right - figure.box.left, layoutScale);
    record->height = scaleTrunc(figure.box.bottom - figure.box.top, layoutScale);
    record->data = std::move(data);
    return record;
}

// The figures of the page painted, each with the first item it holds; figures the painter could
// not make are left out, so that their items give what they gave without figures.
struct PaintedFigure {
    int32_t firstItem = 0;
    RegionRect box;  // page pixels
    std::unique_ptr<PictureRecord> record;
};

std::vector<PaintedFigure> paintFigures(const PageObject &pageObject,
                                        const std::vector<Figure> &figures, float layoutScale,
                                        const FigurePainter &painter, std::vector<bool> &taken) {
    std::vector<PaintedFigure> painted;
    for (const Figure &figure : figures) {
        std::unique_ptr<PictureRecord> record =
            figureRecord(pageObject, figure, layoutScale, painter);
        if (!record) continue;
        for (const int32_t i : figure.items) taken[static_cast<size_t>(i)] = true;
        for (const int32_t i : figure.taken) taken[static_cast<size_t>(i)] = true;
        painted.push_back({figure.firstItem(), figure.box, std::move(record)});
    }
    return painted;
}

// Pictures (unless `withPictures` is false) and painted figures in drawing order: a figure takes
// the place of its first item.
EntryCursor addPicturesAndFigures(EntryCursor cursor, const PageObject &pageObject,
                                  float layoutScale, bool withPictures, bool jpegPictures,
                                  std::vector<PaintedFigure> figures) {
    const int32_t count = itemCountOf(pageObject);
    size_t filled = 0;
    size_t nextFigure = 0;
    for (int32_t i = 0; i < count && filled < cursor.size(); ++i) {
        const PageItem *item = pageObject.items[i];
        std::unique_ptr<PictureRecord> record;
        if (nextFigure < figures.size() && figures[nextFigure].firstItem == i) {
            record = std::move(figures[nextFigure++].record);
        } else if (withPictures && item->kind == ITEM_PICTURE && item->picture != nullptr) {
            record = pictureRecord(pageObject, *item->picture, layoutScale, jpegPictures);
        } else {
            continue;
        }
        LayoutEntry &entry = cursor[filled++];
        entry.type = ENTRY_PICTURE;
        entry.picture = std::move(record);
    }
    return cursor.subspan(filled);
}

// Takes the figures that reach into a table out of the list: the table shows its own rules and
// shading, and the figures' items give what they give without figures.
void leaveTablesOut(std::vector<Figure> &figures, const PageTables &tables) {
    std::erase_if(figures, [&](const Figure &figure) {
        return std::any_of(tables.tables.begin(), tables.tables.end(), [&](const PageTable &t) {
            return figure.box.left < t.right() && t.left() < figure.box.right &&
                   figure.box.top < t.bottom() && t.top() < figure.box.bottom;
        });
    });
}

}  // namespace

std::vector<LineItem> linesOnPage(const PageObject &pageObject, const std::vector<bool> &leaveOut) {
    std::vector<LineItem> lines;
    const int32_t count = itemCountOf(pageObject);
    for (int32_t i = 0; i < count; ++i) {
        const PageItem *item = pageObject.items[i];
        if (static_cast<size_t>(i) < leaveOut.size() && leaveOut[static_cast<size_t>(i)]) continue;
        if (item->kind == ITEM_LINE && item->line != nullptr && lineOnPage(*item->line, pageObject))
            lines.push_back(*item->line);
    }
    return lines;
}

// Lines pass: every line item in drawing order that starts inside the page; its offsets are
// taken in page pixels before scaling, so the end point keeps its exact place.
EntryCursor addLines(EntryCursor cursor, const PageObject &pageObject, float layoutScale) {
    return addLines(cursor, linesOnPage(pageObject), {}, layoutScale);
}

EntryCursor addLines(EntryCursor cursor, const std::vector<LineItem> &lines,
                     const std::vector<bool> &leaveOut, float layoutScale) {
    size_t filled = 0;
    for (size_t i = 0; i < lines.size() && filled < cursor.size(); ++i) {
        if (i < leaveOut.size() && leaveOut[i]) continue;
        const LineItem &line = lines[i];
        auto record = std::make_unique<LineRecord>();
        record->x = scaleTrunc(line.x1, layoutScale);
        record->y = scaleTrunc(line.y1, layoutScale);
        record->dx = scaleTrunc(static_cast<double>(int64_t{line.x2} - line.x1), layoutScale);
        record->dy = scaleTrunc(static_cast<double>(int64_t{line.y2} - line.y1), layoutScale);
        record->penWidth = scaleTrunc(line.penWidth, layoutScale);
        record->color = line.color;
        record->penStyle = line.penStyle;
        LayoutEntry &entry = cursor[filled++];
        entry.type = ENTRY_LINE;
        entry.line = std::move(record);
    }
    return cursor.subspan(filled);
}

// Pictures pass: every picture item in drawing order, with no test of its place or size.
EntryCursor addPictures(EntryCursor cursor, const PageObject &pageObject, float layoutScale,
                        bool jpegPictures) {
    return addPicturesAndFigures(cursor, pageObject, layoutScale, true, jpegPictures, {});
}

namespace {

// The widths of the faces that the blocks' runs name, for the characters each sets (and the word
// space), as the machine sets them; the faces it has no measure of are left out.
std::vector<FaceWidths> familyWidths(const std::vector<LayoutEntry> &entries,
                                     const std::vector<BlockRuns> &runs,
                                     CodePageConverter &converter, const FamilyAdvances &measure) {
    std::vector<const std::string *> texts;  // of the text slots, in order
    for (const LayoutEntry &entry : entries)
        if (entry.type == ENTRY_TEXT && entry.text) texts.push_back(&entry.text->text);
    std::map<std::pair<std::string, uint32_t>, std::u16string> wanted;
    for (const BlockRuns &block : runs) {
        if (block.text >= texts.size()) continue;
        const std::string_view text = *texts[block.text];
        for (size_t k = 0; k < block.runs.size(); ++k) {
            const StyleRun &run = block.runs[k];
            if (run.family.empty() || run.start >= text.size()) continue;
            const size_t end = k + 1 < block.runs.size()
                                   ? std::min<size_t>(block.runs[k + 1].start, text.size())
                                   : text.size();
            std::u16string &chars = wanted[{run.family, run.style & (kRunBold | kRunItalic)}];
            chars += converter.toUtf16(text.substr(run.start, end - run.start));
            chars += u' ';
        }
    }
    std::vector<FaceWidths> faces;
    for (auto &[key, chars] : wanted) {
        std::erase_if(chars, [](char16_t c) { return c < u' '; });
        std::sort(chars.begin(), chars.end());
        chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
        const std::optional<std::vector<uint16_t>> advances =
            measure(key.first, (key.second & kRunBold) != 0, (key.second & kRunItalic) != 0, chars);
        if (!advances || advances->size() != chars.size()) continue;
        FaceWidths face{key.first, key.second, {}};
        for (size_t n = 0; n < chars.size(); ++n) {
            const uint16_t advance = (*advances)[n];
            // A character the face lacks is measured by the writer's faces.
            if (advance > 0 && advance <= kMaxAdvanceMilliEm)
                face.advances.emplace_back(chars[n], advance);
        }
        if (!face.advances.empty()) faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace

// The page: its size in output units, one empty slot per item of any kind, then the pictures and
// figures, the lines and the text blocks from the first slot on. Clips, polygons and the lines
// of figures give no entries of their own, so the slots they count stay empty at the end.
bool layoutPage(PageLayout &pageLayout, const PageObject *pageObject, float layoutScale,
                const LayoutSettings &settings, CodePageConverter &converter) {
    if (pageObject == nullptr) return true;
    pageLayout.width = outputPageWidth(*pageObject, layoutScale);
    pageLayout.height = outputPageHeight(*pageObject, layoutScale, settings.useTextBox);
    pageLayout.laidOut = true;
    try {
        pageLayout.entries.clear();
        pageLayout.entries.resize(static_cast<size_t>(itemCountOf(*pageObject)));
        EntryCursor cursor(pageLayout.entries);
        // Figures are graphics: deleting graphics deletes them with the lines. A table's rules
        // and shading are the table's: figures over a table are left to it.
        std::vector<Figure> found;
        if (!settings.deleteGraphics && settings.keepGraphics && settings.figurePainter)
            found = findFigures(*pageObject);
        // The page's text columns, where the settings ask for them, are found once: the tables
        // leave rows side by side in them alone, and the text pass follows them.
        const GlyphLookup lookup(*pageObject);
        const TextColumns columns =
            settings.detectColumns ? TextColumns::find(*pageObject, lookup) : TextColumns();
        const auto tablesAmong = [&](const std::vector<LineItem> &rules) {
            return findTables(*pageObject, lookup, rules, columns);
        };
        std::vector<LineItem> lines;
        PageTables tables;
        if (settings.detectTables) {
            lines = joinCollinearLines(linesOnPage(*pageObject));
            tables = tablesAmong(lines);
            if (!found.empty()) leaveTablesOut(found, tables);
        }
        std::vector<bool> taken;
        std::vector<PaintedFigure> figures;
        if (!found.empty()) {
            taken.assign(pageLayout.entries.size(), false);
            figures = paintFigures(*pageObject, found, layoutScale, settings.figurePainter, taken);
        }
        std::vector<RegionRect> figureBoxes;
        for (const PaintedFigure &figure : figures) figureBoxes.push_back(figure.box);
        if (!settings.deletePictures || !figures.empty())
            cursor =
                addPicturesAndFigures(cursor, *pageObject, layoutScale, !settings.deletePictures,
                                      settings.jpegPictures, std::move(figures));
        std::vector<BlockRuns> runs;
        // With runs, the thin rules under or through the glyphs of a run are its underline and
        // strike-through, which give no lines; a table's borders and a figure's lines are not
        // looked at.
        TextRules textRules;
        const auto findRules = [&](const std::vector<LineItem> &among,
                                   const std::vector<bool> &borders) {
            if (settings.textRuns) textRules = findTextRules(*pageObject, lookup, among, borders);
        };
        if (!settings.detectTables) {
            if (!settings.deleteGraphics || settings.textRuns) {
                const std::vector<LineItem> pageLines = linesOnPage(*pageObject, taken);
                findRules(pageLines, {});
                if (!settings.deleteGraphics)
                    cursor = addLines(cursor, pageLines, textRules.eaten, layoutScale);
            }
            buildTextBlocks(cursor, *pageObject, layoutScale, settings, converter, nullptr,
                            figureBoxes, &runs, textRules.glyphStyle, &columns);
        } else {
            if (!figureBoxes.empty()) {
                // The figures' lines are theirs: the tables are found again from the others.
                lines = joinCollinearLines(linesOnPage(*pageObject, taken));
                tables = tablesAmong(lines);
            }
            // Strokes joined into lines, the tables found from them and the text, the lines that
            // became borders left out. Every table takes a slot of its own besides its cells'
            // blocks.
            const size_t used = static_cast<size_t>(cursor.data() - pageLayout.entries.data());
            pageLayout.entries.resize(pageLayout.entries.size() + tables.tables.size());
            cursor = EntryCursor(pageLayout.entries).subspan(used);
            findRules(lines, tables.consumedLines);
            std::vector<bool> leaveOut = tables.consumedLines;
            for (size_t k = 0; k < textRules.eaten.size() && k < leaveOut.size(); ++k)
                if (textRules.eaten[k]) leaveOut[k] = true;
            if (!settings.deleteGraphics) cursor = addLines(cursor, lines, leaveOut, layoutScale);
            buildTextBlocks(cursor, *pageObject, layoutScale, settings, converter, &tables,
                            figureBoxes, &runs, textRules.glyphStyle, &columns);
        }
        // The runs come after the slots of the items, which stay as the plain form has them, and
        // the widths of the families they name after the runs.
        for (const BlockRuns &block : runs) {
            LayoutEntry &entry = pageLayout.entries.emplace_back();
            entry.type = kTextRunsType;
            entry.extension = std::make_unique<ExtensionRecord>();
            entry.extension->payload = encodeTextRuns(block);
        }
        if (settings.familyAdvances) {
            const std::vector<FaceWidths> faces =
                familyWidths(pageLayout.entries, runs, converter, settings.familyAdvances);
            if (!faces.empty()) {
                LayoutEntry &entry = pageLayout.entries.emplace_back();
                entry.type = kFamilyWidthsType;
                entry.extension = std::make_unique<ExtensionRecord>();
                entry.extension->payload = encodeFamilyWidths(faces);
            }
        }
    } catch (const std::bad_alloc &) {
        pageLayout.entries.clear();
        pageLayout.entries.shrink_to_fit();
        return false;
    }
    return true;
}

}  // namespace docmint
