#include "capture/font_family.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace docmint {

namespace {

using Kind = FamilyName::Kind;

struct KnownFamily {
    std::string_view base;  // the base name, compared without regard to case
    std::string_view family;
    Kind kind;
    bool bold = false;  // the base itself says bold or italic (TeX's short names)
    bool italic = false;
};

// Well-known base names (after the subset tag, the style words, the PostScript endings and a TeX
// design size are gone) and their families.
constexpr KnownFamily kKnownFamilies[] = {
    // The Base 14.
    {"Helvetica", "Helvetica", Kind::Sans},
    {"Times", "Times", Kind::Serif},
    {"Courier", "Courier", Kind::Fixed},
    {"Symbol", "Symbol", Kind::Unknown},
    {"ZapfDingbats", "ZapfDingbats", Kind::Unknown},
    // The Office core fonts and their kin.
    {"Arial", "Arial", Kind::Sans},
    {"ArialNarrow", "Arial Narrow", Kind::Sans},
    {"ArialBlack", "Arial Black", Kind::Sans, true},
    {"TimesNewRoman", "Times New Roman", Kind::Serif},
    {"CourierNew", "Courier New", Kind::Fixed},
    {"Calibri", "Calibri", Kind::Sans},
    {"CalibriLight", "Calibri Light", Kind::Sans},
    {"Cambria", "Cambria", Kind::Serif},
    {"CambriaMath", "Cambria Math", Kind::Serif},
    {"Candara", "Candara", Kind::Sans},
    {"Consolas", "Consolas", Kind::Fixed},
    {"Constantia", "Constantia", Kind::Serif},
    {"Corbel", "Corbel", Kind::Sans},
    {"Georgia", "Georgia", Kind::Serif},
    {"Verdana", "Verdana", Kind::Sans},
    {"Tahoma", "Tahoma", Kind::Sans},
    {"TrebuchetMS", "Trebuchet MS", Kind::Sans},
    {"ComicSansMS", "Comic Sans MS", Kind::Sans},
    {"SegoeUI", "Segoe UI", Kind::Sans},
    {"BookAntiqua", "Book Antiqua", Kind::Serif},
    {"PalatinoLinotype", "Palatino Linotype", Kind::Serif},
    {"CenturyGothic", "Century Gothic", Kind::Sans},
    {"LucidaConsole", "Lucida Console", Kind::Fixed},
    {"LucidaSansUnicode", "Lucida Sans Unicode", Kind::Sans},
    {"Garamond", "Garamond", Kind::Serif},
    {"Aptos", "Aptos", Kind::Sans},
    {"Wingdings", "Wingdings", Kind::Unknown},
    // Computer Modern, as the Latin Modern families that share its metrics, with the style its
    // short name tells.
    {"CMR", "Latin Modern Roman", Kind::Serif},
    {"CMBX", "Latin Modern Roman", Kind::Serif, true},
    {"CMB", "Latin Modern Roman", Kind::Serif, true},
    {"CMTI", "Latin Modern Roman", Kind::Serif, false, true},
    {"CMBXTI", "Latin Modern Roman", Kind::Serif, true, true},
    {"CMSL", "Latin Modern Roman", Kind::Serif, false, true},
    {"CMBXSL", "Latin Modern Roman", Kind::Serif, true, true},
    {"CMMI", "Latin Modern Math", Kind::Serif, false, true},
    {"CMMIB", "Latin Modern Math", Kind::Serif, true, true},
    {"CMSY", "Latin Modern Math", Kind::Serif},
    {"CMEX", "Latin Modern Math", Kind::Serif},
    {"CMCSC", "Latin Modern Roman Caps", Kind::Serif},
    {"CMSS", "Latin Modern Sans", Kind::Sans},
    {"CMSSBX", "Latin Modern Sans", Kind::Sans, true},
    {"CMSSI", "Latin Modern Sans", Kind::Sans, false, true},
    {"CMTT", "Latin Modern Mono", Kind::Fixed},
    {"CMITT", "Latin Modern Mono", Kind::Fixed, false, true},
    {"CMSLTT", "Latin Modern Mono", Kind::Fixed, false, true},
    // The EC fonts (T1 encoded Computer Modern).
    {"SFRM", "Latin Modern Roman", Kind::Serif},
    {"SFBX", "Latin Modern Roman", Kind::Serif, true},
    {"SFTI", "Latin Modern Roman", Kind::Serif, false, true},
    {"SFSL", "Latin Modern Roman", Kind::Serif, false, true},
    {"SFSS", "Latin Modern Sans", Kind::Sans},
    {"SFTT", "Latin Modern Mono", Kind::Fixed},
    // Latin Modern.
    {"LMRoman", "Latin Modern Roman", Kind::Serif},
    {"LMRomanSlant", "Latin Modern Roman Slanted", Kind::Serif, false, true},
    {"LMRomanCaps", "Latin Modern Roman Caps", Kind::Serif},
    {"LMSans", "Latin Modern Sans", Kind::Sans},
    {"LMMono", "Latin Modern Mono", Kind::Fixed},
    {"LMMath", "Latin Modern Math", Kind::Serif},
    // DejaVu.
    {"DejaVuSans", "DejaVu Sans", Kind::Sans},
    {"DejaVuSansCondensed", "DejaVu Sans Condensed", Kind::Sans},
    {"DejaVuSansMono", "DejaVu Sans Mono", Kind::Fixed},
    {"DejaVuSerif", "DejaVu Serif", Kind::Serif},
    {"DejaVuSerifCondensed", "DejaVu Serif Condensed", Kind::Serif},
    // Liberation and the other metric-compatible families.
    {"LiberationSans", "Liberation Sans", Kind::Sans},
    {"LiberationSansNarrow", "Liberation Sans Narrow", Kind::Sans},
    {"LiberationSerif", "Liberation Serif", Kind::Serif},
    {"LiberationMono", "Liberation Mono", Kind::Fixed},
    {"Arimo", "Arimo", Kind::Sans},
    {"Tinos", "Tinos", Kind::Serif},
    {"Cousine", "Cousine", Kind::Fixed},
    {"Carlito", "Carlito", Kind::Sans},
    {"Caladea", "Caladea", Kind::Serif},
    // Noto.
    {"NotoSans", "Noto Sans", Kind::Sans},
    {"NotoSerif", "Noto Serif", Kind::Serif},
    {"NotoSansMono", "Noto Sans Mono", Kind::Fixed},
    {"NotoMono", "Noto Mono", Kind::Fixed},
    // URW.
    {"NimbusRomNo9L", "Nimbus Roman No9 L", Kind::Serif},
    {"NimbusSanL", "Nimbus Sans L", Kind::Sans},
    {"NimbusMonL", "Nimbus Mono L", Kind::Fixed},
    {"NimbusRoman", "Nimbus Roman", Kind::Serif},
    {"NimbusSans", "Nimbus Sans", Kind::Sans},
    {"NimbusSansNarrow", "Nimbus Sans Narrow", Kind::Sans},
    {"NimbusMonoPS", "Nimbus Mono PS", Kind::Fixed},
    {"NimbusMono", "Nimbus Mono PS", Kind::Fixed},
    // TeX Gyre, the Base 14 and their kin remade.
    {"TeXGyreTermes", "TeX Gyre Termes", Kind::Serif},
    {"TeXGyreHeros", "TeX Gyre Heros", Kind::Sans},
    {"TeXGyreCursor", "TeX Gyre Cursor", Kind::Fixed},
    {"TeXGyrePagella", "TeX Gyre Pagella", Kind::Serif},
    {"TeXGyreBonum", "TeX Gyre Bonum", Kind::Serif},
    {"TeXGyreSchola", "TeX Gyre Schola", Kind::Serif},
    {"TeXGyreAdventor", "TeX Gyre Adventor", Kind::Sans},
};

// Names producers make up in place of the font's own: a prefix and a number.
constexpr std::string_view kMadeUpPrefixes[] = {"T3Font", "Type3", "CairoFont", "Font", "Fnt"};

bool equalsFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool endsWithFolded(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && equalsFolded(s.substr(s.size() - end.size()), end);
}

bool containsFolded(std::string_view s, std::string_view word) {
    if (word.size() > s.size()) return false;
    for (size_t at = 0; at + word.size() <= s.size(); ++at)
        if (equalsFolded(s.substr(at, word.size()), word)) return true;
    return false;
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The style the words after the base say: bold and italic and their short forms.
void readStyleWords(std::string_view words, bool &bold, bool &italic) {
    for (std::string_view word : {"Bold", "Black", "Heavy", "Semibold", "Demi", "Bd"})
        if (containsFolded(words, word)) bold = true;
    // The URW fonts call their bold "Medi"; "Medium" is not bold.
    if (containsFolded(words, "Medi") && !containsFolded(words, "Medium")) bold = true;
    for (std::string_view word : {"Italic", "Obli", "Ital", "Slanted", "Inclined"})
        if (containsFolded(words, word)) italic = true;
    // "It" alone, or at the end after a bold word ("BdIt", "BoldIt").
    if (endsWithFolded(words, "It") || endsWithFolded(words, "Obl")) italic = true;
}

// Style words that a base without a separator may end in, longest first.
constexpr std::string_view kTrailingStyles[] = {
    "BoldItalic", "BoldOblique", "Italic", "Oblique", "Bold", "Regular", "Roman",
};

// A base that is the producer's invented name rather than the font's.
bool isMadeUp(std::string_view base) {
    size_t letters = 0;
    for (char c : base) letters += isUpper(c) || isLower(c);
    if (letters < 2) return true;
    for (std::string_view prefix : kMadeUpPrefixes) {
        if (base.size() >= prefix.size() && equalsFolded(base.substr(0, prefix.size()), prefix)) {
            std::string_view rest = base.substr(prefix.size());
            if (std::all_of(rest.begin(), rest.end(),
                            [](char c) { return isDigit(c) || c == '_' || c == '-'; }))
                return true;
        }
    }
    // "F1", "TT3", "R14", "C2_0": at most two letters, then digits.
    size_t lead = 0;
    while (lead < base.size() && (isUpper(base[lead]) || isLower(base[lead]))) ++lead;
    return lead <= 2 && lead < base.size() && isDigit(base[lead]);
}

// Words of a CamelCase name: a space where a lower-case letter or a digit meets a capital, and
// before the last capital of a run of capitals that a lower-case letter follows ("PTSerif").
std::string splitWords(std::string_view base) {
    std::string out;
    for (size_t i = 0; i < base.size(); ++i) {
        const char c = base[i];
        if (c == '_' || c == '-') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        if (i > 0 && isUpper(c)) {
            const char before = base[i - 1];
            const bool nextLower = i + 1 < base.size() && isLower(base[i + 1]);
            if (isLower(before) || (isUpper(before) && nextLower)) out += ' ';
        }
        out += c;
    }
    return out;
}

// Words a PostScript name gives after its family for the face's weight and slant, longest first
// where one begins another, with the short forms of the URW fonts ("Regu", "Medi", "Roma", "Ligh")
// and of Adobe's ("It", "Bd", "Lt", "Md").
constexpr std::string_view kStyleWords[] = {
    "BoldItalic", "BoldOblique", "Italic",   "Oblique",    "Obli",       "Obl",   "Ital",  "It",
    "ExtraBold",  "UltraBold",   "SemiBold", "DemiBold",   "Bold",       "Bd",    "Black", "Heavy",
    "Demi",       "Medium",      "Medi",     "Md",         "Regular",    "Regu",  "Roman", "Roma",
    "Book",       "Normal",      "Plain",    "ExtraLight", "UltraLight", "Light", "Ligh",  "Lt",
    "Thin",       "Hairline",    "Slanted",  "Inclined",   "Upright",
};

// Whether `segment` (the part of a name between two separators) names a style and nothing else:
// one or more style words, maybe ending in "MT" or "PS" ("BoldItalicMT", "SemiboldIt", "Regu").
bool isStyleSegment(std::string_view segment) {
    bool any = false;
    while (!segment.empty()) {
        bool taken = false;
        for (std::string_view word : kStyleWords) {
            if (segment.size() >= word.size() &&
                equalsFolded(segment.substr(0, word.size()), word)) {
                segment.remove_prefix(word.size());
                taken = any = true;
                break;
            }
        }
        if (taken) continue;
        return any && (segment == "MT" || segment == "PS" || segment == "PSMT");
    }
    return any;
}

// Where the family ends and the style words begin: at the first comma, or at the first hyphen that
// a style word follows ("DejaVuSans-Bold", "Times-Roman"). A hyphen followed by anything else joins
// the family's own words ("DejaVu-Sans", "Noto-Sans-Bold"); npos when no style follows.
size_t styleCut(std::string_view name) {
    const size_t comma = name.find(',');
    for (size_t at = name.find('-'); at < comma; at = name.find('-', at + 1)) {
        const size_t end = std::min(name.find_first_of(",-", at + 1), name.size());
        if (isStyleSegment(name.substr(at + 1, end - at - 1))) return at;
    }
    return comma;
}

std::string withoutHyphens(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-') out += c;
    return out;
}

}  // namespace

FamilyName familyOfFontName(std::string_view pdfName) {
    FamilyName result;
    std::string_view name = pdfName;
    if (size_t plus = name.find('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
    // A composite font may carry its encoding's name ("MSGothic-Identity-H").
    for (std::string_view encoding : {"-Identity-H", "-Identity-V"})
        if (endsWithFolded(name, encoding)) name.remove_suffix(encoding.size());
    const size_t cut = styleCut(name);
    std::string_view base = name.substr(0, cut);
    std::string_view words = cut == std::string_view::npos ? std::string_view() : name.substr(cut);
    readStyleWords(words, result.bold, result.italic);
    for (std::string_view ending : {"PSMT", "MT", "PS"}) {
        if (base.size() > ending.size() && base.substr(base.size() - ending.size()) == ending) {
            base.remove_suffix(ending.size());
            break;
        }
    }
    // A known name as it stands (with or without its design size), else without a trailing style
    // word when it has no separator.
    auto known = [](std::string_view hyphenated) -> const KnownFamily * {
        const std::string joined = withoutHyphens(hyphenated);
        const std::string_view candidate = joined;
        std::string_view bare = candidate;
        while (!bare.empty() && isDigit(bare.back())) bare.remove_suffix(1);
        for (const KnownFamily &entry : kKnownFamilies)
            if (equalsFolded(candidate, entry.base) || equalsFolded(bare, entry.base))
                return &entry;
        return nullptr;
    };
    const KnownFamily *found = known(base);
    if (!found && cut == std::string_view::npos) {
        for (std::string_view style : kTrailingStyles) {
            if (base.size() > style.size() && base.substr(base.size() - style.size()) == style) {
                readStyleWords(style, result.bold, result.italic);
                base.remove_suffix(style.size());
                found = known(base);
                break;
            }
        }
    }
    if (found) {
        result.family = found->family;
        result.kind = found->kind;
        result.bold = result.bold || found->bold;
        result.italic = result.italic || found->italic;
        return result;
    }
    if (isMadeUp(base)) return result;
    result.family = splitWords(base);
    if (result.family.size() > kMaxFamilyBytes) result.family.resize(kMaxFamilyBytes);
    return result;
}

}  // namespace docmint
