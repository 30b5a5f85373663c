/*
 * docmint/pdflib.h: the C interface of the Docmint PDF library.
 *
 * Open a PDF, capture its pages as page objects (text runs, lines, polygons, pictures and clip
 * changes in device pixels), render pages as bitmaps, and export SVG, BMP, plain text, the
 * outline and the links of a page.
 *
 * This header compiles as C99 and as C++ and includes only standard headers.
 *
 * Threading: the library keeps process-wide state (the engine's global parameters, the font name
 * table, the list of installed fonts); the canvas and what capture remembers between pages belong
 * to each open document. It serves one open document at a time, from one thread at a time.
 *
 * Failures: no function lets an exception escape, also when memory is short; each returns the
 * failure result its comment names instead. Document and page-bitmap handles are checked before
 * use, so a NULL, released or foreign handle is refused without being read; page objects and link
 * lists are taken as given (NULL is ignored).
 *
 * Record layouts: every struct below is laid out with the platform's natural alignment. The
 * offsets given in the comments are those of x86-64 Linux (LP64): 4-byte integers, 8-byte
 * pointers. A growable array is a pointer followed by a 32-bit count (and, where present, a
 * 32-bit capacity); an owned byte array is a pointer followed by its 32-bit byte count.
 */
#ifndef DOCMINT_PDFLIB_H
#define DOCMINT_PDFLIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DOCMINT_API __attribute__((visibility("default")))
#else
#define DOCMINT_API
#endif

/* ---- Colours and geometry ------------------------------------------------------------------ */

/* A colour is 0x00BBGGRR: red in the lowest byte, then green, then blue; the top byte is zero. */
typedef uint32_t DmColor;

/* A device point in pixels of the page, origin top left, y growing downwards. 8 bytes. */
typedef struct DmPoint {
    int32_t x; /* offset 0 */
    int32_t y; /* offset 4 */
} DmPoint;

/* The 40-byte bitmap description that precedes packed bitmaps (bottom-up rows when height > 0). */
typedef struct DmBitmapInfoHeader {
    uint32_t size;         /* offset 0: 40 */
    int32_t width;         /* offset 4 */
    int32_t height;        /* offset 8: positive, so the first row stored is the bottom row */
    uint16_t planes;       /* offset 12: 1 */
    uint16_t bitCount;     /* offset 14: bits per pixel */
    uint32_t compression;  /* offset 16: 0 none, 3 bit fields */
    uint32_t sizeImage;    /* offset 20 */
    int32_t xPelsPerMeter; /* offset 24 */
    int32_t yPelsPerMeter; /* offset 28 */
    uint32_t clrUsed;      /* offset 32 */
    uint32_t clrImportant; /* offset 36 */
} DmBitmapInfoHeader;

/* One colour table entry: blue, green, red, reserved. 4 bytes. */
typedef struct DmRgbQuad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
} DmRgbQuad;

/* ---- Page object model ---------------------------------------------------------------------- */

typedef enum PageItemKind {
    ITEM_TEXT = 0,
    ITEM_PICTURE = 1,
    ITEM_LINE = 2,
    ITEM_POLYGON = 3,
    ITEM_CLIP = 4
} PageItemKind;

/* One run of text drawn with one font at one position. 72 bytes on LP64. */
typedef struct TextItem {
    int32_t x;            /* offset 0: start of the baseline */
    int32_t y;            /* offset 4 */
    uint8_t *chars;       /* offset 8: charCount UTF-16LE code units, then one zero byte; owned */
    int32_t charCount;    /* offset 16: code units, at least 1 */
    char *faceName;       /* offset 24: face used, at most 31 characters, "@" for vertical; owned */
    int32_t advance;      /* offset 32: horizontal advance in device pixels */
    int32_t fontHeight;   /* offset 36: em height in device pixels */
    int32_t bold;         /* offset 40: non-zero when bold (not normalised) */
    int32_t italic;       /* offset 44: non-zero when italic (not normalised) */
    int32_t orientation;  /* offset 48: baseline direction in tenths of a degree, 0 to 3599 */
    DmColor color;        /* offset 52 */
    uint8_t layoutMark;   /* offset 56: 0 when captured; the layout's own bookkeeping */
    int32_t layoutHeight; /* offset 60: likewise */
    int32_t layoutSpare;  /* offset 64: likewise */
} TextItem;

/* One raster image and the page rectangle it fills. */
typedef struct PictureItem {
    DmBitmapInfoHeader bitmapHeader; /* offset 0: describes pixels; bitCount 32 from capture */
    DmRgbQuad palette[256];          /* offset 40: entry 0 white, entry 1 the image colour */
    int32_t destX;                   /* offset 1064 */
    int32_t destY;                   /* offset 1068 */
    int32_t destWidth;               /* offset 1072: at least 1 */
    int32_t destHeight;              /* offset 1076: at least 1 */
    uint8_t *pixels;         /* offset 1080: rows padded to 4 bytes, bottom row first; owned */
    uint32_t pixelsSize;     /* offset 1088: byte count of pixels */
    int32_t hasAttachedText; /* offset 1092: non-zero when attachedText is filled */
    TextItem attachedText;   /* offset 1096: strings owned; empty unless hasAttachedText */
} PictureItem;

/* One straight segment. 28 bytes. */
typedef struct LineItem {
    int32_t x1;       /* offset 0 */
    int32_t y1;       /* offset 4 */
    int32_t x2;       /* offset 8 */
    int32_t y2;       /* offset 12 */
    int32_t penWidth; /* offset 16: device pixels */
    DmColor color;    /* offset 20 */
    int32_t penStyle; /* offset 24: 0 solid, 1 dashed */
} LineItem;

/* One filled polygon, implicitly closed; no outline. */
typedef struct PolygonItem {
    DmPoint *points;    /* offset 0: owned */
    int32_t pointCount; /* offset 8: at least 1 */
    int32_t shape;      /* offset 12: caller's hint, 0 from the rendering device */
    int32_t fillMode;   /* offset 16: 1 even-odd, 2 non-zero winding */
    int32_t reserved1;  /* offset 20: 0 */
    DmColor color;      /* offset 24 */
    int32_t reserved2;  /* offset 28: 1 */
} PolygonItem;

/*
 * One change of the clip region. regionData holds the region in the classic region-data layout:
 * a 32-byte header (uint32 header size 32, uint32 type 1 = rectangles, uint32 rectangle count,
 * uint32 byte size of the rectangles, int32 bounding left, top, right, bottom) followed by the
 * rectangles, each int32 left, top, right, bottom (right and bottom exclusive), sorted top to
 * bottom and left to right.
 */
typedef struct ClipItem {
    uint8_t *regionData;     /* offset 0: owned */
    uint32_t regionDataSize; /* offset 8: byte count */
} ClipItem;

/* A tagged item: only the slot named by kind is set, the others are null. 48 bytes. */
typedef struct PageItem {
    int32_t kind;         /* offset 0: a PageItemKind */
    TextItem *text;       /* offset 8 */
    PictureItem *picture; /* offset 16 */
    LineItem *line;       /* offset 24 */
    PolygonItem *polygon; /* offset 32 */
    ClipItem *clip;       /* offset 40: may be null for ITEM_CLIP: no clip applies from here */
} PageItem;

/* The captured content of one page. 40 bytes. */
typedef struct PageObject {
    int32_t width;        /* offset 0: device pixels */
    int32_t height;       /* offset 4 */
    int32_t pageNumber;   /* offset 8: one-based */
    int32_t pageCount;    /* offset 12 */
    int32_t resolution;   /* offset 16: dots per inch */
    float pdfVersion;     /* offset 20: header version, 0 without a header */
    PageItem **items;     /* offset 24: owned, no null entries, in drawing order */
    int32_t itemCount;    /* offset 32 */
    int32_t itemCapacity; /* offset 36 */
} PageObject;

/* ---- Documents ----------------------------------------------------------------------------- */

/* An open document. Opaque: its first field is a 32-bit tag that every function checks. */
typedef struct DocumentHandle DocumentHandle;

/* Opens a PDF at the given resolution (dots per inch); either password may be null or empty.
 * Returns a handle owned by the caller until PDF_Close, or NULL on failure. */
DOCMINT_API DocumentHandle *PDF_Open(const char *fileName, const char *ownerPassword,
                                     const char *userPassword, int32_t resolution);

/* Closes the document and releases the handle; NULL or a stale handle is ignored. */
DOCMINT_API void PDF_Close(DocumentHandle *handle);

/* Returns the page count, or -1 for a NULL or invalid handle. */
DOCMINT_API int32_t PDF_GetPageCount(DocumentHandle *handle);

/* Captures page (one-based) as a page object owned by the caller until PDF_DestroyPageObject;
 * NULL for a bad handle or page number. The object outlives PDF_Close. */
DOCMINT_API PageObject *PDF_GetPageObject(DocumentHandle *handle, int32_t page);

/* Releases a page object and everything it owns; NULL is ignored. */
DOCMINT_API void PDF_DestroyPageObject(PageObject *pageObject);

/* Does nothing; returns 1 whatever the arguments. */
DOCMINT_API int32_t PDF_ConvertToHtmlFile(int32_t unused1, int32_t unused2, int32_t unused3);

/* ---- SVG export ---------------------------------------------------------------------------- */

/* Writes a captured page as a flat SVG file: one element per text run, line and filled polygon,
 * in drawing order, in device pixels; pictures and clip changes are left out. Text is written in
 * the configured code page (UTF-8 when XML has no name for it), which the XML declaration names,
 * with one fixed font family; characters XML forbids are left out. Needs no open document.
 * The file is written whole or not at all.
 * Returns 1 when the file was written, 0 for a NULL page object, a NULL or empty file name or a
 * file that cannot be created or written. */
DOCMINT_API int32_t PDF_WriteToSVGFile(const PageObject *pageObject, const char *fileName);

/* ---- Page bitmaps and BMP export ----------------------------------------------------------- */

/* A packed bitmap in a memory block: a 40-byte DmBitmapInfoHeader, the colour table, then the
 * pixel rows, each padded to 4 bytes, bottom row first (24-bit pixels: blue, green, red).
 * Opaque: read it between PDF_LockPageBmp and PDF_UnlockPageBmp. */
typedef struct PageBitmap PageBitmap;

/* Renders page (one-based) of an open document as a 24-bit packed bitmap of the page's size,
 * owned by the caller until PDF_DestroyPageBmp; NULL for a bad handle or page number, a page too
 * large to paint at the document's resolution (a side over 32767 pixels, or more than 2^25
 * pixels in all), or when memory is short. */
DOCMINT_API PageBitmap *PDF_GetPageBmp(DocumentHandle *handle, int32_t page);

/* The bitmap's bytes (PDF_GetPageBmpSize of them), valid until PDF_DestroyPageBmp; NULL for a
 * NULL or stale handle. Balance every successful lock with PDF_UnlockPageBmp. */
DOCMINT_API void *PDF_LockPageBmp(PageBitmap *bitmap);

/* Releases one lock. Returns 1 while other locks remain, 0 when this was the last one, the
 * bitmap was not locked, or the handle is NULL or stale. */
DOCMINT_API int32_t PDF_UnlockPageBmp(PageBitmap *bitmap);

/* The size of the bitmap's block in bytes; 0 for a NULL or stale handle. */
DOCMINT_API size_t PDF_GetPageBmpSize(PageBitmap *bitmap);

/* Frees the bitmap; NULL or a stale handle is ignored. */
DOCMINT_API void PDF_DestroyPageBmp(PageBitmap *bitmap);

/* Writes the bitmap as a BMP file: a 14-byte file header, then the packed bitmap as it lies in
 * the block. The image size is recomputed (kept as stored for RLE bitmaps) and written back into
 * the bitmap's header. The file is written whole or not at all. Returns 1 when the file was
 * written, 0 for a NULL or stale handle, a NULL or empty file name, the 12-byte core header, a
 * header whose sizes exceed the block, or a file that cannot be created or written. */
DOCMINT_API int32_t PDF_WriteToBMPFile(PageBitmap *bitmap, const char *fileName);

/* ---- Links of a page ----------------------------------------------------------------------- */

/* One link of a page: its rectangle in device pixels of the page (origin top left, y growing
 * downwards) and a text naming its target: "actionGoTo:<page>" (one-based; an empty text when
 * the destination is not found), "actionGoToR:<file>" for a remote go-to with an explicit
 * destination (the file name alone with a named one), "actionLaunch:<file>" or
 * "actionURI:<uri>". Named actions and other kinds give no record.
 * 40 bytes on LP64 (4 padding bytes after reserved). */
typedef struct HtmLink {
    int32_t xMin;            /* offset 0 */
    int32_t xMax;            /* offset 4 */
    int32_t yMin;            /* offset 8 */
    int32_t yMax;            /* offset 12 */
    int32_t reserved;        /* offset 16: 0 */
    char *target;            /* offset 24: zero-terminated; NULL when the text is empty */
    uint32_t targetLength;   /* offset 32: bytes of target without its terminator */
    uint32_t targetCapacity; /* offset 36: bytes allocated for target, 0 when it is NULL */
} HtmLink;

/* The links of a page, in the order of the page's link annotations. The record count is
 * end - first; first is NULL (and the count 0) when the page has no link with a target.
 * 32 bytes on LP64. */
typedef struct HtmLinkList {
    int32_t reserved;    /* offset 0: 0 */
    HtmLink *first;      /* offset 8 */
    HtmLink *end;        /* offset 16: just past the last record */
    HtmLink *storageEnd; /* offset 24: just past the storage allocated for records */
} HtmLinkList;

/* The links of `page`, which must be the page interpreted last by PDF_GetPageObject or
 * PDF_GetPageBmp. The list belongs to the caller until PDF_DestroyHtmLink and outlives
 * PDF_Close. NULL for a bad handle, any other page (every page before the first page was
 * interpreted), or when memory is short. */
DOCMINT_API HtmLinkList *PDF_GetPageHtmLink(DocumentHandle *handle, int32_t page);

/* Releases a link list with its records and texts; NULL is ignored. */
DOCMINT_API void PDF_DestroyHtmLink(HtmLinkList *list);

/* ---- Outline and plain text ---------------------------------------------------------------- */

/* Writes the document's outline to "outlines.txt" in the user's private cache folder
 * ($XDG_CACHE_HOME/docmint, by default ~/.cache/docmint, made with mode 0700 when missing; any
 * earlier file of that name is deleted first): one line per item, depth first, one tab per nesting
 * level, the title's bytes, and for an item with a destination "<>," followed by nine integers
 * separated by commas (page, left, top, right, bottom, zoom, change-left, change-top, change-zoom
 * flags), each line ending in "\n". Copies the file's path with its terminator into buffer when it
 * fits in size bytes, else stores an empty string (also when the cache folder cannot be made or is
 * not the user's own); never writes beyond size bytes. The file is written whole or not at all.
 * Returns 1 when the outline file was written. 0 covers both a document without an outline and an
 * outline file that could not be created or written;
 * 0 also for a bad handle, a NULL buffer or a size below 1, which do nothing. */
DOCMINT_API int32_t PDF_GetBookmark(DocumentHandle *handle, char *buffer, int32_t size);

/* Writes the text of `page`, which must be the page interpreted last, as plain text in reading
 * order: in the engine's text encoding (UTF-8 by default, each character converted on its own
 * through the configured code page) with "\n" line ends, empty lines for vertical gaps (at most
 * five), and two line ends at the end. The file is written whole or not at all. Returns 0 on
 * success, -1 for a bad handle, another page (every page before the first PDF_GetPageObject or
 * PDF_GetPageBmp), a NULL or empty file name, or a file that cannot be created or written. */
DOCMINT_API int32_t PDF_WriteToTXTFile(DocumentHandle *handle, int32_t page, const char *fileName);

#ifdef __cplusplus
}
#endif

#endif /* DOCMINT_PDFLIB_H */
