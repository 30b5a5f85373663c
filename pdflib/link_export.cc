/*
 * Copies link records into C memory that the receiver owns until it calls destroyLinkList. A list
 * is made of separate allocations: the list itself, one array of records and one text per
 * non-empty target. During the copy, the list's end marks how many records are complete, so one
 * release function serves finished and half-built lists.
 */
#include "pdflib/link_export.h"

#include "capture/capture_device.h"
#include "pdflib/document.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace docmint {

HtmLinkList *copyLinkList(const std::vector<HtmLink> &links) {
    auto *list = static_cast<HtmLinkList *>(std::calloc(1, sizeof(HtmLinkList)));
    if (list == nullptr || links.empty()) return list;
    auto *records = static_cast<::HtmLink *>(std::calloc(links.size(), sizeof(::HtmLink)));
    if (records == nullptr) {
        std::free(list);
        return nullptr;
    }
    list->first = records;
    list->end = records;
    list->storageEnd = records + links.size();
    for (const HtmLink &link : links) {
        ::HtmLink &record = *list->end;
        record.xMin = link.xMin;
        record.xMax = link.xMax;
        record.yMin = link.yMin;
        record.yMax = link.yMax;
        // The cap leaves room for the terminating zero in the 32-bit capacity; an empty target
        // keeps calloc's null pointer and zero lengths.
        const size_t length = std::min(link.target.size(), size_t{UINT32_MAX - 1});
        if (length > 0) {
            record.target = static_cast<char *>(std::malloc(length + 1));
            if (record.target == nullptr) {
                // The end still points at this record, which has no text, so releasing the list
                // frees all texts copied so far.
                destroyLinkList(list);
                return nullptr;
            }
            std::memcpy(record.target, link.target.data(), length);
            record.target[length] = '\0';
            record.targetLength = static_cast<uint32_t>(length);
            record.targetCapacity = static_cast<uint32_t>(length + 1);
        }
        ++list->end;
    }
    return list;
}

HtmLinkList *pageLinkList(DocumentHandle *handle, int32_t page) {
    // Page numbers start at 1: before any page was interpreted the current page is -1, which no
    // request may match.
    if (!isLiveHandle(handle) || !handle->document || page < 1 ||
        page != handle->document->currentPage()) {
        return nullptr;
    }
    // Without a device the list is empty, not null, since null tells the caller of a failure.
    if (!handle->device) return copyLinkList({});
    return copyLinkList(handle->device->links());
}

void destroyLinkList(HtmLinkList *list) {
    if (list == nullptr) return;
    for (::HtmLink *record = list->first; record != nullptr && record != list->end; ++record) {
        std::free(record->target);
    }
    std::free(list->first);
    std::free(list);
}

}  // namespace docmint
