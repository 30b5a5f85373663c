// Styles a glyph takes from what surrounds it rather than from its font: the thin rules drawn under
// or through the glyphs of a run (underline and strike-through), and the raising or lowering of
// smaller glyphs against the baseline of their line (super- and subscripts). Each is a style bit of
// the text runs (interchange/text_runs.h), noted per page item.
#pragma once

#include "docmint/pdflib.h"
#include "layout/glyph_lookup.h"

#include <cstdint>
#include <span>
#include <vector>

namespace docmint {

// The rules of a page that are text styling.
struct TextRules {
    std::vector<uint32_t> glyphStyle;  // per page item: kRunUnderline and kRunStrike, or 0
    std::vector<bool> eaten;           // per line given: a text rule, which gives no line record
};

// Finds the text rules among `lines` (those that `skip` marks are not looked at: a table's
// borders, a figure's lines). A horizontal line is a text rule when its pen is thin (kRulePenEms),
// it lies in the underline or the strike-through band of the glyphs whose middles it spans on one
// line, and it reaches no further than kRuleOverhangEms past them. The short strokes at a text
// rule's ends (the outline of a filled rectangle) are eaten with it.
TextRules findTextRules(const PageObject &page, const GlyphLookup &lookup,
                        std::span<const LineItem> lines, const std::vector<bool> &skip = {});

// A glyph raised or lowered against its line: kRunSuperscript or kRunSubscript, and the item of
// the glyph beside it whose baseline is the line's.
struct ScriptShift {
    uint32_t style = 0;
    int32_t base = -1;
};

// The super- and subscripts of a page, per page item. A horizontal glyph is one when a glyph
// beside it on its line (the nearest of another size or baseline before it, else after it, within
// kScriptGapEms) is larger by kScriptSizeShare or more and its baseline lies in the super- or
// subscript band of that glyph's em height. Glyphs of one size and baseline next to each other
// share the verdict, so "10" in "x^10" is raised as a whole.
std::vector<ScriptShift> findScripts(const PageObject &page, const GlyphLookup &lookup);

}  // namespace docmint
