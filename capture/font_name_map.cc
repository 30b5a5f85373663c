/*
 * Holds one process-wide table of font name pairs and finds a name's OS face through it. Once a
 * table is loaded, only resetFontNameMap empties it again; installing and resetting both raise the
 * generation. Lookups also work before that: an installed family gives itself, any other name the
 * empty default face.
 */
#include "capture/font_name_map.h"

#include "capture/os_fonts.h"

namespace docmint {

namespace {

struct MapState {
    FontNameMap map;
    uint64_t generation = 1;  // see fontMappingGeneration
};

// Process-wide and never destroyed: the table outlives every document (see the header).
MapState &state() {
    static MapState *s = new MapState;
    return *s;
}

std::string cut(std::string text) {
    if (text.size() > kMaxFaceNameChars) {
        text.resize(kMaxFaceNameChars);
    }
    return text;
}

}  // namespace

bool fontMappingLoaded() { return state().map.loaded; }

void installFontMapping(FontNameMap table) {
    MapState &s = state();
    if (s.map.loaded) {
        return;
    }
    table.defaultFace = cut(std::move(table.defaultFace));
    for (std::string &name : table.pdfNames) {
        name = cut(std::move(name));
    }
    for (std::string &name : table.osNames) {
        name = cut(std::move(name));
    }
    // mapFaceName indexes osNames by a position in pdfNames, so both must be equally long; a
    // missing OS name becomes an empty one.
    table.osNames.resize(table.pdfNames.size());
    table.loaded = true;
    s.map = std::move(table);
    ++s.generation;  // faces mapped without the table are stale now
}

uint64_t fontMappingGeneration() { return state().generation; }

const FontNameMap &fontNameMap() { return state().map; }

std::string mapFaceName(std::string_view name) {
    const FontNameMap &map = state().map;
    for (size_t i = 0; i < map.pdfNames.size(); ++i) {
        if (map.pdfNames[i] == name) {
            return map.osNames[i];
        }
    }
    std::string_view stem = name.substr(0, name.find_first_of(",-"));
    return cut(isOsFontFamily(stem) ? std::string(stem) : map.defaultFace);
}

void resetFontNameMap() {
    MapState &s = state();
    s.map = FontNameMap{};
    // Counts on instead of starting again at 1, which could match a number a caller still holds.
    ++s.generation;
}

}  // namespace docmint
