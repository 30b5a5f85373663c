// The text collector: the text of the page interpreted last, kept for plain-text export apart from
// the page items. The rendering device feeds it from its text callbacks; every character shown,
// visible or not, becomes one or more UTF-16 code units with a position. Characters gather into
// runs, runs are kept in reading order (top to bottom, left to right), neighbouring runs of one
// line are joined at the end of the page, and the page can then be written as plain text.
//
// Coordinates are device pixels of the page bitmap (origin top left, y downwards).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GfxState;

namespace docmint {

class CodePageConverter;
class RunOrderIndex;

// One run of characters.
struct TextRun {
    double xMin = 0;  // x of the first code unit
    double xMax = 0;  // right edge of the last code unit taken in
    double yMin = 0;  // top edge
    double yMax = 0;  // bottom edge
    std::vector<uint16_t> codes;
    std::vector<double> rightEdges;  // one per code unit
};

class TextCollector {
public:
    TextCollector();
    ~TextCollector();
    TextCollector(const TextCollector &) = delete;
    TextCollector &operator=(const TextCollector &) = delete;

    // ---- Fed by the rendering device

    // Forgets the text of the previous page (the font size and nesting depth are kept).
    void clearPage();
    // Takes the font size for the next runs from the graphics state (see text_collector.cc).
    void setFontSize(GfxState *state);
    // Opens a run at the current text position, or counts one more nesting level when a run is
    // already open.
    void beginRun(GfxState *state);
    // Adds one character drawn at user-space (x, y) with advance (dx, dy), as `count` code units
    // spread evenly over the advance. A gap to the run's last unit larger than a tenth of the
    // run's height starts a new run.
    void addGlyphs(GfxState *state, double x, double y, double dx, double dy, const uint16_t *units,
                   int count);
    // Closes one nesting level, or the run: an empty run is dropped, any other goes into the
    // page's runs at its place in reading order.
    void endRun();
    // Joins neighbouring runs of one line; run once at the end of the page.
    void joinRuns();

    // ---- The same steps on device values, for callers and tests without a graphics state

    // Opens a run (or nests) spanning yMin..yMax.
    void beginRunAt(double yMin, double yMax);
    // Adds code units at device x1, each `unitWidth` wide (see addGlyphs).
    void addUnitsAt(double x1, double unitWidth, const uint16_t *units, int count);
    void setFontSizeValue(double size) { fontSize_ = size; }

    // ---- Read by the plain-text export

    // The page's text as the plain-text export writes it: each character converted to
    // `codePage`, with the engine's line ends in its text encoding; empty when the engine's
    // parameters or encoding are not available.
    std::string plainText(const std::string &codePage) const;
    // The text as plainText lays it out, each code unit converted on its own by `converter` (a
    // surrogate pair as one character), with `lineEnd` between lines.
    std::string formatText(std::string_view lineEnd, CodePageConverter &converter) const;

    const std::list<TextRun> &runs() const { return runs_; }
    bool hasOpenRun() const { return !current_.empty(); }
    double fontSize() const { return fontSize_; }
    int32_t nestLevel() const { return nestLevel_; }

private:
    TextRun &current() { return current_.front(); }
    void insertRun();

    // The run being filled: one node while a run is open, none otherwise.
    std::list<TextRun> current_;
    double fontSize_ = 0;
    std::list<TextRun> runs_;
    // Nodes of runs that were dropped, joined or cleared, kept with their arrays for the runs
    // to come: a page's runs then cost no allocation once the pages before it had as many.
    std::list<TextRun> spare_;
    // Insertion cursors: the run inserted last (end() when none) and the run that followed it
    // (end() when none). Text arriving in reading order goes straight between them; other text
    // finds its place through the index (run_order_index.h), which knows where the run inserted
    // last sits. Joining runs leaves the index stale until the next insertion rebuilds it.
    std::list<TextRun>::iterator lastInserted_ = runs_.end();
    std::list<TextRun>::iterator insertBefore_ = runs_.end();
    std::unique_ptr<RunOrderIndex> index_;
    size_t lastBlock_ = 0, lastOffset_ = 0;
    bool indexStale_ = false;
    int32_t nestLevel_ = 0;
};

}  // namespace docmint
