/* The public header compiled as C and used against the shared library alone: record layouts,
 * open, count, capture and release. The PDF is written here, offsets counted as written. */
#include "docmint/pdflib.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* Counts failed checks over the whole run; main turns it into the exit status. */
static int failures = 0;

/* A failed check is reported and counted but does not stop the run, so code that depends on a
   pointer needs its own test as well. The do-while form makes the macro one statement that ends
   with the caller's semicolon. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

/* The entry at index i becomes object i + 1, and the references inside the strings depend on that
   order. Both pages share content stream 4, whose length of 27 is 25 characters and two newlines. */
static const char *const objects[] = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
    "<< /Length 27 >>\nstream\n0 0 1 rg 10 10 80 40 re f\n\nendstream",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
};

/* Binary mode keeps newlines as single bytes, so that ftell gives true file offsets: the 9-byte
   first line puts object 1 at offset 9. The result is nonzero only if the final flush in fclose
   succeeds too. */
static int writePdf(const char *path) {
    long offsets[5];
    size_t i;
    long xref;
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    fputs("%PDF-1.4\n", file);
    for (i = 0; i < 5; ++i) {
        offsets[i] = ftell(file);
        fprintf(file, "%u 0 obj\n%s\nendobj\n", (unsigned)(i + 1), objects[i]);
    }
    xref = ftell(file);
    /* Six entries: the free entry for object 0, then the five objects. An entry must be exactly 20
       bytes long, which is why a space stands before the newline. */
    fputs("xref\n0 6\n0000000000 65535 f \n", file);
    for (i = 0; i < 5; ++i) fprintf(file, "%010ld 00000 n \n", offsets[i]);
    fprintf(file, "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n%ld\n%%%%EOF\n", xref);
    return fclose(file) == 0;
}

/* The numbers assume 8-byte pointers: items at 24 puts itemCount at 32, and the record is padded
   to 40. */
static void checkLayouts(void) {
    CHECK(sizeof(DmPoint) == 8);
    CHECK(sizeof(DmBitmapInfoHeader) == 40);
    CHECK(sizeof(DmRgbQuad) == 4);
    CHECK(sizeof(LineItem) == 28);
    CHECK(offsetof(PageObject, pdfVersion) == 20);
    CHECK(offsetof(PageObject, items) == 24);
    CHECK(offsetof(PageObject, itemCount) == 32);
    CHECK(sizeof(PageObject) == 40);
    CHECK(offsetof(PageItem, clip) == 40);
    CHECK(sizeof(PageItem) == 48);
    CHECK(offsetof(PolygonItem, pointCount) == 8);
    CHECK(offsetof(ClipItem, regionDataSize) == 8);
    CHECK(offsetof(TextItem, charCount) == 16);
    CHECK(sizeof(TextItem) == 72);
    CHECK(offsetof(PictureItem, destX) == 1064);
    CHECK(offsetof(PictureItem, pixels) == 1080);
    CHECK(offsetof(PictureItem, attachedText) == 1096);
}

int main(int argc, char **argv) {
    DocumentHandle *handle;
    PageObject *page;
    int32_t i, polygons = 0;
    if (argc < 2 || !writePdf(argv[1])) {
        fprintf(stderr, "usage: c_api_test <pdf to write>\n");
        return 2;
    }
    checkLayouts();
    CHECK(PDF_Open(NULL, NULL, NULL, 72) == NULL);
    CHECK(PDF_GetPageCount(NULL) == -1);
    CHECK(PDF_ConvertToHtmlFile(1, 2, 3) == 1);

    handle = PDF_Open(argv[1], NULL, "", 72);
    CHECK(handle != NULL);
    /* Nothing below can run without a document. */
    if (!handle) return 1;
    CHECK(PDF_GetPageCount(handle) == 2);
    CHECK(PDF_GetPageObject(handle, 3) == NULL);

    /* The page is read after its document is closed, so it must not depend on the handle. */
    page = PDF_GetPageObject(handle, 2);
    PDF_Close(handle);
    CHECK(page != NULL);
    if (page) {
        CHECK(page->width == 300 && page->height == 200);
        CHECK(page->pageNumber == 2 && page->pageCount == 2 && page->resolution == 72);
        /* 1.4 has no exact float value, hence a range. */
        CHECK(page->pdfVersion > 1.39f && page->pdfVersion < 1.41f);
        CHECK(page->itemCount >= 2 && page->items[0]->kind == ITEM_CLIP);
        for (i = 0; i < page->itemCount; ++i) {
            if (page->items[i]->kind == ITEM_POLYGON) {
                ++polygons;
                /* Blue lies in the third byte and red in the lowest, so the fill "0 0 1 rg" reads
                   0x00FF0000. */
                CHECK(page->items[i]->polygon->color == 0x00FF0000u);
                /* The rectangle's four corners and one point that closes the outline. */
                CHECK(page->items[i]->polygon->pointCount == 5);
            }
        }
        CHECK(polygons == 1);
    }
    PDF_DestroyPageObject(page);
    PDF_DestroyPageObject(NULL);
    if (failures == 0) printf("c_api_test: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
