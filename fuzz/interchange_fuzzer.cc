// The document writer on any bytes: the input is the interchange file, and the document is written
// from it as scrivex writes it. A damaged file must end in an error, never in a crash, a hang or
// an allocation the file does not justify; a file that is accepted must give a document.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "config/exit_codes.h"
#include "fuzz/fuzz_support.h"
#include "writer/document_writer.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    docmint::fuzz::scratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace docmint;
    static fuzz::MemoryFile input;
    if (!input.set(data, size)) return 0;
    const std::filesystem::path doc = fuzz::scratchDir() / "out.doc";
    DocumentWriterOptions options;
    options.codePage = "UTF-8";
    const DocumentWriteResult result = writeDocument(input.path(), doc, options);
    std::error_code error;
    const bool exists = std::filesystem::exists(doc, error);
    if (result.exitCode == kExitOk && !exists) std::abort();  // success without a document
    if (result.exitCode != kExitOk && result.error.empty()) std::abort();  // failure without why
    if (result.exitCode != kExitOk && exists) std::abort();  // a failure leaves no document
    std::filesystem::remove(doc, error);
    return 0;
}
