#!/usr/bin/env bash
# Installs what is needed, builds a Release build and converts examples/sample.pdf into
# sample.doc, then prints where the document is.
#
#   bash scripts/run-sample.sh [output-folder]      (default: the current folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out_dir=${1:-.}
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
build="$root/build-release"

# The office suite is only needed to read documents back in the tests.
DOCMINT_WITH_OFFICE=0 bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOCMINT_TESTS=OFF -DDOCMINT_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target docmint_cli scrivex

# A private settings folder, so that the sample neither reads nor changes the user's settings.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
status=0
DOCMINT_PROFILE_DIR="$profile" "$build/frontend/docmint" -q -m -r \
  -i "$root/examples/sample.pdf" -o "$out_dir/sample.doc" || status=$?
if [ "$status" -ne 0 ] || [ ! -f "$out_dir/sample.doc" ]; then
  echo "The conversion failed (exit status $status)." >&2
  exit 1
fi
echo "Document written: $out_dir/sample.doc"
