// The font name table's settings: section "FontNameMapping" of config.ini, read where the library
// starts a page and handed to capture's process-wide table (capture/font_name_map.h).
#pragma once

#include "capture/font_name_map.h"

namespace docmint {

// Pairs read at most: a count far beyond any real table (a typo, a damaged file) must not stall
// the page or exhaust memory.
inline constexpr int kMaxFontMappings = 1024;

// Looks for the table unless one is loaded: reads "FontCount" and, when it is not 0, the whole
// table, which is installed and from then on kept for the process. The library calls this before
// every page it interprets, so that while no table is loaded an edit of config.ini is seen from
// the next page on, and every text run of a page sees the same state of the file. Returns 1 when
// a table is loaded, 0 when "FontCount" is 0 or absent.
int loadFontMapping();

// The table config.ini gives for a non-zero "FontCount" of `count` (config/settings_table.h):
// the default face and, for a positive count, the pairs 1 up to the count or kMaxFontMappings,
// each value cut to 31 bytes.
FontNameMap readFontNameMap(int count);

}  // namespace docmint
