#!/usr/bin/env python3
"""table_bench.py - how well converted documents keep the tables of their PDFs.

    bench/table_bench.py [-B BUILD-DIR] [--work DIR] [--modes flowing,textbox] [--formats docx,doc]
                         [--set SECTION.KEY=VALUE] [NAME ...]

Writes the table set (bench/table_set.py) into the work folder (default BUILD-DIR/tables),
converts every PDF with docmint in a profile of its own, with text boxes off (flowing) or on
(textbox), to DOCX or to RTF (doc) (--set adds settings to the profile, such as
m_bDetectTables.Flag=0), reads the tables of each document's word/document.xml and scores them
against the cells the set knows. An RTF document is read as LibreOffice reads it: headless soffice
saves it as DOCX first.

- detection: a table of the PDF is found when a table of the document has at least half of its
  cell adjacency relations; a table of the document that has less than half of its relations in
  the PDF's tables is a false table (on the pages made to tempt a detector, every table is);
- the cell adjacency relations of the ICDAR 2013 table competition: each non-empty cell with its
  nearest non-empty neighbour to the right in its row and below in its column, by content,
  counted as precision, recall and F1 over the whole set.

Prints one line per document and the totals for each mode and format, then the targets: relation
F1 >= 0.90, at least 95% of the tables found, no false table on the tempting pages. Exits 1 when a
target is missed.
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import fidelity_bench  # noqa: E402
import table_set  # noqa: E402

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"


def norm(text):
    return " ".join(text.split()).lower()


def relations(table):
    """The table's adjacency relations as a Counter of (text, text, direction)."""
    grid = {}
    for cell in table["cells"]:
        for r in range(cell["row"], cell["row"] + cell["rows"]):
            for c in range(cell["column"], cell["column"] + cell["columns"]):
                grid[r, c] = cell
    found = collections.Counter()
    seen = set()
    for (r, c), cell in sorted(grid.items()):
        key = id(cell)
        text = norm(cell["text"])
        if not text:
            continue
        for direction, step in (("right", (0, 1)), ("below", (1, 0))):
            rr, cc = r + step[0], c + step[1]
            while (rr, cc) in grid:
                other = grid[rr, cc]
                if other is not cell and norm(other["text"]):
                    if (key, id(other), direction) not in seen:
                        seen.add((key, id(other), direction))
                        found[text, norm(other["text"]), direction] += 1
                    break
                rr, cc = rr + step[0], cc + step[1]
    return found


def docx_tables(path):
    """The top-level tables of a DOCX document in the set's form."""
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("word/document.xml"))
    # A text box's content stands twice in what LibreOffice saves, in the drawing and in its
    # fallback for older readers: the fallback's tables are left out.
    fallback = set()
    for alternative in root.iter(MC + "Fallback"):
        fallback.update(id(t) for t in alternative.iter(W + "tbl"))
    tables = []
    for tbl in root.iter(W + "tbl"):
        if id(tbl) in fallback:
            continue
        cells, open_cells = [], {}
        rows = tbl.findall(W + "tr")
        columns = 0
        for r, tr in enumerate(rows):
            c = 0
            for tc in tr.findall(W + "tc"):
                pr = tc.find(W + "tcPr")
                span, merge = 1, None
                if pr is not None:
                    g = pr.find(W + "gridSpan")
                    if g is not None:
                        span = int(g.get(W + "val", "1"))
                    v = pr.find(W + "vMerge")
                    if v is not None:
                        merge = v.get(W + "val", "continue")
                # A line break within a paragraph reads as a space, as a reader sees it.
                text = " ".join("".join((e.text or "") if e.tag == W + "t" else " "
                                        for e in p.iter() if e.tag in (W + "t", W + "br"))
                                for p in tc.findall(W + "p"))
                if merge == "continue" and c in open_cells:
                    open_cells[c]["rows"] += 1
                else:
                    cell = {"row": r, "column": c, "rows": 1, "columns": span, "text": text}
                    cells.append(cell)
                    open_cells[c] = cell
                c += span
            columns = max(columns, c)
        tables.append({"rows": len(rows), "columns": columns, "cells": cells})
    return tables


def convert(docmint, pdf, doc, work, settings):
    profile = os.path.join(work, "profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "docmint.INI"), "w") as fh:
        fh.write("[COptionsDlg]\nm_idxDocumentType=%d\n" % (1 if doc.endswith(".docx") else 0))
        for section, key, value in settings:
            fh.write("[%s]\n%s=%s\n" % (section, key, value))
    if os.path.exists(doc):
        os.unlink(doc)
    env = dict(os.environ, DOCMINT_PROFILE_DIR=profile)
    p = subprocess.run([docmint, "-q", "-m", "-r", "-i", pdf, "-o", doc], env=env,
                       capture_output=True, timeout=600)
    return p.returncode == 0 and os.path.exists(doc)


def office_docx(doc, work):
    """The DOCX document LibreOffice saves from doc, or None."""
    out = os.path.join(work, "office")
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, os.path.splitext(os.path.basename(doc))[0] + ".docx")
    if os.path.exists(target):
        os.unlink(target)
    profile = os.path.join(work, "office-profile")
    subprocess.run(["soffice", "--headless", "--norestore",
                    "-env:UserInstallation=file://" + profile, "--convert-to",
                    "docx:MS Word 2007 XML", "--outdir", out, doc],
                   capture_output=True, timeout=600, env=dict(os.environ, HOME=profile))
    return target if os.path.exists(target) else None


def score(docmint, work, names, mode, extension, settings):
    """Converts and scores the set in one mode and format; prints the lines and returns whether
    the targets are met."""
    folder = os.path.join(work, mode + extension.replace(".", "-"))
    os.makedirs(folder, exist_ok=True)
    settings = [("m_bUseTextBox", "Flag", "1" if mode == "textbox" else "0")] + settings
    totals = collections.Counter()
    print("\n%s, %s" % (mode, extension))
    print("%-22s %-11s %5s %5s %5s %6s %6s" % ("document", "producer", "found", "missed", "false",
                                                 "prec", "recall"))
    for name in names:
        pdf = os.path.join(work, name + ".pdf")
        truth_path = os.path.join(work, name + ".json")
        if not os.path.exists(pdf) or not os.path.exists(truth_path):
            error = table_set.make(work, name)
            if error:
                print("%-22s left out: %s" % (name, error))
                continue
        truth = json.load(open(truth_path))
        doc = os.path.join(folder, name + extension)
        if not convert(docmint, pdf, doc, folder, settings):
            print("%-22s conversion failed" % name)
            totals["failed"] += 1
            continue
        if extension != ".docx":
            doc = office_docx(doc, folder)
            if doc is None:
                print("%-22s LibreOffice did not read it" % name)
                totals["failed"] += 1
                continue
        got = docx_tables(doc)
        want_rel = [relations(t) for t in truth["tables"]]
        got_rel = [relations(t) for t in got]
        all_want = sum(want_rel, collections.Counter())
        all_got = sum(got_rel, collections.Counter())
        found = sum(1 for w in want_rel
                    if any(sum((w & g).values()) * 2 >= sum(w.values()) for g in got_rel)
                    or sum((w & all_got).values()) * 2 >= sum(w.values()))
        false = sum(1 for g in got_rel if sum((g & all_want).values()) * 2 < sum(g.values()))
        right = sum((all_want & all_got).values())
        totals.update({"tables": len(want_rel), "found": found, "false": false,
                       "right": right, "want": sum(all_want.values()),
                       "got": sum(all_got.values())})
        if not truth["tables"]:
            totals["tempting_false"] += len(got)
        prec = right / sum(all_got.values()) if all_got else 1.0
        rec = right / sum(all_want.values()) if all_want else 1.0
        print("%-22s %-11s %5d %5d %5d %6.3f %6.3f" % (name, truth["producer"], found,
                                                      len(want_rel) - found, false, prec, rec))
    p = totals["right"] / totals["got"] if totals["got"] else 0.0
    r = totals["right"] / totals["want"] if totals["want"] else 0.0
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    share = totals["found"] / totals["tables"] if totals["tables"] else 0.0
    print("\ntables %d, found %d (%.1f%%), missed %d, false %d (on tempting pages %d)"
          % (totals["tables"], totals["found"], 100 * share, totals["tables"] - totals["found"],
             totals["false"], totals["tempting_false"]))
    print("relations: precision %.3f, recall %.3f, F1 %.3f" % (p, r, f1))
    met = f1 >= 0.90 and share >= 0.95 and totals["tempting_false"] == 0 and not totals["failed"]
    print("targets (F1 >= 0.90, found >= 95%%, no false table on tempting pages): %s"
          % ("met" if met else "missed"))
    return met


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-B", "--build", default=os.path.join(ROOT, "build-release"))
    ap.add_argument("--work")
    ap.add_argument("--modes", default="flowing", help="flowing, textbox or both")
    ap.add_argument("--formats", default="docx", help="document types (docx, doc)")
    ap.add_argument("--set", action="append", default=[], metavar="SECTION.KEY=VALUE")
    ap.add_argument("names", nargs="*")
    a = ap.parse_args()
    docmint = os.path.join(os.path.abspath(a.build), "frontend", "docmint")
    if not os.access(docmint, os.X_OK):
        sys.exit("no docmint in %s: build it first" % a.build)
    work = os.path.abspath(a.work or os.path.join(a.build, "tables"))
    os.makedirs(work, exist_ok=True)
    settings = fidelity_bench.parse_settings(ap, a.set)
    modes = [m for m in a.modes.split(",") if m]
    for m in modes:
        if m not in ("flowing", "textbox"):
            ap.error("--modes takes flowing and textbox, not %r" % m)
    formats = ["." + f.lstrip(".") for f in a.formats.split(",") if f]
    for f in formats:
        if f not in (".doc", ".docx"):
            ap.error("--formats takes doc and docx, not %r" % f)
    names = a.names or sorted(table_set.MEMBERS)
    met = True
    for mode in modes:
        for extension in formats:
            met = score(docmint, work, names, mode, extension, settings) and met
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
