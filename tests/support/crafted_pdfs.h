// PDF files made to exhaust a converter's memory or time, each at most 1 MB: huge page boxes,
// short image streams, one image drawn many times, 100,000 subpaths, deep clips, scattered and
// non-BMP text, named destinations. Every file is small and valid; what makes it hard is what its
// few bytes ask for. bench/crafted_bench.sh converts them all; the batch converter's tests take a
// few as hostile members of a folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace docmint::test {

struct CraftedPdf {
    std::string name;  // the file's name without ".pdf"
    std::function<std::string()> make;
};

// Every crafted file, in a fixed order.
const std::vector<CraftedPdf> &craftedPdfs();

// The bytes of the crafted file of that name; empty for a name not in the set.
std::string craftedPdf(const std::string &name);

}  // namespace docmint::test
