#!/usr/bin/env bash
# Builds the Debian packages: installs what is needed, makes the Release build in build-release/
# (the one scripts/run-sample.sh uses) for an installation under /usr, and runs cpack. The
# packages land in build-release/packages/: docmint_<version>-1_<arch>.deb (the programs, the
# library, the window and its files, the manual pages) and docmint-dev_<version>-1_<arch>.deb
# (header, docmint.pc, the libdocmint.so link).
#
#   bash scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
out="$build/packages"

# The office suite is only needed to read documents back in the tests.
DOCMINT_WITH_OFFICE=0 bash "$root/scripts/install-deps.sh"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOCMINT_TESTS=OFF -DDOCMINT_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls -l "$out"/*.deb
