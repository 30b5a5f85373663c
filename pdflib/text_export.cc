#include "pdflib/text_export.h"

#include "capture/capture_device.h"
#include "pdflib/document.h"
#include "pdflib/output_file.h"

namespace docmint {

int32_t writeTextFile(DocumentHandle *handle, int32_t page, const char *fileName,
                      const std::string &codePage) {
    // Page numbers start at 1: before any page was interpreted the current page is -1, which no
    // request may match.
    if (fileName == nullptr || fileName[0] == '\0' || !isLiveHandle(handle) || !handle->document ||
        page < 1 || page != handle->document->currentPage()) {
        return -1;
    }
    if (!handle->device) return 0;
    if (!handle->device->collectsText()) return -1;  // nothing was collected
    OutputFile file(fileName);
    if (!file.isOpen()) return -1;
    file.write(handle->device->collectedText().plainText(codePage));
    return file.commit() ? 0 : -1;
}

}  // namespace docmint
