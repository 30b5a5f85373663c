// The advance widths of the font families a page's runs name, as the converting machine sets them:
// the record of slot type kFamilyWidthsType. A run names the family the PDF names; the word
// processor sets it in that family where it is installed, or in one made to its metrics. The
// writer fits each line to the width it had on the PDF's page from these widths, and from the
// widths of its three faces where a family has none here (not installed, or no usable name).
//
// Payload, little-endian: the number of faces (u32), then each face: its style bits (u32,
// kRunBold, kRunItalic), its family (a length byte and that many bytes, as the runs name it), the
// number of characters (u32), then each character: its UTF-16 code unit (u16) and its advance
// (u16, thousandths of an em). The characters of a face come in ascending order, each once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docmint {

// An advance wider than this (thousandths of an em) is no character's: the record is damaged.
inline constexpr uint16_t kMaxAdvanceMilliEm = 4000;

struct FaceWidths {
    std::string family;
    uint32_t style = 0;                                   // kRunBold, kRunItalic
    std::vector<std::pair<char16_t, uint16_t>> advances;  // by character, ascending

    // The advance of `c` in thousandths of an em, or -1 where the record gives none.
    int advance(char16_t c) const;
};

std::vector<uint8_t> encodeFamilyWidths(std::span<const FaceWidths> faces);

// The faces of a payload; nothing when it breaks the rules above (the writer then measures every
// family by its faces' widths).
std::optional<std::vector<FaceWidths>> decodeFamilyWidths(std::span<const uint8_t> payload);

// The face of `family` in `style` among `faces`, or null.
const FaceWidths *findFaceWidths(std::span<const FaceWidths> faces, std::string_view family,
                                 uint32_t style);

}  // namespace docmint
