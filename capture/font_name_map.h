// The user's table from PDF font names to OS face names (section "FontNameMapping" of config.ini)
// and the rule that turns a run's candidate name into the face it is drawn and recorded with.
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

// Reads the table unless it is already loaded. Returns 1 when a table is loaded, 0 when
// "FontCount" is 0 or absent; then the next call looks again (the file is read again only when it
// has changed since the last look, which keeps the per-run check to one stat call).
int loadFontMapping();

// The table as it stands (after loadFontMapping).
const FontNameMap &fontNameMap();

// The OS face for a run's candidate name: an exact pair match, else the candidate cut at its first
// comma or hyphen when that names an installed family (any case), else the default face.
std::string mapFaceName(std::string_view name);

// mapFaceName without looking at config.ini: the table as it stands.
std::string lookUpFaceName(std::string_view name);

// A number that changes whenever results of lookUpFaceName may change (a table was loaded, the
// table was forgotten), so that a caller may keep a mapped face with the number it was mapped at.
uint64_t fontMappingGeneration();

// Text runs and config.ini. While no table is loaded, the file must be looked at again for every
// run; a look costs a file-system call, which would dominate the cost of a glyph. A run looks at
// most once per page instead: startFontMappingPage marks a page start (the rendering device's page
// start and every change of the recorded page object call it), and loadFontMappingForRun does
// what loadFontMapping does at the first run after it and nothing at the runs that follow.
// An edit of config.ini is thus seen from the next page on; a page's runs all use one state of the
// file.
void startFontMappingPage();
int loadFontMappingForRun();

// Forgets the table and the cached results, so that the next use reads config.ini afresh.
void resetFontNameMap();

}  // namespace docmint
