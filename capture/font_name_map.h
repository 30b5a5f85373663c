// The user's table from PDF font names to OS face names (section "FontNameMapping" of config.ini)
// and the rule that turns a run's candidate name into the face it is drawn and recorded with.
//
// The table is process-wide and kept until the process ends: once a non-zero "FontCount" has been
// read it is never read again. Capture never reads config.ini itself; the library looks at the
// section before every page while no table is loaded (pdflib/font_mapping.h) and installs the
// table here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace docmint {

// Longest face or PDF name kept (the table's 32-byte fields).
inline constexpr size_t kMaxFaceNameChars = 31;

struct FontNameMap {
    int mappingCount = 0;  // "FontCount" as read (pairs are kept only for a positive one)
    std::vector<std::string> pdfNames;
    std::vector<std::string> osNames;
    std::string defaultFace;  // empty until a non-zero "FontCount" has been read
    bool loaded = false;      // a non-zero count was read: the file is never read again
};

// Whether a table is loaded.
bool fontMappingLoaded();

// Makes `table` the process's table and marks it loaded, unless one is loaded already. Names are
// cut to kMaxFaceNameChars.
void installFontMapping(FontNameMap table);

// The table as it stands.
const FontNameMap &fontNameMap();

// The OS face for a run's candidate name, by the table as it stands: an exact pair match, else the
// candidate cut at its first comma or hyphen when that names an installed family (any case), else
// the default face. At most kMaxFaceNameChars characters.
std::string mapFaceName(std::string_view name);

// A number that changes whenever results of mapFaceName may change (a table was installed, the
// table was forgotten), so that a caller may keep a mapped face with the number it was mapped at.
uint64_t fontMappingGeneration();

// Forgets the table, so that the next look at config.ini may install another (for tests).
void resetFontNameMap();

}  // namespace docmint
