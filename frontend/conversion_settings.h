// The settings a conversion reads from the settings store: its own once per file, at its start, and
// the layout's and the code page once per page, at the start of each page it lays out (so that a
// change made during a conversion applies from the next page on). Everything below the conversion
// gets these values handed in.
#pragma once

#include <string>

#include "config/settings_table.h"
#include "frontend/document_type.h"
#include "frontend/job_queue.h"
#include "interchange/interchange_file.h"
#include "layout/layout_settings.h"

namespace docmint {

struct ConversionSettings {
    int zoomRatio = setting::kZoomRatio.defaultNumber;
    // Range type 1 ("Selected Pages"): convert from..to only. From and To are read only then.
    bool selectedPages = false;
    int from = setting::kPageFrom.defaultNumber;
    int to = setting::kPageTo.defaultNumber;
    DocumentType documentType = documentTypeOf(setting::kDocumentType.defaultNumber);
    // The form of the interchange file: plain when the profile asks for it.
    InterchangeForm interchangeForm = InterchangeForm::Versioned;
};

// The zoom, the page range and the document type, each from the job when it brings one, else from
// the profile, and the interchange file's form from the profile. A stored zoom outside 50..200 (a
// profile edited by hand) is held at the nearer end.
ConversionSettings readConversionSettings(const JobSettings &job = {});

// The document type alone, from the job when it brings one, else from the profile: for the names
// of a job's document (when it is queued, and in the save dialog after the overwrite question).
DocumentType readDocumentType(const JobSettings &job = {});

struct PageSettings {
    LayoutSettings layout;  // with the dependency rules applied
    std::string codePage;   // of the page's text
};

PageSettings readPageSettings(const JobSettings &job = {});

// The layout options from the application profile and "config.ini" (missing keys give their
// defaults, with merge rows on before the text-box rule clears it); the character spacing from
// the job when it brings one.
LayoutSettings readLayoutSettings(const JobSettings &job = {});

}  // namespace docmint
