#!/usr/bin/env python3
"""table_set.py - writes the table set: PDFs of tables from several producers, with their cells.

    table_set.py OUTPUT-FOLDER [NAME ...]

Each member is NAME.pdf with NAME.json beside it: {"producer": ..., "tables": [table, ...]}, a
table being {"rows": R, "columns": C, "cells": [{"row", "column", "rows", "columns", "text"}]}
(spans of merged cells in "rows" and "columns"). Members whose "tables" is empty tempt a
detector: two columns of text, numbered lists (one with its items set far apart), a table of
contents, aligned code. Tables with cells whose text wraps come from every producer but
LibreOffice's flat ODF, and tables across a page break from LibreOffice and ReportLab.

Producers: LibreOffice (flat ODF text and HTML, exported to PDF by headless soffice), pdfTeX
(tabular with rules, booktabs, a table of contents, two columns, a list, verbatim code), groff tbl
and ReportLab (Debian's python3-reportlab, run by /usr/bin/python3). A member whose producer is
missing is left out with a message. The words come from a fixed seed, so the set is the same on
every run.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fidelity_set  # noqa: E402

WORDS = ("amber basalt cedar delta ember fjord garnet harbor indigo jasper kelp lumen marble "
         "nectar onyx pewter quartz russet sienna topaz umber velvet willow xenon yarrow zinc "
         "alder birch cobalt dune elm flint grove heath iris juniper kestrel lichen moss").split()
PROSE = ("the committee reviewed the annual figures and found that most regions had grown "
         "steadily while a few had fallen behind because of the weather and the cost of "
         "transport which rose sharply during the second half of the year").split()


def table(rows, merges=()):
    """rows: lists of texts (None for a place covered by a merged cell); merges: (row, column,
    rows, columns) of the merged cells."""
    spans = {(r, c): (rs, cs) for r, c, rs, cs in merges}
    cells = []
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            if text is None:
                continue
            rs, cs = spans.get((r, c), (1, 1))
            cells.append({"row": r, "column": c, "rows": rs, "columns": cs, "text": text})
    return {"rows": len(rows), "columns": max(len(r) for r in rows), "cells": cells}


def figures_table(rng, rows, columns, header=True):
    out = []
    if header:
        out.append(["Name"] + ["Col%d" % k for k in range(1, columns)])
    for r in range(rows):
        out.append([rng.choice(WORDS).capitalize() + str(r)] +
                   ["%d" % rng.randint(1, 99999) for _ in range(columns - 1)])
    return out


def prose(rng, words):
    start = rng.randrange(len(PROSE))
    return " ".join(PROSE[(start + k) % len(PROSE)] for k in range(words))


def run(args, cwd=None, stdin=None):
    try:
        p = subprocess.run(args, cwd=cwd, input=stdin, capture_output=True, timeout=300)
    except (OSError, subprocess.TimeoutExpired) as e:
        return False, str(e)
    return p.returncode == 0, (p.stderr or p.stdout).decode("utf-8", "replace")[-400:]


def office_pdf(source, extension, out_pdf, filter_name="pdf"):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "doc." + extension)
        with open(src, "w", encoding="utf-8") as fh:
            fh.write(source)
        ok, msg = run(["soffice", "--headless", "--norestore",
                       "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
                       "--convert-to", filter_name, "--outdir", tmp, src])
        pdf = os.path.join(tmp, "doc.pdf")
        if not ok or not os.path.exists(pdf):
            return "soffice failed: " + msg
        shutil.copy(pdf, out_pdf)
    return None


# ---------------------------------------------------------------- LibreOffice

def lo_ruled(rng, out):
    d = fidelity_set.Document("A4", font="Liberation Sans", size="10pt")
    body = d.para_style()
    head = d.para_style(bold=True, after="0cm")
    cell = d.para_style(after="0cm", align="end")
    rows = figures_table(rng, 8, 4)
    d.p(prose(rng, 30), body)
    d.table(rows, [4.0, 3.0, 3.0, 3.0], head, cell)
    d.p(prose(rng, 25), body)
    return d.xml(), "fodt", [table(rows)]


def lo_long(rng, out):
    """A table that runs over a page break: the PDF has it on two pages."""
    d = fidelity_set.Document("A4", font="Liberation Sans", size="10pt")
    body = d.para_style()
    head = d.para_style(bold=True, after="0cm")
    cell = d.para_style(after="0cm")
    for _ in range(6):
        d.p(prose(rng, 40), body)
    rows = figures_table(rng, 45, 3)
    d.table(rows, [5.0, 3.0, 3.0], head, cell)
    return d.xml(), "fodt", [table(rows)]


def html_doc(body):
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
            "body{font-family:'Liberation Sans';font-size:10pt} td,th{padding:3px;"
            "white-space:nowrap}"
            "</style></head><body>%s</body></html>" % body)


def html_merged(rng, out):
    a, b, c = (rng.choice(WORDS).capitalize() for _ in range(3))
    rows = [["Region", "Sales", None, "Staff"],
            [None, "First", "Second", None]]
    merges = [(0, 0, 2, 1), (0, 1, 1, 2), (0, 3, 2, 1)]
    for k in range(5):
        rows.append([rng.choice(WORDS).capitalize() + str(k), str(rng.randint(10, 999)),
                     str(rng.randint(10, 999)), str(rng.randint(1, 60))])
    html = ["<p>%s</p><table border='1' cellspacing='0'>" % prose(rng, 30)]
    html.append("<tr><th rowspan='2'>Region</th><th colspan='2'>Sales</th>"
                "<th rowspan='2'>Staff</th></tr><tr><th>First</th><th>Second</th></tr>")
    for k, row in enumerate(rows[2:]):
        shade = " bgcolor='#dddddd'" if k % 2 else ""
        html.append("<tr%s><td>%s</td><td align='right'>%s</td><td align='right'>%s</td>"
                    "<td align='right'>%s</td></tr>" % ((shade,) + tuple(row)))
    html.append("</table><p>%s %s %s</p>" % (a, b, c))
    return html_doc("".join(html)), "html", [table(rows, merges)]


def html_unruled(rng, out):
    rows = figures_table(rng, 6, 3)
    html = ["<p>%s</p><table cellspacing='0' cellpadding='4' style='width:10cm'>"
            "<col width='150'><col width='100'><col width='100'>" % prose(rng, 30)]
    for row in rows:
        html.append("<tr><td>%s</td><td align='right'>%s</td><td align='right'>%s</td></tr>"
                    % tuple(row))
    html.append("</table><p>%s</p>" % prose(rng, 20))
    return html_doc("".join(html)), "html", [table(rows)]


def html_multiline(rng, out):
    rows = [["Term", "Meaning", "Code"]]
    for k in range(4):
        rows.append([rng.choice(WORDS).capitalize() + str(k), prose(rng, 14), str(100 + k)])
    html = ["<table border='1' cellspacing='0' style='width:12cm'>"]
    html.append("<col width='100'><col width='260'><col width='60'>")
    for row in rows:
        html.append("<tr>%s</tr>" % "".join("<td>%s</td>" % v for v in row))
    html.append("</table>")
    return html_doc("".join(html)), "html", [table(rows)]


def html_unruled_multiline(rng, out):
    """Cells whose text wraps over two or three lines, without rules."""
    rows = [["Term", "Meaning", "Code"]]
    for k in range(4):
        rows.append([rng.choice(WORDS).capitalize() + str(k), prose(rng, 12 + 3 * k),
                     str(200 + k)])
    html = ["<p>%s</p><table cellspacing='0' cellpadding='3' style='width:12cm'>"
            "<col width='110'><col width='250'><col width='60'>" % prose(rng, 25)]
    for row in rows:
        html.append("<tr>%s</tr>" % "".join("<td valign='top' style='white-space:normal'>%s"
                                             "</td>" % v for v in row))
    html.append("</table><p>%s</p>" % prose(rng, 20))
    return html_doc("".join(html)), "html", [table(rows)]


def html_spaced_lists(rng, out):
    """Tempting: a numbered list and a contents without leaders, their lines set far apart."""
    items = "".join("<li>%s</li>" % prose(rng, rng.randint(3, 6)) for _ in range(6))
    page = 1
    contents = []
    for _ in range(6):
        page += rng.randint(2, 9)
        contents.append("<p style='margin:0 0 1.6em 0'>%s %s<span style='float:right'>%d</span>"
                        "</p>" % (rng.choice(WORDS).capitalize(), rng.choice(WORDS), page))
    body = ("<div style='width:12cm'>%s</div><ol style='line-height:1.2'>%s</ol><p>%s</p>"
            % ("".join(contents), items.replace("<li>", "<li style='margin-bottom:1.6em'>"),
               prose(rng, 30)))
    return html_doc(body), "html", []


# ---------------------------------------------------------------- pdfTeX

LATEX_HEAD = ("\\documentclass[11pt]{article}\\usepackage[T1]{fontenc}\\usepackage{lmodern}"
              "\\usepackage{booktabs}\\usepackage{array}"
              "\\usepackage[table]{xcolor}\\pagestyle{empty}\\begin{document}\n")


def tex_escape(s):
    return s.replace("&", "\\&").replace("%", "\\%").replace("_", "\\_").replace("#", "\\#")


def tex_tabular(rng, out):
    rows = figures_table(rng, 6, 4)
    rows[0] = ["Name", "Spring", "Summer", "Autumn"]
    lines = ["\\begin{tabular}{|l|r|r|r|}\\hline"]
    lines.append("\\multicolumn{1}{|c|}{Name} & \\multicolumn{3}{c|}{Seasons}\\\\\\hline")
    for k, row in enumerate(rows[1:]):
        prefix = "\\rowcolor{gray!20}" if k % 2 else ""
        lines.append(prefix + " & ".join(map(tex_escape, row)) + "\\\\\\hline")
    lines.append("\\end{tabular}")
    body = prose(rng, 30) + "\n\n" + "\n".join(lines) + "\n\n" + prose(rng, 20)
    truth = [["Name", "Seasons", None, None]] + rows[1:]
    return LATEX_HEAD + body + "\n\\end{document}\n", "tex", [table(truth, [(0, 1, 1, 3)])]


def tex_booktabs(rng, out):
    rows = figures_table(rng, 7, 4)
    lines = ["\\begin{tabular}{lrrr}\\toprule", " & ".join(rows[0]) + "\\\\\\midrule"]
    lines += [" & ".join(map(tex_escape, r)) + "\\\\" for r in rows[1:]]
    lines.append("\\bottomrule\\end{tabular}")
    body = prose(rng, 30) + "\n\n" + "\n".join(lines) + "\n\n" + prose(rng, 20)
    return LATEX_HEAD + body + "\n\\end{document}\n", "tex", [table(rows)]


def tex_multiline(rng, out):
    """booktabs with a paragraph column: its cells wrap."""
    rows = [["Item", "Description", "Qty"]]
    for k in range(5):
        rows.append([rng.choice(WORDS).capitalize() + str(k), prose(rng, 10 + 4 * (k % 3)),
                     str(rng.randint(1, 500))])
    # Set ragged right without hyphens, so that each cell's words are the set's words.
    lines = ["\\hyphenpenalty=10000\\begin{tabular}{l>{\\raggedright\\arraybackslash}p{7cm}r}"
             "\\toprule", " & ".join(rows[0]) + "\\\\\\midrule"]
    lines += [" & ".join(map(tex_escape, r)) + "\\\\" for r in rows[1:]]
    lines.append("\\bottomrule\\end{tabular}")
    body = prose(rng, 30) + "\n\n" + "\n".join(lines) + "\n\n" + prose(rng, 20)
    return LATEX_HEAD + body + "\n\\end{document}\n", "tex", [table(rows)]


def tex_toc(rng, out):
    secs = "".join("\\section{%s %s}\n%s\n\n" % (rng.choice(WORDS).capitalize(),
                                               rng.choice(WORDS), prose(rng, 60))
                   for _ in range(8))
    subs = "".join("\\subsection{%s}\n%s\n\n" % (rng.choice(WORDS).capitalize(), prose(rng, 40))
                   for _ in range(4))
    return (LATEX_HEAD + "\\tableofcontents\n\\newpage\n" + secs + subs + "\\end{document}\n",
            "tex", [])


def tex_two_columns(rng, out):
    text = "\n\n".join(prose(rng, 80) for _ in range(10))
    return (LATEX_HEAD.replace("[11pt]{article}", "[10pt,twocolumn]{article}") + text +
            "\n\\end{document}\n", "tex", [])


def tex_list(rng, out):
    items = "".join("\\item %s\n" % prose(rng, rng.randint(5, 25)) for _ in range(12))
    notes = "".join("%s\\footnote{%s}. " % (prose(rng, 12), prose(rng, 8)) for _ in range(3))
    return (LATEX_HEAD + "\\begin{enumerate}\n" + items + "\\end{enumerate}\n\n" + notes +
            "\n\\end{document}\n", "tex", [])


def tex_code(rng, out):
    code = "\n".join("%-12s = %-8d  # %s %s" % (rng.choice(WORDS), rng.randint(1, 9999),
                                               rng.choice(WORDS), rng.choice(WORDS))
                     for _ in range(16))
    return (LATEX_HEAD + prose(rng, 30) + "\n\\begin{verbatim}\n" + code +
            "\n\\end{verbatim}\n\\end{document}\n", "tex", [])


def pdftex(source, out_pdf):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "doc.tex"), "w") as fh:
            fh.write(source)
        for _ in range(2):  # twice: the table of contents
            ok, msg = run(["pdflatex", "-interaction=batchmode", "doc.tex"], cwd=tmp)
        pdf = os.path.join(tmp, "doc.pdf")
        if not os.path.exists(pdf):
            return "pdflatex failed: " + msg
        shutil.copy(pdf, out_pdf)
    return None


# ---------------------------------------------------------------- groff tbl

def groff_allbox(rng, out):
    rows = figures_table(rng, 6, 3)
    src = [".LP", prose(rng, 30), ".TS", "allbox center;", "l r r."]
    src += ["\t".join(r) for r in rows]
    src += [".TE", ".LP", prose(rng, 20)]
    return "\n".join(src) + "\n", "ms", [table(rows)]


def groff_plain(rng, out):
    rows = figures_table(rng, 6, 3)
    src = [".LP", prose(rng, 30), ".TS", "center tab(;);", "l r r."]
    src += [";".join(r) for r in rows]
    src += [".TE", ".LP", prose(rng, 20)]
    return "\n".join(src) + "\n", "ms", [table(rows)]


def groff_multiline(rng, out):
    """tbl text blocks: the middle column's cells wrap."""
    rows = [["Name", "Notes", "Total"]]
    for k in range(4):
        rows.append([rng.choice(WORDS).capitalize() + str(k), prose(rng, 9 + 4 * k),
                     str(rng.randint(10, 9999))])
    src = [".nr HY 0", ".nh", ".LP", prose(rng, 30), ".TS", "center tab(;);", "l lw(2.5i) r."]
    src.append(";".join(rows[0]))
    src += ["%s;T{\n%s\nT};%s" % tuple(r) for r in rows[1:]]
    src += [".TE", ".LP", prose(rng, 20)]
    return "\n".join(src) + "\n", "ms", [table(rows)]


def groff_pdf(source, out_pdf):
    ok, msg = run(["groff", "-t", "-ms", "-Tpdf"], stdin=source.encode())
    if not ok:
        return "groff failed: " + msg
    p = subprocess.run(["groff", "-t", "-ms", "-Tpdf"], input=source.encode(), capture_output=True)
    with open(out_pdf, "wb") as fh:
        fh.write(p.stdout)
    return None


# ---------------------------------------------------------------- ReportLab

REPORTLAB = r'''
import json, sys
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle, Paragraph, Spacer
from reportlab.lib.styles import getSampleStyleSheet
spec = json.load(sys.stdin)
styles = getSampleStyleSheet()
story = [Paragraph(spec["before"], styles["Normal"]), Spacer(1, 12)]
rows = [[v if v is not None else "" for v in r] for r in spec["rows"]]
if spec.get("wrap"):
    rows = [[Paragraph(v, styles["Normal"]) if len(v) > 30 else v for v in r] for r in rows]
style = [("ALIGN", (1, 0), (-1, -1), "RIGHT"), ("FONT", (0, 0), (-1, -1), "Helvetica", 10)]
if spec["grid"]:
    style.append(("GRID", (0, 0), (-1, -1), 0.5, colors.black))
for r in range(1, len(rows), 2):
    style.append(("BACKGROUND", (0, r), (-1, r), colors.lightgrey))
for r, c, rs, cs in spec["merges"]:
    style.append(("SPAN", (c, r), (c + cs - 1, r + rs - 1)))
story.append(Table(rows, style=TableStyle(style), colWidths=spec.get("widths"),
                   repeatRows=spec.get("repeat", 0)))
SimpleDocTemplate(spec["out"], pagesize=A4).build(story)
'''


def rl_grid(rng, out):
    rows = figures_table(rng, 7, 4)
    rows[0] = ["Name", "Total", None, "Rate"]
    return {"rows": rows, "merges": [(0, 1, 1, 2)], "grid": True,
            "before": prose(rng, 30)}, "reportlab", [table(rows, [(0, 1, 1, 2)])]


def rl_shaded(rng, out):
    rows = figures_table(rng, 7, 3)
    return {"rows": rows, "merges": [], "grid": False,
            "before": prose(rng, 30)}, "reportlab", [table(rows)]


def rl_multiline(rng, out):
    """Paragraph cells that wrap, without rules."""
    rows = [["Name", "Remarks", "Total"]]
    for k in range(5):
        rows.append([rng.choice(WORDS).capitalize() + str(k), prose(rng, 10 + 3 * k),
                     str(rng.randint(10, 9999))])
    return {"rows": rows, "merges": [], "grid": False, "wrap": True, "widths": [90, 250, 60],
            "before": prose(rng, 30)}, "reportlab", [table(rows)]


def rl_page_break(rng, out):
    """A ruled table of 70 rows that continues on the next page under its repeated header."""
    rows = figures_table(rng, 70, 3)
    return {"rows": rows, "merges": [], "grid": True, "repeat": 1,
            "before": " ".join(prose(rng, 40) for _ in range(5))}, "reportlab", [table(rows)]


def reportlab_pdf(spec, out_pdf):
    spec = dict(spec, out=out_pdf)
    ok, msg = run(["/usr/bin/python3", "-c", REPORTLAB], stdin=json.dumps(spec).encode())
    return None if ok and os.path.exists(out_pdf) else "ReportLab failed: " + msg


MEMBERS = {
    "lo-ruled": ("LibreOffice", lo_ruled),
    "lo-page-break": ("LibreOffice", lo_long),
    "html-merged-shaded": ("HTML", html_merged),
    "html-unruled": ("HTML", html_unruled),
    "html-multiline": ("HTML", html_multiline),
    "html-unruled-multiline": ("HTML", html_unruled_multiline),
    "html-spaced-lists": ("HTML", html_spaced_lists),
    "tex-tabular": ("pdfTeX", tex_tabular),
    "tex-booktabs": ("pdfTeX", tex_booktabs),
    "tex-multiline": ("pdfTeX", tex_multiline),
    "tex-toc": ("pdfTeX", tex_toc),
    "tex-two-columns": ("pdfTeX", tex_two_columns),
    "tex-list-footnotes": ("pdfTeX", tex_list),
    "tex-code": ("pdfTeX", tex_code),
    "groff-allbox": ("groff", groff_allbox),
    "groff-unruled": ("groff", groff_plain),
    "groff-multiline": ("groff", groff_multiline),
    "reportlab-grid": ("ReportLab", rl_grid),
    "reportlab-shaded": ("ReportLab", rl_shaded),
    "reportlab-multiline": ("ReportLab", rl_multiline),
    "reportlab-page-break": ("ReportLab", rl_page_break),
}


def make(folder, name):
    producer, build = MEMBERS[name]
    rng = random.Random(name)
    pdf = os.path.join(folder, name + ".pdf")
    source, kind, tables = build(rng, pdf)
    if kind in ("fodt", "html"):
        error = office_pdf(source, kind, pdf, "pdf:writer_web_pdf_Export" if kind == "html"
                           else "pdf")
    elif kind == "tex":
        error = pdftex(source, pdf)
    elif kind == "ms":
        error = groff_pdf(source, pdf)
    else:
        error = reportlab_pdf(source, pdf)
    if error:
        return error
    with open(os.path.join(folder, name + ".json"), "w") as fh:
        json.dump({"producer": producer, "tables": tables}, fh, indent=1)
    return None


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for name in argv[2:] or sorted(MEMBERS):
        error = make(folder, name)
        print("%-22s %s" % (name, error or "written"), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
