// The document writer following a growing interchange file (scrivex --follow) on any bytes. The
// input is what the converter would tell the writer on its standard input (lines of completed
// sizes, "end <size>" and " text-boxes"), a zero byte, and the interchange file. The writer reads
// each page once a line says it is complete, writes it ahead and encodes its pictures ahead, then
// copies or writes the pages again at the end. Whatever the lines and the file say, it must end
// in an error or a document, never in a crash, a hang or an allocation the file does not justify;
// and it leaves nothing in the document's folder but the document.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "config/exit_codes.h"
#include "fuzz/fuzz_support.h"
#include "writer/document_writer.h"

namespace {

// The document's own folder, so that what the writer keeps beside it can be listed.
const std::filesystem::path &documentFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path dir = docmint::fuzz::scratchDir() / "follow";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}

bool folderEmpty(const std::filesystem::path &dir) {
    std::error_code error;
    return std::filesystem::directory_iterator(dir, error) == std::filesystem::directory_iterator();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    documentFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace docmint;
    const auto *split = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    if (split == nullptr) return 0;
    static fuzz::MemoryFile told;
    static fuzz::MemoryFile input;
    const size_t toldSize = static_cast<size_t>(split - data);
    if (!told.set(data, toldSize) || !input.set(split + 1, size - toldSize - 1)) return 0;
    const int follow = ::open(told.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (follow < 0) return 0;

    const std::filesystem::path doc = documentFolder() / "out.doc";
    DocumentWriterOptions options;
    options.codePage = "UTF-8";
    options.follow = follow;
    const DocumentWriteResult result = writeDocument(input.path(), doc, options);
    ::close(follow);
    std::error_code error;
    const bool exists = std::filesystem::exists(doc, error);
    if (result.exitCode == kExitOk && !exists) std::abort();  // success without a document
    if (result.exitCode != kExitOk && exists) std::abort();   // a failure leaves no document
    // Only a conversion given up (the lines end without "end") fails without saying why.
    if (result.exitCode != kExitOk && result.error.empty() &&
        result.exitCode != kExitBadInterchange) {
        std::abort();
    }
    std::filesystem::remove(doc, error);
    if (!folderEmpty(documentFolder())) std::abort();  // pages written ahead were left behind
    return 0;
}
