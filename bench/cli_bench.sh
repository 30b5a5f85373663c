#!/usr/bin/env bash
# Times the docmint program against pdftotext on the same pages.
#
#   bench/cli_bench.sh [-B build-dir] [file.pdf ...]
#
# Converts a generated 100-page text document, and every PDF named on the command line, with
# `docmint -q -m -r`, and runs `pdftotext` on the same pages. For each document it prints the
# pages per second of both, the time ratio docmint / pdftotext and docmint's peak resident memory.
# It then converts generated documents of 50 and 500 pages and compares their peak memory.
# Targets: a ratio of at most 2 on text-heavy documents; the 500-page document needs no more than
# the 50-page one plus 20%. Use a Release build (the default build folder is build-release).
set -euo pipefail
export LC_ALL=C

build=build-release
if [ "${1:-}" = "-B" ]; then build=$2; shift 2; fi
root=$(cd "$(dirname "$0")/.." && pwd)
docmint="$root/$build/frontend/docmint"
[ -x "$docmint" ] || { echo "no docmint at $docmint (build first, or give -B build-dir)" >&2; exit 1; }
for tool in pdftotext pdfinfo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (poppler-utils, time)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/profile"

# A text-heavy PDF of $1 pages: 60 lines of prose in two fonts per page.
make_pdf() {
  awk -v pages="$1" '
  function emit(text) { printf "%s", text; written += length(text) }
  function object(number, body) { offset[number] = written; emit(number " 0 obj\n" body "\nendobj\n") }
  BEGIN {
    words = "the quick brown fox jumps over a lazy dog while seven wizards quietly judge boxing matches near the river"
    n = split(words, w, " ")
    emit("%PDF-1.4\n")
    # Objects: 1 catalog, 2 page tree, 3 and 4 fonts, then a page and its content per page.
    kids = ""
    for (p = 0; p < pages; p++) kids = kids (5 + 2 * p) " 0 R "
    object(1, "<< /Type /Catalog /Pages 2 0 R >>")
    object(2, "<< /Type /Pages /Kids [" kids "] /Count " pages " >>")
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>")
    object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    for (p = 0; p < pages; p++) {
      page = 5 + 2 * p; content = page + 1
      s = "BT /F2 16 Tf 72 750 Td (Section " p + 1 ") Tj ET\nBT /F1 10 Tf 12 TL 72 720 Td\n"
      for (l = 0; l < 60; l++) {
        line = ""
        for (k = 0; k < 14; k++) line = line w[(p * 7 + l * 3 + k) % n + 1] " "
        s = s "(" line ") '\''\n"
      }
      s = s "ET\n"
      object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " content " 0 R >>")
      object(content, "<< /Length " length(s) " >>\nstream\n" s "endstream")
    }
    count = 4 + 2 * pages
    xref = written
    emit("xref\n0 " count + 1 "\n0000000000 65535 f \n")
    for (i = 1; i <= count; i++) emit(sprintf("%010d 00000 n \n", offset[i]))
    emit("trailer\n<< /Size " count + 1 " /Root 1 0 R >>\nstartxref\n" xref "\n%%EOF\n")
  }'
}

# Runs a command; prints "wall-seconds peak-kilobytes cpu-seconds": wall time to the microsecond,
# peak resident memory and user + system time (children included) from GNU time.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || true
  local end=$EPOCHREALTIME
  tail -n 1 "$work/time" | awk -v s="$start" -v e="$end" '{ printf "%.6f %d %.2f\n", e - s, $1, $2 + $3 }'
}

pages_of() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

convert() {
  DOCMINT_PROFILE_DIR="$work/profile" measure "$docmint" -q -m -r -i "$1" -o "$work/out.doc"
}

bench_file() {
  local pdf=$1 pages dm pt
  pages=$(pages_of "$pdf")
  [ -n "$pages" ] && [ "$pages" -gt 0 ] || { echo "$pdf: not a readable PDF" >&2; return; }
  dm=$(convert "$pdf")
  [ -s "$work/out.doc" ] || echo "$pdf: docmint wrote no document: $(cat "$work/stderr")" >&2
  rm -f "$work/out.doc"
  pt=$(measure pdftotext -f 1 -l "$pages" "$pdf" "$work/out.txt")
  awk -v name="$(basename "$pdf")" -v pages="$pages" -v dm="$dm" -v pt="$pt" 'BEGIN {
    split(dm, d, " "); split(pt, t, " ")
    ds = d[1] > 0 ? d[1] : 1e-6; ts = t[1] > 0 ? t[1] : 1e-6
    dc = d[3] > 0 ? d[3] : 0.01; tc = t[3] > 0 ? t[3] : 0.01
    printf "%-24s %6d %10.1f %11.1f %7.2f %9.2f %10d\n", name, pages, pages / ds, pages / ts, ds / ts, dc / tc, d[2]
  }'
}

# ratio: wall time docmint / pdftotext; cpu ratio: the same in user + system time, which other
# work on the machine disturbs less.
printf "%-24s %6s %10s %11s %7s %9s %10s\n" document pages "docmint/s" "pdftotext/s" ratio "cpu ratio" "peak KB"
make_pdf 100 > "$work/text-100.pdf"
bench_file "$work/text-100.pdf"
for pdf in "$@"; do bench_file "$pdf"; done

echo
make_pdf 50 > "$work/text-50.pdf"
make_pdf 500 > "$work/text-500.pdf"
small=$(convert "$work/text-50.pdf" | awk '{ print $2 }')
large=$(convert "$work/text-500.pdf" | awk '{ print $2 }')
awk -v s="$small" -v l="$large" 'BEGIN {
  printf "peak memory: 50 pages %d KB, 500 pages %d KB, ratio %.2f (target at most 1.20)\n", s, l, l / s
}'
