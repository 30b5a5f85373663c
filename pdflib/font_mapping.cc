/*
 * Turns the font name settings into a FontNameMap and hands it to the process-wide table; a caller
 * can also build a map for a count of its own from a fresh snapshot.
 */
#include "pdflib/font_mapping.h"

#include "config/settings_table.h"

namespace docmint {

namespace {

FontNameMap fontNameMapFrom(const SettingsSnapshot &settings, int count) {
    FontNameMap map;
    map.mappingCount = count;
    map.defaultFace = settings.readText(setting::kDefaultFontName);
    // The stored count stays raw while the pairs are clamped: 5000 is kept as 5000 but reads 1024
    // pairs, and -3 reads none.
    const int pairs = count < 0 ? 0 : (count > kMaxFontMappings ? kMaxFontMappings : count);
    map.pdfNames.reserve(pairs);
    map.osNames.reserve(pairs);
    for (int i = 1; i <= pairs; ++i) {
        map.pdfNames.push_back(settings.readText(setting::kPdfFontName, i));
        map.osNames.push_back(settings.readText(setting::kOsFontName, i));
    }
    return map;
}

}  // namespace

FontNameMap readFontNameMap(int count) { return fontNameMapFrom(SettingsSnapshot(), count); }

int loadFontMapping() {
    if (fontMappingLoaded()) return 1;
    // The count and the table come from one reading of the file.
    const SettingsSnapshot settings;
    const int count = settings.readInteger(setting::kFontCount);
    if (count == 0) return 0;
    installFontMapping(fontNameMapFrom(settings, count));
    return 1;
}

}  // namespace docmint
