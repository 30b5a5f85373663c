/*
 * Prepares a worker's folder in two stages: the files at profilePath() and userConfigPath() are
 * copied in, then the settings picked out by workerSettingsOf are written into the copied profile.
 * The copying has to come first, because it overwrites the very file that the writes change. A
 * failed directory or copy step ends the work at once with its own message, while a failed write
 * is only remembered and reported at the end.
 */
#include "batch/worker_profile.h"

#include <system_error>

#include "config/settings.h"

namespace docmint::batch {

namespace fs = std::filesystem;

namespace {

// Copies `from` to `to` when it is a file; a missing one is no fault (the defaults apply).
std::string copyIfThere(const fs::path &from, const fs::path &to) {
    std::error_code error;
    if (!fs::exists(from, error)) return "";
    fs::create_directories(to.parent_path(), error);
    if (!error) fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return error ? "cannot copy " + from.string() + ": " + error.message() : "";
}

bool write(const fs::path &file, const Setting &entry, int value) {
    return writeTextTo(file, entry.section, entry.key, std::to_string(value));
}

}  // namespace

WorkerSettings workerSettingsOf(const BatchOptions &options) {
    return {options.textBoxes, options.zoom, options.firstPage, options.lastPage, options.type};
}

std::string makeWorkerProfile(const fs::path &folder, const WorkerSettings &settings) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return "cannot make " + folder.string() + ": " + error.message();
    const fs::path profile = folder / profilePath().filename();
    // Keeps the last folder and the file name of the user's path, so x/docmint/config.ini becomes
    // docmint/config.ini under the worker's folder.
    const fs::path config =
        folder / userConfigPath().parent_path().filename() / userConfigPath().filename();
    if (std::string failed = copyIfThere(profilePath(), profile); !failed.empty()) return failed;
    if (std::string failed = copyIfThere(userConfigPath(), config); !failed.empty()) return failed;

    bool written = true;
    // The write stands before && so that it runs even when an earlier one failed.
    if (settings.textBoxes) written = write(profile, setting::kUseTextBox, 1) && written;
    if (settings.zoom) written = write(profile, setting::kZoomRatio, *settings.zoom) && written;
    // One given end is enough to write both: the other takes its table default, so no page number
    // copied from the user's profile stays in force.
    if (settings.firstPage || settings.lastPage) {
        written = write(profile, setting::kPageRangeType, 1) && written;
        written = write(profile, setting::kPageFrom,
                        settings.firstPage.value_or(setting::kPageFrom.defaultNumber)) &&
                  written;
        written = write(profile, setting::kPageTo,
                        settings.lastPage.value_or(setting::kPageTo.defaultNumber)) &&
                  written;
    }
    if (settings.type == DocumentType::Docx)
        written = write(profile, setting::kDocumentType, 1) && written;
    return written ? "" : "cannot write " + profile.string();
}

}  // namespace docmint::batch
