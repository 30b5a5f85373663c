// Writes the crafted PDF files (tests/support/crafted_pdfs.h), each at most 1 MB, into a folder:
//
//   crafted_pdfs <folder>
//
// bench/crafted_bench.sh converts each of them and reports time and peak memory.
#include "tests/support/crafted_pdfs.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crafted_pdfs <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int status = 0;
    for (const auto &[name, make] : docmint::test::craftedPdfs()) {
        const std::string bytes = make();
        const auto path = folder / (name + ".pdf");
        if (bytes.size() > 1024 * 1024) {
            std::fprintf(stderr, "%s: %zu bytes, over 1 MB\n", name.c_str(), bytes.size());
            status = 1;
        }
        std::FILE *file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return status;
}
