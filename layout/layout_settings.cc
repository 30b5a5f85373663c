#include "layout/layout_settings.h"

#include "config/settings.h"

namespace docmint {

namespace {
bool readFlag(const char *section, const char *key, bool defaultValue) {
    return readProfileInt(section, key, defaultValue ? 1 : 0) != 0;
}
}  // namespace

LayoutSettings effectiveSettings(LayoutSettings raw) {
    if (!raw.useTextBox) raw.mergeRows = false;
    if (!raw.mergeRows) raw.deleteLineBreaks = false;
    return raw;
}

LayoutSettings readLayoutSettings() {
    LayoutSettings raw;
    raw.deleteGraphics = readFlag("CGraphicsDlg", "m_bDeleteGraphics", false);
    raw.deletePictures = readFlag("CGraphicsDlg", "m_bDeletePictures", false);
    raw.useTextBox = readFlag("m_bUseTextBox", "Flag", false);
    raw.autoSpace = readFlag("m_bAutoSpace", "Flag", true);
    raw.language = readProfileInt("CLanguageDlg", "m_idxLanguage", 0);
    raw.mergeRows = readFlag("CHtml2pdf", "m_bMergeRows", true);
    raw.deleteLineBreaks = readFlag("CHtml2pdf", "m_bDeleteLineBreaks", false);
    raw.charSpaces = readConfigInt("Docmint", "CharSpaces", layout::kDefaultCharSpaces);
    return effectiveSettings(raw);
}

}  // namespace docmint
