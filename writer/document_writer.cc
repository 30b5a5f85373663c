#include "writer/document_writer.h"

#include "writer/document_core.h"
#include "writer/docx_backend.h"
#include "writer/page_reader.h"
#include "writer/rtf_backend.h"

#include "config/codepage.h"
#include "config/signal_cleanup.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace docmint {

namespace {

namespace fs = std::filesystem;

// Bytes of the document's output buffer.
constexpr size_t kOutputBuffer = 1 << 16;

// The longest line the descriptor of a growing file may send.
constexpr size_t kMaxFollowLine = 64;

// What the descriptor of a growing file says next.
struct Completion {
    enum { Size, End, GivenUp, Wrong } kind = GivenUp;
    uint64_t size = 0;
    bool textBoxes = false;  // "end <size> text-boxes"
};

// Reads the lines of the descriptor that follows a growing file.
class CompletionReader {
public:
    explicit CompletionReader(int fd) : fd_(fd) {}

    Completion next() {
        size_t end;
        while ((end = pending_.find('\n')) == std::string::npos) {
            if (pending_.size() > kMaxFollowLine) return {Completion::Wrong};
            char buffer[256];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return {Completion::GivenUp};
            pending_.append(buffer, static_cast<size_t>(got));
        }
        std::string_view line(pending_.data(), end);
        Completion c{Completion::Size};
        if (line.substr(0, 4) == "end ") {
            c.kind = Completion::End;
            line.remove_prefix(4);
            constexpr std::string_view kTextBoxes = " text-boxes";
            if (line.size() > kTextBoxes.size() &&
                line.substr(line.size() - kTextBoxes.size()) == kTextBoxes) {
                c.textBoxes = true;
                line.remove_suffix(kTextBoxes.size());
            }
        }
        auto [stop, failure] = std::from_chars(line.data(), line.data() + line.size(), c.size);
        if (line.empty() || failure != std::errc() || stop != line.data() + line.size())
            c.kind = Completion::Wrong;
        pending_.erase(0, end + 1);
        return c;
    }

private:
    int fd_;
    std::string pending_;
};

// The first reading: every page is read and shown to the backend; nothing is written. With
// `follow`, each page is read once the descriptor says it is complete.
bool checkFile(const fs::path &path, PageSink &backend, DocumentOutline &outline,
               std::string &error, int follow) {
    PageReader reader;
    if (!(follow < 0 ? reader.open(path) : reader.openGrowing(path))) {
        error = reader.error();
        return false;
    }
    CompletionReader completions(follow);
    bool complete = follow < 0;
    DocumentPage page;
    for (;;) {
        if (complete || reader.unread() > 0) {
            if (!reader.next(page, backend.surveysText())) break;
            if (outline.pageCount == 0) outline.firstPage = page.head;
            ++outline.pageCount;
            backend.survey(page);
            if (follow >= 0) backend.draft(page);
            continue;
        }
        const Completion c = completions.next();
        if (c.kind == Completion::GivenUp) return false;  // no error: the conversion was given up
        if (c.kind == Completion::Wrong) {
            error = "unreadable word of how much of the interchange file is complete";
            return false;
        }
        if (!reader.growTo(c.size)) break;
        complete = c.kind == Completion::End;
        if (complete && c.textBoxes) backend.setTextBoxes(true);
    }
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    return true;
}

// The document while it is written. Where the file system allows, it has no name until it is
// complete (O_TMPFILE), so that nothing is left however the program ends; elsewhere it is
// writerTemporaryPath() beside the document, registered for removal when a signal ends the
// program (and removed by the converter when the writer is killed outright). It is private (0600)
// until it takes the document's place.
struct TemporaryDocument {
    std::string path;  // its name while it has one
    int fd = -1;       // a descriptor of its own, open until it is in place
    SignalCleanupEntry removal;

    TemporaryDocument() = default;
    TemporaryDocument(const TemporaryDocument &) = delete;
    TemporaryDocument &operator=(const TemporaryDocument &) = delete;
    ~TemporaryDocument() { discard(); }
    void discard() {
        if (!path.empty()) ::unlink(path.c_str());
        path.clear();
        removal.release();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// The temporary document, open for writing; null (errno set) when none can be made beside the
// document.
std::FILE *createTemporary(const fs::path &docPath, TemporaryDocument &temp) {
    const fs::path dir = docPath.parent_path().empty() ? fs::path(".") : docPath.parent_path();
    // Placing a file without a name goes through /proc/self/fd.
    int fd = ::access("/proc/self/fd", X_OK) == 0
                 ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                 : -1;
    if (fd < 0) {
        std::unique_lock hold = holdSignalCleanup();
        const std::string name = writerTemporaryPath(docPath, ::getpid()).string();
        ::unlink(name.c_str());  // left by a writer of this number that was killed
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        temp.path = name;
        temp.removal = SignalCleanupEntry::file(name);
    }
    temp.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE *file = temp.fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        temp.discard();
        errno = error;
    }
    return file;
}

// Gives the complete temporary document the document's name in one step. It takes the mode of the
// document it replaces, or the usual mode of a new file. False with errno set when it cannot.
bool placeTemporary(TemporaryDocument &temp, const fs::path &docPath) {
    struct stat old {};
    mode_t mode;
    if (::stat(docPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.fd, mode) != 0) return false;
    if (temp.path.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, docPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
        // A document is there: the file gets a name beside it and replaces it by that name.
        std::unique_lock hold = holdSignalCleanup();
        const std::string name = writerTemporaryPath(docPath, ::getpid()).string();
        ::unlink(name.c_str());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return false;
        temp.path = name;
        temp.removal = SignalCleanupEntry::file(name);
    }
    if (std::rename(temp.path.c_str(), docPath.c_str()) != 0) return false;
    temp.path.clear();
    temp.removal.release();
    return true;
}

// The pages of the second reading, each read and prepared by the backend (backend.prepare()) on
// a thread of its own while the page before is written; without it, on the calling thread as
// each is asked for. The thread is at most one page ahead, so that three pages are held at most.
class PreparedPages {
public:
    PreparedPages(PageReader &reader, PageSink &backend, bool ownThread)
        : reader_(reader), backend_(backend) {
        if (!ownThread) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // no thread to spare: each page is read when it is asked for
        }
    }
    ~PreparedPages() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PreparedPages(const PreparedPages &) = delete;
    PreparedPages &operator=(const PreparedPages &) = delete;

    // The next page, prepared; null after the last one or when the file cannot be read (the
    // reader says which). The page stays valid until the next call.
    const DocumentPage *next() {
        if (!thread_.joinable()) {
            if (!reader_.next(current_)) return nullptr;
            backend_.prepare(current_);
            return &current_;
        }
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return ready_ || ended_; });
        if (!ready_) return nullptr;
        std::swap(current_, *ready_);
        ready_.reset();
        changed_.notify_all();
        return &current_;
    }

private:
    void run() {
        for (;;) {
            DocumentPage page;
            const bool read = reader_.next(page);
            if (read) backend_.prepare(page);
            std::unique_lock<std::mutex> hold(lock_);
            if (!read) {
                ended_ = true;
                changed_.notify_all();
                return;
            }
            changed_.wait(hold, [this] { return !ready_ || stopping_; });
            if (stopping_) return;
            ready_.emplace(std::move(page));
            changed_.notify_all();
        }
    }

    PageReader &reader_;
    PageSink &backend_;
    DocumentPage current_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<DocumentPage> ready_;  // read and prepared, not yet asked for
    bool ended_ = false;                 // no page follows ready_
    bool stopping_ = false;              // no more pages are asked for
};

}  // namespace

DocumentWriteResult writeDocument(const fs::path &interchangePath, const fs::path &docPath,
                                  const DocumentWriterOptions &options) {
    std::optional<CodePageConverter> converter;
    std::function<std::u16string(std::string_view)> decode = options.decode;
    if (!decode) {
        converter.emplace(options.codePage);
        decode = [&converter](std::string_view bytes) { return converter->toUtf16(bytes); };
    }
    // A survey that follows a file still being written runs alongside the conversion: it
    // encodes the pictures and writes the pages ahead then, beside the document, rather than
    // after the conversion.
    CoreOptions core;
    core.arrange = options.arrange;
    core.folder = docPath.parent_path();
    if (core.folder.empty()) core.folder = ".";
    core.ahead = options.follow >= 0;
    core.secondThread = !options.oneCore;
    DocumentCore writer(options.format == DocumentWriterOptions::Format::Docx ? createDocxBackend()
                                                                              : createRtfBackend(),
                        std::move(decode), core);
    return writeDocument(interchangePath, docPath, writer, options.status, options.follow,
                         options.oneCore);
}

DocumentWriteResult writeDocument(const fs::path &interchangePath, const fs::path &docPath,
                                  PageSink &backend, const WriterStatus &status, int follow,
                                  bool oneCore) {
    DocumentOutline outline;
    std::string error;
    if (!checkFile(interchangePath, backend, outline, error, follow))
        return {kExitBadInterchange, error};

    PageReader reader;
    if (!reader.open(interchangePath)) return {kExitBadInterchange, reader.error()};
    TemporaryDocument temp;
    std::FILE *file = createTemporary(docPath, temp);
    if (file == nullptr) {
        return {kExitCannotWrite,
                "cannot create a file beside " + docPath.string() + ": " + std::strerror(errno)};
    }
    std::vector<char> buffer(kOutputBuffer);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());

    backend.beginDocument(file, outline);
    bool readable = true;
    uint32_t pageNumber = 0;
    const auto tell = [&](uint32_t written) {
        for (; pageNumber < written; ++pageNumber) {
            if (status) {
                status("Page " + std::to_string(pageNumber + 1) + "/" +
                       std::to_string(outline.pageCount));
            }
        }
    };
    if (std::optional<bool> copied = backend.writeDrafts(outline.pageCount, tell)) {
        readable = *copied;
    } else {
        PreparedPages pages(reader, backend, !oneCore);
        while (readable && !std::ferror(file)) {
            const DocumentPage *page = pages.next();
            if (page == nullptr) break;
            readable = backend.page(*page);
            tell(pageNumber + 1);
        }
    }
    const bool ended = backend.endDocument();

    // A failed write ends the loop early; it is reported as what it is, not as a changed file.
    // Flushing first retries what the buffer holds, so that errno tells why writing fails.
    DocumentWriteResult result;
    bool written = std::fflush(file) == 0 && !std::ferror(file) && ::fsync(fileno(file)) == 0;
    int writeError = 0;
    if (!written)
        writeError = backend.writeError() != 0 ? backend.writeError() : errno != 0 ? errno : EIO;
    if (std::fclose(file) != 0 && written) {
        writeError = errno;
        written = false;
    }
    if (!written) {
        result = {kExitCannotWrite,
                  "cannot write " + docPath.string() + ": " + std::strerror(writeError)};
    } else if (const std::string failure = backend.failure(); !failure.empty() || !ended) {
        result = {kExitCannotWrite,
                  !failure.empty() ? failure : "cannot write the end of " + docPath.string()};
    } else if (reader.failed() || !readable || pageNumber != outline.pageCount) {
        result = {kExitBadInterchange, reader.failed()
                                           ? reader.error()
                                           : "the interchange file changed while it was read"};
    } else if (!placeTemporary(temp, docPath)) {
        result = {kExitCannotWrite,
                  "cannot replace " + docPath.string() + ": " + std::strerror(errno)};
    }
    temp.discard();
    return result;
}

}  // namespace docmint
