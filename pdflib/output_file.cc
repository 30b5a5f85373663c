/*
 * Collects output in a randomly named sibling of the target and renames it on commit. The stream
 * and the temporary name carry the state: the constructor sets both or neither, and a successful
 * commit clears both, so the destructor's discard then has nothing left to do.
 */
#include "pdflib/output_file.h"

#include <cerrno>
#include <cstdint>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace docmint {

namespace {

// Names tried for the new file before giving up (another file of each name exists).
constexpr int kNameAttempts = 100;

// "<target>.<16 hexadecimal digits>": beside the target, unlikely to be taken.
std::string temporaryName(const std::string &target, std::mt19937_64 &random) {
    static constexpr char kDigits[] = "0123456789abcdef";
    uint64_t bits = random();
    std::string name = target + ".";
    for (int i = 0; i < 16; ++i, bits >>= 4) name += kDigits[bits & 0xF];
    return name;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) return;
    // An existing target that cannot be written stays as it is.
    if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) return;
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(target_, random);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name is worth another try; another error, such as a missing folder,
            // would just come back.
            if (errno == EEXIST) continue;
            return;
        }
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::close(fd);
            ::unlink(name.c_str());
            return;
        }
        temporary_ = std::move(name);
        return;
    }
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::write(const void *bytes, size_t count) {
    if (file_ == nullptr || failed_) return false;
    // A short write sticks: later writes are refused and commit discards the file.
    if (count > 0 && std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
    return !failed_;
}

bool OutputFile::commit() {
    if (file_ == nullptr) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // The close stands first in the expression so that it runs even after a failed flush, and its
    // own error still counts.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
        // With the name forgotten, the destructor cannot unlink a path that no longer belongs to
        // this object.
        temporary_.clear();
        return true;
    }
    discard();
    return false;
}

void OutputFile::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace docmint
