#!/usr/bin/env python3
"""fidelity_bench.py - how closely converted documents look like their PDFs.

    bench/fidelity_bench.py [-B BUILD-DIR] [--fidelity PATH] [--work DIR] [--jobs N]
                            [--modes flowing,textbox] [--formats doc,docx]
                            [--producers libreoffice,pdftex,...] [--extra-args ARGS]
                            [--set SECTION.KEY=VALUE] [--measure fidelity|style]
                            [NAME ...] [FILE.pdf ...]

Writes the fidelity set (bench/fidelity_set.py: one, two and three columns, a table with rules,
pictures with transparent parts, small print, headers and footers, a landscape page, A4 and
Letter), exports each document to PDF with headless LibreOffice, makes the same kinds of page
with the other producers (bench/fidelity_producers.py: pdfTeX, LuaTeX, groff, ReportLab, HTML
printed by WeasyPrint, PostScript through Ghostscript, and PDFs Debian's documentation ships;
bench/fidelity_setup.sh installs their tools), converts every PDF with docmint with text boxes
off (the default) and on, as RTF (.doc) and as DOCX, and scores each document against its PDF
with the fidelity scorer. PDFs named on the command line join the set (as producer "other");
NAMEs choose members of the LibreOffice set, --producers whole producers.

The scorer (fidelity.py) is not part of this repository: give its path with --fidelity or the
environment variable DOCMINT_FIDELITY; without either, shared/measure/fidelity.py is looked for in
the folders above the checkout. With --measure style its neighbour style.py scores the styles
instead: words whose bold, italic, colour, size and family all agree, the emphasised words that
keep bold, italic and colour, the words that keep their family, and the links, internal links and
outline entries kept of the PDF's; every producer's mean share must reach 0.95 and every link and
outline entry must be kept.

Prints, per mode and format, one line per document (word F1, reading order, words placed right,
page counts of the document and the PDF), the means per producer and over all, then the targets,
which every producer's mean must meet: with text boxes off F1 >= 0.98,
order >= 0.95, placed right >= 0.85 and every page count equal to the PDF's; with text boxes on
placed right >= 0.92. The PDFs are kept in the work folder (default BUILD-DIR/fidelity) and made
again only when their source changes; the converted documents stay there for a look.
"""
import argparse
import concurrent.futures
import json
import os
import queue
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import fidelity_set  # noqa: E402

MODES = {"flowing": 0, "textbox": 1}
FORMATS = (".doc", ".docx")
TARGETS = {
    "flowing": {"f1": 0.98, "order": 0.95, "pos2fit_all": 0.85},
    "textbox": {"pos2fit_all": 0.92},
}
COLUMNS = [("f1", "F1"), ("order", "order"), ("pos2fit_all", "placed")]
# The style scorer's shares, with their targets in either mode, and the counts (kept of the PDF's)
# that must all be kept.
STYLE_COLUMNS = [("all", "all"), ("emphasis", "emph"), ("family", "family")]
STYLE_TARGETS = {"all": 0.95, "emphasis": 0.95, "family": 0.95}
STYLE_COUNTS = [("links", "links"), ("internal_links", "inner"), ("outline", "outline")]


def find_scorer(given):
    """The path of fidelity.py: given, from DOCMINT_FIDELITY, or in shared/measure above."""
    if given:
        return given
    if os.environ.get("DOCMINT_FIDELITY"):
        return os.environ["DOCMINT_FIDELITY"]
    folder = ROOT
    while True:
        candidate = os.path.join(folder, "shared", "measure", "fidelity.py")
        if os.path.exists(candidate):
            return candidate
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def run(cmd, env=None, timeout=600):
    try:
        p = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode(
            "utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, "", "timed out after %d s" % timeout


def make_pdfs(work, names):
    """Writes the set's sources and exports those whose PDF is missing or older."""
    src = os.path.join(work, "source")
    pdfs = os.path.join(work, "pdf")
    os.makedirs(pdfs, exist_ok=True)
    rc, out, err = run([sys.executable, os.path.join(HERE, "fidelity_set.py"), src] + names)
    if rc != 0:
        sys.exit("fidelity_set.py failed: " + err)
    sources = out.split()
    stale = []
    for path in sources:
        pdf = os.path.join(pdfs, os.path.splitext(os.path.basename(path))[0] + ".pdf")
        if not os.path.exists(pdf) or os.path.getmtime(pdf) < os.path.getmtime(path):
            stale.append(path)
    if stale:
        profile = os.path.join(work, "lo-export")
        rc, _, err = run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                            "--norestore", "--nolockcheck", "--convert-to", "pdf", "--outdir",
                            pdfs] + stale, env=dict(os.environ, HOME=profile))
        if rc != 0:
            sys.exit("LibreOffice could not export the set: " + err)
    return sorted(os.path.join(pdfs, os.path.splitext(os.path.basename(p))[0] + ".pdf")
                  for p in sources)


def make_producer_pdfs(work, producers):
    """The PDFs of the other producers, made where missing or older than their sources."""
    folder = os.path.join(work, "producers")
    rc, out, err = run([sys.executable, os.path.join(HERE, "fidelity_producers.py"), folder] +
                       producers)
    if rc != 0:
        sys.exit("fidelity_producers.py failed: " + err)
    if err.strip():
        sys.stderr.write(err)
    return out.split()


def producer_of(pdf, shipped):
    """The producer a PDF of the set comes from: the prefix of its name."""
    if pdf in shipped:
        return "shipped"
    folder = os.path.basename(os.path.dirname(pdf))
    name = os.path.splitext(os.path.basename(pdf))[0]
    if folder == "pdf":
        return "libreoffice"
    if folder == "producers":
        return name.split("-", 1)[0]
    return "other"


def parse_settings(ap, entries):
    """The (section, key, value) entries of --set SECTION.KEY=VALUE options."""
    settings = []
    for entry in entries:
        name, _, value = entry.partition("=")
        section, _, key = name.rpartition(".")
        if not section or not key or not value:
            ap.error("--set takes SECTION.KEY=VALUE, not %r" % entry)
        settings.append((section, key, value))
    return settings


def convert(docmint, pdf, doc, mode, work, extra, settings=()):
    """Converts pdf to doc (RTF as .doc, or .docx) with docmint in a profile of its own; an error
    text or None. settings: (section, key, value) entries written into the profile besides the
    mode's and the document type's."""
    docx = doc.endswith(".docx")
    profile = os.path.join(work, "profile-%s-%s" % (mode, "docx" if docx else "doc"))
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "docmint.INI"), "w") as fh:
        fh.write("[m_bUseTextBox]\nFlag=%d\n[COptionsDlg]\nm_idxDocumentType=%d\n"
                 % (MODES[mode], 1 if docx else 0))
        for section, key, value in settings:
            fh.write("[%s]\n%s=%s\n" % (section, key, value))
    if os.path.exists(doc):
        os.unlink(doc)
    env = dict(os.environ, DOCMINT_PROFILE_DIR=profile)
    rc, out, err = run([docmint, "-q", "-m", "-r"] + extra + ["-i", pdf, "-o", doc], env=env)
    if rc != 0 or not os.path.exists(doc):
        return "docmint failed (%s): %s" % (rc, (err or out).strip()[:200])
    return None


def score(scorer, pdf, doc, work, slot):
    scratch = os.path.join(work, "score-%d" % slot)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    profile = os.path.join(work, "lo-score-%d" % slot)
    rc, out, err = run([sys.executable, scorer, pdf, doc, "--workdir", scratch,
                        "--lo-profile", profile, "--timeout", "300"],
                       env=dict(os.environ, HOME=profile))
    try:
        return json.loads(out.strip().splitlines()[-1])
    except (IndexError, ValueError):
        return {"ok": False, "note": "scorer failed: " + err.strip()[-200:]}


SLOTS = queue.Queue()


def one(args):
    docmint, scorer, pdf, mode, extension, work, extra, settings = args
    name = os.path.splitext(os.path.basename(pdf))[0]
    folder = os.path.join(work, mode)
    os.makedirs(folder, exist_ok=True)
    doc = os.path.join(folder, name + extension)
    error = convert(docmint, pdf, doc, mode, work, extra, settings)
    if error:
        return pdf, (mode, extension), {"ok": False, "note": error}
    slot = SLOTS.get()  # each slot scores with a LibreOffice profile of its own
    try:
        return pdf, (mode, extension), score(scorer, pdf, doc, work, slot)
    finally:
        SLOTS.put(slot)


def fmt(v):
    return "%6.3f" % v if isinstance(v, (int, float)) else "%6s" % "-"


def means_of(rows):
    sums = {k: [r.get(k, 0.0) or 0.0 for r in rows] for k, _ in COLUMNS}
    means = {k: sum(v) / len(v) if v else 0.0 for k, v in sums.items()}
    equal = sum(1 for r in rows if r.get("doc_pages") == r.get("ref_pages"))
    return means, equal


def style_means(rows):
    """Mean shares (over the documents that have some) and summed counts of style rows."""
    means = {}
    for k, _ in STYLE_COLUMNS:
        values = [r[k] for r in rows if isinstance(r.get(k), (int, float))]
        means[k] = sum(values) / len(values) if values else None
    for k, _ in STYLE_COUNTS:
        means[k] = (sum(r.get(k + "_kept", 0) or 0 for r in rows),
                    sum(r.get(k + "_pdf", 0) or 0 for r in rows))
    return means


def counts(pair):
    return "%3d/%-3d" % pair


def style_report(mode, extension, results, producers):
    print("\n== styles, text boxes %s (%s), %s" % ("on" if MODES[mode] else "off", mode,
                                                  extension))
    head = " ".join("%6s" % label for _, label in STYLE_COLUMNS)
    tail = " ".join("%7s" % label for _, label in STYLE_COUNTS)
    print("%-28s %s %s  %s" % ("document", head, tail, "note"))
    for pdf in sorted(results, key=lambda p: (producers[p], os.path.basename(p))):
        r = results[pdf]
        m = style_means([r])
        name = os.path.splitext(os.path.basename(pdf))[0]
        print("%-28s %s %s  %s" % (name[:28], " ".join(fmt(m[k]) for k, _ in STYLE_COLUMNS),
                                   " ".join(counts(m[k]) for k, _ in STYLE_COUNTS),
                                   r.get("note", "")))
    print("%-28s %s %s" % ("producer (files)", head, tail))
    met = True
    for producer in sorted(set(producers[p] for p in results)) + ["all"]:
        rows = [results[p] for p in results if producer == "all" or producers[p] == producer]
        m = style_means(rows)
        label = "%s (%d)" % (producer, len(rows))
        print("%-28s %s %s" % (label, " ".join(fmt(m[k]) for k, _ in STYLE_COLUMNS),
                               " ".join(counts(m[k]) for k, _ in STYLE_COUNTS)))
        for k, target in STYLE_TARGETS.items():
            met &= m[k] is None or m[k] >= target
        for k, _ in STYLE_COUNTS:
            met &= m[k][0] == m[k][1]
    for k, target in STYLE_TARGETS.items():
        print("target %-11s >= %.2f for every producer" % (dict(STYLE_COLUMNS)[k], target))
    print("target every link, internal link and outline entry kept")
    print("targets %s" % ("met" if met else "MISSED"))
    return met


def report(mode, extension, results, producers):
    print("\n== text boxes %s (%s), %s" % ("on" if MODES[mode] else "off", mode, extension))
    print("%-28s %6s %6s %6s %6s %6s  %s" % ("document", "F1", "order", "placed", "pages",
                                             "pdf", "note"))
    for pdf in sorted(results, key=lambda p: (producers[p], os.path.basename(p))):
        r = results[pdf]
        name = os.path.splitext(os.path.basename(pdf))[0]
        print("%-28s %s %s %s %6s %6s  %s" % (name[:28], fmt(r.get("f1")), fmt(r.get("order")),
                                              fmt(r.get("pos2fit_all")), r.get("doc_pages", "-"),
                                              r.get("ref_pages", "-"), r.get("note", "")))
    print("%-28s %6s %6s %6s %13s" % ("producer (files)", "F1", "order", "placed",
                                      "pages equal"))
    met = True
    for producer in sorted(set(producers[p] for p in results)) + ["all"]:
        rows = [results[p] for p in results if producer == "all" or producers[p] == producer]
        means, equal = means_of(rows)
        label = "%s (%d)" % (producer, len(rows))
        print("%-28s %s %s %s %6d of %3d" % (label, fmt(means["f1"]), fmt(means["order"]),
                                             fmt(means["pos2fit_all"]), equal, len(rows)))
        if producer == "all":
            continue
        for k, target in TARGETS[mode].items():
            met &= means[k] >= target
        if mode == "flowing":
            met &= equal == len(rows)
    for k, target in TARGETS[mode].items():
        print("target %-11s >= %.2f for every producer" % (dict(COLUMNS)[k], target))
    if mode == "flowing":
        print("target page counts equal on every file")
    print("targets %s" % ("met" if met else "MISSED"))
    return met


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-B", "--build", default=os.path.join(ROOT, "build-release"),
                    help="build folder holding frontend/docmint (default build-release)")
    ap.add_argument("--fidelity", help="path of fidelity.py (or DOCMINT_FIDELITY)")
    ap.add_argument("--work", help="work folder (default BUILD/fidelity)")
    ap.add_argument("--jobs", type=int, default=1, help="documents scored at once (default 1)")
    ap.add_argument("--modes", default="flowing,textbox")
    ap.add_argument("--formats", default="doc,docx", help="document types (doc, docx)")
    ap.add_argument("--producers", help="producers of the set (default: all of them): "
                    "libreoffice, ghostscript, groff, luatex, pdftex, reportlab, weasyprint, "
                    "shipped")
    ap.add_argument("--extra-args", default="", help="further docmint arguments")
    ap.add_argument("--set", action="append", default=[], metavar="SECTION.KEY=VALUE",
                    help="a setting of the profile the documents are converted with "
                         "(m_bDetectTables.Flag=0), repeatable")
    ap.add_argument("--measure", choices=("fidelity", "style"), default="fidelity",
                    help="score text and placement (fidelity.py) or styles, links and outline "
                         "(style.py beside it)")
    ap.add_argument("items", nargs="*", help="names of set members, or further PDF files")
    a = ap.parse_args()

    scorer = find_scorer(a.fidelity)
    if not scorer or not os.path.exists(scorer):
        sys.exit("fidelity.py not found: give --fidelity PATH or set DOCMINT_FIDELITY")
    if a.measure == "style":
        scorer = os.path.join(os.path.dirname(os.path.abspath(scorer)), "style.py")
        if not os.path.exists(scorer):
            sys.exit("style.py not found beside fidelity.py")
    build = os.path.abspath(a.build)
    docmint = os.path.join(build, "frontend", "docmint")
    if not os.access(docmint, os.X_OK):
        sys.exit("no docmint at %s (build first, or give -B BUILD-DIR)" % docmint)
    for tool in ("soffice", "pdftotext", "pdfinfo"):
        if not shutil.which(tool):
            sys.exit("%s is needed" % tool)
    work = os.path.abspath(a.work or os.path.join(build, "fidelity"))
    os.makedirs(work, exist_ok=True)

    names = [i for i in a.items if not i.lower().endswith(".pdf")]
    known = [n for n, _ in fidelity_set.SET]
    for n in names:
        if n not in known:
            sys.exit("%s is not in the set (%s)" % (n, ", ".join(known)))
    extra_pdfs = [os.path.abspath(i) for i in a.items if i.lower().endswith(".pdf")]
    chosen = a.producers.split(",") if a.producers else None
    everything = not names and not extra_pdfs and chosen is None
    pdfs = []
    if names or everything or (chosen and "libreoffice" in chosen):
        pdfs += make_pdfs(work, names)
    others = [p for p in (chosen or []) if p != "libreoffice"]
    shipped = set()
    if everything or others:
        made = make_producer_pdfs(work, others)
        shipped = set(p for p in made if os.path.basename(os.path.dirname(p)) != "producers")
        pdfs += made
    pdfs += extra_pdfs
    producers = {pdf: producer_of(pdf, shipped) for pdf in pdfs}
    modes = [m for m in a.modes.split(",") if m]
    for m in modes:
        if m not in MODES:
            sys.exit("unknown mode %s (flowing, textbox)" % m)
    formats = ["." + f.lstrip(".") for f in a.formats.split(",") if f]
    for f in formats:
        if f not in FORMATS:
            sys.exit("unknown format %s (doc, docx)" % f)
    extra = a.extra_args.split()

    settings = parse_settings(ap, a.set)
    jobs = [(docmint, scorer, pdf, mode, f, work, extra, settings)
            for mode in modes for f in formats for pdf in pdfs]
    results = {(m, f): {} for m in modes for f in formats}
    for slot in range(max(1, a.jobs)):
        SLOTS.put(slot)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = [pool.submit(one, job) for job in jobs]
        for f in futures:
            pdf, key, r = f.result()
            results[key][pdf] = r
    met = True
    for m in modes:
        for f in formats:
            met &= (style_report if a.measure == "style" else report)(m, f, results[(m, f)],
                                                                      producers)
    print("\ndocuments: %s" % work)
    return 0 if met else 2


if __name__ == "__main__":
    sys.exit(main())
