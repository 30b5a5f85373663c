// The text collector: the text of the page being interpreted, kept for plain-text export. The
// rendering device owns one, clears it at every page start and joins its runs at page end.
#pragma once

namespace docmint {

class TextCollector {
public:
    // Forgets the text of the previous page.
    void clearPage();
    // Joins the runs of the page once it has been interpreted.
    void joinRuns();
};

}  // namespace docmint
