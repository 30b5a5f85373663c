#!/usr/bin/env python3
"""figure_ink.py - how much of a PDF's ink its document keeps, as LibreOffice shows it.

    figure_ink.py [-B build-dir] [--keep 0|1] [--type doc|docx] [--text-boxes] FILE.pdf ...

Converts each PDF's first page with docmint (the given "Keep drawings" setting, document type
and text-box mode, every other setting at its default), has LibreOffice render the document to
PDF, and renders both PDFs at 50 dots per inch in grey with pdftoppm. A pixel darker than
INK_LEVEL is ink. It prints for each file the share of the PDF's ink pixels that have ink in
the document within TOLERANCE pixels (kept), the share of the document's ink pixels that have
none in the PDF within as many (stray), and the sizes of the PDF and the document; then the
means. The pages are compared from their top left corners, at the PDF page's size.

Needs docmint and scrivex built (build-release by default), soffice and pdftoppm.
"""
import argparse
import os
import subprocess
import sys
import tempfile

DPI = 50
INK_LEVEL = 245  # grey below this is ink: the palest panels of the figures set are about 240
TOLERANCE = 2    # pixels at 50 per inch: 3 points either way


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P5", path
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height]
    return width, height, pixels


def render(pdf, folder, name):
    stem = os.path.join(folder, name)
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-f", "1", "-l", "1", "-singlefile",
                    pdf, stem], check=True)
    return read_pgm(stem + ".pgm")


def ink_mask(image, width, height):
    w, h, pixels = image
    return [[x < w and y < h and pixels[y * w + x] < INK_LEVEL for x in range(width)]
            for y in range(height)]


def near(mask, x, y, width, height):
    for yy in range(max(0, y - TOLERANCE), min(height, y + TOLERANCE + 1)):
        row = mask[yy]
        for xx in range(max(0, x - TOLERANCE), min(width, x + TOLERANCE + 1)):
            if row[xx]:
                return True
    return False


def compare(reference, document):
    width, height = reference[0], reference[1]
    a = ink_mask(reference, width, height)
    b = ink_mask(document, width, height)
    ink = kept = doc_ink = stray = 0
    for y in range(height):
        for x in range(width):
            if a[y][x]:
                ink += 1
                kept += near(b, x, y, width, height)
            if b[y][x]:
                doc_ink += 1
                stray += not near(a, x, y, width, height)
    return kept / max(ink, 1), stray / max(doc_ink, 1)


def convert(args, pdf, folder):
    profile = os.path.join(folder, "profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "docmint.INI"), "w") as f:
        f.write("[m_bKeepGraphics]\nFlag=%s\n[COptionsDlg]\nm_idxDocumentType=%d\n"
                "[m_bUseTextBox]\nFlag=%d\n" % (args.keep, args.type == "docx",
                                                 args.text_boxes))
    env = dict(os.environ, DOCMINT_PROFILE_DIR=profile, XDG_CACHE_HOME=folder)
    out = os.path.join(folder, "out." + args.type)
    docmint = os.path.join(args.build, "frontend", "docmint")
    subprocess.run([docmint, "-q", "-m", "-r", "-i", pdf, "-o", out], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["soffice", "-env:UserInstallation=file://%s/lo" % folder, "--headless",
                    "--convert-to", "pdf", "--outdir", folder, out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out, os.path.join(folder, "out.pdf")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-B", dest="build", default="build-release")
    parser.add_argument("--keep", default="1", choices=["0", "1"])
    parser.add_argument("--type", default="doc", choices=["doc", "docx"])
    parser.add_argument("--text-boxes", action="store_true")
    parser.add_argument("pdfs", nargs="+")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    totals = [0.0, 0.0]
    pdf_bytes = doc_bytes = 0
    for pdf in args.pdfs:
        with tempfile.TemporaryDirectory() as folder:
            document, rendered = convert(args, os.path.abspath(pdf), folder)
            kept, stray = compare(render(pdf, folder, "pdf"), render(rendered, folder, "doc"))
            size = os.path.getsize(document)
        pdf_bytes += os.path.getsize(pdf)
        doc_bytes += size
        totals[0] += kept
        totals[1] += stray
        print("%-24s kept %.3f  stray %.3f  pdf %7d  %s %7d" % (
            os.path.basename(pdf), kept, stray, os.path.getsize(pdf), args.type, size))
    n = len(args.pdfs)
    print("%-24s kept %.3f  stray %.3f  pdf %7d  %s %7d" % (
        "mean (sizes: total)", totals[0] / n, totals[1] / n, pdf_bytes, args.type, doc_bytes))


if __name__ == "__main__":
    sys.exit(main())
