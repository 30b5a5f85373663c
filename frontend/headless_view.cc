/*
 * Turns the conversion's view calls into plain text output and, on a capable terminal, one
 * progress line redrawn in place. setField() remembers the file name and redraws when the pages
 * text changes; progressLine() builds the text, measuring it in columns through shownCharacters().
 * One mutex covers the stream, the progress state, the page channel and the exit status, so calls
 * may come from several threads. Messages go through print(), which wipes the progress line first,
 * and endProgram() wakes the thread blocked in waitForEnd().
 */
#include "frontend/headless_view.h"

#include "config/codepage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace docmint {

namespace {

constexpr std::string_view kReturnToLineStart = "\r";
constexpr std::string_view kClearToLineEnd = "\x1b[K";
constexpr std::string_view kCutMark = "...";
constexpr std::string_view kPagesFileSeparator = ": ";

// One character as the terminal is given it: its bytes and the columns it may take.
struct ShownCharacter {
    // Points into the text passed to shownCharacters(), or at a literal, so that text must outlive
    // the list.
    std::string_view bytes;
    int columns;
};

// A C1 control character (U+0080 to U+009F): it moves the cursor or starts a sequence, as the ASCII
// ones do.
bool isC1Control(std::string_view character) {
    // The upper bound alone is enough because callers pass well-formed UTF-8, where the second
    // byte is at least 0x80. U+009B, bytes C2 9B, matches; U+00A0, bytes C2 A0, does not.
    return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
           static_cast<unsigned char>(character[1]) < 0xA0;
}

// The characters of `text` as they may be shown: printable ASCII as it is, other characters of
// well-formed UTF-8 whole (two columns each), control characters and every byte of anything else
// '?'.
std::vector<ShownCharacter> shownCharacters(std::string_view text) {
    std::vector<ShownCharacter> characters;
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            characters.push_back({text.substr(i, 1), 1});
            ++i;
        } else if (const size_t length = byte >= 0x80 ? utf8SequenceLength(text, i) : 0) {
            const std::string_view character = text.substr(i, length);
            if (isC1Control(character))
                characters.push_back({"?", 1});
            else
                characters.push_back({character, 2});
            i += length;
        } else {
            // Reached by ASCII controls, DEL and any byte where utf8SequenceLength() gives 0.
            // Stepping a single byte lets a valid character right after a broken one still be
            // recognised.
            characters.push_back({"?", 1});
            ++i;
        }
    }
    return characters;
}

int columnsOf(const std::vector<ShownCharacter> &characters) {
    int columns = 0;
    for (const ShownCharacter &character : characters) columns += character.columns;
    return columns;
}

// The first characters that fit in `room` columns.
std::string head(const std::vector<ShownCharacter> &characters, int room) {
    std::string text;
    for (const ShownCharacter &character : characters) {
        // Stops at the first character that does not fit instead of trying later, narrower ones,
        // so the result is an unbroken beginning of the text. A two-column character with one
        // column left leaves that column unused.
        if (character.columns > room) break;
        room -= character.columns;
        text += character.bytes;
    }
    return text;
}

// The last characters that fit in `room` columns.
std::string tail(const std::vector<ShownCharacter> &characters, int room) {
    size_t start = characters.size();
    while (start > 0 && characters[start - 1].columns <= room) {
        room -= characters[start - 1].columns;
        --start;
    }
    std::string text;
    for (size_t k = start; k < characters.size(); ++k) text += characters[k].bytes;
    return text;
}

int standardErrorColumns() {
    winsize size{};
    // A terminal may report success with a width of 0 when its size was never set; that counts as
    // unknown.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultTerminalColumns;
}

}  // namespace

// Example with pages "page 3 of 10" and an ASCII name of 70 characters in 80 columns: room is 79,
// the prefix with ": " takes 14 and leaves 65 for the name. The name is too long, so "..." and its
// last 62 characters follow, 14 + 3 + 62 = 79. In 21 columns only 6 remain for the name, less than
// the 7 required, and the pages stand alone.
std::string progressLine(std::string_view pages, std::string_view file, int columns) {
    const int room = columns > 1 ? columns - 1 : 0;
    if (file.empty()) return head(shownCharacters(pages), room);
    std::vector<ShownCharacter> prefix = shownCharacters(pages);
    for (const ShownCharacter &character : shownCharacters(kPagesFileSeparator))
        prefix.push_back(character);
    const std::vector<ShownCharacter> name = shownCharacters(file);
    const int prefixColumns = columnsOf(prefix);
    const int nameRoom = room - prefixColumns;
    if (columnsOf(name) <= nameRoom) return head(prefix, room) + head(name, nameRoom);
    const int cutMarkColumns = static_cast<int>(kCutMark.size());
    // The cut mark and at least a few characters of the name, or no name at all.
    constexpr int kFewestNameColumns = 4;
    if (nameRoom >= cutMarkColumns + kFewestNameColumns)
        return head(prefix, room) + std::string(kCutMark) + tail(name, nameRoom - cutMarkColumns);
    return head(shownCharacters(pages), room);
}

bool standardErrorTakesProgress() {
    const char *term = std::getenv("TERM");
    return ::isatty(STDERR_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

std::optional<int> progressChannel(const char *value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    int fd = 0;
    for (const char *c = value; *c != '\0'; ++c) {
        // The size test comes before the multiplication, so fd never exceeds 1000009 and cannot
        // overflow however many digits follow.
        if (*c < '0' || *c > '9' || fd > 100000) return std::nullopt;
        fd = fd * 10 + (*c - '0');
    }
    if (fd <= STDERR_FILENO) return std::nullopt;
    // Reading the flags also proves that the descriptor is open: fcntl() fails on a closed one.
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return std::nullopt;
    return fd;
}

HeadlessView::HeadlessView(std::ostream &messages, TerminalColumns terminal)
    : out(messages), terminal(std::move(terminal)) {}
// Whether to draw at all is settled once, here; the width is asked again at each redraw.
HeadlessView::HeadlessView()
    : out(std::cerr),
      terminal(standardErrorTakesProgress() ? TerminalColumns(standardErrorColumns)
                                            : TerminalColumns()) {}

// Needs a non-empty `terminal`, which setField() checks first; calling an empty std::function
// throws. The rest of the line is cleared after the new text, not before, so the old line is
// overwritten without a blank moment.
void HeadlessView::drawProgress(const std::string &pages) {
    out << kReturnToLineStart << progressLine(pages, file, terminal()) << kClearToLineEnd;
    out.flush();
    progressShown = true;
}

void HeadlessView::clearProgress() {
    // Keeps escape sequences out of the output when no line is shown, so callers need not ask
    // whether there is a terminal.
    if (!progressShown) return;
    out << kReturnToLineStart << kClearToLineEnd;
    out.flush();
    progressShown = false;
}

void HeadlessView::reportPagesTo(int fd) {
    std::lock_guard lock(mutex);
    pagesChannel = fd;
}

void HeadlessView::setField(Field field, const std::string &text) {
    std::lock_guard lock(mutex);
    // Handled before the terminal test below, so the channel works without a terminal. Text that
    // does not start with "page ", such as the empty idle text, is not sent.
    if (pagesChannel >= 0 && field == Field::Pages && text.rfind("page ", 0) == 0) {
        // One write per line, so that a reader never sees half of one.
        const std::string line = text + '\n';
        ssize_t written;
        do {
            written = ::write(pagesChannel, line.data(), line.size());
        } while (written < 0 && errno == EINTR);
        // An error or a partly written line drops the channel for good; later pages skip it and
        // the conversion goes on. The descriptor itself stays open.
        if (written != static_cast<ssize_t>(line.size())) pagesChannel = -1;
    }
    if (!terminal) return;
    // Only stored here; the new name appears with the next Pages text.
    if (field == Field::PdfName) file = text;
    if (field != Field::Pages) return;
    // The idle state empties the field.
    if (text.empty())
        clearProgress();
    else
        drawProgress(text);
}

// Takes the mutex itself, so it must not be called with it held: std::mutex is not recursive.
void HeadlessView::print(const std::string &line) {
    std::lock_guard lock(mutex);
    clearProgress();
    out << line << '\n';
    out.flush();
}

Answer HeadlessView::showMessage(const Message &message) {
    print(message.text);
    return message.buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
}

void HeadlessView::noteQuietMessage(const std::string &text) { print(text); }

std::optional<std::string> HeadlessView::askSavePath(const SaveDialog &) {
    print("Skipped: an existing document is replaced only with -r.");
    return std::nullopt;
}

void HeadlessView::hideWindow() {
    std::lock_guard lock(mutex);
    clearProgress();
}

void HeadlessView::openDocument(const std::string &path) { print("Document: " + path); }

void HeadlessView::endProgram(int exitStatus) {
    {
        std::lock_guard lock(mutex);
        clearProgress();
        // The first exit status stays; later calls cannot change it.
        if (!status) status = exitStatus;
    }
    ended.notify_all();
}

int HeadlessView::waitForEnd() {
    std::unique_lock lock(mutex);
    // Testing the stored status also covers an endProgram() that ran before this wait began, and
    // spurious wakeups.
    ended.wait(lock, [&] { return status.has_value(); });
    return *status;
}

std::optional<int> HeadlessView::exitStatus() const {
    std::lock_guard lock(mutex);
    return status;
}

}  // namespace docmint
