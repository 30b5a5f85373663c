#include "frontend/conversion_settings.h"

#include <algorithm>

#include "config/codepage.h"

namespace docmint {

ConversionSettings readConversionSettings(const JobSettings &job) {
    ConversionSettings settings;
    settings.zoomRatio = job.zoomRatio.value_or(std::clamp(
        readInteger(setting::kZoomRatio), setting::kZoomRatio.low, setting::kZoomRatio.high));
    if (job.pageRange) {
        settings.selectedPages = job.pageRange->selectedPages;
        settings.from = job.pageRange->from;
        settings.to = job.pageRange->to;
        return settings;
    }
    settings.selectedPages = readInteger(setting::kPageRangeType) == 1;
    if (settings.selectedPages) {
        settings.from = readInteger(setting::kPageFrom);
        settings.to = readInteger(setting::kPageTo);
    }
    return settings;
}

LayoutSettings readLayoutSettings(const JobSettings &job) {
    LayoutSettings raw;
    raw.deleteGraphics = readFlag(setting::kDeleteGraphics);
    raw.deletePictures = readFlag(setting::kDeletePictures);
    raw.useTextBox = readFlag(setting::kUseTextBox);
    raw.autoSpace = readFlag(setting::kAutoSpace);
    raw.language = readInteger(setting::kLanguage);
    raw.mergeRows = readFlag(setting::kMergeRows);
    raw.deleteLineBreaks = readFlag(setting::kDeleteLineBreaks);
    raw.charSpaces = job.charSpaces ? *job.charSpaces : readInteger(setting::kCharSpaces);
    raw.detectColumns = readFlag(setting::kDetectColumns);
    return effectiveSettings(raw);
}

PageSettings readPageSettings(const JobSettings &job) {
    return {readLayoutSettings(job), configuredCodePage()};
}

}  // namespace docmint
