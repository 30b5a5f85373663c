#include "writer/record_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace docmint {

namespace {

// The layout adds this many pixels to a block's summed advances.
constexpr double kWidthSlackPixels = 10;
// A record's width matches a face when the face's truncated advances add up to it within this many
// pixels plus this share; a face is told when every other face misses by kFaceMarginPixels more.
constexpr double kMatchPixels = 2;
constexpr double kMatchShare = 0.01;
constexpr double kFaceMarginPixels = 1;
// A fixed pitch adds up to a whole number of one advance, and over the sizes between whole pixels
// that comes near many widths of other faces; the fixed-pitch face is told only by a sum within
// this many pixels (what the layout's truncation to whole units leaves).
constexpr double kFixedMatchPixels = 0.5;
// The capture truncates the font size to whole pixels for the em height; the size between whole
// pixels is looked for in these steps.
constexpr int kEmSteps = 20;

// The characters of the text other than spaces and line feeds, each with how often it comes,
// and the number of spaces: what the widths of every face are counted from.
struct CharacterCounts {
    std::vector<std::pair<char16_t, int64_t>> counts;
    int64_t spaces = 0;
};

CharacterCounts countCharacters(std::u16string_view text) {
    CharacterCounts out;
    // ASCII letters are counted in place; the few others are gathered and sorted.
    int64_t ascii[128] = {};
    std::u16string others;
    for (char16_t c : text) {
        if (c < 128)
            ++ascii[c];
        else
            others.push_back(c);
    }
    out.spaces = ascii[u' '];
    ascii[u' '] = ascii[u'\n'] = 0;
    for (char16_t c = 0; c < 128; ++c)
        if (ascii[c] != 0) out.counts.emplace_back(c, ascii[c]);
    std::sort(others.begin(), others.end());
    for (size_t k = 0; k < others.size();) {
        size_t end = k;
        while (end < others.size() && others[end] == others[k]) ++end;
        out.counts.emplace_back(others[k], static_cast<int64_t>(end - k));
        k = end;
    }
    return out;
}

// The capture truncates each advance to whole pixels: at an em height of em20 twentieths of a
// pixel an advance of `width` milli-em is width * em20 / 20000 pixels, truncated.
constexpr int64_t kAdvanceDivisor = kEmSteps * 1000;

int64_t truncatedAdvance(int width, int64_t em20) {
    return int64_t{width} * em20 / kAdvanceDivisor;
}

// Truncated sums at each of the twenty em heights layoutEm + step / 20. A truncated advance grows
// by one pixel at a time, at most a few times over one pixel of em height, so each character adds
// its sum at the first step and one at each step where its advance reaches the next pixel.
class StepSums {
public:
    explicit StepSums(int32_t layoutEm) : base_(int64_t{layoutEm} * kEmSteps) {}

    void add(int width, int64_t count) {
        if (width <= 0 || count == 0) return;
        int64_t pixels = truncatedAdvance(width, base_);
        first_ += pixels * count;
        for (;;) {
            const int64_t next = ((pixels + 1) * kAdvanceDivisor + width - 1) / width;
            if (next >= base_ + kEmSteps) break;
            growth_[next - base_] += count;
            ++pixels;
        }
    }

    // The sums at every step, first step first.
    void sums(int64_t out[kEmSteps]) const {
        int64_t sum = first_;
        for (int step = 0; step < kEmSteps; ++step) out[step] = sum += growth_[step];
    }

private:
    int64_t base_;
    int64_t first_ = 0;
    int64_t growth_[kEmSteps] = {};
};

struct FaceFit {
    double miss = 0;      // |recorded - truncated sum|
    double leftOver = 0;  // recorded - truncated sum
    double em = 0;
};

// The em height in [layoutEm, layoutEm + 1) (and the spaces drawn or not) whose truncated advances
// come closest to `recorded`; among equally close em heights the smallest, since most text is set
// in whole points.
FaceFit fitFace(const CharacterCounts &characters, Face face, bool bold, bool italic,
                int32_t layoutEm, double recorded) {
    StepSums letterSums(layoutEm), spaceSums(layoutEm);
    for (const auto &[c, count] : characters.counts)
        letterSums.add(advanceMilliEm(c, face, bold, italic), count);
    spaceSums.add(advanceMilliEm(u' ', face, bold, italic), characters.spaces);
    int64_t letters[kEmSteps], spaces[kEmSteps];
    letterSums.sums(letters);
    spaceSums.sums(spaces);

    FaceFit best;
    bool any = false;
    for (int step = 0; step < kEmSteps; ++step) {
        const double em = layoutEm + static_cast<double>(step) / kEmSteps;
        for (bool drawn : {true, false}) {
            if (!drawn && characters.spaces == 0) continue;
            const double leftOver =
                recorded - static_cast<double>(letters[step] + (drawn ? spaces[step] : 0));
            const double miss = std::abs(leftOver);
            if (!any || miss < best.miss - 1e-9) {
                best = {miss, leftOver, em};
                any = true;
            }
        }
    }
    return best;
}

}  // namespace

int32_t layoutEmOf(std::u16string_view text, int32_t height, double scale) {
    if (height <= 0 || scale <= 0) return 0;
    const auto asOne = static_cast<int32_t>(std::ceil(height / scale - 1e-6));
    // The text as runs of glyphs between line feeds (a line feed is a run of length 0). Within a
    // run the height settles after a few glyphs (at em, or at em - 1 from below), and the rest of
    // the run leaves it there.
    std::vector<size_t> runs;
    for (size_t start = 0;;) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        if (end > start) runs.push_back(end - start);
        if (end == text.size()) break;
        runs.push_back(0);
        start = end + 1;
    }
    auto running = [&runs](int64_t em) {
        int64_t h = 0;
        for (size_t glyphs : runs) {
            if (glyphs == 0) {
                h += em;
                continue;
            }
            for (size_t k = 0; k < glyphs; ++k) {
                const int64_t next = h == 0 ? em : (h + em) / 2;
                if (next == h) break;
                h = next;
            }
        }
        return h;
    };
    // The layout scales in single precision and truncates.
    const auto scaled = [scale](int64_t h) {
        return static_cast<int64_t>(static_cast<float>(h) * static_cast<float>(scale));
    };
    // The running height grows with the em height: the smallest em height that reaches `height`
    // is found by halving, and it is the answer when it gives `height` exactly.
    int32_t low = 1, high = asOne;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (scaled(running(middle)) >= height)
            high = middle;
        else
            low = middle + 1;
    }
    return scaled(running(low)) == height ? low : asOne;
}

RecordFits fitRecord(std::u16string_view text, const TextRecord &record, double scale) {
    RecordFits out;
    out.layoutEm = layoutEmOf(text, record.height, scale);
    if (out.layoutEm <= 0 || text.empty() || scale <= 0) return out;
    out.measured = true;
    // The summed advances the width holds: the layout added the slack and truncated to whole
    // units, half a unit lost on average.
    const double recorded = (record.width + 0.5) / scale - kWidthSlackPixels;
    const bool bold = (record.flags & kFlagBold) != 0;
    const bool italic = (record.flags & kFlagItalic) != 0;
    out.tolerance = kMatchPixels + kMatchShare * std::abs(recorded);
    const CharacterCounts characters = countCharacters(text);
    for (size_t k = 0; k < std::size(kFaces); ++k) {
        const FaceFit fit = fitFace(characters, kFaces[k], bold, italic, out.layoutEm, recorded);
        out.faces[k] = {fit.miss, fit.leftOver, fit.em};
    }
    return out;
}

RecordMeasure measureFrom(const RecordFits &fits, Face fallback) {
    RecordMeasure m;
    m.face = fallback;
    m.layoutEm = fits.layoutEm;
    m.fontEm = m.layoutEm;
    if (!fits.measured) return m;
    // How far each face misses when it comes to telling the face.
    auto missFor = [&](size_t k) {
        return kFaces[k] == Face::Fixed && fits.faces[k].miss > kFixedMatchPixels
                   ? std::numeric_limits<double>::infinity()
                   : fits.faces[k].miss;
    };
    size_t best = 0;
    for (size_t k = 1; k < std::size(kFaces); ++k) {
        if (missFor(k) < missFor(best)) best = k;
    }
    const double tolerance = fits.tolerance;
    bool alone = missFor(best) <= tolerance;
    for (size_t k = 0; k < std::size(kFaces); ++k) {
        if (k != best && missFor(k) - missFor(best) <= kFaceMarginPixels) alone = false;
    }
    if (alone) {
        m.face = kFaces[best];
        m.faceTold = true;
    } else if (fits.faces[best].miss > tolerance) {
        // Set in a face of other widths: the nearer of the proportional faces.
        const auto serif = static_cast<size_t>(Face::Serif), sans = static_cast<size_t>(Face::Sans);
        m.face = fits.faces[serif].miss < fits.faces[sans].miss ? Face::Serif : Face::Sans;
    }
    const RecordFits::Fit &chosen = fits.faces[static_cast<size_t>(m.face)];
    if (chosen.miss <= tolerance) {
        m.widthMatched = true;
        m.leftOver = chosen.leftOver;
        m.fontEm = chosen.em;
    }
    return m;
}

}  // namespace docmint
