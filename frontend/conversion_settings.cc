#include "frontend/conversion_settings.h"

#include "config/codepage.h"

namespace docmint {

ConversionSettings readConversionSettings() {
    ConversionSettings settings;
    settings.zoomRatio = readInteger(setting::kZoomRatio);
    settings.selectedPages = readInteger(setting::kPageRangeType) == 1;
    if (settings.selectedPages) {
        settings.from = readInteger(setting::kPageFrom);
        settings.to = readInteger(setting::kPageTo);
    }
    return settings;
}

LayoutSettings readLayoutSettings() {
    LayoutSettings raw;
    raw.deleteGraphics = readFlag(setting::kDeleteGraphics);
    raw.deletePictures = readFlag(setting::kDeletePictures);
    raw.useTextBox = readFlag(setting::kUseTextBox);
    raw.autoSpace = readFlag(setting::kAutoSpace);
    raw.language = readInteger(setting::kLanguage);
    raw.mergeRows = readFlag(setting::kMergeRows);
    raw.deleteLineBreaks = readFlag(setting::kDeleteLineBreaks);
    raw.charSpaces = readInteger(setting::kCharSpaces);
    raw.detectColumns = readFlag(setting::kDetectColumns);
    return effectiveSettings(raw);
}

PageSettings readPageSettings() { return {readLayoutSettings(), configuredCodePage()}; }

}  // namespace docmint
