#!/usr/bin/env python3
"""figure_pdfs.py - writes PDFs of vector drawings: charts, a flow chart and coloured panels.

    figure_pdfs.py FOLDER

writes into FOLDER, each a Letter page with labels in Helvetica:
    bar_chart.pdf    a bar chart: axes, grid lines, ticks, filled bars, a legend
    pie_chart.pdf    a pie chart: slices bounded by Bezier arcs, white edges, a legend
    flow_chart.pdf   a flow chart: filled boxes with rounded corners, a diamond, arrows with
                     filled heads, and labels of two boxes on one line far apart
    panels.pdf       coloured panels behind text: a header band, a sidebar, call-out boxes
and, when matplotlib is installed (python3-matplotlib), mpl_bar_chart.pdf and mpl_pie_chart.pdf
drawn by it, as another producer would. The same arguments give the same bytes every time.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_pdfs import Pdf  # noqa: E402

PAGE_WIDTH = 612
PAGE_HEIGHT = 792
FONT = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"


def rgb(colour):
    return "%.3f %.3f %.3f" % colour


def text(x, y, size, s, colour=(0, 0, 0)):
    s = s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return "%s rg BT /F1 %d Tf %.1f %.1f Td (%s) Tj ET\n" % (rgb(colour), size, x, y, s)


def text_width(s, size):
    return 0.5 * size * len(s)  # near enough for centring Helvetica labels


def centred(x, y, size, s, colour=(0, 0, 0)):
    return text(x - text_width(s, size) / 2, y, size, s, colour)


def write_page(path, content):
    pdf = Pdf()
    stream = pdf.add_stream("", content.encode("latin-1"))
    page = pdf.add(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources %s "
                    "/Contents %d 0 R >>" % (PAGE_WIDTH, PAGE_HEIGHT, FONT, stream)).encode())
    pdf.write(path, [page])


PALETTE = [(0.12, 0.47, 0.71), (1.0, 0.50, 0.05), (0.17, 0.63, 0.17), (0.84, 0.15, 0.16),
           (0.58, 0.40, 0.74), (0.55, 0.34, 0.29)]


def bar_chart():
    out = [text(72, 720, 18, "Quarterly revenue by region")]
    left, bottom, width, height = 100, 380, 440, 300
    out.append("q 0.85 0.85 0.85 RG 0.5 w\n")
    for k in range(6):  # grid lines
        y = bottom + k * height / 5
        out.append("%.1f %.1f m %.1f %.1f l S\n" % (left, y, left + width, y))
    out.append("Q\n")
    for k in range(6):
        y = bottom + k * height / 5
        out.append(text(left - 30, y - 3, 9, "%d" % (k * 20)))
    values = [[42, 55, 61, 70], [30, 38, 35, 52], [18, 25, 40, 47]]
    group = width / 4
    bar = group / 5
    for q in range(4):
        for s, series in enumerate(values):
            x = left + q * group + bar * (s + 1)
            h = series[q] / 100 * height
            out.append("%s rg %.1f %.1f %.1f %.1f re f\n" % (rgb(PALETTE[s]), x, bottom, bar, h))
        out.append(centred(left + (q + 0.5) * group, bottom - 16, 10, "Q%d 2026" % (q + 1)))
    out.append("0 0 0 RG 1 w %d %d m %d %d l S %d %d m %d %d l S\n" % (
        left, bottom, left + width, bottom, left, bottom, left, bottom + height))
    for q in range(5):  # ticks
        x = left + q * group
        out.append("%.1f %d m %.1f %d l S\n" % (x, bottom, x, bottom - 4))
    for s, name in enumerate(["North", "South", "West"]):  # legend
        y = 340 - s * 16
        out.append("%s rg 110 %d 10 10 re f\n" % (rgb(PALETTE[s]), y))
        out.append(text(126, y + 1, 10, name))
    out.append(text(72, 260, 11, "Revenue grew in every region; the West more than doubled."))
    return "".join(out)


def arc(cx, cy, r, a0, a1):
    """Bezier segments of a circle arc from a0 to a1 (radians), at most a quarter each."""
    out = []
    steps = max(1, math.ceil(abs(a1 - a0) / (math.pi / 2)))
    for k in range(steps):
        b0 = a0 + (a1 - a0) * k / steps
        b1 = a0 + (a1 - a0) * (k + 1) / steps
        t = 4 / 3 * math.tan((b1 - b0) / 4)
        p1 = (cx + r * (math.cos(b0) - t * math.sin(b0)), cy + r * (math.sin(b0) + t * math.cos(b0)))
        p2 = (cx + r * (math.cos(b1) + t * math.sin(b1)), cy + r * (math.sin(b1) - t * math.cos(b1)))
        p3 = (cx + r * math.cos(b1), cy + r * math.sin(b1))
        out.append("%.2f %.2f %.2f %.2f %.2f %.2f c\n" % (p1 + p2 + p3))
    return "".join(out)


def pie_chart():
    out = [text(72, 720, 18, "Where the time goes")]
    shares = [("Reading", 0.34), ("Meetings", 0.22), ("Writing", 0.18), ("Review", 0.14),
              ("Travel", 0.07), ("Other", 0.05)]
    cx, cy, r = 250, 480, 150
    angle = math.pi / 2
    for k, (name, share) in enumerate(shares):
        end = angle - share * 2 * math.pi
        start_point = (cx + r * math.cos(angle), cy + r * math.sin(angle))
        out.append("%s rg 1 1 1 RG 2 w %.2f %.2f m %.2f %.2f l\n%sh B\n" % (
            rgb(PALETTE[k]), cx, cy, start_point[0], start_point[1], arc(cx, cy, r, angle, end)))
        mid = (angle + end) / 2
        out.append(centred(cx + 0.65 * r * math.cos(mid), cy + 0.65 * r * math.sin(mid) - 4, 10,
                           "%d%%" % round(share * 100), (1, 1, 1)))
        angle = end
    for k, (name, _) in enumerate(shares):
        y = 560 - k * 20
        out.append("%s rg 440 %d 12 12 re f\n" % (rgb(PALETTE[k]), y))
        out.append(text(458, y + 2, 11, name))
    out.append(text(72, 280, 11, "A third of the week is spent reading."))
    return "".join(out)


def rounded_box(x, y, w, h, r):
    k = 0.5523 * r
    return ("%.1f %.1f m %.1f %.1f l %.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f l "
            "%.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f l %.1f %.1f %.1f %.1f %.1f %.1f c "
            "%.1f %.1f l %.1f %.1f %.1f %.1f %.1f %.1f c h\n" % (
                x + r, y, x + w - r, y, x + w - r + k, y, x + w, y + r - k, x + w, y + r,
                x + w, y + h - r, x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h,
                x + r, y + h, x + r - k, y + h, x, y + h - r + k, x, y + h - r,
                x, y + r, x, y + r - k, x + r - k, y, x + r, y))


def arrow(x0, y0, x1, y1):
    """A shaft stroked to the head's base, and a filled head at (x1, y1)."""
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    bx, by = x1 - 9 * ux, y1 - 9 * uy
    return ("0.2 0.2 0.2 RG 1.5 w %.1f %.1f m %.1f %.1f l S\n"
            "0.2 0.2 0.2 rg %.1f %.1f m %.1f %.1f l %.1f %.1f l h f\n" % (
                x0, y0, bx, by, x1, y1, bx - 4 * uy, by + 4 * ux, bx + 4 * uy, by - 4 * ux))


def flow_chart():
    out = [text(72, 730, 18, "Order handling")]
    boxes = {  # name: (x, y, w, h, fill)
        "Order received": (231, 640, 150, 44, (0.80, 0.90, 0.98)),
        "Check stock": (231, 550, 150, 44, (0.98, 0.90, 0.75)),
        "Ship order": (90, 360, 140, 44, (0.82, 0.94, 0.82)),
        "Back-order": (382, 360, 140, 44, (0.98, 0.82, 0.82)),
        "Notify customer": (231, 250, 150, 44, (0.90, 0.85, 0.97)),
    }
    for name, (x, y, w, h, fill) in boxes.items():
        out.append("%s rg 0.25 0.25 0.25 RG 1 w\n%sB\n" % (rgb(fill), rounded_box(x, y, w, h, 8)))
        out.append(centred(x + w / 2, y + h / 2 - 4, 12, name))
    # The decision: a diamond.
    cx, cy = 306, 470
    out.append("1.0 0.97 0.70 rg 0.25 0.25 0.25 RG 1 w %d %d m %d %d l %d %d l %d %d l h B\n" % (
        cx, cy + 36, cx + 80, cy, cx, cy - 36, cx - 80, cy))
    out.append(centred(cx, cy - 4, 12, "In stock?"))
    out.append(arrow(306, 640, 306, 594))
    out.append(arrow(306, 550, 306, 506))
    out.append(arrow(226, 470, 160, 470) + arrow(160, 470, 160, 404))
    out.append(arrow(386, 470, 452, 470) + arrow(452, 470, 452, 404))
    out.append(text(180, 478, 10, "yes") + text(410, 478, 10, "no"))
    out.append(arrow(160, 360, 280, 294) + arrow(452, 360, 332, 294))
    out.append(text(72, 180, 11, "Every order ends with a message to the customer."))
    return "".join(out)


def panels():
    out = ["0.11 0.24 0.42 rg 0 702 612 90 re f\n",
           text(40, 740, 24, "Field notes", (1, 1, 1)),
           text(40, 716, 11, "Spring issue", (0.8, 0.88, 1.0)),
           "0.93 0.95 0.97 rg 0 0 170 702 re f\n"]
    for k, item in enumerate(["Contents", "Birds", "Trees", "Rivers", "Weather"]):
        out.append(text(24, 660 - k * 22, 12 if k else 14, item))
    words = ("the morning fog lifted over the marsh and the first swallows of the year came low "
             "across the water while the alders along the bank were still bare").split()
    y = 660
    for k in range(14):
        line = " ".join(words[(k * 5 + j) % len(words)] for j in range(11))
        out.append(text(200, y, 11, line))
        y -= 15
    for k, (fill, title) in enumerate([((1.0, 0.95, 0.80), "Did you know?"),
                                       ((0.85, 0.95, 0.88), "Try this at home")]):
        top = 420 - k * 170
        out.append("%s rg 200 %d 370 140 re f\n" % (rgb(fill), top - 140))
        out.append("%s rg 200 %d 6 140 re f\n" % (rgb(PALETTE[k + 1]), top - 140))
        out.append(text(220, top - 26, 14, title))
        for j in range(5):
            out.append(text(220, top - 50 - 16 * j, 11, " ".join(words[j * 3:j * 3 + 9])))
    out.append("0.11 0.24 0.42 rg 0 0 612 30 re f\n")
    out.append(text(40, 11, 9, "Page 1", (1, 1, 1)))
    return "".join(out)


def matplotlib_charts(folder):
    try:
        import matplotlib
        matplotlib.use("pdf")
        import matplotlib.pyplot as plt
    except ImportError:
        return
    matplotlib.rcParams["pdf.compression"] = 6
    matplotlib.rcParams["svg.hashsalt"] = "docmint"
    metadata = {"CreationDate": None, "Producer": None, "Creator": None}

    figure, axes = plt.subplots(figsize=(8.5, 6))
    quarters = ["Q1", "Q2", "Q3", "Q4"]
    for k, (name, values) in enumerate([("North", [42, 55, 61, 70]), ("South", [30, 38, 35, 52]),
                                         ("West", [18, 25, 40, 47])]):
        axes.bar([q + 0.25 * k for q in range(4)], values, 0.25, label=name)
    axes.set_xticks([q + 0.25 for q in range(4)], quarters)
    axes.set_title("Quarterly revenue by region")
    axes.grid(axis="y", alpha=0.4)
    axes.legend()
    figure.savefig(os.path.join(folder, "mpl_bar_chart.pdf"), metadata=metadata)
    plt.close(figure)

    figure, axes = plt.subplots(figsize=(8.5, 6))
    axes.pie([34, 22, 18, 14, 7, 5], labels=["Reading", "Meetings", "Writing", "Review", "Travel",
                                             "Other"], autopct="%d%%", startangle=90,
             wedgeprops={"edgecolor": "white"})
    axes.set_title("Where the time goes")
    figure.savefig(os.path.join(folder, "mpl_pie_chart.pdf"), metadata=metadata)
    plt.close(figure)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in [("bar_chart", bar_chart), ("pie_chart", pie_chart),
                       ("flow_chart", flow_chart), ("panels", panels)]:
        write_page(os.path.join(folder, name + ".pdf"), make())
    matplotlib_charts(folder)


if __name__ == "__main__":
    main()
