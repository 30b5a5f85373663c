#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the project needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential g++ cmake pkg-config ninja-build
  libpoppler-private-dev libpoppler-dev poppler-data poppler-utils
  libcairo2-dev libpixman-1-dev libfontconfig-dev libfreetype-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qpdf
  python3  # the benchmarks generate their documents with it
  python3-matplotlib  # the figures benchmark draws its charts with it
  libjpeg-turbo-progs  # cjpeg: the benchmark's figures are JPEG photographs
  python3-docx  # DOCX documents are read back by python-docx too
  clang-format  # the formatting check
  clang libclang-rt-14-dev  # the fuzz targets (libFuzzer)
  fonts-dejavu-core fonts-liberation
  # The families the documents name, or ones of the same metrics, for the scoring and the
  # read-back tests (and recommended by the package): TeX's, the PostScript fonts', Calibri's,
  # Cambria's and the Office core fonts'.
  fonts-lmodern fonts-urw-base35 fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2
  librsvg2-bin  # rsvg-convert: the SVG export is checked by rendering it
  groff-base man-db  # the manual pages are checked with groff, man and lexgrog
  # The window's tests: the program under a virtual X server, found with xdotool and photographed
  # with xwd; the desktop entry checked and made the default for PDFs of a test user.
  xvfb xdotool x11-apps desktop-file-utils xdg-utils
  dpkg-dev file  # the Debian package: cpack finds its dependencies with dpkg-shlibdeps and file
  # The batch converter's cluster test: a one-node Slurm cluster started in a private folder.
  slurmctld slurmd slurm-client munge
)
if [ "${DOCMINT_WITH_OFFICE:-1}" = 1 ]; then
  # The end-to-end tests read the documents back with real word processors, and pandoc reads
  # their text.
  packages+=(libreoffice-writer-nogui abiword pandoc)
  # The table set (bench/table_set.py) is made by pdfTeX, groff's tbl and ReportLab as well.
  packages+=(texlive-latex-base texlive-latex-recommended lmodern groff python3-reportlab)
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ "${DOCMINT_WITH_CONTAINER:-0}" = 1 ]; then
  # scripts/container-image.sh: the image's root made from Debian's packages, and run.
  packages+=(mmdebstrap podman uidmap runc)
fi

$sudo apt-get update -q
# Another installation under way (several checkouts on one machine) is waited for.
$sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${packages[@]}"
