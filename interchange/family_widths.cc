/*
 * Turns a list of faces into a byte payload and back, and looks up a face and then a character's
 * advance in it. The encoder writes what it is given unchecked, while the decoder compares each
 * count with the bytes left before it reserves or reads, and drops the whole payload at the first
 * broken rule. The character lookup is a binary search, so it relies on the ascending order the
 * decoder enforces.
 */
#include "interchange/family_widths.h"

#include "interchange/text_runs.h"

#include <algorithm>

namespace docmint {

namespace {

constexpr size_t kMaxFamilyLength = 255;
// Bytes of a face besides its family and characters: style, family length, character count.
constexpr size_t kFaceFixedBytes = 4 + 1 + 4;
constexpr size_t kCharacterBytes = 4;
constexpr uint32_t kKnownStyleBits = kRunBold | kRunItalic;

void putWord(std::vector<uint8_t> &out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putHalf(std::vector<uint8_t> &out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The caller must have checked that four bytes remain at `at`. Each byte is widened before its
// shift, since a high top byte shifted as an int would reach the sign bit.
uint32_t wordAt(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t halfAt(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

int FaceWidths::advance(char16_t c) const {
    const auto found =
        std::lower_bound(advances.begin(), advances.end(), c,
                         [](const auto &entry, char16_t x) { return entry.first < x; });
    // The search stops at the first character not below `c`: with entries for 65 and 67, asking
    // for 66 lands on 67 and gives -1.
    return found != advances.end() && found->first == c ? found->second : -1;
}

// Characters must already ascend without repeats, and advances stay within kMaxAdvanceMilliEm, or
// decodeFamilyWidths refuses the result.
std::vector<uint8_t> encodeFamilyWidths(std::span<const FaceWidths> faces) {
    std::vector<uint8_t> out;
    putWord(out, static_cast<uint32_t>(faces.size()));
    for (const FaceWidths &face : faces) {
        putWord(out, face.style);
        const size_t length = std::min(face.family.size(), kMaxFamilyLength);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), face.family.begin(), face.family.begin() + static_cast<long>(length));
        putWord(out, static_cast<uint32_t>(face.advances.size()));
        for (const auto &[c, advance] : face.advances) {
            putHalf(out, c);
            putHalf(out, advance);
        }
    }
    return out;
}

std::optional<std::vector<FaceWidths>> decodeFamilyWidths(std::span<const uint8_t> payload) {
    if (payload.size() < 4) return std::nullopt;
    const uint32_t count = wordAt(payload, 0);
    // Bounds the reserve below: 22 bytes have room for (22 - 4) / 9 = 2 faces, so a count of 3
    // fails here.
    if (count > (payload.size() - 4) / kFaceFixedBytes) return std::nullopt;
    std::vector<FaceWidths> faces;
    faces.reserve(count);
    size_t at = 4;
    for (uint32_t k = 0; k < count; ++k) {
        if (payload.size() - at < kFaceFixedBytes) return std::nullopt;
        FaceWidths face;
        face.style = wordAt(payload, at);
        if ((face.style & ~kKnownStyleBits) != 0) return std::nullopt;
        const size_t length = payload[at + 4];
        at += 5;
        // The 4 is the character count after the name. `at` never passes the end, so the
        // subtraction cannot wrap.
        if (payload.size() - at < length + 4) return std::nullopt;
        face.family.assign(payload.begin() + static_cast<long>(at),
                           payload.begin() + static_cast<long>(at + length));
        at += length;
        const uint32_t characters = wordAt(payload, at);
        at += 4;
        if (characters > (payload.size() - at) / kCharacterBytes) return std::nullopt;
        face.advances.reserve(characters);
        for (uint32_t n = 0; n < characters; ++n, at += kCharacterBytes) {
            const char16_t c = halfAt(payload, at);
            const uint16_t advance = halfAt(payload, at + 2);
            if (advance > kMaxAdvanceMilliEm) return std::nullopt;
            if (!face.advances.empty() && c <= face.advances.back().first) return std::nullopt;
            face.advances.emplace_back(c, advance);
        }
        faces.push_back(std::move(face));
    }
    if (at != payload.size()) return std::nullopt;
    return faces;
}

// The result points into `faces` and lasts only as long as its storage. Style bits must match
// exactly: a bold face does not answer for bold italic.
const FaceWidths *findFaceWidths(std::span<const FaceWidths> faces, std::string_view family,
                                 uint32_t style) {
    for (const FaceWidths &face : faces)
        if (face.style == style && face.family == family) return &face;
    return nullptr;
}

}  // namespace docmint
