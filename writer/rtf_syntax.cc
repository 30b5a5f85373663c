#include "writer/rtf_syntax.h"

namespace docmint {

void putRtfText(RtfOut &out, std::u16string_view units, int64_t spacing, int64_t spaceSpacing) {
    for (char16_t c : units) {
        if (c == u' ' && spaceSpacing != 0) {
            // The spacing is set and set back rather than kept in a group: AbiWord loses the
            // rest of a text box's text after a group inside one of its runs.
            out.word("expndtw", spacing + spaceSpacing);
            out.put("  ");
            out.word("expndtw", spacing);
            out.put(' ');
        } else if (c == u'\n') {
            out.put("\\line ");
        } else if (c == u'\t') {
            out.put("\\tab ");
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out.put('\\');
            out.put(static_cast<char>(c));
        } else if (c < 0x20) {
            continue;  // other control characters have no place in a paragraph
        } else if (c < 0x80) {
            out.put(static_cast<char>(c));
        } else {
            out.word("u", static_cast<int16_t>(c));
            out.put('?');
        }
    }
}

}  // namespace docmint
