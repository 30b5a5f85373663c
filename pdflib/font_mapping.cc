#include "pdflib/font_mapping.h"

#include "config/settings.h"

#include <string>

namespace docmint {

namespace {

constexpr const char *kSection = "FontNameMapping";

}  // namespace

FontNameMap readFontNameMap(int count) {
    FontNameMap map;
    map.mappingCount = count;
    map.defaultFace = readConfigText(kSection, "DefaultFontName", "Arial", kMaxFaceNameChars);
    const int pairs = count < 0 ? 0 : (count > kMaxFontMappings ? kMaxFontMappings : count);
    map.pdfNames.reserve(pairs);
    map.osNames.reserve(pairs);
    for (int i = 1; i <= pairs; ++i) {
        const std::string number = std::to_string(i);
        map.pdfNames.push_back(
            readConfigText(kSection, "PdfFontName" + number, "Default", kMaxFaceNameChars));
        map.osNames.push_back(
            readConfigText(kSection, "OsFontName" + number, "Default", kMaxFaceNameChars));
    }
    return map;
}

int loadFontMapping() {
    if (fontMappingLoaded()) return 1;
    const int count = readConfigInt(kSection, "FontCount", 0);
    if (count == 0) return 0;
    installFontMapping(readFontNameMap(count));
    return 1;
}

}  // namespace docmint
