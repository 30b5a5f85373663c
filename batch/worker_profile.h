// The private settings folder of one worker. Every docmint run writes its page range and zoom into
// the profile it reads, so workers that shared the user's folder would write it all the time and
// could read each other's values; each worker instead gets a folder of its own holding copies of
// the user's settings files (docmint.INI and docmint/config.ini, where they exist) with the
// batch's settings written into the copies. The user's files are only read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "batch/batch_options.h"
#include "config/settings_table.h"

namespace docmint::batch {

// The settings of the batch that the workers' profiles hold.
struct WorkerSettings {
    bool textBoxes = false;  // written only when on: off leaves the user's choice
    std::optional<int> zoom;
    std::optional<int> firstPage, lastPage;
    DocumentType type = DocumentType::Doc;
};

WorkerSettings workerSettingsOf(const BatchOptions &options);

// Makes `folder` a settings folder for docmint (its DOCMINT_PROFILE_DIR): copies of the user's
// profile and config.ini as the settings store finds them now, and the batch's settings written
// into the profile. An empty text when it is done, else what failed.
std::string makeWorkerProfile(const std::filesystem::path &folder, const WorkerSettings &settings);

}  // namespace docmint::batch
