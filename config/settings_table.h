// Every setting the program reads or writes, in one table: the file it lives in, its section and
// key, its type, its default and, where its writers keep to one, its range. Readers and writers
// name a setting by its entry here and never repeat the section, the key or the default.
//
// When each setting is read:
//   - the conversion reads its own settings (zoom, page range, document type, the interchange
//     file's form) once per file, at its start;
//   - the window and the command line read the document type when they name a job's document,
//     and the job carries it to its conversion;
//   - the layout settings and the code page are read at the start of every page laid out, so a
//     change made during a conversion applies from the next page on;
//   - the worker reads view-after-convert after each queue it has worked off;
//   - the exported functions read the code page when they are called;
//   - the document writer reads the code page once, at its start;
//   - the exported functions that interpret a page look for the font name mapping before every
//     page until its section names a mapping; from then on it is kept for the process.
// Everything below those entry points gets the values handed in and opens no settings file.
//
// Adding a setting: add a named entry below and list it in kEverySetting, read it with the
// functions at the end of this header at one of the entry points above, and pass the value down.
#pragma once

#include "config/output_units.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace docmint {

class SettingsFileText;

// The application profile (options, window state, conversion settings) or "config.ini"
// (character spacing, code page, font name mapping): read from the user's file, then the
// installation's; written to the user's.
enum class SettingsFile { Profile, Config };

// Integer: decimal text. Flag: an integer, 0 off and anything else on; written as 0 or 1.
// Text: the value as it stands.
enum class SettingType { Integer, Flag, Text };

struct Setting {
    SettingsFile file;
    SettingType type;
    std::string_view section;
    // For a numbered setting, the key's stem: the keys are the stem followed by 1, 2, 3, ...
    std::string_view key;
    int defaultNumber = 0;         // Integer and Flag
    std::string_view defaultText;  // Text
    // Integer: the values its writers keep to, both ends included; no range when low > high.
    int low = 1;
    int high = 0;
    // Text: the longest value a reader takes, in bytes (never cut inside a UTF-8 character).
    size_t maxBytes = static_cast<size_t>(-1);
    bool numbered = false;

    constexpr bool hasRange() const { return low <= high; }
    // True when `value` is one a writer may store: within the range, or any value without one.
    constexpr bool accepts(int value) const {
        return !hasRange() || (value >= low && value <= high);
    }
};

namespace setting {

// Longest face name the font name mapping keeps, in bytes.
inline constexpr size_t kMaxFaceNameBytes = 31;
// Longest code page name read, in bytes; any name the converter library knows is shorter.
inline constexpr size_t kMaxCodePageNameBytes = 63;

constexpr Setting profileInteger(std::string_view section, std::string_view key, int value,
                                 int low = 1, int high = 0) {
    return {SettingsFile::Profile, SettingType::Integer, section, key, value, {}, low, high};
}
constexpr Setting profileFlag(std::string_view section, std::string_view key, bool on) {
    return {SettingsFile::Profile, SettingType::Flag, section, key, on ? 1 : 0, {}, 0, 1};
}
constexpr Setting profileText(std::string_view section, std::string_view key,
                              std::string_view value) {
    return {SettingsFile::Profile, SettingType::Text, section, key, 0, value};
}
constexpr Setting configInteger(std::string_view section, std::string_view key, int value,
                                int low = 1, int high = 0) {
    return {SettingsFile::Config, SettingType::Integer, section, key, value, {}, low, high};
}
constexpr Setting configText(std::string_view section, std::string_view key, std::string_view value,
                             size_t maxBytes, bool numbered = false) {
    return {
        SettingsFile::Config, SettingType::Text, section, key, 0, value, 1, 0, maxBytes, numbered};
}

// ---- Application profile -----------------------------------------------------------------------

// The conversion, once per file. The output scale is zoom × (1/kZoomDivisor); the page range
// applies when its type is 1 ("Selected Pages"), 0 being "All". To keeps 100000 until someone
// writes another value; the conversion clips it to the page count.
inline constexpr Setting kZoomRatio =
    profileInteger("ZoomRatio", "Zoom", kDefaultZoom, kMinZoom, kMaxZoom);
inline constexpr Setting kPageRangeType = profileInteger("PageRangeType", "Type", 0, 0, 1);
inline constexpr Setting kPageFrom = profileInteger("PageRange", "From", 1);
inline constexpr Setting kPageTo = profileInteger("PageRange", "To", 100000);
// The worker, after each queue: open the document afterwards ("View after convert").
inline constexpr Setting kViewAfterConvert = profileFlag("Preview", "Flag", false);
// Written back unchanged by the General options page; no conversion step reads it.
inline constexpr Setting kJpgQuality = profileInteger("JpgQuality", "Quality", 75);
// The document written: 0 "Word 97-2003 (.doc)", RTF saved as ".doc"; 1 "Word (.docx)". Every
// output name takes the type's extension.
inline constexpr Setting kDocumentType =
    profileInteger("COptionsDlg", "m_idxDocumentType", 0, 0, 1);
// The conversion, once per file: 1 writes the interchange file in its plain form (page sections
// only, every picture a bitmap, one style a text block), 0 in its versioned form
// (interchange/interchange_file.h), with JPEG pictures and the text blocks' style runs.
inline constexpr Setting kPlainInterchange = profileFlag("Settings", "m_bPlainInterchange", false);

// The layout, once per page.
inline constexpr Setting kUseTextBox = profileFlag("m_bUseTextBox", "Flag", false);
inline constexpr Setting kAutoSpace = profileFlag("m_bAutoSpace", "Flag", true);
inline constexpr Setting kMergeRows = profileFlag("CHtml2pdf", "m_bMergeRows", true);
inline constexpr Setting kDeleteLineBreaks = profileFlag("CHtml2pdf", "m_bDeleteLineBreaks", false);
// 0 "Auto", 1 "English Document".
inline constexpr Setting kLanguage = profileInteger("CLanguageDlg", "m_idxLanguage", 0, 0, 1);
inline constexpr Setting kDeleteGraphics = profileFlag("CGraphicsDlg", "m_bDeleteGraphics", false);
inline constexpr Setting kDeletePictures = profileFlag("CGraphicsDlg", "m_bDeletePictures", false);
// Filled areas, curves and stroked paths reach the document as figures; off, only straight
// lines do, each line item as one.
inline constexpr Setting kKeepGraphics = profileFlag("m_bKeepGraphics", "Flag", true);
// Text set in columns: lines are never joined across the gutter between two columns.
inline constexpr Setting kDetectColumns = profileFlag("m_bDetectColumns", "Flag", true);
// Tables become tables of the document, and collinear strokes that touch become one line.
inline constexpr Setting kDetectTables = profileFlag("m_bDetectTables", "Flag", true);

// The main window: kept on top (read once at start), the folder of the PDF opened last (empty:
// the user's home folder), and the output folder chosen for several files.
inline constexpr Setting kWindowsTopMost = profileFlag("WindowsTopMost", "Flag", false);
inline constexpr Setting kLastOpenPath = profileText("FilePath", "LastOpenPath", "");
inline constexpr Setting kSaveDirectory = profileText("htmSaveDefaultDirectory", "Path", "");

// ---- "config.ini" ------------------------------------------------------------------------------

// The layout, once per page: the largest step, in page pixels, from one glyph's start to the next
// glyph's start within a line; 0 stops all joining.
inline constexpr Setting kCharSpaces = configInteger("Docmint", "CharSpaces", 100, 0, 200);
// The single-byte code page of document text, face names and exported text (any iconv name).
inline constexpr Setting kCodePage =
    configText("Docmint", "CodePage", "UTF-8", kMaxCodePageNameBytes);

// The font name mapping, edited by hand and never written by the program: FontCount pairs
// PdfFontName<n> = OsFontName<n>, and the face used where no pair applies.
inline constexpr Setting kFontCount = configInteger("FontNameMapping", "FontCount", 0);
inline constexpr Setting kDefaultFontName =
    configText("FontNameMapping", "DefaultFontName", "Arial", kMaxFaceNameBytes);
inline constexpr Setting kPdfFontName =
    configText("FontNameMapping", "PdfFontName", "Default", kMaxFaceNameBytes, true);
inline constexpr Setting kOsFontName =
    configText("FontNameMapping", "OsFontName", "Default", kMaxFaceNameBytes, true);

}  // namespace setting

// The table: every entry above, profile first.
inline constexpr std::array kEverySetting = {
    setting::kZoomRatio,       setting::kPageRangeType,    setting::kPageFrom,
    setting::kPageTo,          setting::kViewAfterConvert, setting::kJpgQuality,
    setting::kDocumentType,    setting::kPlainInterchange, setting::kUseTextBox,
    setting::kAutoSpace,       setting::kMergeRows,        setting::kDeleteLineBreaks,
    setting::kLanguage,        setting::kDeleteGraphics,   setting::kDeletePictures,
    setting::kDetectColumns,   setting::kDetectTables,     setting::kKeepGraphics,
    setting::kWindowsTopMost,  setting::kLastOpenPath,     setting::kSaveDirectory,
    setting::kCharSpaces,      setting::kCodePage,         setting::kFontCount,
    setting::kDefaultFontName, setting::kPdfFontName,      setting::kOsFontName,
};

// ---- Reading several settings at one moment -----------------------------------------------------

// The settings files as they stand, each read at most once (at its first use): for an entry point
// that reads several settings at one moment, such as the conversion's start or the start of a
// page. Reads give what the functions below would have given at that moment.
class SettingsSnapshot {
public:
    SettingsSnapshot();
    ~SettingsSnapshot();
    SettingsSnapshot(const SettingsSnapshot &) = delete;
    SettingsSnapshot &operator=(const SettingsSnapshot &) = delete;

    int readInteger(const Setting &setting) const;
    bool readFlag(const Setting &setting) const;
    std::string readText(const Setting &setting) const;
    std::string readText(const Setting &setting, int number) const;

private:
    struct Files;
    const SettingsFileText &file(const Setting &setting) const;
    std::unique_ptr<Files> files_;
};

// ---- Reading and writing by entry --------------------------------------------------------------
// Each call reads or rewrites the setting's file (config/settings.h); nothing is cached. A missing
// file, section or key reads as the entry's default.

// An Integer or Flag setting's number.
int readInteger(const Setting &setting);
// A Flag setting: true when its number is not 0.
bool readFlag(const Setting &setting);
// A Text setting's value, cut to its longest length. For a numbered setting, the key with that
// number.
std::string readText(const Setting &setting);
std::string readText(const Setting &setting, int number);

// The key of a numbered setting: its stem followed by the number in decimal ("PdfFontName3").
std::string numberedKey(const Setting &setting, int number);

// Writes a number as decimal text (a flag as 0 or 1), or a text. False when the file could not be
// written. The range is the caller's to check (Setting::accepts): a value out of range is written
// as given.
bool writeInteger(const Setting &setting, int value);
bool writeFlag(const Setting &setting, bool on);
bool writeText(const Setting &setting, std::string_view text);

}  // namespace docmint
