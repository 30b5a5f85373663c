#!/usr/bin/env bash
# Converts files made to exhaust memory or time, and prints the time and peak memory of each.
#
#   bench/crafted_bench.sh [-B build-dir]
#
# The files come from bench/crafted_pdfs (huge page boxes, short image streams, one image drawn
# many times, 100,000 subpaths, deep clips, scattered and non-BMP text, named destinations, 2^n
# nested forms, tiny tiling cells, many JPEG masks behind Flate, a million text operators; each
# at most 1 MB). Each is converted with `docmint -q -m -r`; the table gives the wall time, the
# processor time (user and system, the writer included), the peak resident memory (the larger of
# docmint's and that of the writer it runs), the exit status, the size of the document written and
# what the private cache folder holds afterwards. Target: every file converts or is refused within
# 10 s of processor time and 300 MB, and leaves at most 20 MB in the cache folder. Use a Release
# build with -DDOCMINT_BENCH=ON (the default build folder is build-release).
set -euo pipefail
export LC_ALL=C

build=build-release
if [ "${1:-}" = "-B" ]; then build=$2; shift 2; fi
root=$(cd "$(dirname "$0")/.." && pwd)
docmint="$root/$build/frontend/docmint"
generator="$root/$build/bench/crafted_pdfs"
for program in "$docmint" "$generator"; do
  [ -x "$program" ] || { echo "no $program (build with -DDOCMINT_BENCH=ON, or give -B build-dir)" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is needed (time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/profile" "$work/files" "$work/cache"
"$generator" "$work/files" >/dev/null

over=0
printf "%-30s %9s %8s %8s %10s %6s %12s %9s\n" file "size KB" seconds "cpu s" "peak MB" exit \
  "document KB" "cache MB"
for pdf in "$work/files"/*.pdf; do
  name=$(basename "$pdf" .pdf)
  rm -f "$work/out.doc"
  start=$EPOCHREALTIME
  status=0
  # %M of GNU time covers docmint and, through wait, the writer it runs: the larger peak of the two.
  rm -rf "$work/cache/docmint"
  DOCMINT_PROFILE_DIR="$work/profile" XDG_CACHE_HOME="$work/cache" timeout 120 /usr/bin/time -f '%M %U %S' -o "$work/time" \
    "$docmint" -q -m -r -i "$pdf" -o "$work/out.doc" >/dev/null 2>"$work/stderr" || status=$?
  end=$EPOCHREALTIME
  peak=0 user=0 system=0
  read -r peak user system < <(tail -n 1 "$work/time" 2>/dev/null) || true
  document=$( [ -f "$work/out.doc" ] && stat -c %s "$work/out.doc" || echo 0 )
  cache=$(du -sb "$work/cache" | cut -f1)
  awk -v name="$name" -v size="$(stat -c %s "$pdf")" -v s="$start" -v e="$end" -v peak="$peak" \
      -v cpu="$user $system" -v status="$status" -v doc="$document" -v cache="$cache" 'BEGIN {
    split(cpu, c, " ")
    printf "%-30s %9.1f %8.2f %8.2f %10.1f %6d %12.1f %9.2f\n", name, size / 1024, e - s, c[1] + c[2], peak / 1024, status, doc / 1024, cache / 1048576
    exit (c[1] + c[2] > 10 || peak / 1024 > 300 || cache / 1048576 > 20) ? 1 : 0
  }' || over=1
done
echo
if [ "$over" = 0 ]; then
  echo "every file within 10 s of processor time and 300 MB, the cache folder within 20 MB"
else
  echo "some files over 10 s of processor time, 300 MB or 20 MB in the cache folder"
fi
