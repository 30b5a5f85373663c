// Link export: copies of the link records the rendering device collected for the page
// interpreted last, handed across the library boundary as an HtmLinkList.
#pragma once

#include "capture/device_links.h"
#include "docmint/pdflib.h"

#include <vector>

namespace docmint {

// A list holding a copy of every record in order, or null when memory is short. An empty
// vector gives an empty list (null record pointers).
HtmLinkList *copyLinkList(const std::vector<HtmLink> &links);

// The links of `page`, which must be the page interpreted last; null for a bad handle, another
// page, or when memory is short.
HtmLinkList *pageLinkList(DocumentHandle *handle, int32_t page);

// Releases the list, its records and their texts; null is ignored.
void destroyLinkList(HtmLinkList *list);

}  // namespace docmint
