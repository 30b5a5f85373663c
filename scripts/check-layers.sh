#!/usr/bin/env bash
# Checks that every folder includes only from the folders below it (ARCHITECTURE.md), that
# Poppler's headers appear only in capture/ and pdflib/, and that the stages below the entry points
# read no settings.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the project folders its sources may include from (besides itself and the public header)
declare -A allowed=(
  [config]=""
  [model]="config"
  [interchange]="config model"
  [layout]="config model interchange"
  [capture]="config model"
  [writer]="config model interchange"
  [pdflib]="config model capture"
  [frontend]="config model interchange layout capture pdflib"
  [ui]="config model interchange frontend"
  [batch]="config"
)
poppler_ok=" capture pdflib "
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  ok=" $folder docmint ${allowed[$folder]} "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    if [[ "$ok" != *" $target "* ]]; then
      echo "$file:$line: $folder/ may not include from $target/"
      status=1
    fi
  done < <(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' -- "$folder" || true)
  if [[ "$poppler_ok" != *" $folder "* ]]; then
    while IFS= read -r hit; do
      echo "$hit: $folder/ may not include Poppler"
      status=1
    done < <(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](poppler/|(PDFDoc|GfxState|OutputDev|GlobalParams|Object|Stream|GfxFont)\.h)' -- "$folder" || true)
  fi
done
# Settings are read at the entry points (the conversion, the exported functions, the writer's
# start in writer/main.cc) and handed down as values: the stages below them open no settings file.
while IFS= read -r hit; do
  echo "$hit: reads a setting below the entry points; hand the value in instead"
  status=1
done < <(git grep -n -E '\b(configuredCodePage|readInteger|readFlag|readText|read(Profile|Config)(Int|Text)|readIntFrom|readTextFrom)\(' \
  -- capture layout interchange writer model ':!writer/main.cc' || true)
[ "$status" = 0 ] && echo "layers: clean"
exit "$status"
