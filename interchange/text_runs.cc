/*
 * Packs the style runs of a block into bytes and unpacks them, checking lengths before each read.
 * Runs vary in size because of their family and URI, so the decoder moves an offset through the
 * payload and must end exactly on its last byte. It never sees the block's text, so a caller has
 * to ask runsFitText separately whether the runs lie inside it.
 */
#include "interchange/text_runs.h"

#include <algorithm>

namespace docmint {

namespace {

// Fixed bytes of a run before its family's bytes.
constexpr size_t kRunFixedBytes = 4 * 4 + 1 + 4 + 2;
constexpr size_t kMaxFamilyLength = 255;
constexpr size_t kMaxUriLength = 65535;

void putWord(std::vector<uint8_t> &out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Does no bounds check: the caller must have made sure that four bytes lie at `at`. The casts keep
// the shift by 24 out of a signed int's sign bit.
uint32_t wordAt(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::vector<uint8_t> encodeTextRuns(const BlockRuns &runs) {
    std::vector<uint8_t> out;
    putWord(out, runs.text);
    putWord(out, runs.heading);
    putWord(out, static_cast<uint32_t>(runs.runs.size()));
    for (const StyleRun &run : runs.runs) {
        putWord(out, run.start);
        putWord(out, run.color);
        putWord(out, run.style);
        putWord(out, static_cast<uint32_t>(run.size));
        // The length has to fit one byte, so a longer family name is cut to its first 255 bytes.
        const size_t length = std::min(run.family.size(), kMaxFamilyLength);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), run.family.begin(), run.family.begin() + static_cast<long>(length));
        putWord(out, run.linkPage);
        // A URI too long for its 16-bit length is dropped whole, since a cut one would lead
        // somewhere else.
        const size_t uri = run.linkUri.size() <= kMaxUriLength ? run.linkUri.size() : 0;
        out.push_back(static_cast<uint8_t>(uri));
        out.push_back(static_cast<uint8_t>(uri >> 8));
        out.insert(out.end(), run.linkUri.begin(), run.linkUri.begin() + static_cast<long>(uri));
    }
    return out;
}

std::optional<BlockRuns> decodeTextRuns(std::span<const uint8_t> payload) {
    if (payload.size() < 12) return std::nullopt;
    BlockRuns runs;
    runs.text = wordAt(payload, 0);
    runs.heading = wordAt(payload, 4);
    if (runs.heading > static_cast<uint32_t>(kMaxHeadingLevel)) return std::nullopt;
    const uint32_t count = wordAt(payload, 8);
    // Each run takes at least its fixed bytes: a count beyond what the payload holds is damage.
    if (count > (payload.size() - 12) / kRunFixedBytes) return std::nullopt;
    runs.runs.reserve(count);
    size_t at = 12;
    for (uint32_t k = 0; k < count; ++k) {
        // The count check assumed empty families and URIs, so earlier runs may have used up the
        // room. With two runs in 66 bytes, a 10-byte family in the first leaves 66 - 49 = 17, less
        // than 27.
        if (payload.size() - at < kRunFixedBytes) return std::nullopt;
        StyleRun run;
        run.start = wordAt(payload, at);
        run.color = wordAt(payload, at + 4);
        run.style = wordAt(payload, at + 8);
        run.size = static_cast<int32_t>(wordAt(payload, at + 12));
        const size_t length = payload[at + 16];
        at += 17;
        // The 6 are the link page's four bytes and the URI length's two, read right after the
        // family.
        if (payload.size() - at < length + 6) return std::nullopt;
        run.family.assign(payload.begin() + static_cast<long>(at),
                          payload.begin() + static_cast<long>(at + length));
        at += length;
        run.linkPage = wordAt(payload, at);
        const size_t uri = payload[at + 4] | size_t{payload[at + 5]} << 8;
        at += 6;
        if (payload.size() - at < uri) return std::nullopt;
        run.linkUri.assign(payload.begin() + static_cast<long>(at),
                           payload.begin() + static_cast<long>(at + uri));
        at += uri;
        // Strictly rising starts mean no run is empty or out of order, which runsFitText relies
        // on.
        if (k == 0 ? run.start != 0 : run.start <= runs.runs.back().start) return std::nullopt;
        runs.runs.push_back(std::move(run));
    }
    if (at != payload.size() || runs.runs.empty()) return std::nullopt;
    return runs;
}

bool runsFitText(const BlockRuns &runs, size_t textLength) {
    // The last start is the largest, so testing it covers the others: in a text of 10 bytes a
    // start of 9 fits and 10 does not.
    return runs.runs.empty() || runs.runs.back().start < textLength;
}

}  // namespace docmint
