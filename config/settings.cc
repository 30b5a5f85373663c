// The settings store. Both files are plain INI text:
//
//   ; a comment
//   [Section]
//   Key=Value
//
// Every call reads the file as it is at that moment (or rewrites it): the window thread writes
// while the worker reads, and a value written takes effect at the next read. A file that has not
// changed since it was last read gives what it gave then, so a file in a folder the kernel watches
// for changes (inotify, on local file systems) is kept until a change in that folder is told: the
// conversion reads its settings at every page. A write builds the new file in a private temporary
// file in the same folder and renames it over the old one, so a reader sees either the old or the
// new file, never a part of one. Writers of this process take turns through one mutex, readers
// through the store of the files read.
#include "config/settings.h"

// Where an installation keeps its data folder, relative to the executable's folder (set by the
// build from the install folders).
#ifndef DOCMINT_DATA_DIR_FROM_BINDIR
#define DOCMINT_DATA_DIR_FROM_BINDIR "../share/docmint"
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace docmint {

namespace {

constexpr const char *kProfileName = "docmint.INI";
constexpr const char *kConfigName = "config.ini";
// The user's config.ini lies in this folder of the user's config folder.
constexpr const char *kUserConfigFolder = "docmint";

// ---- Files -------------------------------------------------------------------------------------

std::optional<std::string> environmentFolder(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::filesystem::path homeFolder() {
    if (auto home = environmentFolder("HOME")) return *home;
    if (const passwd *entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return ".";
}

// The user's config folder: $DOCMINT_PROFILE_DIR, else $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome() {
    if (auto dir = environmentFolder("DOCMINT_PROFILE_DIR")) return *dir;
    if (auto xdg = environmentFolder("XDG_CONFIG_HOME");
        xdg && std::filesystem::path(*xdg).is_absolute())  // a relative one is to be ignored
        return *xdg;
    return homeFolder() / ".config";
}

// The running executable's folder. The executable does not move while it runs: it is resolved
// once, not on every settings read (the text capture asks for config.ini once per glyph).
const std::filesystem::path &executableFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path(".") : executable.parent_path();
    }();
    return folder;
}

enum class ReadStatus { Ok, Missing, Failed };

// The whole file, or nothing. Only a regular file is read (a FIFO in its place would block).
ReadStatus readWholeFile(const std::filesystem::path &path, std::string &bytes) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ReadStatus::Failed;
    }
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[8192];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            close(fd);
            bytes.clear();
            return ReadStatus::Failed;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return ReadStatus::Ok;
}

// What stat() tells of a file or folder (through links): which one it is, its size and when it last
// changed. Equal signatures name the same object, unchanged as far as the file system tells.
struct Signature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    bool operator==(const Signature &) const = default;
};

Signature signatureOf(const std::filesystem::path &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true,         info.st_dev,         info.st_ino,
            info.st_size, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// The settings files read before, kept while nothing has changed in the folder each lies in (or in
// the nearest folder above it that exists, where its own is missing). The kernel queues a change
// before the call that makes it returns, so a read that finds the queue empty finds every kept
// file as it is on disk. Files on other file systems than local ones, where changes made
// elsewhere are not told, are read every time.
//
// A watch sees only what happens through the folder it watches: a folder on the way that is a
// link pointed elsewhere, or renamed away and made again, a hard link to the file edited through
// its other name, or a file system mounted over the folder change nothing it watches. So each
// kept file also keeps the signatures of itself and its folder, taken before it was read, and is
// read again when either differs. A queue that overflowed may have lost the word that a watch
// ended: the watches are then made anew.
class WatchedFiles {
public:
    ReadStatus read(const std::filesystem::path &path, std::string &bytes) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!watching()) return readWholeFile(path, bytes);
        takeChanges();
        if (!watching()) return readWholeFile(path, bytes);  // the queue overflowed and no new one
        // Taken before the file is read, so that a change made meanwhile shows at the next read.
        const Signature file = signatureOf(path);
        const Signature folder = signatureOf(path.parent_path());
        if (auto kept = kept_.find(path.native()); kept != kept_.end()) {
            if (kept->second.file == file && kept->second.folder == folder) {
                bytes = kept->second.bytes;
                return kept->second.status;
            }
            kept_.erase(kept);
        }
        // Watched before it is read: a change from now on empties the store.
        if (!watch(path)) return readWholeFile(path, bytes);
        const ReadStatus status = readWholeFile(path, bytes);
        // A link's target may change without a word from this folder.
        struct stat info {};
        const bool link = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        if (status != ReadStatus::Failed && !link)
            kept_[path.native()] = {status, bytes, file, folder};
        return status;
    }

private:
    struct Kept {
        ReadStatus status;
        std::string bytes;
        Signature file;    // missing for a file that was missing
        Signature folder;  // its own folder, missing while it is missing
    };

    // Changes in any watched folder, or a queue that overflowed, empty the store.
    static constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                         IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                         IN_MOVE_SELF;

    bool watching() {
        if (fd_ == -2) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd_ >= 0;
    }

    void takeChanges() {
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            kept_.clear();
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                at += static_cast<ssize_t>(sizeof event + event.len);
                if (event.mask & IN_Q_OVERFLOW) {
                    // Events were lost, among them perhaps the end of a watch: every watch is made
                    // anew on a new queue as the files are read again.
                    ::close(fd_);
                    fd_ = -2;
                    watched_.clear();
                    return;
                }
                // A folder moved or removed is watched no longer where it was; a folder made at
                // that place later is watched again when a file in it is read.
                if ((event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF)) == 0) continue;
                if (event.mask & IN_MOVE_SELF) ::inotify_rm_watch(fd_, event.wd);
                // Every name it was watched by (a folder and a link to it share one watch).
                const int wd = event.wd;
                std::erase_if(watched_, [wd](const auto &w) { return w.second == wd; });
            }
        }
    }

    // Watches the nearest existing folder of the path's; false when there is none on a local file
    // system.
    bool watch(const std::filesystem::path &path) {
        for (std::filesystem::path folder = path.parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            if (watched_.count(folder.native())) return true;
            struct statfs fs {};
            if (::statfs(folder.c_str(), &fs) != 0) {
                if (errno != ENOENT && errno != ENOTDIR) return false;
                if (folder == folder.root_path()) return false;
                continue;
            }
            if (!isLocal(fs.f_type)) return false;
            const int wd = ::inotify_add_watch(fd_, folder.c_str(), kChanges);
            if (wd < 0) return false;
            watched_[folder.native()] = wd;
            return true;
        }
        return false;
    }

    static bool isLocal(decltype(statfs::f_type) type) {
        switch (type) {
            case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
            case XFS_SUPER_MAGIC:
            case BTRFS_SUPER_MAGIC:
            case TMPFS_MAGIC:
            case OVERLAYFS_SUPER_MAGIC:
            case F2FS_SUPER_MAGIC:
                return true;
            default:
                return false;
        }
    }

    std::mutex lock_;
    int fd_ = -2;  // -2: not tried yet; -1: no watching
    std::map<std::string, Kept> kept_;
    std::map<std::string, int> watched_;  // folders, with their watch
};

// A settings file as it is now, through the store of those read before.
ReadStatus readSettingsFile(const std::filesystem::path &path, std::string &bytes) {
    static WatchedFiles *files = new WatchedFiles;  // never destroyed: read until the very end
    return files->read(path, bytes);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

// Replaces the file at `path` by `bytes` in one step: a new temporary file (created exclusively,
// so nothing already in the folder is followed or reused) is filled, flushed and renamed over the
// old file. The old file's permission bits carry over; a new file is private to the user.
bool replaceFile(const std::filesystem::path &path, std::string_view bytes,
                 std::optional<mode_t> keepMode) {
    std::string pattern = path.string() + ".XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    if (ok && keepMode) ok = fchmod(fd, *keepMode) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok) unlink(pattern.c_str());
    return ok;
}

// ---- Parsing -----------------------------------------------------------------------------------

constexpr std::string_view kBlanks = " \t\r\f\v";

std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// One line of the file, without its line end, and what it is.
struct Line {
    std::string_view text;  // as in the file, without "\n" (a "\r" before it stays)
    size_t begin = 0;       // offset of the line in the file
    size_t end = 0;         // offset just past its "\n" (or the end of the file)
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // an entry's value, trimmed
};

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t newline = file.find('\n', pos);
        size_t next = newline == std::string_view::npos ? file.size() : newline + 1;
        Line line;
        line.begin = pos;
        line.end = next;
        line.text =
            file.substr(pos, (newline == std::string_view::npos ? file.size() : newline) - pos);
        std::string_view body = trim(line.text);
        if (pos == 0 && body.substr(0, 3) == "\xEF\xBB\xBF")
            body = trim(body.substr(3));  // UTF-8 mark
        if (!body.empty() && body.front() == '[') {
            size_t close = body.find(']');
            if (close != std::string_view::npos) {
                line.kind = Line::Section;
                line.name = trim(body.substr(1, close - 1));
            }
        } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
            size_t equals = body.find('=');
            if (equals != std::string_view::npos) {
                line.kind = Line::Entry;
                line.name = trim(body.substr(0, equals));
                line.value = trim(body.substr(equals + 1));
            }
        }
        lines.push_back(line);
        pos = next;
    }
    return lines;
}

// Where a key stands in the file: the index of its section's header line (npos: no such
// section), the index of the key's line (npos: no such key), and the last line of the section
// that is not blank or a comment, after which a new key goes.
struct Position {
    size_t section = std::string_view::npos;
    size_t entry = std::string_view::npos;
    size_t lastContent = std::string_view::npos;
};

constexpr size_t npos = std::string_view::npos;

Position locate(const std::vector<Line> &lines, std::string_view section, std::string_view key) {
    Position at;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.kind == Line::Section) {
            if (inside) break;  // the first section of that name is the one used
            if (sameName(line.name, section)) {
                inside = true;
                at.section = i;
                at.lastContent = i;
            }
            continue;
        }
        if (!inside) continue;
        if (line.kind == Line::Entry) {
            at.lastContent = i;
            if (at.entry == npos && sameName(line.name, key)) at.entry = i;
        }
    }
    return at;
}

// A value as the private-profile functions return it: a value wrapped in one pair of matching
// quotes loses them.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::optional<std::string> lookUpIn(std::string_view file, std::string_view section,
                                    std::string_view key) {
    std::vector<Line> lines = splitLines(file);
    Position at = locate(lines, section, key);
    if (at.entry == npos) return std::nullopt;
    return std::string(unquote(lines[at.entry].value));
}

std::optional<std::string> lookUp(const std::filesystem::path &path, std::string_view section,
                                  std::string_view key) {
    std::string file;
    if (readSettingsFile(path, file) != ReadStatus::Ok) return std::nullopt;
    return lookUpIn(file, section, key);
}

// Text to number the way the private-profile functions do it: leading blanks are skipped, then
// an optional sign, then "0x" for hexadecimal, then digits up to the first character that is not
// one ("55zz" is 55). The value wraps around modulo 2^32 and is negated for "-". Text without
// digits is 0.
int parseProfileInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && lowerAscii(text[i + 1]) == 'x') {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = lowerAscii(text[i]);
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        if (digit >= base) break;
        value = value * base + digit;
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int integerOrDefault(const std::optional<std::string> &text, int defaultValue) {
    if (!text || text->empty()) return defaultValue;
    return parseProfileInteger(*text);
}

// Names and values that the file can hold: a name cannot contain a line end, and a section
// name cannot contain "]", nor a key "=" (neither could be found again).
bool validName(std::string_view name, bool isSection) {
    if (trim(name).empty()) return false;
    if (name.find_first_of(isSection ? std::string_view("]\r\n", 3)
                                     : std::string_view("=\r\n", 3)) != npos)
        return false;
    return name.find('\0') == npos;
}

std::mutex &writerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Sets section/key to value in the file at `path`, keeping every other line as it stands. A
// value with a line break keeps only its first line: the rest would read as further keys.
bool writeValue(const std::filesystem::path &path, std::string_view section, std::string_view key,
                std::string_view value) {
    section = trim(section);
    key = trim(key);
    if (!validName(section, true) || !validName(key, false)) return false;
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));

    std::lock_guard<std::mutex> lock(writerMutex());
    std::string file;
    std::optional<mode_t> keepMode;
    switch (readWholeFile(path, file)) {
        case ReadStatus::Ok: {
            struct stat info {};
            if (stat(path.c_str(), &info) == 0) keepMode = info.st_mode & 07777;
            break;
        }
        case ReadStatus::Missing: {
            std::error_code ignored;
            std::filesystem::create_directories(path.parent_path(), ignored);
            break;
        }
        case ReadStatus::Failed:
            return false;  // never replace a file we could not read: its settings would be lost
    }

    const std::string_view eol = file.find("\r\n") != npos ? "\r\n" : "\n";
    std::vector<Line> lines = splitLines(file);
    Position at = locate(lines, section, key);
    std::string updated;
    updated.reserve(file.size() + section.size() + key.size() + value.size() + 8);
    if (at.entry != npos) {
        // Replace the key's line, keeping the key's spelling and the line's own end.
        const Line &line = lines[at.entry];
        updated.append(file, 0, line.begin);
        updated.append(line.name).append("=").append(value);
        size_t contentEnd = line.begin + line.text.size();
        if (!line.text.empty() && line.text.back() == '\r') --contentEnd;
        updated.append(file, contentEnd, npos);
    } else if (at.section != npos) {
        // Add the key after the section's last entry, before any blank lines or comments that
        // lead into the next section.
        const Line &last = lines[at.lastContent];
        updated.append(file, 0, last.end);
        if (last.end == last.begin + last.text.size()) updated.append(eol);  // no line end yet
        updated.append(key).append("=").append(value).append(eol);
        updated.append(file, last.end, npos);
    } else {
        updated = file;
        if (!updated.empty() && updated.back() != '\n') updated.append(eol);
        if (!updated.empty()) updated.append(eol);
        updated.append("[").append(section).append("]").append(eol);
        updated.append(key).append("=").append(value).append(eol);
    }
    // A file that holds the value already is left as it is (every run stores its page range).
    if (keepMode && updated == file) return true;
    return replaceFile(path, updated, keepMode);
}

// Cuts text to at most maxBytes bytes; a UTF-8 character that the limit would split is left out
// whole.
std::string limitText(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    auto continuation = [&](size_t i) {
        return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    size_t cut = maxBytes;
    size_t start = cut;
    while (start > 0 && cut - start < 3 && continuation(start)) --start;
    if (start < cut) {
        unsigned char lead = static_cast<unsigned char>(text[start]);
        size_t length = (lead & 0xE0) == 0xC0   ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 0;
        bool whole = length > cut - start && start + length <= text.size();
        for (size_t i = start + 1; whole && i < start + length; ++i) whole = continuation(i);
        if (whole) cut = start;
    }
    text.resize(cut);
    return text;
}

}  // namespace

// ---- Public functions --------------------------------------------------------------------------

std::filesystem::path profilePath() { return configHome() / kProfileName; }

std::filesystem::path userConfigPath() { return configHome() / kUserConfigFolder / kConfigName; }

std::filesystem::path programDirectory() {
    if (auto dir = environmentFolder("DOCMINT_PROGRAM_DIR")) return *dir;
    return executableFolder();
}

std::filesystem::path dataDirectory() {
    if (auto dir = environmentFolder("DOCMINT_PROGRAM_DIR")) return *dir;
    // Whether the executable is an installed one does not change while it runs: looked at once.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path installed =
            (executableFolder() / DOCMINT_DATA_DIR_FROM_BINDIR).lexically_normal();
        std::error_code error;
        return std::filesystem::is_directory(installed, error) ? installed : executableFolder();
    }();
    return folder;
}

std::filesystem::path dataConfigPath() { return dataDirectory() / kConfigName; }

int readProfileInt(std::string_view section, std::string_view key, int defaultValue) {
    return readIntFrom(profilePath(), section, key, defaultValue);
}

bool writeProfileInt(std::string_view section, std::string_view key, int value) {
    return writeValue(profilePath(), section, key, std::to_string(value));
}

std::string readProfileText(std::string_view section, std::string_view key,
                            std::string_view defaultValue) {
    return readTextFrom(profilePath(), section, key, defaultValue, npos);
}

bool writeProfileText(std::string_view section, std::string_view key, std::string_view text) {
    return writeValue(profilePath(), section, key, text);
}

int readConfigInt(std::string_view section, std::string_view key, int defaultValue) {
    return SettingsFileText({userConfigPath(), dataConfigPath()})
        .readInt(section, key, defaultValue);
}

bool writeConfigText(std::string_view section, std::string_view key, std::string_view text) {
    return writeValue(userConfigPath(), section, key, text);
}

std::string readConfigText(std::string_view section, std::string_view key,
                           std::string_view defaultValue, size_t maxChars) {
    return SettingsFileText({userConfigPath(), dataConfigPath()})
        .readText(section, key, defaultValue, maxChars);
}

int readIntFrom(const std::filesystem::path &file, std::string_view section, std::string_view key,
                int defaultValue) {
    return integerOrDefault(lookUp(file, trim(section), trim(key)), defaultValue);
}

std::string readTextFrom(const std::filesystem::path &file, std::string_view section,
                         std::string_view key, std::string_view defaultValue, size_t maxChars) {
    std::optional<std::string> text = lookUp(file, trim(section), trim(key));
    return limitText(text ? std::move(*text) : std::string(defaultValue), maxChars);
}

bool writeTextTo(const std::filesystem::path &file, std::string_view section, std::string_view key,
                 std::string_view text) {
    return writeValue(file, section, key, text);
}

SettingsFileText::SettingsFileText(const std::filesystem::path &file)
    : SettingsFileText(std::vector<std::filesystem::path>{file}) {}

SettingsFileText::SettingsFileText(const std::vector<std::filesystem::path> &files) {
    for (const std::filesystem::path &file : files) {
        std::string bytes;
        if (readSettingsFile(file, bytes) != ReadStatus::Ok) bytes.clear();
        files_.push_back(std::move(bytes));
    }
}

std::optional<std::string> SettingsFileText::lookUp(std::string_view section,
                                                    std::string_view key) const {
    for (const std::string &bytes : files_)
        if (std::optional<std::string> found = lookUpIn(bytes, trim(section), trim(key)))
            return found;
    return std::nullopt;
}

int SettingsFileText::readInt(std::string_view section, std::string_view key,
                              int defaultValue) const {
    return integerOrDefault(lookUp(section, key), defaultValue);
}

std::string SettingsFileText::readText(std::string_view section, std::string_view key,
                                       std::string_view defaultValue, size_t maxChars) const {
    std::optional<std::string> text = lookUp(section, key);
    return limitText(text ? std::move(*text) : std::string(defaultValue), maxChars);
}

}  // namespace docmint
