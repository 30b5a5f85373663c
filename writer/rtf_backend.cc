#include "writer/rtf_backend.h"

#include "writer/font_widths.h"
#include "writer/page_units.h"
#include "writer/rtf_syntax.h"

#include "interchange/text_runs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unistd.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace docmint {

namespace {

// Win32 pen styles as captured, which map one to one onto the dash styles of line shapes.
constexpr int32_t kPenStyleDashDotDot = 4;
constexpr int32_t kPenStyleNull = 5;
// Shape types of the drawing properties.
constexpr int64_t kShapeLine = 20;
constexpr int64_t kShapePicture = 75;
constexpr int64_t kShapeTextBox = 202;
// The text-wrapping property of a shape's text: none.
constexpr int64_t kWrapNone = 2;

// The font table's family of each face, in the order of kFaces: the first is the default font.
constexpr std::string_view kFontFamilies[] = {"\\fswiss", "\\froman", "\\fmodern\\fprq1"};

int64_t fontNumber(Face face) {
    switch (face) {
        case Face::Serif:
            return 1;
        case Face::Fixed:
            return 2;
        case Face::Sans:
            break;
    }
    return 0;
}

// The face of that name, if a family is one of the faces.
std::optional<Face> faceNamed(std::string_view family) {
    for (Face face : kFaces)
        if (family == faceName(face)) return face;
    return std::nullopt;
}

// Widest cell border RTF has (twips).
constexpr int64_t kMaxBorderTwips = 75;

// The paragraph that holds shapes or a column break: one point high, in a one-point font.
constexpr std::string_view kTinyParagraph = "\\pard\\plain\\nowidctlpar\\sl-20\\slmult0\\fs2 ";

// The page break that ends a page for the readers that take no section break for a page break
// (AbiWord runs the sections together): a page break given as the ANSI form of text whose Unicode
// form is empty. Readers that know Unicode text (Word) read the empty form, so that the section
// break alone starts the next page; LibreOffice reads the break, and takes it and the section break
// that follows it for one. It is written only where the page's last section is its first: after a
// continuous section of columns LibreOffice would make an empty page of it. The document's last
// page has none (end() cuts it off).
constexpr std::string_view kPageEnd =
    "\\pard\\plain\\nowidctlpar\\sl-20\\slmult0\\fs2 {\\upr{\\page}{\\*\\ud{}}}\\par\n";

class RtfBackend final : public DocumentBackend {
public:
    void begin(std::FILE *file, const DocumentFacts &facts) override {
        out_.emplace(file);
        out().put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        for (Face face : kFaces) {
            out().put('{');
            out().word("f", fontNumber(face));
            out().put(kFontFamilies[fontNumber(face)]);
            out().put("\\fcharset0 ");
            out().put(faceName(face));
            out().put(";}");
        }
        // The families the PDF named follow the faces, numbered on in the order met; a family that
        // is one of the faces is that face.
        for (size_t k = 0; k < facts.fonts.size(); ++k) {
            if (faceNamed(facts.fonts[k])) continue;
            out().put('{');
            out().word("f", static_cast<int64_t>(std::size(kFaces) + k));
            out().put("\\fnil\\fcharset0 ");
            putFontName(facts.fonts[k]);
            out().put(";}");
        }
        out().put("}\n{\\colortbl;");
        for (uint32_t c : facts.colours) {
            out().word("red", c & 0xFF);
            out().word("green", (c >> 8) & 0xFF);
            out().word("blue", (c >> 16) & 0xFF);
            out().put(';');
        }
        out().put("}\n");
        // The heading styles, named as word processors know them, which give a paragraph its
        // outline level and nothing of its look (each paragraph says that itself).
        out().put("{\\stylesheet{\\ql Normal;}");
        for (int64_t level = 1; level <= kMaxHeadingLevel; ++level) {
            out().put('{');
            out().word("s", level);
            out().put("\\ql");
            out().word("outlinelevel", level - 1);
            out().put("\\sbasedon0\\snext0 heading ");
            out().num(level);
            out().put(";}");
        }
        out().put("}\n");
        out().word("paperw", facts.paper.width);
        out().word("paperh", facts.paper.height);
        if (facts.paper.landscape) out().put("\\landscape");
        out().put("\\margl0\\margr0\\margt0\\margb0\n");
    }

    bool page(std::FILE *file, uint32_t index, const PlacedPage &placed, const DocumentFacts &facts,
              PagePictures &pictures) override {
        out_.emplace(file);
        // The colour table lists the colours in the order the survey met them: those of this
        // page and the pages before are numbered already.
        for (size_t k = colourIndex_.size(); k < facts.colours.size(); ++k)
            colourIndex_.emplace(facts.colours[k], static_cast<int>(k + 1));
        for (size_t k = fontIndex_.size(); k < facts.fonts.size(); ++k) {
            const std::optional<Face> face = faceNamed(facts.fonts[k]);
            fontIndex_.emplace(facts.fonts[k], face ? fontNumber(*face)
                                                    : static_cast<int64_t>(std::size(kFaces) + k));
        }
        sections_ = index;
        return write(index, placed, pictures);
    }

    bool end(std::FILE *file, const DocumentFacts &facts, PagePictures & /*pictures*/) override {
        // The last page's break, the last bytes written, is cut off: no empty page follows it.
        const uint32_t last = facts.pageCount - 1;
        if (facts.pageCount > 0 && last < pageEnds_.size() && pageEnds_[last]) {
            const off_t at = std::fflush(file) == 0 ? ftello(file) : -1;
            const off_t cut = at - static_cast<off_t>(kPageEnd.size());
            if (at < 0 || cut < 0 || ::ftruncate(fileno(file), cut) != 0 ||
                fseeko(file, cut, SEEK_SET) != 0) {
                failure_ = "cannot end the document's text";
                return false;
            }
        }
        out_.emplace(file);
        size_t groups = 0;
        for (uint32_t k = 0; k < facts.pageCount && k < boxGroups_.size(); ++k)
            groups += boxGroups_[k];
        for (size_t k = 0; k < groups; ++k) out().put('}');
        out().put("}\n");
        out_.reset();
        return true;
    }

    std::string failure() const override { return failure_; }

private:
    RtfOut &out() { return *out_; }

    // Writes one arranged page; false when a picture could not be made.
    bool write(uint32_t index, const PlacedPage &placed, PagePictures &pictures) {
        // Every page starts a section of its own size, and its first paragraph breaks the page
        // too, for the word processors that take a section break for no page break.
        startSection(placed, nullptr, true);
        out().put(kTinyParagraph);
        if (index > 0) out().put("\\pagebb ");
        // The bookmark that links into the document lead to.
        const std::string bookmark = pageBookmark(index + 1);
        out().put("{\\*\\bkmkstart ");
        out().put(bookmark);
        out().put("}{\\*\\bkmkend ");
        out().put(bookmark);
        out().put('}');
        shapeCount_ = 0;
        bool readable = true;
        for (const PictureShape &p : placed.pictures) {
            readable = picture(p, pictures);
            if (!readable) break;
        }
        size_t groups = 0;  // opened for the page's text boxes
        if (readable) {
            for (const LineShape &l : placed.lines) line(l);
            // Every text box opens a group that stays open to the document's end. AbiWord's
            // reader restores one saved state more than it saved at the end of a shape's text,
            // so each text box takes away a group around it: once the document's own are spent,
            // the state restored is the one from before its first brace, and everything after
            // is lost (from a page's second text box on). The other readers see groups that
            // merely nest. The tables of a page of text boxes stand in text boxes of their own
            // among them, where they read: a reader sets rows positioned on the page at its top,
            // and a table in the flow after the shapes reads after all of them.
            const auto tablesBefore = [&](size_t box) {
                for (const TableShape &t : placed.tables) {
                    if (!t.positioned || t.boxesBefore != box) continue;
                    out().put('{');
                    tableBox(t);
                    ++groups;
                }
            };
            for (size_t k = 0; k < placed.textBoxes.size(); ++k) {
                tablesBefore(k);
                out().put('{');
                textBox(placed.textBoxes[k]);
                ++groups;
            }
            tablesBefore(placed.textBoxes.size());
        }
        if (boxGroups_.size() <= index) boxGroups_.resize(index + 1, 0);
        boxGroups_[index] = groups;
        out().put("\\par\n");
        page_ = &placed;
        int64_t cursor = kAnchorTwips;
        bool inFirstSection = true;
        bool onePageSection = true;  // the page's text is all in its first section
        for (const FlowBand &band : placed.bands) {
            if (!(inFirstSection && band.columns.size() == 1)) {
                startSection(placed, &band, false);
                onePageSection = false;
            }
            inFirstSection = false;
            cursor = flowBand(band, cursor);
        }
        if (pageEnds_.size() <= index) pageEnds_.resize(index + 1, false);
        pageEnds_[index] = onePageSection;
        if (onePageSection) out().put(kPageEnd);
        return readable;
    }

    // A section of the page's size: a new page, or (continuous) a band of columns below the last.
    void startSection(const PlacedPage &page, const FlowBand *band, bool newPage) {
        if (sections_ > 0) out().put("\\sect");
        ++sections_;
        out().put(newPage ? "\\sectd\\sbkpage" : "\\sectd\\sbknone");
        out().word("pgwsxn", page.width);
        out().word("pghsxn", page.height);
        if (page.landscape) out().put("\\lndscpsxn");
        // No margins: word processors keep one page style's margins for the continuous sections
        // of a page, and the columns span the page.
        out().put("\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0");
        if (band != nullptr && band->columns.size() > 1) {
            const std::vector<FlowColumn> &columns = band->columns;
            out().word("cols", static_cast<int64_t>(columns.size()));
            for (size_t j = 0; j < columns.size(); ++j) {
                out().word("colno", static_cast<int64_t>(j + 1));
                if (j + 1 < columns.size())
                    out().word("colsr",
                               std::max<int64_t>(columns[j + 1].left - columns[j].right, 0));
                out().word("colw", std::max<int64_t>(columns[j].right - columns[j].left, 1));
            }
        }
        out().put('\n');
    }

    // Writes a band below `cursor` (twips from the page's top); returns its bottom.
    int64_t flowBand(const FlowBand &band, int64_t cursor) {
        const int64_t start = cursor;
        int64_t bottom = cursor;
        const bool columns = band.columns.size() > 1;
        for (size_t j = 0; j < band.columns.size(); ++j) {
            const FlowColumn &column = band.columns[j];
            // Each column opens with a one-point paragraph, the later ones with a column break:
            // the space before the first line then counts from the band's top in every column
            // (a word processor may move a section's first spacing above the section).
            int64_t at = start;
            if (columns) {
                out().put(kTinyParagraph);
                if (j > 0) out().put("\\column");
                out().put("\\par\n");
                at += kAnchorTwips;
            }
            for (const FlowParagraph &p : column.paragraphs) {
                const int64_t before = std::max<int64_t>(p.top - at, 0);
                if (p.table >= 0) {
                    // A row takes no space before it: a one-point paragraph above the table
                    // moves it down to its place.
                    const int64_t spacer = std::max<int64_t>(before - kAnchorTwips, 0);
                    out().put("\\pard\\plain\\nowidctlpar");
                    out().word("sb", spacer);
                    out().put("\\sa0\\sl-20\\slmult0\\fs2\\par\n");
                    const TableShape &shape = page_->tables[static_cast<size_t>(p.table)];
                    table(shape, column.left);
                    at += spacer + kAnchorTwips + shape.height();
                    continue;
                }
                out().put("\\pard\\plain");
                if (p.heading > 0) {
                    out().word("s", p.heading);
                    out().word("outlinelevel", p.heading - 1);
                }
                out().put("\\nowidctlpar\\ql");
                out().word("sb", before);
                out().put("\\sa0");
                out().word("sl", -p.lineHeight);
                out().put("\\slmult0");
                out().word("li", std::max<int64_t>(p.left - column.left, 0));
                out().put("\\ri0 ");
                characterFormat(p.style);
                styledText(p.text, p.spans, p.style);
                out().put("\\par\n");
                at += before + p.lineHeight * p.lines;
            }
            bottom = std::max(bottom, at);
        }
        return bottom;
    }

    // A hyperlink field around the text that follows, up to linkEnd(): to a URI, or to the
    // bookmark at the top of a page of the document.
    void linkStart(const TextStyle &style) {
        out().put("{\\field{\\*\\fldinst {HYPERLINK ");
        if (style.linkUri.empty()) {
            out().put("\\\\l \"");
            out().put(pageBookmark(style.linkPage));
        } else {
            out().put('"');
            for (char c : style.linkUri) {
                if (c == '\\' || c == '{' || c == '}') out().put('\\');
                out().put(c);
            }
        }
        out().put("\"}}{\\fldrslt ");
    }
    void linkEnd() { out().put("}}"); }

    // A family's name as the font table holds it: the characters that RTF gives a meaning of
    // their own, and all beyond ASCII, left out.
    void putFontName(std::string_view name) {
        for (char c : name) {
            if (c < ' ' || c > '~' || c == '\\' || c == '{' || c == '}' || c == ';') continue;
            out().put(c);
        }
    }

    int colourNumber(uint32_t colour) const {
        auto found = colourIndex_.find(colour);
        return found == colourIndex_.end() ? 0 : found->second;
    }

    void cellBorder(std::string_view side, const CellBorderShape &b) {
        out().put(side);
        if (b.width <= 0) {
            out().put("\\brdrnone");
            return;
        }
        out().put("\\brdrs");
        out().word("brdrw", std::clamp<int64_t>(b.width, 1, kMaxBorderTwips));
        out().word("brdrcf", colourNumber(b.colour));
    }

    // A table, row by row; `origin` is the left edge of the column it stands in (twips from the
    // page's left edge). A cell merged over several rows starts in its first row and continues in
    // the others; one merged over several columns is one cell as wide as they are.
    void table(const TableShape &t, int64_t origin) {
        const std::vector<int64_t> &edges = t.columnEdges;
        for (size_t r = 0; r < t.rows(); ++r) {
            out().put("\\trowd");
            out().word("trgaph", kCellPaddingTwips);
            out().word("trleft", edges.front() - origin);
            out().word("trrh", std::max<int64_t>(t.rowEdges[r + 1] - t.rowEdges[r], 1));
            out().put("\\trpaddl");
            out().num(kCellPaddingTwips);
            out().put("\\trpaddr");
            out().num(kCellPaddingTwips);
            out().put("\\trpaddt0\\trpaddb0\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3");
            std::vector<const CellShape *> cells;
            for (size_t c = 0; c < t.columns();) {
                const int32_t k = t.cellAt(r, c);
                if (k < 0) break;
                const CellShape &cell = t.cells[static_cast<size_t>(k)];
                if (cell.rowSpan > 1)
                    out().put(static_cast<size_t>(cell.row) == r ? "\\clvmgf" : "\\clvmrg");
                out().put("\\clvertalt");
                cellBorder("\\clbrdrt", cell.top);
                cellBorder("\\clbrdrl", cell.left);
                cellBorder("\\clbrdrb", cell.bottom);
                cellBorder("\\clbrdrr", cell.right);
                if (cell.shading) out().word("clcbpat", colourNumber(*cell.shading));
                // Readers take \clpadl for the top and \clpadt for the left, as Word does.
                out().put("\\clpadfl3");
                out().word("clpadl", cell.padTop);
                out().put("\\clpadft3");
                out().word("clpadt", cell.padLeft);
                out().put("\\clpadfr3");
                out().word("clpadr", cell.padRight);
                c = static_cast<size_t>(cell.column + cell.columnSpan);
                out().word("cellx", edges[c] - origin);
                cells.push_back(&cell);
            }
            out().put('\n');
            for (const CellShape *cell : cells) {
                if (static_cast<size_t>(cell->row) != r || cell->paragraphs.empty()) {
                    out().put("\\pard\\plain\\intbl\\cell\n");
                    continue;
                }
                for (size_t k = 0; k < cell->paragraphs.size(); ++k) {
                    const CellParagraph &p = cell->paragraphs[k];
                    out().put("\\pard\\plain\\intbl\\nowidctlpar");
                    out().put(p.align == TableAlign::Right    ? "\\qr"
                              : p.align == TableAlign::Centre ? "\\qc"
                                                              : "\\ql");
                    out().put("\\sb0\\sa0");
                    out().word("sl", -p.lineHeight);
                    out().put("\\slmult0 ");
                    characterFormat(p.style);
                    styledText(p.text, p.spans, p.style);
                    out().put(k + 1 < cell->paragraphs.size() ? "\\par\n" : "\\cell\n");
                }
            }
            out().put("\\row\n");
        }
    }

    // A paragraph's text after its character format: the whole text in it, or each span in a
    // group of its own, those that link as fields.
    void styledText(std::u16string_view text, const std::vector<StyledSpan> &spans,
                    const TextStyle &whole) {
        if (spans.empty()) {
            putRtfText(out(), text, whole.spacing, whole.spaceSpacing);
            return;
        }
        const TextStyle *linked = nullptr;  // the link of the field open
        forEachSpan(text, spans, whole, [&](std::u16string_view piece, const TextStyle &style) {
            if (linked != nullptr && !linked->sameLink(style)) {
                linkEnd();
                linked = nullptr;
            }
            if (linked == nullptr && style.links()) {
                linkStart(style);
                linked = &style;
            }
            out().put("{\\plain");
            characterFormat(style);
            putRtfText(out(), piece, style.spacing, style.spaceSpacing);
            out().put('}');
        });
        if (linked != nullptr) linkEnd();
    }

    void characterFormat(const TextStyle &style) {
        auto family = style.family.empty() ? fontIndex_.end() : fontIndex_.find(style.family);
        out().word("f", family != fontIndex_.end() ? family->second : fontNumber(style.face));
        out().word("fs", style.halfPoints);
        if (style.bold) out().put("\\b");
        if (style.italic) out().put("\\i");
        if (style.underline) out().put("\\ul");
        if (style.strike) out().put("\\strike");
        if (style.script == Script::Super) {
            out().put("\\super");
            out().word("up", style.scriptOffset);
        } else if (style.script == Script::Sub) {
            out().put("\\sub");
            out().word("dn", -style.scriptOffset);
        }
        auto found = colourIndex_.find(style.colour);
        out().word("cf", found == colourIndex_.end() ? 0 : found->second);
        if (style.spacing != 0) out().word("expndtw", style.spacing);
        out().put(' ');
    }

    void shapeStart(int64_t left, int64_t top, int64_t right, int64_t bottom, bool behind) {
        ++shapeCount_;
        out().put("{\\shp{\\*\\shpinst");
        out().word("shpleft", left);
        out().word("shptop", top);
        out().word("shpright", right);
        out().word("shpbottom", bottom);
        out().put("\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0");
        out().word("shpfblwtxt", behind ? 1 : 0);
        out().word("shpz", shapeCount_);
        out().word("shplid", 1024 + shapeCount_);
        out().property("posrelh", 1);  // against the page
        out().property("posrelv", 1);
        if (behind) out().property("fBehindDocument", 1);
    }
    void shapeEnd() { out().put("}}\n"); }

    // A text box from (left, top) to (right, bottom) against the page, in front of the text:
    // without fill, line or inner margins, growing with its text, which flows past it.
    void textBoxStart(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        shapeStart(left, top, right, bottom, false);
        out().property("shapeType", kShapeTextBox);
        out().property("fFilled", 0);
        out().property("fLine", 0);
        out().property("dxTextLeft", 0);
        out().property("dyTextTop", 0);
        out().property("dxTextRight", 0);
        out().property("dyTextBottom", 0);
        out().property("WrapText", kWrapNone);
        out().property("fFitShapeToText", 1);
    }

    void textBox(const TextBoxShape &t) {
        textBoxStart(t.left, t.top, t.left + t.width, t.top + t.height);
        out().put("{\\shptxt \\pard\\plain\\ql\\sb0\\sa0");
        out().word("sl", -t.lineHeight);
        out().put("\\slmult0 ");
        characterFormat(t.style);
        // Each line is a paragraph of its own: a reader may drop the formatting of a shape's
        // last paragraph, and with it the exact line height, while ending that one as well makes
        // it move the shapes after a picture to the next page.
        forEachSpan(t.text, t.spans, t.style,
                    [&](std::u16string_view text, const TextStyle &style) {
                        const bool own = !t.spans.empty();
                        if (own) {
                            out().put("{\\plain");
                            characterFormat(style);
                        }
                        // A link ends with its paragraph: each line's part is a field of its own.
                        for (size_t start = 0; start <= text.size();) {
                            const size_t end = std::min(text.find(u'\n', start), text.size());
                            if (start > 0) out().put("\\par ");
                            if (style.links() && end > start) linkStart(style);
                            putRtfText(out(), text.substr(start, end - start), style.spacing,
                                       style.spaceSpacing);
                            if (style.links() && end > start) linkEnd();
                            start = end + 1;
                        }
                        if (own) out().put('}');
                    });
        out().put("}");
        shapeEnd();
    }

    // A table of a page of text boxes: a text box of the table's size at its place, holding the
    // table, whose rows then start at the box's left edge. The paragraph after the last row,
    // which every text ends with, is one point high.
    void tableBox(const TableShape &t) {
        textBoxStart(t.columnEdges.front(), t.rowEdges.front(), t.columnEdges.back(),
                     t.rowEdges.back());
        out().put("{\\shptxt\n");
        table(t, t.columnEdges.front());
        out().put(kTinyParagraph);
        out().put('}');
        shapeEnd();
    }

    // False only when the picture could not be made while writing.
    bool picture(const PictureShape &shape, PagePictures &pictures) {
        std::optional<PictureEncoding> encoding = pictures.encoding(shape);
        if (!encoding) return true;  // not a picture this writer can show: it is left out
        shapeStart(shape.left, shape.top, shape.left + shape.width, shape.top + shape.height, true);
        out().property("shapeType", kShapePicture);
        out().property("fLine", 0);
        out().put("{\\sp{\\sn pib}{\\sv {\\pict");
        out().put(encoding->format == PictureEncoding::Jpeg ? "\\jpegblip" : "\\pngblip");
        out().word("picw", encoding->pixelWidth);
        out().word("pich", encoding->pixelHeight);
        out().word("picwgoal", shape.width);
        out().word("pichgoal", shape.height);
        out().put('\n');
        out().resetHex();
        const bool encoded = pictures.write(
            shape, [this](const uint8_t *data, size_t size) { out().hex(data, size); });
        out().put("}}}");
        shapeEnd();
        return encoded;
    }

    void line(const LineShape &l) {
        if (l.dash == kPenStyleNull) return;  // a pen that draws nothing
        shapeStart(std::min(l.x0, l.x1), std::min(l.y0, l.y1), std::max(l.x0, l.x1),
                   std::max(l.y0, l.y1), false);
        out().property("shapeType", kShapeLine);
        // A line shape runs from the top left to the bottom right of its box; a segment rising to
        // the right runs the other diagonal.
        const int64_t dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        if ((dx < 0 && dy > 0) || (dx > 0 && dy < 0)) out().property("fFlipH", 1);
        out().property("lineColor", l.colour);
        out().property("lineWidth", l.width * kEmuPerTwip);
        if (l.dash > 0 && l.dash <= kPenStyleDashDotDot) out().property("lineDashing", l.dash);
        shapeEnd();
    }

    // The colour table's index (1-based) of each colour of the facts.
    std::unordered_map<uint32_t, int> colourIndex_;
    // The font table's number of each family of the facts.
    std::unordered_map<std::string, int64_t> fontIndex_;
    std::optional<RtfOut> out_;  // while a call writes
    int64_t sections_ = 0;       // sections begun in the document before
    int64_t shapeCount_ = 0;
    std::vector<bool> pageEnds_;     // by page: whether it ends with kPageEnd
    std::vector<size_t> boxGroups_;  // by page: the groups opened before its text boxes
    std::string failure_;
    const PlacedPage *page_ = nullptr;  // the page being written
};

}  // namespace

std::unique_ptr<DocumentBackend> createRtfBackend() { return std::make_unique<RtfBackend>(); }

}  // namespace docmint
