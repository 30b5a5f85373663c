#!/usr/bin/env bash
# Fails when any tracked C or C++ source differs from what clang-format (Debian 12: version 14)
# makes of it. Fix with: git ls-files '*.cc' '*.h' '*.c' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
git ls-files -z '*.cc' '*.h' '*.c' | xargs -0 "$format" --dry-run --Werror
echo "formatting: clean"
