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

// The characters of the text by advance width, for one face and style.
struct WidthCounts {
    std::vector<std::pair<int, int64_t>> counts;  // advance (milli-em), characters
    int spaceWidth = 0;
    int64_t spaces = 0;
};

// The characters of the text other than spaces and line feeds, each with how often it comes,
// and the number of spaces: what the widths of every face are counted from.
struct CharacterCounts {
    std::vector<std::pair<char16_t, int64_t>> counts;
    int64_t spaces = 0;
};

CharacterCounts countCharacters(std::u16string_view text) {
    CharacterCounts out;
    std::u16string letters;
    letters.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\n') continue;
        if (c == u' ')
            ++out.spaces;
        else
            letters.push_back(c);
    }
    std::sort(letters.begin(), letters.end());
    for (size_t k = 0; k < letters.size();) {
        size_t end = k;
        while (end < letters.size() && letters[end] == letters[k]) ++end;
        out.counts.emplace_back(letters[k], static_cast<int64_t>(end - k));
        k = end;
    }
    return out;
}

// The widths of the characters in one face and style, each with how many characters have it.
WidthCounts countWidths(const CharacterCounts &characters, Face face, bool bold, bool italic) {
    WidthCounts w;
    w.spaceWidth = advanceMilliEm(u' ', face, bold, italic);
    w.spaces = characters.spaces;
    std::vector<std::pair<int, int64_t>> widths;
    widths.reserve(characters.counts.size());
    for (const auto &[c, count] : characters.counts)
        widths.emplace_back(advanceMilliEm(c, face, bold, italic), count);
    std::sort(widths.begin(), widths.end());
    for (const auto &[width, count] : widths) {
        if (!w.counts.empty() && w.counts.back().first == width)
            w.counts.back().second += count;
        else
            w.counts.emplace_back(width, count);
    }
    return w;
}

// The advances at an em height of `em20` twentieths of a pixel as the capture records them,
// truncated one by one; in whole numbers, since every advance at every size looked at lies at
// least 1/20000 pixel away from a whole pixel unless it is one.
int64_t truncatedAdvance(int width, int64_t em20) {
    return int64_t{width} * em20 / (kEmSteps * 1000);
}

int64_t truncatedLetters(const WidthCounts &w, int64_t em20) {
    int64_t sum = 0;
    for (const auto &[width, count] : w.counts) sum += truncatedAdvance(width, em20) * count;
    return sum;
}

struct FaceFit {
    double miss = 0;      // |recorded - truncated sum|
    double leftOver = 0;  // recorded - truncated sum
    double em = 0;
};

// The em height in [layoutEm, layoutEm + 1) (and the spaces drawn or not) whose truncated advances
// come closest to `recorded`; among equally close em heights the smallest, since most text is set
// in whole points.
FaceFit fitFace(const WidthCounts &w, int32_t layoutEm, double recorded) {
    FaceFit best;
    bool any = false;
    for (int step = 0; step < kEmSteps; ++step) {
        const double em = layoutEm + static_cast<double>(step) / kEmSteps;
        const int64_t em20 = int64_t{layoutEm} * kEmSteps + step;
        const int64_t letters = truncatedLetters(w, em20);
        const int64_t spaces = truncatedAdvance(w.spaceWidth, em20) * w.spaces;
        for (bool drawn : {true, false}) {
            if (!drawn && w.spaces == 0) continue;
            const double leftOver = recorded - static_cast<double>(letters + (drawn ? spaces : 0));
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
    auto running = [text](int64_t em) {
        int64_t h = 0;
        for (char16_t c : text) {
            if (c == u'\n') {
                h += em;
                continue;
            }
            h = h == 0 ? em : (h + em) / 2;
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

RecordMeasure measureRecord(std::u16string_view text, const TextRecord &record, double scale,
                            Face fallback) {
    RecordMeasure m;
    m.face = fallback;
    m.layoutEm = layoutEmOf(text, record.height, scale);
    m.fontEm = m.layoutEm;
    if (m.layoutEm <= 0 || text.empty() || scale <= 0) return m;
    // The summed advances the width holds: the layout added the slack and truncated to whole
    // units, half a unit lost on average.
    const double recorded = (record.width + 0.5) / scale - kWidthSlackPixels;
    const bool bold = (record.flags & kFlagBold) != 0;
    const bool italic = (record.flags & kFlagItalic) != 0;

    const CharacterCounts characters = countCharacters(text);
    FaceFit fits[std::size(kFaces)];
    size_t best = 0;
    for (size_t k = 0; k < std::size(kFaces); ++k) {
        fits[k] = fitFace(countWidths(characters, kFaces[k], bold, italic), m.layoutEm, recorded);
    }
    // How far each face misses when it comes to telling the face.
    auto missFor = [&](size_t k) {
        return kFaces[k] == Face::Fixed && fits[k].miss > kFixedMatchPixels
                   ? std::numeric_limits<double>::infinity()
                   : fits[k].miss;
    };
    for (size_t k = 1; k < std::size(kFaces); ++k) {
        if (missFor(k) < missFor(best)) best = k;
    }
    const double tolerance = kMatchPixels + kMatchShare * std::abs(recorded);
    bool alone = missFor(best) <= tolerance;
    for (size_t k = 0; k < std::size(kFaces); ++k) {
        if (k != best && missFor(k) - missFor(best) <= kFaceMarginPixels) alone = false;
    }
    if (alone) {
        m.face = kFaces[best];
        m.faceTold = true;
    } else if (fits[best].miss > tolerance) {
        // Set in a face of other widths: the nearer of the proportional faces.
        const auto serif = static_cast<size_t>(Face::Serif), sans = static_cast<size_t>(Face::Sans);
        m.face = fits[serif].miss < fits[sans].miss ? Face::Serif : Face::Sans;
    }
    const FaceFit &chosen = fits[static_cast<size_t>(m.face)];
    if (chosen.miss <= tolerance) {
        m.widthMatched = true;
        m.leftOver = chosen.leftOver;
        m.fontEm = chosen.em;
    }
    return m;
}

}  // namespace docmint
