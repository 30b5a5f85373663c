#!/usr/bin/env bash
# Times the docmint program against pdftotext on the same files.
#
#   bench/cli_bench.sh [-B build-dir] [-R reference-build-dir] [-n runs] [file.pdf ...]
#
# Generates three documents (bench/bench_pdfs.py): 1,000 pages of running text, a page of it
# alone, and eight pages full of photographs. Each of them, and every PDF named on the command
# line, is converted with `docmint -q -m -r` and extracted with `pdftotext`, in turn, `runs` times
# each (5 by default) after one run of each that is not counted. For every document it prints the
# medians of wall time, CPU time (user + system, the writer program included) and peak resident
# memory for both programs, and the ratios docmint / pdftotext. docmint's peak memory is its own
# and the writer's together, since the writer runs alongside the conversion: it comes from one
# more run, in which a wrapper measures the writer on its own (the sum is exact when docmint takes
# more than the writer, else a bound above). With -R it also converts the documents with the
# docmint of another build (say, an earlier commit) and prints the wall time ratio against it.
#
# It then writes the same documents as DOCX (the document type setting at 1) and as RTF, in turn,
# and prints the wall time of DOCX against RTF and the sizes of the PDF and of both documents.
#
# It then converts longer and shorter documents of both kinds and compares their peak memory,
# which must not grow with the page count.
#
# Targets: the 1,000-page document in at most 0.9 x pdftotext's wall time and 1.2 x its CPU time;
# the one-page document in at most 2 x pdftotext's wall time; the photographs in at most half
# the wall time of the reference build; peak memory at most 100 MB on every document, the longer
# document within 20% of the shorter one; DOCX within 1.1 x RTF's wall time on the 1,000 pages,
# and at most 1.5 x the PDF's size on documents of pictures. Use a Release build (the default folder build-release)
# on a machine that is otherwise idle: wall times of a busy machine mean little, CPU times less so.
set -euo pipefail
export LC_ALL=C

build=build-release
reference=""
runs=5
while getopts "B:R:n:" option; do
  case $option in
    B) build=$OPTARG ;;
    R) reference=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) echo "usage: $0 [-B build-dir] [-R reference-build-dir] [-n runs] [file.pdf ...]" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
program() { case $1 in /*) echo "$1/frontend/docmint" ;; *) echo "$root/$1/frontend/docmint" ;; esac; }
docmint=$(program "$build")
[ -x "$docmint" ] || { echo "no docmint at $docmint (build first, or give -B build-dir)" >&2; exit 1; }
if [ -n "$reference" ]; then
  reference=$(program "$reference")
  [ -x "$reference" ] || { echo "no docmint at $reference" >&2; exit 1; }
fi
for tool in pdftotext pdfinfo python3 /usr/bin/time cjpeg; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is needed (poppler-utils, python3, time, libjpeg-turbo-progs)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/profile" "$work/profile-docx"
printf '[COptionsDlg]\nm_idxDocumentType=1\n' > "$work/profile-docx/docmint.INI"
generate() { python3 "$root/bench/bench_pdfs.py" "$@"; }

# Runs a command; prints "wall-seconds cpu-seconds peak-kilobytes": wall time to the microsecond,
# user + system time and peak resident memory from GNU time (waited-for children included).
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || true
  local end=$EPOCHREALTIME
  tail -n 1 "$work/time" | awk -v s="$start" -v e="$end" '{ printf "%.6f %.2f %d\n", e - s, $1 + $2, $3 }'
}

# The program folder of a run whose writer's peak memory is measured: everything of docmint's
# folder, and a writer that runs the real one under GNU time.
wrapped="$work/wrapped"
mkdir -p "$wrapped"
for entry in "$(dirname "$docmint")"/*; do
  [ "$(basename "$entry")" = scrivex ] || ln -s "$entry" "$wrapped/"
done
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -a -o "%s" "%s" "$@"\n' \
  "$work/writer-peak" "$(dirname "$docmint")/scrivex" > "$wrapped/scrivex"
chmod +x "$wrapped/scrivex"

# Peak memory of docmint and its writer together (kilobytes): the larger of the two, which GNU
# time gives for docmint, and the writer's own.
peak() {
  : > "$work/writer-peak"
  local larger writer
  larger=$(DOCMINT_PROGRAM_DIR="$wrapped" convert_with "$docmint" "$1" | awk '{ print $3 }')
  writer=$(tail -n 1 "$work/writer-peak")
  rm -f "$work/out.doc"
  echo $((larger + ${writer:-0}))
}

pages_of() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

convert_with() {
  DOCMINT_PROFILE_DIR="$work/profile" measure "$1" -q -m -r -i "$2" -o "$work/out.doc"
}

# The median of each column of the lines read.
medians() {
  awk '{ for (i = 1; i <= NF; i++) v[i, NR] = $i; n = NR; f = NF }
    END {
      for (i = 1; i <= f; i++) {
        for (a = 1; a <= n; a++) c[a] = v[i, a]
        for (a = 2; a <= n; a++) for (b = a; b > 1 && c[b - 1] > c[b]; b--) { t = c[b]; c[b] = c[b - 1]; c[b - 1] = t }
        m = n % 2 ? c[(n + 1) / 2] : (c[n / 2] + c[n / 2 + 1]) / 2
        printf "%s%s", m, i < f ? " " : "\n"
      }
    }'
}

bench_file() {
  local pdf=$1 pages
  pages=$(pages_of "$pdf")
  [ -n "$pages" ] && [ "$pages" -gt 0 ] || { echo "$pdf: not a readable PDF" >&2; return; }
  : > "$work/dm" ; : > "$work/pt" ; : > "$work/ref"
  for ((i = 0; i <= runs; i++)); do
    local dm pt ref
    dm=$(convert_with "$docmint" "$pdf")
    [ -s "$work/out.doc" ] || echo "$pdf: docmint wrote no document: $(cat "$work/stderr")" >&2
    [ "$i" -eq 0 ] && size=$(stat -c %s "$work/out.doc" 2>/dev/null || echo 0)
    rm -f "$work/out.doc"
    pt=$(measure pdftotext -f 1 -l "$pages" "$pdf" "$work/out.txt")
    if [ -n "$reference" ]; then
      ref=$(convert_with "$reference" "$pdf")
      [ "$i" -eq 0 ] && refsize=$(stat -c %s "$work/out.doc" 2>/dev/null || echo 0)
      rm -f "$work/out.doc"
      [ "$i" -gt 0 ] && echo "$ref" >> "$work/ref"
    fi
    [ "$i" -gt 0 ] && { echo "$dm" >> "$work/dm"; echo "$pt" >> "$work/pt"; }
  done
  local d t r="" together
  together=$(peak "$pdf")
  d=$(medians < "$work/dm")
  t=$(medians < "$work/pt")
  [ -n "$reference" ] && r=$(medians < "$work/ref")
  awk -v name="$(basename "$pdf")" -v pages="$pages" -v d="$d" -v t="$t" -v r="$r" \
      -v size="$size" -v refsize="${refsize:-0}" -v together="$together" 'BEGIN {
    split(d, a, " "); split(t, b, " ")
    tw = b[1] > 0 ? b[1] : 1e-6; tc = b[2] > 0 ? b[2] : 0.01
    printf "%-18s %5d  wall %8.3f %8.3f %5.2f   cpu %7.2f %7.2f %5.2f   peak MB %6.1f %6.1f",
      name, pages, a[1], b[1], a[1] / tw, a[2], b[2], (a[2] > 0 ? a[2] : 0.01) / tc, together / 1024, b[3] / 1024
    if (r != "") {
      split(r, c, " ")
      printf "   reference wall %8.3f, docmint / reference %5.2f, document %.1f MB / %.1f MB",
        c[1], a[1] / (c[1] > 0 ? c[1] : 1e-6), size / 1048576, refsize / 1048576
    } else {
      printf "   document %.1f MB", size / 1048576
    }
    printf "\n"
  }'
}

echo "Generating the documents ..." >&2
generate text 1000 "$work/text-1000.pdf"
generate text 1 "$work/text-1.pdf"
generate pictures 8 "$work/pictures-8.pdf"

echo "medians of $runs runs; seconds, docmint then pdftotext, then docmint / pdftotext"
printf "%-18s %5s  %-24s   %-23s   %s\n" document pages "wall (s)" "cpu (s)" "peak memory"
for pdf in "$work/text-1000.pdf" "$work/text-1.pdf" "$work/pictures-8.pdf" "$@"; do
  bench_file "$pdf"
done

# DOCX against RTF on the same documents, converted in turn.
bench_docx() {
  local pdf=$1 rtf docx
  : > "$work/rtf"; : > "$work/docx"
  for ((i = 0; i <= runs; i++)); do
    rtf=$(convert_with "$docmint" "$pdf")
    [ "$i" -eq 0 ] && rtfsize=$(stat -c %s "$work/out.doc" 2>/dev/null || echo 0)
    rm -f "$work/out.doc"
    docx=$(DOCMINT_PROFILE_DIR="$work/profile-docx" measure "$docmint" -q -m -r -i "$pdf" \
      -o "$work/out.docx")
    [ -s "$work/out.docx" ] || echo "$pdf: docmint wrote no DOCX: $(cat "$work/stderr")" >&2
    [ "$i" -eq 0 ] && docxsize=$(stat -c %s "$work/out.docx" 2>/dev/null || echo 0)
    rm -f "$work/out.docx"
    [ "$i" -gt 0 ] && { echo "$rtf" >> "$work/rtf"; echo "$docx" >> "$work/docx"; }
  done
  awk -v name="$(basename "$pdf")" -v r="$(medians < "$work/rtf")" -v x="$(medians < "$work/docx")" \
      -v pdfsize="$(stat -c %s "$pdf")" -v rtfsize="$rtfsize" -v docxsize="$docxsize" 'BEGIN {
    split(r, a, " "); split(x, b, " ")
    printf "%-18s wall %8.3f %8.3f %5.2f   size MB %7.1f %7.1f %7.1f   docx / pdf %5.2f\n",
      name, a[1], b[1], b[1] / (a[1] > 0 ? a[1] : 1e-6), pdfsize / 1048576, rtfsize / 1048576,
      docxsize / 1048576, docxsize / (pdfsize > 0 ? pdfsize : 1)
  }'
}

echo
echo "DOCX against RTF, medians of $runs runs: wall (s) RTF, DOCX, DOCX / RTF; sizes of PDF, RTF, DOCX"
generate figures 8 "$work/figures-8.pdf"
for pdf in "$work/text-1000.pdf" "$work/pictures-8.pdf" "$work/figures-8.pdf" "$@"; do
  bench_docx "$pdf"
done

echo
generate text 50 "$work/text-50.pdf"
generate text 500 "$work/text-500.pdf"
generate pictures 2 "$work/pictures-2.pdf"
generate pictures 16 "$work/pictures-16.pdf"
for pair in "text-50 text-500" "pictures-2 pictures-16"; do
  set -- $pair
  small=$(peak "$work/$1.pdf")
  large=$(peak "$work/$2.pdf")
  awk -v a="$1" -v b="$2" -v s="$small" -v l="$large" 'BEGIN {
    printf "peak memory: %s %.1f MB, %s %.1f MB, ratio %.2f (target at most 1.20)\n",
      a, s / 1024, b, l / 1024, l / s
  }'
done
