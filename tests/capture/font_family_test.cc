// The family a document names for a PDF font name, with the style its name tells.
#include "capture/font_family.h"

#include <gtest/gtest.h>

namespace docmint {
namespace {

using Kind = FamilyName::Kind;

struct FamilyCase {
    const char *pdfName;
    const char *family;
    bool bold;
    bool italic;
    Kind kind;
};

const FamilyCase kFamilyCases[] = {
    // Subset tag and style suffixes.
    {"ABCDEF+Calibri-Bold", "Calibri", true, false, Kind::Sans},
    {"TimesNewRomanPSMT", "Times New Roman", false, false, Kind::Serif},
    {"TimesNewRomanPS-BoldItalicMT", "Times New Roman", true, true, Kind::Serif},
    {"Arial-BoldMT", "Arial", true, false, Kind::Sans},
    {"ArialMT", "Arial", false, false, Kind::Sans},
    {"ABCDEF+Arial,BoldItalic", "Arial", true, true, Kind::Sans},
    {"CourierNewPSMT", "Courier New", false, false, Kind::Fixed},
    {"ArialBold", "Arial", true, false, Kind::Sans},
    {"TimesNewRoman", "Times New Roman", false, false, Kind::Serif},
    // The Base 14.
    {"Helvetica", "Helvetica", false, false, Kind::Sans},
    {"Helvetica-Oblique", "Helvetica", false, true, Kind::Sans},
    {"Times-Roman", "Times", false, false, Kind::Serif},
    {"Times-BoldItalic", "Times", true, true, Kind::Serif},
    {"Courier-BoldOblique", "Courier", true, true, Kind::Fixed},
    // TeX: Computer Modern by its short names and design sizes, as Latin Modern.
    {"QWERTY+CMR10", "Latin Modern Roman", false, false, Kind::Serif},
    {"CMBX12", "Latin Modern Roman", true, false, Kind::Serif},
    {"CMTI10", "Latin Modern Roman", false, true, Kind::Serif},
    {"CMTT10", "Latin Modern Mono", false, false, Kind::Fixed},
    {"CMSS10", "Latin Modern Sans", false, false, Kind::Sans},
    {"SFRM1095", "Latin Modern Roman", false, false, Kind::Serif},
    {"LMRoman10-Bold", "Latin Modern Roman", true, false, Kind::Serif},
    {"LMMono12-Regular", "Latin Modern Mono", false, false, Kind::Fixed},
    // DejaVu, Liberation, Noto, URW.
    {"DejaVuSans-BoldOblique", "DejaVu Sans", true, true, Kind::Sans},
    {"DejaVuSansMono", "DejaVu Sans Mono", false, false, Kind::Fixed},
    {"LiberationSerif-Italic", "Liberation Serif", false, true, Kind::Serif},
    {"NotoSans-Regular", "Noto Sans", false, false, Kind::Sans},
    {"NimbusRomNo9L-Medi", "Nimbus Roman No9 L", true, false, Kind::Serif},
    {"NimbusSanL-ReguItal", "Nimbus Sans L", false, true, Kind::Sans},
    {"TeXGyreHeros-Bold", "TeX Gyre Heros", true, false, Kind::Sans},
    // Names the fidelity set's producers write (LibreOffice, pdfTeX, LuaTeX, groff, ReportLab,
    // WeasyPrint, Ghostscript, the KOMA-Script examples): a hyphen cuts only where style words
    // follow it, else it joins the family's words.
    {"BAAAAA+LiberationSans-Bold", "Liberation Sans", true, false, Kind::Sans},
    {"EAAAAA+LiberationSerif-Italic", "Liberation Serif", false, true, Kind::Serif},
    {"FAAAAA+DejaVuSansMono", "DejaVu Sans Mono", false, false, Kind::Fixed},
    {"IIHIVB+DejaVu-Sans", "DejaVu Sans", false, false, Kind::Sans},
    {"ULCGJH+DejaVu-Sans-Bold", "DejaVu Sans", true, false, Kind::Sans},
    {"SOGCTM+DejaVu-Serif", "DejaVu Serif", false, false, Kind::Serif},
    {"UBHBCH+DejaVu-Serif-Bold", "DejaVu Serif", true, false, Kind::Serif},
    {"BOFOPP+Noto-Sans-Mono", "Noto Sans Mono", false, false, Kind::Fixed},
    {"CWQWWN+CMSL10", "Latin Modern Roman", false, true, Kind::Serif},
    {"VFMDWB+CMR17", "Latin Modern Roman", false, false, Kind::Serif},
    {"ZLZZRK+LMMono12-Regular", "Latin Modern Mono", false, false, Kind::Fixed},
    {"VQSDHP+LMRoman12-Bold", "Latin Modern Roman", true, false, Kind::Serif},
    {"UPFBCB+LMSans10-Bold", "Latin Modern Sans", true, false, Kind::Sans},
    {"XDQIOZ+Times-Roman", "Times", false, false, Kind::Serif},
    {"JMLQKQ+Times-Italic", "Times", false, true, Kind::Serif},
    {"XCXGFX+Courier", "Courier", false, false, Kind::Fixed},
    // Other style words and their short forms, and what is no style word.
    {"URWPalladioL-Roma", "URW Palladio L", false, false, Kind::Unknown},
    {"URWBookmanL-DemiBold", "URW Bookman L", true, false, Kind::Unknown},
    {"NimbusMonL-BoldObli", "Nimbus Mono L", true, true, Kind::Fixed},
    {"MinionPro-SemiboldIt", "Minion Pro", true, true, Kind::Unknown},
    {"Helvetica-Narrow-Bold", "Helvetica Narrow", true, false, Kind::Unknown},
    {"Source-Sans-Pro,Bold", "Source Sans Pro", true, false, Kind::Unknown},
    {"MSGothic-Identity-H", "MS Gothic", false, false, Kind::Unknown},
    // Other names are split into words; Medium is not bold.
    {"MyriadPro-Semibold", "Myriad Pro", true, false, Kind::Unknown},
    {"PTSerif-Regular", "PT Serif", false, false, Kind::Unknown},
    {"Roboto-Medium", "Roboto", false, false, Kind::Unknown},
    // Names that tell no family.
    {"", "", false, false, Kind::Unknown},
    {"F1", "", false, false, Kind::Unknown},
    {"ABCDEF+TT3", "", false, false, Kind::Unknown},
    {"T3Font_2", "", false, false, Kind::Unknown},
    {"CairoFont-0-1", "", false, false, Kind::Unknown},
};

class FamilyTest : public testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyTest, NamesTheFamily) {
    const FamilyCase &c = GetParam();
    const FamilyName named = familyOfFontName(c.pdfName);
    EXPECT_EQ(named.family, c.family);
    EXPECT_EQ(named.bold, c.bold);
    EXPECT_EQ(named.italic, c.italic);
    EXPECT_EQ(named.kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Capture, FamilyTest, testing::ValuesIn(kFamilyCases));

TEST(FontFamily, LongNamesAreCut) {
    EXPECT_EQ(familyOfFontName(std::string(200, 'a')).family.size(), kMaxFamilyBytes);
}

}  // namespace
}  // namespace docmint
