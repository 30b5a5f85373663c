// The advance widths of an installed font family, for the writer to fit lines with: the family a
// document names is set by the word processor in that family where the machine has it, or in a
// family fontconfig binds to it as made to its metrics (Carlito for Calibri, Liberation Sans for
// Arial, URW's and TeX Gyre's for the Base 14). Any other match is no measure of the family: the
// writer's three faces stand in for it then.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace docmint {

class FamilyMetrics {
public:
    // Families measured at most; the names reaching here come from the fonts of the documents
    // converted, so the limit only guards against a document of thousands of fonts. When it is
    // reached the cache starts afresh.
    static constexpr size_t kMaxFaces = 64;

    FamilyMetrics();
    ~FamilyMetrics();
    FamilyMetrics(const FamilyMetrics &) = delete;
    FamilyMetrics &operator=(const FamilyMetrics &) = delete;

    // The advance of each of `chars` in thousandths of an em in the face of `family` that
    // fontconfig matches for the style (0 for a character the face lacks), or nothing when the
    // machine has neither the family nor one of its metrics. Each family and style is looked up
    // once, each character's advance measured once.
    std::optional<std::vector<uint16_t>> advances(std::string_view family, bool bold, bool italic,
                                                  std::u16string_view chars);

private:
    struct Face;
    using Key = std::tuple<std::string, bool, bool>;

    std::unique_ptr<Face> open(const std::string &family, bool bold, bool italic);

    void *library_ = nullptr;                     // the FreeType library, made on first use
    std::map<Key, std::unique_ptr<Face>> faces_;  // null: the machine has no face for it
};

}  // namespace docmint
