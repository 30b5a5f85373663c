#include "capture/text_collector.h"

namespace docmint {

void TextCollector::clearPage() {}

void TextCollector::joinRuns() {}

}  // namespace docmint
