#include "pdflib/text_export.h"

#include "capture/capture_device.h"
#include "pdflib/document.h"

#include <cstdio>
#include <memory>

namespace docmint {

namespace {
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
}  // namespace

int32_t writeTextFile(DocumentHandle *handle, int32_t page, const char *fileName,
                      const std::string &codePage) {
    if (fileName == nullptr || fileName[0] == '\0' || !isLiveHandle(handle) || !handle->document ||
        page != handle->document->currentPage()) {
        return -1;
    }
    if (!handle->device) return 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "wb"));
    if (!file) return -1;
    handle->device->collectedText().writeText(file.get(), codePage);
    return 0;
}

}  // namespace docmint
