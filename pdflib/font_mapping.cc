#include "pdflib/font_mapping.h"

#include "config/settings_table.h"

namespace docmint {

FontNameMap readFontNameMap(int count) {
    FontNameMap map;
    map.mappingCount = count;
    map.defaultFace = readText(setting::kDefaultFontName);
    const int pairs = count < 0 ? 0 : (count > kMaxFontMappings ? kMaxFontMappings : count);
    map.pdfNames.reserve(pairs);
    map.osNames.reserve(pairs);
    for (int i = 1; i <= pairs; ++i) {
        map.pdfNames.push_back(readText(setting::kPdfFontName, i));
        map.osNames.push_back(readText(setting::kOsFontName, i));
    }
    return map;
}

int loadFontMapping() {
    if (fontMappingLoaded()) return 1;
    const int count = readInteger(setting::kFontCount);
    if (count == 0) return 0;
    installFontMapping(readFontNameMap(count));
    return 1;
}

}  // namespace docmint
