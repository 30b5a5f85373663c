#!/usr/bin/env python3
"""fidelity_bench.py - how closely converted documents look like their PDFs.

    bench/fidelity_bench.py [-B BUILD-DIR] [--fidelity PATH] [--work DIR] [--jobs N]
                            [--modes flowing,textbox] [--extra-args ARGS] [--set SECTION.KEY=VALUE]
                            [NAME ...] [FILE.pdf ...]

Writes the fidelity set (bench/fidelity_set.py: one, two and three columns, a table with rules,
pictures with transparent parts, small print, headers and footers, a landscape page, A4 and
Letter), exports each document to PDF with headless LibreOffice, converts every PDF with docmint
twice, with text boxes off (the default) and on, and scores each document against its PDF with
the fidelity scorer. PDFs named on the command line join the set; NAMEs choose members of it.

The scorer (fidelity.py) is not part of this repository: give its path with --fidelity or the
environment variable DOCMINT_FIDELITY; without either, shared/measure/fidelity.py is looked for in
the folders above the checkout.

Prints, per mode, one line per document (word F1, reading order, words placed right, page counts
of the document and the PDF) and the means, then the targets: with text boxes off F1 >= 0.98,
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
TARGETS = {
    "flowing": {"f1": 0.98, "order": 0.95, "pos2fit_all": 0.85},
    "textbox": {"pos2fit_all": 0.92},
}
COLUMNS = [("f1", "F1"), ("order", "order"), ("pos2fit_all", "placed")]


def find_scorer(given):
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


def convert(docmint, pdf, doc, mode, work, extra, settings=()):
    """Converts pdf to doc with docmint in a profile of its own; an error text or None.
    settings: (section, key, value) entries written into the profile besides the mode's."""
    profile = os.path.join(work, "profile-" + mode)
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "docmint.INI"), "w") as fh:
        fh.write("[m_bUseTextBox]\nFlag=%d\n" % MODES[mode])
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
    docmint, scorer, pdf, mode, work, extra, settings = args
    name = os.path.splitext(os.path.basename(pdf))[0]
    folder = os.path.join(work, mode)
    os.makedirs(folder, exist_ok=True)
    doc = os.path.join(folder, name + ".doc")
    error = convert(docmint, pdf, doc, mode, work, extra, settings)
    if error:
        return name, mode, {"ok": False, "note": error}
    slot = SLOTS.get()  # each slot scores with a LibreOffice profile of its own
    try:
        return name, mode, score(scorer, pdf, doc, work, slot)
    finally:
        SLOTS.put(slot)


def fmt(v):
    return "%6.3f" % v if isinstance(v, (int, float)) else "%6s" % "-"


def report(mode, results):
    print("\n== text boxes %s (%s)" % ("on" if MODES[mode] else "off", mode))
    print("%-16s %6s %6s %6s %6s %6s  %s" % ("document", "F1", "order", "placed", "pages",
                                             "pdf", "note"))
    sums = {k: [] for k, _ in COLUMNS}
    pages_equal = True
    for name in sorted(results):
        r = results[name]
        for k, _ in COLUMNS:
            sums[k].append(r.get(k, 0.0) or 0.0)
        pages_equal &= r.get("doc_pages") == r.get("ref_pages")
        print("%-16s %s %s %s %6s %6s  %s" % (name[:16], fmt(r.get("f1")), fmt(r.get("order")),
                                              fmt(r.get("pos2fit_all")), r.get("doc_pages", "-"),
                                              r.get("ref_pages", "-"), r.get("note", "")))
    means = {k: sum(v) / len(v) if v else 0.0 for k, v in sums.items()}
    print("%-16s %s %s %s %6s" % ("mean", fmt(means["f1"]), fmt(means["order"]),
                                  fmt(means["pos2fit_all"]),
                                  "equal" if pages_equal else "differ"))
    met = True
    for k, target in TARGETS[mode].items():
        ok = means[k] >= target
        met &= ok
        print("target %-11s >= %.2f: %s" % (dict(COLUMNS)[k], target, "met" if ok else "MISSED"))
    if mode == "flowing":
        print("target page counts equal: %s" % ("met" if pages_equal else "MISSED"))
        met &= pages_equal
    return met


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-B", "--build", default=os.path.join(ROOT, "build-release"),
                    help="build folder holding frontend/docmint (default build-release)")
    ap.add_argument("--fidelity", help="path of fidelity.py (or DOCMINT_FIDELITY)")
    ap.add_argument("--work", help="work folder (default BUILD/fidelity)")
    ap.add_argument("--jobs", type=int, default=1, help="documents scored at once (default 1)")
    ap.add_argument("--modes", default="flowing,textbox")
    ap.add_argument("--extra-args", default="", help="further docmint arguments")
    ap.add_argument("--set", action="append", default=[], metavar="SECTION.KEY=VALUE",
                    help="a setting of the profile the documents are converted with "
                         "(m_bDetectTables.Flag=0), repeatable")
    ap.add_argument("items", nargs="*", help="names of set members, or further PDF files")
    a = ap.parse_args()

    scorer = find_scorer(a.fidelity)
    if not scorer or not os.path.exists(scorer):
        sys.exit("fidelity.py not found: give --fidelity PATH or set DOCMINT_FIDELITY")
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
    pdfs = (make_pdfs(work, names) if names or not extra_pdfs else []) + extra_pdfs
    modes = [m for m in a.modes.split(",") if m]
    for m in modes:
        if m not in MODES:
            sys.exit("unknown mode %s (flowing, textbox)" % m)
    extra = a.extra_args.split()

    settings = []
    for entry in a.set:
        name, _, value = entry.partition("=")
        section, _, key = name.rpartition(".")
        if not section or not key or not value:
            ap.error("--set takes SECTION.KEY=VALUE, not %r" % entry)
        settings.append((section, key, value))
    jobs = [(docmint, scorer, pdf, mode, work, extra, settings) for mode in modes for pdf in pdfs]
    results = {m: {} for m in modes}
    for slot in range(max(1, a.jobs)):
        SLOTS.put(slot)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = [pool.submit(one, job) for job in jobs]
        for f in futures:
            name, mode, r = f.result()
            results[mode][name] = r
    met = True
    for m in modes:
        met &= report(m, results[m])
    print("\ndocuments: %s" % work)
    return 0 if met else 2


if __name__ == "__main__":
    sys.exit(main())
