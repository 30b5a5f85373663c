#!/usr/bin/env python3
"""bench_pdfs.py - writes the generated PDFs that bench/cli_bench.sh times.

    bench_pdfs.py text PAGES OUTPUT.pdf      text-heavy pages: a heading and 60 lines of prose
    bench_pdfs.py pictures PAGES OUTPUT.pdf  pages full of photographs: three 1200 x 800 RGB
                                             pictures (Flate-compressed) and a caption each
    bench_pdfs.py figures PAGES OUTPUT.pdf   a paper: two columns of text and a photograph as a
                                             JPEG figure (600 x 400, made by cjpeg) a page

The same arguments give the same bytes every time. Python's standard library only, and cjpeg
(libjpeg-turbo-progs) for the figures.
"""
import random
import subprocess
import sys
import zlib

WORDS = ("the quick brown fox jumps over a lazy dog while seven wizards quietly judge boxing "
         "matches near the river").split()

# Photographs: pixel size and how they sit on a Letter page (three stacked, each 330 x 220 pt).
PHOTO_WIDTH = 1200
PHOTO_HEIGHT = 800
PHOTOS_PER_PAGE = 3
DISTINCT_PHOTOS = 7


class Pdf:
    """Objects numbered from 1 in the order added; 1 is the catalog, 2 the page tree."""

    def __init__(self):
        self.objects = [None, None]

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def add_stream(self, entries, data):
        head = ("<< %s /Length %d >>\nstream\n" % (entries, len(data))).encode()
        return self.add(head + data + b"\nendstream")

    def write(self, path, pages):
        self.objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
        kids = " ".join("%d 0 R" % p for p in pages)
        self.objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages))).encode()
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, xref)
        with open(path, "wb") as f:
            f.write(out)


def page_dict(content, resources):
    return ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << %s >> "
            "/Contents %d 0 R >>" % (resources, content)).encode()


def text_pdf(pages, path):
    pdf = Pdf()
    f1 = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman "
                 b"/Encoding /WinAnsiEncoding >>")
    f2 = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold "
                 b"/Encoding /WinAnsiEncoding >>")
    fonts = "/Font << /F1 %d 0 R /F2 %d 0 R >>" % (f1, f2)
    kids = []
    n = len(WORDS)
    for p in range(pages):
        s = ["BT /F2 16 Tf 72 750 Td (Section %d) Tj ET\nBT /F1 10 Tf 12 TL 72 720 Td\n" % (p + 1)]
        for line in range(60):
            words = [WORDS[(p * 7 + line * 3 + k) % n] for k in range(14)]
            s.append("(%s ) '\n" % " ".join(words))
        s.append("ET\n")
        content = pdf.add_stream("", "".join(s).encode())
        kids.append(pdf.add(page_dict(content, fonts)))
    pdf.write(path, kids)


def photo(rng):
    """Photograph-like RGB samples: smooth light and colour over the picture, with grain."""
    # Two slow waves of brightness and a colour cast, as a landscape photo has, plus noise.
    cast = [rng.randint(0, 60) for _ in range(3)]
    ramp = bytes(min(255, int(140 * x / PHOTO_WIDTH) + 40) for x in range(PHOTO_WIDTH))
    base_row = bytearray(PHOTO_WIDTH * 3)
    for c in range(3):
        base_row[c::3] = bytes(min(160, v + cast[c] // 2) for v in ramp)
    rows = []
    for y in range(PHOTO_HEIGHT):
        shift = (y * 3) // 2 % PHOTO_WIDTH * 3
        row = base_row[shift:] + base_row[:shift]
        level = 40 * y // PHOTO_HEIGHT
        lift = bytes(min(255, i + level) for i in range(256))
        grain = rng.randbytes(PHOTO_WIDTH * 3).translate(bytes(i >> 4 for i in range(256)))
        # The sum of the two stays below 256 in every byte, so adding as integers never carries.
        total = int.from_bytes(bytes(row).translate(lift), "big") + int.from_bytes(grain, "big")
        rows.append(total.to_bytes(PHOTO_WIDTH * 3, "big"))
    return b"".join(rows)


def pictures_pdf(pages, path):
    rng = random.Random(14)
    # A few photographs, each stored again for every place it is shown, so that every picture of
    # the document is decoded on its own.
    photos = [zlib.compress(photo(rng), 6) for _ in range(DISTINCT_PHOTOS)]
    pdf = Pdf()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   b"/Encoding /WinAnsiEncoding >>")
    kids = []
    for p in range(pages):
        names = []
        content = []
        for k in range(PHOTOS_PER_PAGE):
            image = pdf.add_stream(
                "/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                "/BitsPerComponent 8 /Filter /FlateDecode" % (PHOTO_WIDTH, PHOTO_HEIGHT),
                photos[(p * PHOTOS_PER_PAGE + k) % DISTINCT_PHOTOS])
            names.append("/Im%d %d 0 R" % (k + 1, image))
            content.append("q 330 0 0 220 141 %d cm /Im%d Do Q\n" % (540 - 240 * k, k + 1))
        content.append("BT /F1 10 Tf 72 30 Td (Photographs, page %d) Tj ET\n" % (p + 1))
        stream = pdf.add_stream("", "".join(content).encode())
        resources = "/Font << /F1 %d 0 R >> /XObject << %s >>" % (font, " ".join(names))
        kids.append(pdf.add(page_dict(stream, resources)))
    pdf.write(path, kids)


def jpeg_photo(rng, width, height):
    """A photograph as JPEG bytes at quality 85, as cameras and papers store them."""
    global PHOTO_WIDTH, PHOTO_HEIGHT
    saved = PHOTO_WIDTH, PHOTO_HEIGHT
    PHOTO_WIDTH, PHOTO_HEIGHT = width, height
    try:
        samples = photo(rng)
    finally:
        PHOTO_WIDTH, PHOTO_HEIGHT = saved
    ppm = b"P6\n%d %d\n255\n" % (width, height) + samples
    return subprocess.run(["cjpeg", "-quality", "85"], input=ppm, stdout=subprocess.PIPE,
                          check=True).stdout


def figures_pdf(pages, path):
    rng = random.Random(29)
    pdf = Pdf()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman "
                   b"/Encoding /WinAnsiEncoding >>")
    kids = []
    n = len(WORDS)
    for p in range(pages):
        figure = pdf.add_stream(
            "/Type /XObject /Subtype /Image /Width 600 /Height 400 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8 /Filter /DCTDecode", jpeg_photo(rng, 600, 400))
        content = ["q 234 0 0 156 72 560 cm /Im1 Do Q\n"]
        # The left column below the figure, the right one from the top; 9.5-point text.
        for x, top, lines in ((72, 540, 42), (318, 720, 57)):
            content.append("BT /F1 9.5 Tf 11.5 TL %d %d Td\n" % (x, top))
            for line in range(lines):
                words = [WORDS[(p * 5 + line * 3 + k + x) % n] for k in range(8)]
                content.append("(%s) '\n" % " ".join(words))
            content.append("ET\n")
        stream = pdf.add_stream("", "".join(content).encode())
        resources = "/Font << /F1 %d 0 R >> /XObject << /Im1 %d 0 R >>" % (font, figure)
        kids.append(pdf.add(page_dict(stream, resources)))
    pdf.write(path, kids)


def main():
    kinds = {"text": text_pdf, "pictures": pictures_pdf, "figures": figures_pdf}
    if len(sys.argv) != 4 or sys.argv[1] not in kinds:
        sys.exit(__doc__.strip())
    kind, pages, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    kinds[kind](pages, path)


if __name__ == "__main__":
    main()
