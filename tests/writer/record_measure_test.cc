// What a text record's sizes tell about its text: records made the way the capture and the layout
// make them (each advance truncated to whole pixels, the em height truncated, the block's width
// and running height scaled and truncated) give back the face, the size between whole pixels and
// the em height the layout placed them by.
#include "writer/record_measure.h"
#include "config/output_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace docmint {
namespace {

// Output units per page pixel at the zoom of 100, in the layout's single precision.
const float kScale = static_cast<float>(kDefaultZoom / kZoomDivisor);

struct Source {
    std::u16string text;  // line feeds between lines
    Face face = Face::Sans;
    double em = 10;  // the font size in page pixels
    bool bold = false;
    bool drawnSpaces = true;
};

int32_t scaled(double pixels) { return static_cast<int32_t>(static_cast<float>(pixels) * kScale); }

// The record the layout writes for the text.
TextRecord recordOf(const Source &s) {
    const auto emPixels = static_cast<int64_t>(s.em);
    int64_t advances = 0, running = 0;
    for (char16_t c : s.text) {
        if (c == u'\n') {
            running += emPixels;
            continue;
        }
        running = running == 0 ? emPixels : (running + emPixels) / 2;
        if (c == u' ' && !s.drawnSpaces) continue;
        advances += static_cast<int64_t>(
            std::floor(advanceMilliEm(c, s.face, s.bold, false) * s.em / 1000));
    }
    TextRecord r{};
    r.width = scaled(static_cast<double>(advances + 10));
    r.height = scaled(static_cast<double>(running));
    r.flags = kFlagTextBox | (s.bold ? kFlagBold : 0);
    return r;
}

struct MeasureCase {
    const char *name;
    Source source;
    bool faceTold;
    Face face;  // the face told, or the fallback (Fixed below) when none is
    bool widthMatched;
    double fontEm;
    int32_t layoutEm;
};

void PrintTo(const MeasureCase &c, std::ostream *os) { *os << c.name; }

const std::u16string kSentence = u"Those light granite tables always range from general thoughts";

class MeasureTest : public testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTest, TellsFaceAndSize) {
    const MeasureCase &c = GetParam();
    const RecordMeasure m = measureRecord(c.source.text, recordOf(c.source), kScale, Face::Fixed);
    EXPECT_EQ(m.faceTold, c.faceTold);
    EXPECT_EQ(m.face, c.face);
    EXPECT_EQ(m.widthMatched, c.widthMatched);
    EXPECT_NEAR(m.fontEm, c.fontEm, 0.1);
    EXPECT_EQ(m.layoutEm, c.layoutEm);
    if (m.faceTold) EXPECT_LE(std::abs(m.leftOver), 1.0);
}

const MeasureCase kMeasureCases[] = {
    {"SansAtTen", {kSentence, Face::Sans, 10}, true, Face::Sans, true, 10, 10},
    {"SerifAtEleven", {kSentence, Face::Serif, 11}, true, Face::Serif, true, 11, 11},
    {"BoldSerifAtTwelve", {kSentence, Face::Serif, 12, true}, true, Face::Serif, true, 12, 12},
    {"FixedPitch", {kSentence, Face::Fixed, 10}, true, Face::Fixed, true, 10, 10},
    // 5.5 points: the capture's em height is 5, the widths tell the half point.
    {"SansBetweenWholePixels", {kSentence, Face::Sans, 5.5}, true, Face::Sans, true, 5.5, 5},
    {"SpacesNotDrawn", {kSentence, Face::Serif, 10, false, false}, true, Face::Serif, true, 10, 10},
    // One digit has the same truncated width in every face: the fallback, at the em height.
    {"TooShortToTell", {u"7", Face::Serif, 10}, false, Face::Fixed, true, 10, 10},
    // A block whose last line has one glyph: its running height is 1.5 ems, its em height 10.
    {"ShortLastLine",
     {kSentence + u"\n" + kSentence + u"\nx", Face::Sans, 10},
     true,
     Face::Sans,
     true,
     10,
     10},
};

// A bold heading in a sans-serif wider than the sans widths: a fixed pitch comes within two pixels
// of it at some size between whole pixels, but only an exact sum tells a fixed pitch.
TEST(MeasureRecord, FixedPitchIsToldOnlyByAnExactSum) {
    const Source heading{u"Quarterly Report", Face::Fixed, 18, true};
    TextRecord r = recordOf(heading);
    EXPECT_EQ(measureRecord(heading.text, r, kScale, Face::Sans).face, Face::Fixed);
    r.width += scaled(2);
    EXPECT_NE(measureRecord(heading.text, r, kScale, Face::Sans).face, Face::Fixed);
}

INSTANTIATE_TEST_SUITE_P(Writer, MeasureTest, testing::ValuesIn(kMeasureCases),
                         [](const testing::TestParamInfo<MeasureCase> &info) {
                             return std::string(info.param.name);
                         });

// A width no face gives: the whole-pixel size, in the nearer proportional face (never the
// fixed-pitch one, which a wide proportional face may come close to).
TEST(Measure, WidthOfNoFaceKeepsTheWholePixelSize) {
    Source s{kSentence, Face::Serif, 10};
    TextRecord r = recordOf(s);
    r.width = scaled(400);  // far wider than the sentence in any face at 10 to 11 pixels
    RecordMeasure m = measureRecord(s.text, r, kScale, Face::Fixed);
    EXPECT_FALSE(m.faceTold);
    EXPECT_FALSE(m.widthMatched);
    EXPECT_EQ(m.face, Face::Sans);
    EXPECT_EQ(m.fontEm, 10);
    r.width = scaled(200);  // a little narrower than serif at 10
    m = measureRecord(s.text, r, kScale, Face::Fixed);
    EXPECT_FALSE(m.widthMatched);
    EXPECT_EQ(m.face, Face::Serif);
}

// The size and left-over width of a matched record are those of the closest sum over every
// twentieth of a pixel, smallest size and drawn spaces first among equals: checked against that
// scan for every width from well below to well above a sentence's, at zooms whose pixel widths
// fall on halves.
TEST(Measure, SizeIsTheClosestOfEveryStep) {
    const std::u16string text = kSentence + u" " + kSentence;
    for (const int zoom : {100, 87, 150}) {
        const float scale = static_cast<float>(zoom / kZoomDivisor);
        for (const Face face : {Face::Sans, Face::Serif}) {
            TextRecord r = recordOf({text, face, 10});
            r.height = static_cast<int32_t>(10.0f * scale);
            const int32_t middle = r.width;
            for (r.width = middle - 120; r.width <= middle + 160; ++r.width) {
                const RecordMeasure m = measureRecord(text, r, scale, Face::Sans);
                if (!m.widthMatched) continue;
                const double recorded = (r.width + 0.5) / scale - 10;
                double bestMiss = 0, bestLeft = 0, bestEm = 0;
                bool any = false;
                for (int step = 0; step < 20; ++step) {
                    for (const bool drawn : {true, false}) {
                        int64_t sum = 0;
                        for (char16_t c : text) {
                            if (c == u' ' && !drawn) continue;
                            sum += int64_t{advanceMilliEm(c, m.face, false, false)} *
                                   (m.layoutEm * 20 + step) / 20000;
                        }
                        const double left = recorded - static_cast<double>(sum);
                        if (!any || std::abs(left) < bestMiss - 1e-9) {
                            bestMiss = std::abs(left);
                            bestLeft = left;
                            bestEm = m.layoutEm + step / 20.0;
                            any = true;
                        }
                    }
                }
                ASSERT_EQ(m.fontEm, bestEm) << zoom << " " << r.width;
                ASSERT_EQ(m.leftOver, bestLeft) << zoom << " " << r.width;
            }
        }
    }
}

}  // namespace
}  // namespace docmint
