// The style runs of a text block: the record of slot type kTextRunsType. A text record has one
// colour, size, bold and italic for the whole block and no font; its runs say where within the
// block's text each of these changes, and which font family the PDF named. Both sides of the file
// use this one codec.
//
// Payload, little-endian: the text slot's ordinal among the page's text slots (u32, from 0), the
// block's heading level (u32: 1 to kMaxHeadingLevel for the heading of an outline entry of that
// level, 0 for none), the number of runs (u32), then each run: its first byte in the record's text
// (u32; the first run starts at 0, each later one after the one before, all inside the text), its
// colour (u32, 0x00BBGGRR), its style bits (u32: kRunBold, kRunItalic, kRunUnderline,
// kRunStrike, kRunSuperscript, kRunSubscript; a reader passes over bits it does not know, which
// keep the run's other styles as they were), its em height in hundredths
// of an output unit (i32), its family: a length byte and that many bytes (ASCII; empty when the
// PDF's font named none, and the writer chooses a face), then where the run links to: the page
// (u32, from 1; 0 for none) of a link into the document, and a URI: a 16-bit length and that many
// bytes (empty for none). A run links to one of the two at most.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace docmint {

inline constexpr uint32_t kRunBold = 1;
inline constexpr uint32_t kRunItalic = 2;
inline constexpr uint32_t kRunUnderline = 4;
inline constexpr uint32_t kRunStrike = 8;
// Raised or lowered against the line's baseline; the run's em height is the one the PDF sets.
inline constexpr uint32_t kRunSuperscript = 16;
inline constexpr uint32_t kRunSubscript = 32;

// Em height unit of a run: hundredths of an output unit.
inline constexpr double kRunSizeScale = 100;

struct StyleRun {
    uint32_t start = 0;  // first byte of the run in the record's text
    uint32_t color = 0;
    uint32_t style = 0;
    int32_t size = 0;  // em height, hundredths of an output unit
    std::string family;
    uint32_t linkPage = 0;  // a link to this page of the document (from 1); 0 for none
    std::string linkUri;    // a link to this URI; empty for none

    bool sameStyle(const StyleRun &other) const {
        return color == other.color && style == other.style && size == other.size &&
               family == other.family && linkPage == other.linkPage && linkUri == other.linkUri;
    }
};

// Heading levels a block may have: those of the word processors' heading styles.
inline constexpr int32_t kMaxHeadingLevel = 9;

struct BlockRuns {
    uint32_t text = 0;     // the text slot's ordinal on its page
    uint32_t heading = 0;  // 0, or the outline level of the entry whose title the block is
    std::vector<StyleRun> runs;
};

std::vector<uint8_t> encodeTextRuns(const BlockRuns &runs);

// The runs of a payload; nothing when the payload breaks the rules above (a reader then treats
// the block as one run of its record's style).
std::optional<BlockRuns> decodeTextRuns(std::span<const uint8_t> payload);
// Whether every run starts inside a text of `textLength` bytes.
bool runsFitText(const BlockRuns &runs, size_t textLength);

}  // namespace docmint
