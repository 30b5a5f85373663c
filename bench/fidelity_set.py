#!/usr/bin/env python3
"""fidelity_set.py - writes the source documents of the fidelity set as flat OpenDocument text.

    fidelity_set.py OUTPUT-FOLDER [NAME ...]

Each document is one .fodt file, made the same way every time (a fixed seed per document), so
that the PDFs LibreOffice exports from them are comparable from run to run. The set covers what
everyday PDFs hold: one, two and three columns, a table with rules, pictures with transparent
parts (an alpha channel, a transparent palette colour, a picture behind the text), small print
from 6 to 9 pt, headers and footers, a landscape page, A4 and Letter paper, and text of mixed
styles (inline bold, italic and colour, three families, links, footnotes, headings).

Python's standard library only. fidelity_bench.py exports the documents to PDF and scores them.
"""
import base64
import os
import random
import struct
import sys
import zlib
from xml.sax.saxutils import escape

# ---------------------------------------------------------------- words

VOCABULARY = """
the of and to in a is that for it as was with be by on not he this are or his from at which but
have an they you were her she there been one all we their has would when if so no will more
about out up them into do any your what time could some these two may other than then its only
new like first also over after such made most many before must where much through back years way
well down should because each just those people how too little state good very make world still
own see men work long here between both life being under never day same another know while last
might great old year off come since against go came right used take three himself few house use
during without again place around however home small found thought went say part once general
high upon school every does got united left number course war until always away something fact
though water less public put think almost hand enough far took head yet government system better
set told nothing night end why called didn find going look asked later knew point next program
city business give group toward young days let room president side social given present several
order national possible rather second face per among form important often things looked early
white case john become large big need four within felt along children saw best church ever least
power development light thing seemed family interest want members mind country area others done
turned although open problem sense across itself certain least kind began real almost study
measure energy solar material octave session voltage current sample layer surface signal field
model method result figure table section report value range series data paper review
""".split()

CAPITALS = ["Alpha", "Bravo", "Harbour", "Meridian", "Octave", "Solar", "Quarry", "Vellum",
            "Lantern", "Granite", "Willow", "Copper", "Juniper", "Falcon", "Ember", "Tundra"]


def sentence(rng, low=7, high=18):
    words = [rng.choice(VOCABULARY) for _ in range(rng.randint(low, high))]
    words[0] = words[0].capitalize()
    if rng.random() < 0.35:
        words.insert(rng.randint(1, len(words) - 1), rng.choice(CAPITALS))
    if rng.random() < 0.25:
        words.insert(rng.randint(1, len(words) - 1), str(rng.randint(2, 1999)))
    if len(words) > 9 and rng.random() < 0.4:
        k = rng.randint(3, len(words) - 3)
        words[k] += ","
    return " ".join(words) + rng.choice("....?")


def paragraph(rng, sentences=(3, 6)):
    return " ".join(sentence(rng) for _ in range(rng.randint(*sentences)))


def title(rng, words=4):
    return " ".join(rng.choice(CAPITALS + [w.capitalize() for w in VOCABULARY[:120]])
                    for _ in range(words))


# ---------------------------------------------------------------- pictures

def png(width, height, pixel, palette=None, transparent_index=None):
    """A PNG of width x height: pixel(x, y) gives (r, g, b, a), or a palette index when a
    palette is given (with transparent_index fully transparent)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            v = pixel(x, y)
            if palette is not None:
                rows.append(v)
            else:
                rows.extend(v)
    if palette is not None:
        head = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        extra = chunk(b"PLTE", b"".join(bytes(c) for c in palette))
        if transparent_index is not None:
            extra += chunk(b"tRNS", bytes(255 if i != transparent_index else 0
                                          for i in range(len(palette))))
    else:
        head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
        extra = b""
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def disc_png(size=96):
    """An orange disc with a dark ring on a fully transparent square."""
    c = (size - 1) / 2

    def pixel(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if d > c:
            return (0, 0, 0, 0)
        if d > c - 6:
            return (60, 40, 20, 255)
        return (240, 140, 30, 255)
    return png(size, size, pixel)


def star_png(size=80):
    """A blue diamond on a palette picture whose background colour is marked transparent."""
    c = (size - 1) / 2

    def pixel(x, y):
        return 1 if abs(x - c) + abs(y - c) < c else 0
    return png(size, size, pixel, palette=[(255, 255, 255), (30, 80, 200)], transparent_index=0)


def band_png(width=160, height=40):
    """An opaque colour band with white stripes (white that is no transparency)."""
    def pixel(x, y):
        if (x // 10) % 4 == 0:
            return (255, 255, 255, 255)
        return (40 + x % 200, 160, 90, 255)
    return png(width, height, pixel)


# ---------------------------------------------------------------- the document

NAMESPACES = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
}

PAPER = {"A4": ("21cm", "29.7cm"), "Letter": ("8.5in", "11in")}


class Document:
    def __init__(self, paper="A4", landscape=False, margin="2cm", font="Liberation Serif",
                 size="11pt", header=None, footer=None):
        w, h = PAPER[paper]
        if landscape:
            w, h = h, w
        self.page = (w, h, "landscape" if landscape else "portrait", margin)
        self.font, self.size = font, size
        self.header, self.footer = header, footer
        self.styles = []
        self.body = []
        self.count = 0

    def style(self, xml):
        self.count += 1
        name = "s%d" % self.count
        self.styles.append(xml.replace("NAME", name))
        return name

    def para_style(self, size=None, bold=False, font=None, align="start", before="0cm",
                   after="0.2cm", italic=False):
        props = ['fo:font-size="%s"' % (size or self.size)]
        if bold:
            props.append('fo:font-weight="bold"')
        if italic:
            props.append('fo:font-style="italic"')
        if font:
            props.append('style:font-name="%s"' % font)
        return self.style(
            '<style:style style:name="NAME" style:family="paragraph" '
            'style:parent-style-name="Standard"><style:paragraph-properties '
            'fo:text-align="%s" fo:margin-top="%s" fo:margin-bottom="%s"/>'
            '<style:text-properties %s/></style:style>' % (align, before, after, " ".join(props)))

    def p(self, text, style):
        self.body.append('<text:p text:style-name="%s">%s</text:p>' % (style, escape(text)))

    def span_style(self, bold=False, italic=False, color=None, font=None, size=None,
                   underline=False, strike=False, position=None):
        props = []
        if underline:
            props.append('style:text-underline-style="solid" style:text-underline-width="auto"'
                         ' style:text-underline-color="font-color"')
        if strike:
            props.append('style:text-line-through-style="solid"')
        if position:
            props.append('style:text-position="%s"' % position)
        if bold:
            props.append('fo:font-weight="bold"')
        if italic:
            props.append('fo:font-style="italic"')
        if color:
            props.append('fo:color="%s"' % color)
        if font:
            props.append('style:font-name="%s"' % font)
        if size:
            props.append('fo:font-size="%s"' % size)
        return self.style('<style:style style:name="NAME" style:family="text">'
                          '<style:text-properties %s/></style:style>' % " ".join(props))

    def rich(self, parts, style):
        """A paragraph of parts: plain strings, (text, span style), ("link", text, target)
        where a target starting with "#" is a bookmark of the document, ("bookmark", name) and
        ("note", text) for a footnote."""
        out = []
        for part in parts:
            if isinstance(part, str):
                out.append(escape(part))
            elif part[0] == "link":
                out.append('<text:a xlink:type="simple" xlink:href="%s">%s</text:a>'
                           % (escape(part[2], {'"': "&quot;"}), escape(part[1])))
            elif part[0] == "bookmark":
                out.append('<text:bookmark text:name="%s"/>' % part[1])
            elif part[0] == "note":
                self.count += 1
                out.append('<text:note text:id="n%d" text:note-class="footnote"><text:note-citation>'
                           '%d</text:note-citation><text:note-body><text:p>%s</text:p>'
                           '</text:note-body></text:note>' % (self.count, self.count,
                                                              escape(part[1])))
            else:
                out.append('<text:span text:style-name="%s">%s</text:span>'
                           % (part[1], escape(part[0])))
        self.body.append('<text:p text:style-name="%s">%s</text:p>' % (style, "".join(out)))

    def h(self, level, text, style):
        self.body.append('<text:h text:style-name="%s" text:outline-level="%d">%s</text:h>'
                         % (style, level, escape(text)))

    def columns(self, count, content, gap="0.8cm"):
        name = self.style(
            '<style:style style:name="NAME" style:family="section"><style:section-properties>'
            '<style:columns fo:column-count="%d" fo:column-gap="%s"/>'
            '</style:section-properties></style:style>' % (count, gap))
        self.body.append('<text:section text:style-name="%s" text:name="%s">' % (name, name))
        self.body.extend(content)
        self.body.append('</text:section>')

    def table(self, rows, widths, header_style, cell_style):
        cell = self.style(
            '<style:style style:name="NAME" style:family="table-cell"><style:table-cell-properties '
            'fo:padding="0.08cm" fo:border="0.75pt solid #000000"/></style:style>')
        tname = self.style(
            '<style:style style:name="NAME" style:family="table"><style:table-properties '
            'style:width="%.2fcm" table:align="left"/></style:style>' % sum(widths))
        cols = []
        for w in widths:
            cols.append(self.style(
                '<style:style style:name="NAME" style:family="table-column">'
                '<style:table-column-properties style:column-width="%.2fcm"/></style:style>' % w))
        out = ['<table:table table:name="%s" table:style-name="%s">' % (tname, tname)]
        out += ['<table:table-column table:style-name="%s"/>' % c for c in cols]
        for r, row in enumerate(rows):
            out.append('<table:table-row>')
            for value in row:
                out.append('<table:table-cell table:style-name="%s" office:value-type="string">'
                           '<text:p text:style-name="%s">%s</text:p></table:table-cell>'
                           % (cell, header_style if r == 0 else cell_style, escape(value)))
            out.append('</table:table-row>')
        out.append('</table:table>')
        self.body.extend(out)

    def picture(self, data, width, height, style, anchor_text, wrap="none", x="0cm", y="0cm",
                behind=False):
        """A picture anchored to a paragraph of its own text, placed at (x, y) from the
        paragraph's area."""
        frame = self.style(
            '<style:style style:name="NAME" style:family="graphic"><style:graphic-properties '
            'style:wrap="%s" style:run-through="%s" style:vertical-pos="from-top" '
            'style:vertical-rel="paragraph" style:horizontal-pos="from-left" '
            'style:horizontal-rel="paragraph" fo:border="none" fo:padding="0cm"/></style:style>'
            % ("run-through" if behind else wrap, "background" if behind else "foreground"))
        self.count += 1
        self.body.append(
            '<text:p text:style-name="%s"><draw:frame draw:style-name="%s" draw:name="pic%d" '
            'text:anchor-type="paragraph" svg:x="%s" svg:y="%s" svg:width="%s" svg:height="%s" '
            'draw:z-index="0"><draw:image><office:binary-data>%s</office:binary-data>'
            '</draw:image></draw:frame>%s</text:p>'
            % (style, frame, self.count, x, y, width, height,
               base64.b64encode(data).decode("ascii"), escape(anchor_text)))

    def xml(self):
        w, h, orientation, margin = self.page
        ns = " ".join('xmlns:%s="%s"' % kv for kv in NAMESPACES.items())

        def hf(kind, text):
            if text is None:
                return ""
            parts = text.split("#")
            inner = escape(parts[0])
            if len(parts) > 1:
                inner += ('<text:page-number text:select-page="current">1</text:page-number>' +
                          escape(parts[1]))
            return '<style:%s><text:p text:style-name="HeaderFooter">%s</text:p></style:%s>' % (
                kind, inner, kind)
        hf_style = ('<style:header-style><style:header-footer-properties fo:min-height="0cm" '
                    'fo:margin-bottom="0.4cm"/></style:header-style>'
                    '<style:footer-style><style:header-footer-properties fo:min-height="0cm" '
                    'fo:margin-top="0.4cm"/></style:footer-style>')
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text">\n'
            '<office:font-face-decls>'
            '<style:font-face style:name="Liberation Serif" svg:font-family="\'Liberation Serif\'" '
            'style:font-family-generic="roman" style:font-pitch="variable"/>'
            '<style:font-face style:name="Liberation Sans" svg:font-family="\'Liberation Sans\'" '
            'style:font-family-generic="swiss" style:font-pitch="variable"/>'
            '<style:font-face style:name="DejaVu Sans Mono" '
            'svg:font-family="\'DejaVu Sans Mono\'" style:font-family-generic="modern" '
            'style:font-pitch="fixed"/>'
            '</office:font-face-decls>\n'
            '<office:styles>'
            '<style:default-style style:family="paragraph"><style:paragraph-properties '
            'style:writing-mode="lr-tb"/><style:text-properties style:font-name="%s" '
            'fo:font-size="%s" fo:language="en" fo:country="US" fo:hyphenate="false"/>'
            '</style:default-style>'
            '<style:style style:name="Standard" style:family="paragraph"/>'
            '<style:style style:name="HeaderFooter" style:family="paragraph">'
            '<style:paragraph-properties fo:text-align="center"/>'
            '<style:text-properties fo:font-size="9pt" fo:font-style="italic"/></style:style>'
            '</office:styles>\n'
            '<office:automatic-styles>'
            '<style:page-layout style:name="pm1"><style:page-layout-properties '
            'fo:page-width="%s" fo:page-height="%s" style:print-orientation="%s" '
            'fo:margin-top="%s" fo:margin-bottom="%s" fo:margin-left="%s" fo:margin-right="%s"/>'
            '%s</style:page-layout>%s</office:automatic-styles>\n'
            '<office:master-styles><style:master-page style:name="Standard" '
            'style:page-layout-name="pm1">%s%s</style:master-page></office:master-styles>\n'
            '<office:body><office:text>\n%s\n</office:text></office:body>\n'
            '</office:document>\n'
            % (ns, self.font, self.size, w, h, orientation, margin, margin, margin, margin,
               hf_style, "".join(self.styles), hf("header", self.header),
               hf("footer", self.footer), "\n".join(self.body)))


# ---------------------------------------------------------------- the set

def one_column(rng):
    d = Document("A4")
    t = d.para_style("18pt", bold=True, after="0.4cm")
    h = d.para_style("13pt", bold=True, before="0.3cm")
    body = d.para_style()
    d.p(title(rng, 5), t)
    for _ in range(4):
        d.p(title(rng, 3), h)
        for _ in range(3):
            d.p(paragraph(rng), body)
    return d


def columns_doc(rng, count, paper, size, font):
    d = Document(paper, font=font, size=size, margin="1.8cm")
    t = d.para_style("17pt", bold=True, align="center", after="0.3cm")
    a = d.para_style(italic=True, align="center", after="0.5cm")
    h = d.para_style(None, bold=True, before="0.2cm", after="0.1cm")
    body = d.para_style(align="justify", after="0.15cm")
    d.p(title(rng, 6), t)
    d.p(paragraph(rng, (2, 3)), a)
    content = []
    for k in range(3 * count):
        if k % 3 == 0:
            content.append('<text:p text:style-name="%s">%d. %s</text:p>'
                           % (h, k // 3 + 1, escape(title(rng, 2))))
        content.append('<text:p text:style-name="%s">%s</text:p>'
                       % (body, escape(paragraph(rng, (4, 6)))))
    d.columns(count, content)
    return d


def two_columns(rng):
    return columns_doc(rng, 2, "A4", "10pt", "Liberation Serif")


def three_columns(rng):
    return columns_doc(rng, 3, "Letter", "9pt", "Liberation Sans")


def table_doc(rng):
    d = Document("A4", font="Liberation Sans", size="10pt")
    t = d.para_style("15pt", bold=True, after="0.3cm")
    body = d.para_style()
    head = d.para_style(bold=True, after="0cm")
    cell = d.para_style(after="0cm")
    d.p(title(rng, 4), t)
    d.p(paragraph(rng), body)
    rows = [["Item", "Material", "Layer", "Value", "Note"]]
    for i in range(14):
        rows.append([str(i + 1), rng.choice(CAPITALS), rng.choice(VOCABULARY),
                     "%d.%02d" % (rng.randint(0, 99), rng.randint(0, 99)),
                     " ".join(rng.choice(VOCABULARY) for _ in range(rng.randint(1, 3)))])
    d.table(rows, [1.5, 3.5, 3.5, 2.5, 5.0], head, cell)
    d.p(paragraph(rng), body)
    d.p(paragraph(rng), body)
    return d


def pictures_doc(rng):
    d = Document("A4")
    t = d.para_style("16pt", bold=True, after="0.4cm")
    body = d.para_style()
    d.p(title(rng, 4), t)
    d.p(paragraph(rng), body)
    d.picture(disc_png(), "3cm", "3cm", body, paragraph(rng, (2, 3)), wrap="parallel",
              x="13cm")
    d.p(paragraph(rng), body)
    d.picture(star_png(), "2.5cm", "2.5cm", body, paragraph(rng, (2, 3)), wrap="parallel",
              x="0cm")
    d.p(paragraph(rng), body)
    d.picture(band_png(), "12cm", "3cm", body, paragraph(rng, (3, 4)), behind=True, x="2cm")
    d.p(paragraph(rng), body)
    return d


def small_print(rng):
    d = Document("Letter", font="Liberation Sans", size="8pt", margin="1.5cm")
    t = d.para_style("12pt", bold=True, after="0.3cm")
    d.p("Solar Energy Materials " + title(rng, 2), t)
    for size in ("6pt", "7pt", "8pt", "9pt"):
        s = d.para_style(size, after="0.15cm")
        h = d.para_style(size, bold=True, after="0.05cm")
        d.p("Octave session at %s: %s" % (size, title(rng, 2)), h)
        for _ in range(3):
            d.p(paragraph(rng, (4, 7)), s)
    return d


def headers_footers(rng):
    d = Document("A4", header="Fidelity Report " + title(rng, 2), footer="Page # of the set")
    h = d.para_style("13pt", bold=True, before="0.3cm")
    body = d.para_style(align="justify")
    for _ in range(6):
        d.p(title(rng, 3), h)
        for _ in range(3):
            d.p(paragraph(rng, (5, 7)), body)
    return d


def landscape(rng):
    d = Document("A4", landscape=True, font="Liberation Sans", size="12pt")
    t = d.para_style("20pt", bold=True, after="0.4cm")
    body = d.para_style()
    head = d.para_style(bold=True, after="0cm")
    cell = d.para_style(after="0cm")
    d.p(title(rng, 5), t)
    d.p(paragraph(rng), body)
    rows = [["Quarter", "North", "South", "East", "West"]]
    for q in range(1, 5):
        rows.append(["Q%d" % q] + [str(rng.randint(100, 999)) for _ in range(4)])
    d.table(rows, [4, 4, 4, 4, 4], head, cell)
    d.p(paragraph(rng), body)
    return d


def letter_memo(rng):
    d = Document("Letter", margin="1in", size="12pt")
    t = d.para_style("14pt", bold=True, after="0.5cm")
    body = d.para_style(after="0.3cm")
    d.p("Memorandum on " + title(rng, 3), t)
    for line in ("To: " + rng.choice(CAPITALS) + " " + rng.choice(CAPITALS),
                 "From: " + rng.choice(CAPITALS) + " " + rng.choice(CAPITALS),
                 "Subject: " + title(rng, 4)):
        d.p(line, d.para_style(after="0.05cm"))
    for _ in range(7):
        d.p(paragraph(rng), body)
    return d


def mixed_styles(rng):
    """Inline bold, italic and colour, underlined and struck-through words, superscripts and
    subscripts, a second family and fixed-pitch code, sizes from 9 to 20 pt, links to the web and
    into the document, footnotes and headings on three levels."""
    d = Document("A4")
    heads = [d.para_style(size, bold=True, before="0.3cm", after="0.2cm", font=font)
             for size, font in (("20pt", "Liberation Sans"), ("15pt", "Liberation Sans"),
                                ("12pt", None))]
    body = d.para_style()
    small = d.para_style("9pt")
    bold = d.span_style(bold=True)
    italic = d.span_style(italic=True)
    red = d.span_style(color="#c00000")
    blue_bold = d.span_style(bold=True, color="#1f4e9a")
    sans = d.span_style(font="Liberation Sans")
    code = d.span_style(font="DejaVu Sans Mono", size="10pt")
    big = d.span_style(size="14pt")
    under = d.span_style(underline=True)
    struck = d.span_style(strike=True)
    sup = d.span_style(position="super 58%")
    sub = d.span_style(position="sub 58%")
    d.h(1, title(rng, 4), heads[0])
    sections = []
    for k in range(2):
        sections.append("Section " + title(rng, 2))
        d.h(2, sections[-1], heads[1])
        d.rich([("bookmark", "part%d" % k), sentence(rng) + " ",
                (" ".join(sentence(rng, 2, 3).split()[:2]), bold), " " + sentence(rng, 4, 6) + " ",
                (rng.choice(CAPITALS), italic), " and ",
                (rng.choice(CAPITALS).lower() + " " + rng.choice(VOCABULARY), red), ". ",
                sentence(rng, 5, 8) + " ", ("link", "the project page",
                                            "https://example.org/%s" % rng.choice(CAPITALS).lower()),
                " " + sentence(rng, 4, 7), ("note", sentence(rng, 5, 9))], body)
        d.rich([sentence(rng) + " Call ", ("run_%s()" % rng.choice(VOCABULARY), code),
                " in ", (rng.choice(CAPITALS) + " " + rng.choice(VOCABULARY), sans), " with ",
                (rng.choice(CAPITALS), blue_bold), " and a ", ("larger word", big), ". ",
                sentence(rng)], body)
        d.rich([sentence(rng, 5, 8) + " ", (rng.choice(CAPITALS) + " " + rng.choice(VOCABULARY),
                                            under), " " + sentence(rng, 4, 6) + " ",
                (rng.choice(VOCABULARY) + " " + rng.choice(VOCABULARY), struck), " in the area",
                ("2", sup), " of H", ("2", sub), "O and x", ("n", sup), " with " +
                sentence(rng, 4, 6), ("note", sentence(rng, 4, 7))], body)
        d.h(3, "About " + title(rng, 2), heads[2])
        d.rich([paragraph(rng, (2, 3)) + " ", ("link", "back to " + sections[0].lower(),
                                                "#part0"), "."], body)
    d.rich([sentence(rng, 10, 14) + " ", ("link", "Contact",
                                          "mailto:office@example.org"), "."], small)
    return d


SET = [
    ("one-column", one_column),
    ("two-columns", two_columns),
    ("three-columns", three_columns),
    ("table-rules", table_doc),
    ("pictures", pictures_doc),
    ("small-print", small_print),
    ("header-footer", headers_footers),
    ("landscape", landscape),
    ("letter-memo", letter_memo),
    ("mixed-styles", mixed_styles),
]


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 1
    out = argv[1]
    wanted = set(argv[2:])
    os.makedirs(out, exist_ok=True)
    for seed, (name, make) in enumerate(SET):
        if wanted and name not in wanted:
            continue
        text = make(random.Random(1000 + seed)).xml()
        path = os.path.join(out, name + ".fodt")
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:  # an unchanged source keeps its date, so its PDF is not made again
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
