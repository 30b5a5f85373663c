// The interchange file: the laid-out pages of one conversion, written beside the output document
// for the document writer program. Every number is a 32-bit little-endian integer; link fields
// are written as 1 when the object they point to follows and 0 when it does not.
//
// The file has two forms, which the document writer tells apart by their first bytes:
//   - The plain form: the page sections in page order, with no file header, count or trailer.
//     Pictures are bitmaps (format 3). A slot's type says what follows its 8-byte head: a text,
//     picture or line record (types 1, 2, 4), or nothing (any other type).
//   - The versioned form: a head of kFileHeadSize bytes (the 8 bytes "DOCMINTX", the version,
//     kInterchangeVersion, and the head's size; a reader passes over a longer head, so a later
//     version may add fields to it), then the page sections as in the plain form, in which a slot
//     of a type from kFirstExtensionType up is an extension slot: its 8-byte head (type, link
//     non-zero) followed by a 32-bit payload length and the payload. A reader passes over the
//     extension types it does not know by that length. A picture that the PDF stores as a plain
//     JPEG may have format 5, its data the JPEG's bytes. No plain file can start with the head:
//     its first word is a page width, and "DOCM" would be one of over a billion units.
// page_layout.h lists the slot types and says how later records are added.
#pragma once

#include "config/signal_cleanup.h"
#include "interchange/page_layout.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace docmint {

// The two forms of the file (see above).
enum class InterchangeForm {
    Plain,      // page sections only, every picture a bitmap
    Versioned,  // the file head, then page sections that may hold extension slots and JPEGs
};

// The versioned form's head: these 8 bytes, the version and the head's size in bytes.
inline constexpr char kInterchangeMagic[8] = {'D', 'O', 'C', 'M', 'I', 'N', 'T', 'X'};
// The version this program writes, and the newest it reads.
inline constexpr uint32_t kInterchangeVersion = 1;
inline constexpr size_t kFileHeadSize = 16;

// Record sizes in the file.
inline constexpr size_t kPageHeadSize = 24;
inline constexpr size_t kEntryHeadSize = 8;
inline constexpr size_t kTextRecordSize = 56;
inline constexpr size_t kPictureRecordSize = 28;
inline constexpr size_t kLineRecordSize = 28;
// An extension slot's payload length, between its slot head and its payload.
inline constexpr size_t kExtensionLengthSize = 4;

// The name the interchange file takes first: the document's path with the extension ".tmp"
// ("out/report.doc" gives "out/report.tmp").
std::filesystem::path interchangePathFor(const std::filesystem::path &docPath);

// Writes an interchange file page by page, so that a conversion holds at most the page being laid
// out and the one before it, whatever the page count.
//
// The file is created exclusively beside the document: under interchangePathFor(docPath) or, when
// a file of that name already exists (it is not ours and must survive) or that name is the
// document itself, under "<base>-1.tmp", "<base>-2.tmp", ... Each page added is kept until the
// next one arrives and then written with its `next` field non-zero; finish() writes the last page
// with `next` zero. The versioned form's head is written with the first page. The bytes are
// exactly those writeInterchangeFile() gives for the same chain and form.
// While the file is this object's, a signal that ends the program removes it (signal_cleanup.h).
class InterchangeFileWriter {
public:
    // Null when no file can be created in the document's folder; `error` then gets the reason
    // (an errno value) when given.
    static std::unique_ptr<InterchangeFileWriter> create(
        const std::filesystem::path &docPath, InterchangeForm form = InterchangeForm::Versioned,
        int *error = nullptr);

    // Removes the file unless finish() succeeded and release() handed it on.
    ~InterchangeFileWriter();
    InterchangeFileWriter(const InterchangeFileWriter &) = delete;
    InterchangeFileWriter &operator=(const InterchangeFileWriter &) = delete;

    // Appends the next page of the chain; the page appended before it is written now. False once a
    // write has failed (the file is then unusable; finish() reports the same).
    bool addPage(PageLayout page);

    // Called on the thread that adds pages once the whole pages written have grown by `every`
    // bytes or more since the last call (by the first page, with `every` 0), after they have been
    // flushed to the file, with the file's size (the file head included): a reader may then read
    // every page up to that size. Flushing and telling after every page of text would cost more
    // than writing it.
    void onPageWritten(std::function<void(uint64_t size)> observer, uint64_t every = 0) {
        pageWritten_ = std::move(observer);
        reportEvery_ = every;
    }

    // Writes the kept page as the last one and closes the file. False when anything could not be
    // written or no page was ever added; the incomplete file is removed then.
    bool finish();

    // The finished file now belongs to the caller, who deletes it; returns its path.
    std::filesystem::path release();

    const std::filesystem::path &path() const { return path_; }
    InterchangeForm form() const { return form_; }
    bool finished() const { return finished_; }
    // Why the first failed write failed (an errno value: ENOSPC for a full disk); 0 while every
    // write has succeeded.
    int error() const { return error_; }

    // Removes the file now (after the document writer has ended). Idempotent.
    void remove();

private:
    friend std::optional<std::filesystem::path> writeInterchangeFile(
        std::span<const PageLayout> chain, const std::filesystem::path &docPath,
        InterchangeForm form);
    InterchangeFileWriter(std::filesystem::path path, std::FILE *file, InterchangeForm form);
    bool writeKept(bool hasNext);
    void failWith(int error);

    std::filesystem::path path_;
    std::FILE *file_ = nullptr;
    InterchangeForm form_;
    bool headWritten_ = false;
    std::optional<PageLayout> kept_;
    bool ok_ = true;
    int error_ = 0;
    bool finished_ = false;
    bool owned_ = true;  // the file is ours to remove
    std::function<void(uint64_t)> pageWritten_;
    uint64_t written_ = 0;  // bytes of the head and pages written, flushed or not
    uint64_t reportEvery_ = 0;
    uint64_t reported_ = 0;  // the size given to pageWritten_ last
    SignalCleanupEntry removal_;
    int lock_ = -1;  // holds the file's lock (see interchange_file.cc) while it may exist
};

// Writes the versioned form's head to `out`; false when the write failed. Adds the bytes written
// to `*written` when given.
bool writeFileHead(std::FILE *out, uint64_t *written = nullptr);

// Writes one page section (head, slots and records) in the form given to `out`; false when a
// write failed. Adds the bytes written to `*written` when given. In the plain form every record is
// written as it stands, whatever its format word says (the layout makes no JPEG picture for it),
// and an extension slot as a bare slot of its type, as any unknown type was always written.
bool writePageSection(std::FILE *out, const PageLayout &page, bool hasNext, InterchangeForm form,
                      uint64_t *written = nullptr);

// Writes the whole chain, first page first, as a new interchange file of the form given beside the
// document (named as InterchangeFileWriter::create names it). Returns the file's path, which the
// caller deletes when the document writer has ended, or nothing when the file could not be made
// or written (no file is left behind then). An empty chain is written as nothing and fails.
std::optional<std::filesystem::path> writeInterchangeFile(
    std::span<const PageLayout> chain, const std::filesystem::path &docPath,
    InterchangeForm form = InterchangeForm::Versioned);

}  // namespace docmint
