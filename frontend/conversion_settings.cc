/*
 * Turns stored settings and a job's own values into the plain structs a conversion works from.
 * Each public function takes a fresh SettingsSnapshot, and the choice between job and stored value
 * is made field by field, for layout and document type in helpers they share. Nothing is kept
 * between calls, so a later call can give different values for the same job.
 */
#include "frontend/conversion_settings.h"

#include <algorithm>

#include "config/codepage.h"

namespace docmint {

namespace {

LayoutSettings layoutSettingsFrom(const SettingsSnapshot &settings, const JobSettings &job) {
    LayoutSettings raw;
    raw.deleteGraphics = settings.readFlag(setting::kDeleteGraphics);
    raw.deletePictures = settings.readFlag(setting::kDeletePictures);
    raw.useTextBox = settings.readFlag(setting::kUseTextBox);
    raw.autoSpace = settings.readFlag(setting::kAutoSpace);
    raw.language = settings.readInteger(setting::kLanguage);
    raw.mergeRows = settings.readFlag(setting::kMergeRows);
    raw.deleteLineBreaks = settings.readFlag(setting::kDeleteLineBreaks);
    // Presence decides, not the number: a job spacing of 0 still wins over the stored one.
    raw.charSpaces = job.charSpaces ? *job.charSpaces : settings.readInteger(setting::kCharSpaces);
    raw.detectColumns = settings.readFlag(setting::kDetectColumns);
    raw.detectTables = settings.readFlag(setting::kDetectTables);
    // The dependency rules run last, once the job's spacing is in, so they work on the values
    // chosen for this job.
    return effectiveSettings(raw);
}

DocumentType documentTypeFrom(const SettingsSnapshot &settings, const JobSettings &job) {
    if (job.documentType) return *job.documentType;
    return documentTypeOf(settings.readInteger(setting::kDocumentType));
}

}  // namespace

// Each reads every file it needs once: the settings of one moment come from one reading. The
// values of the job's own command line stand in for the stored ones.
ConversionSettings readConversionSettings(const JobSettings &job) {
    const SettingsSnapshot snapshot;
    ConversionSettings settings;
    settings.interchangeForm = snapshot.readFlag(setting::kPlainInterchange)
                                   ? InterchangeForm::Plain
                                   : InterchangeForm::Versioned;
    // Only the stored number is clamped (300 becomes 200); a job's zoom passes as it is and must
    // already be in range.
    settings.zoomRatio =
        job.zoomRatio.value_or(std::clamp(snapshot.readInteger(setting::kZoomRatio),
                                          setting::kZoomRatio.low, setting::kZoomRatio.high));
    settings.documentType = documentTypeFrom(snapshot, job);
    // The job's range replaces all three fields together, so its from is never paired with a
    // stored to.
    if (job.pageRange) {
        settings.selectedPages = job.pageRange->selectedPages;
        settings.from = job.pageRange->from;
        settings.to = job.pageRange->to;
        return settings;
    }
    // Any type but 1 leaves from and to at their defaults. Their order is not checked here;
    // convertFile refuses to < from.
    settings.selectedPages = snapshot.readInteger(setting::kPageRangeType) == 1;
    if (settings.selectedPages) {
        settings.from = snapshot.readInteger(setting::kPageFrom);
        settings.to = snapshot.readInteger(setting::kPageTo);
    }
    return settings;
}

DocumentType readDocumentType(const JobSettings &job) {
    return documentTypeFrom(SettingsSnapshot(), job);
}

LayoutSettings readLayoutSettings(const JobSettings &job) {
    return layoutSettingsFrom(SettingsSnapshot(), job);
}

PageSettings readPageSettings(const JobSettings &job) {
    const SettingsSnapshot snapshot;
    return {layoutSettingsFrom(snapshot, job), configuredCodePage(snapshot)};
}

}  // namespace docmint
