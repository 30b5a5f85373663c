#!/usr/bin/env python3
"""fidelity_producers.py - makes the fidelity set's PDFs with producers other than LibreOffice.

    fidelity_producers.py OUTPUT-FOLDER [PRODUCER ...]

Each producer typesets the same kinds of page as the LibreOffice set (one to four columns, a
table with and without rules, small print, footnotes, code, headers and footers, landscape, A4 and
Letter) in its own way, from text made with a fixed seed, so that its PDFs are the same from run
to run:

    pdftex    pdfLaTeX: an article, a two-column paper, a book chapter, a table page, a
              reference card in three columns
    luatex    LuaLaTeX: a letter-size report with footnotes and code
    groff     groff -ms: a manual with running heads, two columns (.2C), a tbl table
    reportlab ReportLab: a flowing report, two and four columns in frames, a table, landscape
    weasyprint HTML and CSS printed to PDF: one, two and three columns, a table, page heads
    ghostscript PostScript set by its own line breaker, turned into PDF by ps2pdf
    shipped   PDFs that Debian's TeX documentation packages ship (when installed)

Prints the PDFs made, one per line, as PRODUCER-NAME.pdf in OUTPUT-FOLDER. A producer whose tool
is missing is passed over with a note on standard error; bench/fidelity_setup.sh installs them.
A PDF whose source is unchanged is not made again.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fidelity_set import CAPITALS, VOCABULARY, paragraph, sentence, title  # noqa: E402

# Debian's Python holds ReportLab; the one on the path may not.
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def tex_escape(text):
    return text.replace("&", r"\&").replace("%", r"\%").replace("$", r"\$").replace("#", r"\#")


def html_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def roff_escape(text):
    # A line may not start with a control character; hyphens are literal.
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + text) if text[:1] in (".", "'") else text


def table_rows(rng, rows=12):
    out = [["Item", "Material", "Layer", "Value", "Note"]]
    for i in range(rows):
        out.append([str(i + 1), rng.choice(CAPITALS), rng.choice(VOCABULARY),
                    "%d.%02d" % (rng.randint(0, 99), rng.randint(0, 99)),
                    " ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(1, 2)))])
    return out


def code_lines(rng, count=8):
    lines = []
    for k in range(count):
        name = rng.choice(VOCABULARY)
        lines.append("%sresult_%d = %s(%s, %d)" % ("    " * (k % 3 != 0), k, name,
                                                   rng.choice(VOCABULARY), rng.randint(1, 99)))
    return lines


# ---------------------------------------------------------------- pdfTeX and LuaTeX

def tex_article(rng):
    body = [r"\documentclass[11pt]{article}", r"\usepackage[a4paper,margin=2.5cm]{geometry}",
            r"\usepackage{fancyhdr}\pagestyle{fancy}\fancyhead[L]{\thepage}"
            r"\fancyhead[R]{%s}" % tex_escape(title(rng, 3)),
            r"\begin{document}", r"\title{%s}\author{%s %s}\date{}\maketitle"
            % (tex_escape(title(rng, 5)), rng.choice(CAPITALS), rng.choice(CAPITALS))]
    for k in range(4):
        body.append(r"\section{%s}" % tex_escape(title(rng, 3)))
        for j in range(3):
            text = tex_escape(paragraph(rng, (4, 6)))
            if j == 1:
                text += r"\footnote{%s}" % tex_escape(sentence(rng))
            body.append(text + "\n")
    body.append(r"\end{document}")
    return "\n".join(body)


def tex_paper(rng):
    body = [r"\documentclass[10pt,twocolumn]{article}",
            r"\usepackage[letterpaper,margin=0.75in,columnsep=0.3in]{geometry}",
            r"\begin{document}", r"\title{%s}\author{%s %s}\date{}\maketitle"
            % (tex_escape(title(rng, 6)), rng.choice(CAPITALS), rng.choice(CAPITALS)),
            r"\begin{abstract}%s\end{abstract}" % tex_escape(paragraph(rng, (3, 4)))]
    for k in range(6):
        body.append(r"\section{%s}" % tex_escape(title(rng, 2)))
        for _ in range(3):
            body.append(tex_escape(paragraph(rng, (4, 7))) + "\n")
    body.append(r"\end{document}")
    return "\n".join(body)


def tex_book(rng):
    body = [r"\documentclass[10pt]{book}", r"\usepackage[a4paper,margin=2.2cm]{geometry}",
            r"\begin{document}", r"\setcounter{chapter}{2}",
            r"\chapter{%s}" % tex_escape(title(rng, 3))]
    for k in range(3):
        body.append(r"\section{%s}" % tex_escape(title(rng, 3)))
        for _ in range(3):
            body.append(tex_escape(paragraph(rng, (4, 6))) + "\n")
        body.append(r"\begin{verbatim}" + "\n" + "\n".join(code_lines(rng, 5)) + "\n" +
                    r"\end{verbatim}")
    body.append(r"\end{document}")
    return "\n".join(body)


def tex_table(rng):
    rows = table_rows(rng, 14)
    ruled = "\n".join(" & ".join(tex_escape(c) for c in r) + r" \\ \hline" for r in rows)
    bare = "\n".join(" & ".join(tex_escape(c) for c in r) + r" \\" for r in rows[:8])
    return "\n".join([
        r"\documentclass[10pt]{article}", r"\usepackage[a4paper,margin=2.5cm]{geometry}",
        r"\begin{document}", r"\section*{%s}" % tex_escape(title(rng, 4)),
        tex_escape(paragraph(rng)) + "\n",
        r"\begin{center}\begin{tabular}{|r|l|l|r|l|}\hline", ruled, r"\end{tabular}\end{center}",
        tex_escape(paragraph(rng)) + "\n",
        r"\begin{center}\begin{tabular}{rllrl}", bare, r"\end{tabular}\end{center}",
        tex_escape(paragraph(rng)) + "\n", r"\end{document}"])


def refcard_entries(rng, count):
    """Short "command  what it does" lines of a reference card."""
    return [("%s-%s" % (rng.choice(VOCABULARY), rng.choice(VOCABULARY)),
             " ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(2, 4))))
            for _ in range(count)]


def tex_refcard(rng):
    """A reference card: landscape, small print in three columns of headed lists."""
    body = [r"\documentclass[8pt]{extarticle}",
            r"\usepackage[a4paper,landscape,margin=1.2cm]{geometry}",
            r"\usepackage{multicol}\setlength{\columnsep}{0.8cm}\pagestyle{empty}",
            r"\setlength{\parindent}{0pt}",
            r"\begin{document}", r"{\large\bfseries %s}\par\medskip" % tex_escape(title(rng, 4)),
            r"\begin{multicols}{3}"]
    for k in range(9):
        body.append(r"\textbf{%s}\par\smallskip" % tex_escape(title(rng, 2)))
        for command, what in refcard_entries(rng, rng.randint(7, 10)):
            body.append(r"\texttt{%s}\hfill %s\par" % (tex_escape(command), tex_escape(what)))
        body.append(tex_escape(sentence(rng)) + r"\par\medskip")
    body += [r"\end{multicols}", r"\end{document}"]
    return "\n".join(body)


def lua_report(rng):
    body = [r"\documentclass[12pt]{report}", r"\usepackage[letterpaper,margin=1in]{geometry}",
            r"\begin{document}", r"\chapter*{%s}" % tex_escape(title(rng, 4))]
    for k in range(3):
        body.append(r"\section*{%s}" % tex_escape(title(rng, 3)))
        body.append(tex_escape(paragraph(rng)) + r"\footnote{%s}" % tex_escape(sentence(rng)))
        body.append("\n" + r"\begin{small}" + tex_escape(paragraph(rng)) + r"\end{small}" + "\n")
        body.append(r"\begin{verbatim}" + "\n" + "\n".join(code_lines(rng, 4)) + "\n" +
                    r"\end{verbatim}")
    body.append(r"\end{document}")
    return "\n".join(body)


def run_tex(engine, source, pdf):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "doc.tex"), "w") as fh:
            fh.write(source)
        for _ in range(2):  # twice, for the page heads' references
            p = subprocess.run([engine, "-interaction=nonstopmode", "-halt-on-error", "doc.tex"],
                               cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if p.returncode != 0:
            raise RuntimeError(p.stdout.decode("utf-8", "replace")[-400:])
        shutil.copyfile(os.path.join(work, "doc.pdf"), pdf)


# ---------------------------------------------------------------- groff

def groff_manual(rng):
    out = [".nr PS 10", ".nr VS 12", ".ds LH %s" % title(rng, 2), ".ds CH", ".ds RH %%",
           ".TL", title(rng, 5), ".AU", "%s %s" % (rng.choice(CAPITALS), rng.choice(CAPITALS))]
    for k in range(4):
        out += [".NH", title(rng, 3), ".PP", roff_escape(paragraph(rng, (4, 6))),
                ".PP", roff_escape(paragraph(rng, (4, 6)))]
        if k == 1:
            out += [".DS", ".ft CW"] + [roff_escape(line) for line in code_lines(rng, 5)] + \
                   [".ft", ".DE"]
    return "\n".join(out) + "\n"


def groff_columns(rng):
    out = [".nr PS 10", ".nr VS 12", ".TL", title(rng, 5), ".2C"]
    for k in range(6):
        out += [".SH", title(rng, 2)]
        for _ in range(2):
            out += [".PP", roff_escape(paragraph(rng, (4, 6)))]
    return "\n".join(out) + "\n"


def groff_table(rng):
    rows = table_rows(rng, 14)
    out = [".nr PS 10", ".SH", title(rng, 4), ".PP", roff_escape(paragraph(rng)),
           ".TS", "center box tab(;);", "r | l | l | r | l.", ";".join(rows[0]), "_"]
    out += [";".join(r) for r in rows[1:]]
    out += [".TE", ".PP", roff_escape(paragraph(rng)), ".TS", "center tab(;);", "r l l r l."]
    out += [";".join(r) for r in rows[:8]]
    out += [".TE", ".PP", roff_escape(paragraph(rng))]
    return "\n".join(out) + "\n"


def run_groff(options, source, pdf):
    p = subprocess.run(["groff"] + options + ["-Tps"], input=source.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0 or not p.stdout:
        raise RuntimeError(p.stderr.decode("utf-8", "replace")[-400:])
    run_ps2pdf(p.stdout, pdf)


def run_ps2pdf(postscript, pdf):
    p = subprocess.run(["ps2pdf", "-", pdf], input=postscript, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise RuntimeError(p.stderr.decode("utf-8", "replace")[-400:])


# ---------------------------------------------------------------- ReportLab

REPORTLAB = r'''
import json, sys
from reportlab.lib.pagesizes import A4, letter, landscape
from reportlab.lib.styles import getSampleStyleSheet, ParagraphStyle
from reportlab.lib.units import cm
from reportlab.lib import colors
from reportlab.platypus import (BaseDocTemplate, Frame, PageTemplate, Paragraph, Spacer, Table,
                                TableStyle, Preformatted)
spec = json.load(open(sys.argv[1]))
styles = getSampleStyleSheet()
body = ParagraphStyle("body", parent=styles["BodyText"], fontSize=spec.get("size", 10),
                      leading=spec.get("size", 10) * 1.2, alignment=4 if spec.get("justify") else 0)
size = {"A4": A4, "Letter": letter}[spec["paper"]]
if spec.get("landscape"):
    size = landscape(size)
width, height = size
margin = 2 * cm
columns = spec.get("columns", 1)
gap = 0.6 * cm
frame_width = (width - 2 * margin - (columns - 1) * gap) / columns
frames = [Frame(margin + k * (frame_width + gap), margin, frame_width, height - 2 * margin,
                id="f%d" % k) for k in range(columns)]
def decorate(canvas, doc):
    if spec.get("head"):
        canvas.setFont("Helvetica-Oblique", 8)
        canvas.drawString(margin, height - 1.2 * cm, spec["head"])
        canvas.drawRightString(width - margin, 1.2 * cm, "Page %d" % doc.page)
doc = BaseDocTemplate(sys.argv[2], pagesize=size, pageTemplates=[
    PageTemplate(id="main", frames=frames, onPage=decorate)])
story = []
for kind, value in spec["flow"]:
    if kind == "title":
        story.append(Paragraph(value, styles["Title"]))
    elif kind == "heading":
        story.append(Paragraph(value, styles["Heading2"]))
    elif kind == "para":
        story.append(Paragraph(value, body))
    elif kind == "code":
        story.append(Preformatted(value, styles["Code"]))
    elif kind == "table":
        t = Table(value["rows"])
        commands = [("FONTSIZE", (0, 0), (-1, -1), 9)]
        if value["ruled"]:
            commands += [("GRID", (0, 0), (-1, -1), 0.5, colors.black)]
        t.setStyle(TableStyle(commands))
        story.append(t)
        story.append(Spacer(1, 0.4 * cm))
doc.build(story)
'''


def reportlab_spec(rng, name):
    flow = [("title", title(rng, 4))]
    spec = {"paper": "A4", "flow": flow}
    if name == "report":
        spec.update(head="Quarterly " + title(rng, 2))
        for _ in range(4):
            flow.append(("heading", title(rng, 3)))
            flow += [("para", paragraph(rng)) for _ in range(3)]
    elif name == "two-columns":
        spec.update(columns=2, justify=True, paper="Letter", size=9)
        for _ in range(6):
            flow.append(("heading", title(rng, 2)))
            flow += [("para", paragraph(rng, (4, 6))) for _ in range(2)]
    elif name == "four-columns":
        spec.update(columns=4, size=7, landscape=True)
        for _ in range(8):
            flow.append(("heading", title(rng, 2)))
            flow += [("para", paragraph(rng, (3, 5))) for _ in range(2)]
    elif name == "table":
        flow.append(("para", paragraph(rng)))
        flow.append(("table", {"rows": table_rows(rng, 14), "ruled": True}))
        flow.append(("para", paragraph(rng)))
        flow.append(("table", {"rows": table_rows(rng, 6), "ruled": False}))
        flow.append(("code", "\n".join(code_lines(rng, 5))))
    return spec


def run_reportlab(spec, pdf):
    import json
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "spec.json")
        with open(path, "w") as fh:
            json.dump(spec, fh)
        p = subprocess.run([SYSTEM_PYTHON, "-c", REPORTLAB, path, pdf], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        if p.returncode != 0:
            raise RuntimeError(p.stderr.decode("utf-8", "replace")[-400:])


# ---------------------------------------------------------------- HTML printed to PDF

def html_page(rng, name):
    css = ["body { font-family: 'DejaVu Serif', serif; font-size: 10.5pt; }",
           "h1 { font-size: 18pt; } h2 { font-size: 13pt; }", "p { text-align: justify; }",
           "table { border-collapse: collapse; } td, th { padding: 2pt 6pt; }"]
    page = "@page { size: A4; margin: 2cm; @top-center { content: '%s'; font-size: 8pt; }" \
           " @bottom-right { content: 'Page ' counter(page); font-size: 8pt; } }" % title(rng, 3)
    parts = ["<h1>%s</h1>" % html_escape(title(rng, 5))]
    if name == "article":
        for _ in range(4):
            parts.append("<h2>%s</h2>" % html_escape(title(rng, 3)))
            parts += ["<p>%s</p>" % html_escape(paragraph(rng)) for _ in range(3)]
        parts.append("<pre>%s</pre>" % html_escape("\n".join(code_lines(rng, 5))))
    elif name in ("two-columns", "three-columns"):
        count = 2 if name == "two-columns" else 3
        css.append(".cols { column-count: %d; column-gap: 0.8cm; }" % count)
        if count == 3:
            page = page.replace("A4", "Letter landscape")
            css.append("body { font-size: 8.5pt; font-family: 'DejaVu Sans', sans-serif; }")
        inner = []
        for _ in range(4 * count):
            inner.append("<h2>%s</h2>" % html_escape(title(rng, 2)))
            inner.append("<p>%s</p>" % html_escape(paragraph(rng, (4, 6))))
        parts.append('<div class="cols">%s</div>' % "".join(inner))
    elif name == "table":
        rows = table_rows(rng, 14)
        parts.append("<p>%s</p>" % html_escape(paragraph(rng)))
        for ruled, chosen in ((True, rows), (False, rows[:8])):
            style = ' style="border: 1px solid black"' if ruled else ""
            cells = "".join("<tr>%s</tr>" % "".join("<td%s>%s</td>" % (style, html_escape(c))
                                                    for c in r) for r in chosen)
            parts.append("<table>%s</table><p>%s</p>" % (cells, html_escape(paragraph(rng))))
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><style>%s %s</style></head>"
            "<body>%s</body></html>" % (page, " ".join(css), "".join(parts)))


def run_weasyprint(html, pdf):
    p = subprocess.run(["weasyprint", "-", pdf], input=html.encode(), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise RuntimeError(p.stderr.decode("utf-8", "replace")[-400:])


# ---------------------------------------------------------------- PostScript

# A PostScript program that sets paragraphs with its own line breaker: words are shown one by one
# and a line breaks where the next word would pass the column's right edge.
POSTSCRIPT = r'''%%!PS-Adobe-3.0
%%%%DocumentMedia: plain %d %d 0 () ()
<< /PageSize [%d %d] >> setpagedevice
/colleft %d def /colright %d def /top %d def /bottom %d def /gap %d def /ncols %d def
/colwidth colright colleft sub ncols 1 sub gap mul sub ncols div def
/col 0 def /x0 { colleft col colwidth gap add mul add } def
/y top def /lead 12 def
/nextcol { /col col 1 add def col ncols ge { showpage /col 0 def } if /y top def x0 y moveto } def
/newline { /y y lead sub def y bottom lt { nextcol } { x0 y moveto } ifelse } def
/word { dup stringwidth pop currentpoint pop add x0 colwidth add gt { newline } if
        show ( ) show } def
/para { /lead exch def exch findfont exch scalefont setfont
        newline { word } forall newline } def
x0 y moveto
'''


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def postscript_doc(rng, name):
    if name == "letter":
        width, height, cols, size = 612, 792, 1, 11
    else:
        width, height, cols, size = 595, 842, 2, 9
    out = [POSTSCRIPT % (width, height, width, height, 54, width - 54, height - 60, 60, 18, cols)]

    def para(text, font, points):
        words = " ".join(ps_string(w) for w in text.split())
        out.append("[%s] /%s %d %d para" % (words, font, points, int(points * 1.25)))
    para(title(rng, 4), "Helvetica-Bold", size + 5)
    for _ in range(5 if cols == 1 else 10):
        para(title(rng, 3), "Helvetica-Bold", size + 1)
        para(paragraph(rng), "Times-Roman", size)
    out.append("showpage")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- the producers

def tex(engine, make):
    return lambda rng, pdf: run_tex(engine, make(rng), pdf)


PRODUCERS = {
    "pdftex": ("pdflatex", [("article", tex("pdflatex", tex_article)),
                            ("paper", tex("pdflatex", tex_paper)),
                            ("book", tex("pdflatex", tex_book)),
                            ("table", tex("pdflatex", tex_table)),
                            ("refcard", tex("pdflatex", tex_refcard))]),
    "luatex": ("lualatex", [("report", tex("lualatex", lua_report))]),
    "groff": ("groff", [("manual", lambda rng, pdf: run_groff(["-ms"], groff_manual(rng), pdf)),
                        ("columns", lambda rng, pdf: run_groff(["-ms"], groff_columns(rng), pdf)),
                        ("table", lambda rng, pdf: run_groff(["-t", "-ms"], groff_table(rng),
                                                             pdf))]),
    "reportlab": (None, [(n, lambda rng, pdf, n=n: run_reportlab(reportlab_spec(rng, n), pdf))
                         for n in ("report", "two-columns", "four-columns", "table")]),
    "weasyprint": ("weasyprint", [(n, lambda rng, pdf, n=n: run_weasyprint(html_page(rng, n),
                                                                          pdf))
                                  for n in ("article", "two-columns", "three-columns", "table")]),
    "ghostscript": ("ps2pdf", [(n, lambda rng, pdf, n=n: run_ps2pdf(
        postscript_doc(rng, n).encode(), pdf)) for n in ("letter", "two-columns")]),
}

# PDFs that Debian's TeX documentation ships, made with TeX and LaTeX classes of their own.
SHIPPED = [
    ("koma-letter", "/usr/share/doc/texlive-doc/latex/koma-script/examples/"
                    "letter-example-01-en.pdf"),
    ("koma-notecolumn", "/usr/share/doc/texlive-doc/latex/koma-script/examples/"
                        "scrlayer-notecolumn-example-en.pdf"),
]


def reportlab_present():
    return subprocess.run([SYSTEM_PYTHON, "-c", "import reportlab"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def source_key(producer, name):
    """What the PDF depends on: this script and the word lists, by their dates."""
    return max(os.path.getmtime(os.path.join(HERE, f))
               for f in ("fidelity_producers.py", "fidelity_set.py"))


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 1
    out = argv[1]
    wanted = set(argv[2:])
    os.makedirs(out, exist_ok=True)
    for seed, (producer, (tool, members)) in enumerate(sorted(PRODUCERS.items())):
        if wanted and producer not in wanted:
            continue
        present = reportlab_present() if tool is None else shutil.which(tool) is not None
        if not present:
            sys.stderr.write("%s: not installed (bench/fidelity_setup.sh), passed over\n"
                             % producer)
            continue
        for k, (name, make) in enumerate(members):
            pdf = os.path.join(out, "%s-%s.pdf" % (producer, name))
            if not os.path.exists(pdf) or os.path.getmtime(pdf) < source_key(producer, name):
                try:
                    make(random.Random(5000 + 100 * seed + k), pdf)
                except (RuntimeError, OSError) as e:
                    sys.stderr.write("%s-%s: %s\n" % (producer, name, e))
                    continue
            print(pdf)
    if not wanted or "shipped" in wanted:
        for name, path in SHIPPED:
            if os.path.exists(path):
                print(path)
            else:
                sys.stderr.write("shipped %s: %s is not installed\n" % (name, path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
