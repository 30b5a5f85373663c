// Helpers shared by the library's tests: documents opened and pages captured with automatic
// release, and small image pages built with the fixture writer.
#pragma once

#include "docmint/pdflib.h"
#include "pdflib/scoped_handles.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace docmint::test {

inline ScopedDocument openPdf(const std::filesystem::path &path, const char *owner = nullptr,
                              const char *user = nullptr, int32_t resolution = 72) {
    return ScopedDocument(PDF_Open(path.c_str(), owner, user, resolution));
}

// Writes the PDF bytes to `dir`/name and returns the path.
inline std::filesystem::path savePdf(const TempDir &dir, const std::string &name,
                                     const std::string &bytes) {
    auto path = dir / name;
    writeFile(path, bytes);
    return path;
}

// Captures page 1 of a PDF given as bytes.
inline ScopedPageObject captureFirstPage(const std::string &bytes) {
    TempDir dir;
    ScopedDocument handle = openPdf(savePdf(dir, "page.pdf", bytes));
    if (!handle) return nullptr;
    return ScopedPageObject(PDF_GetPageObject(handle.get(), 1));
}

inline std::vector<const PictureItem *> pictures(const PageObject *page) {
    std::vector<const PictureItem *> found;
    for (int32_t i = 0; page && i < page->itemCount; ++i) {
        if (page->items[i]->kind == ITEM_PICTURE) found.push_back(page->items[i]->picture);
    }
    return found;
}

inline int countKind(const PageObject *page, PageItemKind kind) {
    int n = 0;
    for (int32_t i = 0; page && i < page->itemCount; ++i) n += page->items[i]->kind == kind;
    return n;
}

// Pixel (x, buffer row) of a 32-bit picture as blue, green, red, reserved.
inline std::array<uint8_t, 4> pixelAt(const PictureItem *picture, int x, int row) {
    std::array<uint8_t, 4> p{};
    const size_t stride = static_cast<size_t>(picture->bitmapHeader.width) * 4;
    std::memcpy(p.data(), picture->pixels + row * stride + static_cast<size_t>(x) * 4, 4);
    return p;
}

constexpr std::array<uint8_t, 4> kWhitePixel{255, 255, 255, 0};
constexpr std::array<uint8_t, 4> kBlackPixel{0, 0, 0, 0};

// A page of 200 × 200 points that draws one image XObject under the matrix `cm` (six numbers),
// after `prefix` (colour operators and the like). imageEntries are the image dictionary's
// entries without /Type, /Subtype and /Length.
inline std::string imagePagePdf(const std::string &imageEntries, std::string_view data,
                                const std::string &cm, const std::string &prefix = "",
                                const std::string &suffix = "") {
    PdfWriter writer;
    const int image = writer.addStream("/Type /XObject /Subtype /Image " + imageEntries, data);
    writer.addPage(200, 200, "q " + prefix + " " + cm + " cm /Im1 Do Q " + suffix, {},
                   {.xobjects = {{"Im1", image}}});
    return writer.bytes();
}

}  // namespace docmint::test
