/*
 * export_page: writes one page of a PDF as SVG, BMP and plain text, and prints the page's links
 * and the document's outline. Uses nothing but the public C interface of libdocmint.
 *
 *   export_page <file.pdf> <page> <output-prefix>
 *
 * writes <output-prefix>.svg, <output-prefix>.bmp and <output-prefix>.txt. Exit status 0 when
 * every file was written, 1 on a usage error, 2 when the PDF does not open or the page does not
 * exist, 3 when an export failed.
 */
#include <docmint/pdflib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int export_files(DocumentHandle *doc, int32_t page, const char *prefix) {
    char path[4096];
    int failures = 0;

    /* Capturing the page makes it the page interpreted last: the text and the links below are
     * those of this page. */
    PageObject *object = PDF_GetPageObject(doc, page);
    if (object == NULL) return -1;
    printf("page %d of %d: %d x %d pixels, %d items\n", (int)page, (int)PDF_GetPageCount(doc),
           (int)object->width, (int)object->height, (int)object->itemCount);

    snprintf(path, sizeof path, "%s.svg", prefix);
    if (PDF_WriteToSVGFile(object, path) != 1) {
        fprintf(stderr, "cannot write %s\n", path);
        ++failures;
    }
    PDF_DestroyPageObject(object);

    snprintf(path, sizeof path, "%s.txt", prefix);
    if (PDF_WriteToTXTFile(doc, page, path) != 0) {
        fprintf(stderr, "cannot write %s\n", path);
        ++failures;
    }

    HtmLinkList *links = PDF_GetPageHtmLink(doc, page);
    if (links != NULL) {
        const HtmLink *link;
        printf("links: %d\n", (int)(links->end - links->first));
        for (link = links->first; link != links->end; ++link) {
            printf("  (%d, %d)-(%d, %d) %s\n", (int)link->xMin, (int)link->yMin, (int)link->xMax,
                   (int)link->yMax, link->target != NULL ? link->target : "");
        }
        PDF_DestroyHtmLink(links);
    }

    PageBitmap *bitmap = PDF_GetPageBmp(doc, page);
    snprintf(path, sizeof path, "%s.bmp", prefix);
    if (bitmap == NULL || PDF_WriteToBMPFile(bitmap, path) != 1) {
        fprintf(stderr, "cannot write %s\n", path);
        ++failures;
    }
    PDF_DestroyPageBmp(bitmap);
    return failures;
}

static void print_outline(DocumentHandle *doc) {
    char path[4096];
    char line[1024];
    FILE *file;
    if (PDF_GetBookmark(doc, path, (int32_t)sizeof path) != 1) {
        printf("outline: none\n");
        return;
    }
    printf("outline (%s):\n", path);
    file = fopen(path, "r");
    if (file == NULL) return;
    while (fgets(line, sizeof line, file) != NULL) printf("  %s", line);
    fclose(file);
}

int main(int argc, char **argv) {
    DocumentHandle *doc;
    int failures;
    if (argc != 4) {
        fprintf(stderr, "usage: %s <file.pdf> <page> <output-prefix>\n", argv[0]);
        return 1;
    }
    doc = PDF_Open(argv[1], NULL, NULL, 72);
    if (doc == NULL) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    failures = export_files(doc, (int32_t)atoi(argv[2]), argv[3]);
    if (failures < 0) {
        fprintf(stderr, "no page %s in %s\n", argv[2], argv[1]);
        PDF_Close(doc);
        return 2;
    }
    print_outline(doc);
    PDF_Close(doc);
    return failures == 0 ? 0 : 3;
}
